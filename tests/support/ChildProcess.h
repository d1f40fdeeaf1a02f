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

// Creates a named pipe; false where the platform has none.
bool MakeFifo(const std::string& path);

// The platform the tests run on, for expectations that differ between the two.
enum class TPlatform { Posix, Windows };
TPlatform CurrentPlatform();
// Whether paths and arguments are in a code page of double-byte characters (on Windows, the
// ANSI code page; never on POSIX).
bool DoubleByteCodePage();

}  // namespace os
