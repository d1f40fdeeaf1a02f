// Test support: runs a program as a child process and collects what it printed. Only the
// tests link this; the tool itself never starts another process.
#pragma once

#include <string>
#include <vector>

namespace os {

// How the arguments' bytes are meant, on Windows where a command line is UTF-16: as the
// ANSI code page holds them (what a program that writes bytes passes), or as UTF-8, for a
// test that types characters the code page may not hold. POSIX passes the bytes as they are.
enum class TArgumentText { CodePage, Utf8 };

enum class TChildStdout {
  Capture,  // a pipe read by the caller
  Closed,   // no standard output at all
  Full,     // a device on which every write fails for want of space
  // A pipe whose reading end is closed before the child starts, as `| head` leaves it once
  // head has gone: every write finds no reader.
  ClosedPipe,
};

struct TChildResult {
  int ExitCode = -1;  // -1 when the child did not end normally
  std::string Stdout;
  std::string Stderr;
};

// Runs `program` (an absolute path) with `arguments` in `workDir`, standard input empty.
// On Windows the arguments are joined into one command line: an argument that is empty or
// holds a blank or control character is put between double quotes, unless it holds a double
// quote itself, in which case it goes on the line exactly as given (so a test can write
// the quoting it wants to try).
TChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workDir, TChildStdout stdoutKind = TChildStdout::Capture,
                      TArgumentText text = TArgumentText::CodePage);

// RunChild with standard input a pipe that is fed `input` and then closed, as `printf ... |`
// feeds a program; standard output is captured.
TChildResult RunChildFed(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workDir, const std::string& input);

// Whether RunChildWithoutPrivileges starts its child as another user than this process's:
// on POSIX when this process is the superuser, whom no file's access rights stop.
bool ChildDropsPrivileges();

// RunChild for a child that file access rights must apply to: where ChildDropsPrivileges,
// it runs as the unprivileged user and group 65534, which then must be able to reach
// `program` and `workDir`; elsewhere as this process's user. Standard output is captured.
TChildResult RunChildWithoutPrivileges(const std::string& program,
                                       const std::vector<std::string>& arguments,
                                       const std::string& workDir);

// Creates a named pipe; false where the platform has none.
bool MakeFifo(const std::string& path);

// A folder and a whole file at a path given as UTF-8, of any length and in any characters
// the file system allows: what the C++ library of the Windows build cannot reach.
bool MakeFolder(const std::string& path);
bool WriteWholeFile(const std::string& path, const std::string& bytes);
// The bytes of the file at `path` (UTF-8); false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// The platform the tests run on, for expectations that differ between the two.
enum class TPlatform { Posix, Windows };
TPlatform CurrentPlatform();
// Whether paths and arguments are in a code page of double-byte characters (on Windows, the
// ANSI code page; never on POSIX).
bool DoubleByteCodePage();
// The ANSI code page's number on Windows (1252, 1251, 932, ...); 0 on POSIX.
unsigned AnsiCodePage();

}  // namespace os
