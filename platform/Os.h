// The operating-system layer. Everything that needs a system header lives behind this
// interface, with one implementation per platform (OsPosix.cpp, OsWindows.cpp). Functions
// report failures as a platform error number (0 = success) and never throw; the portable
// layers above turn those numbers into the Exception family.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "LargeMemory.h"

namespace os {

using THandle = std::intptr_t;
constexpr THandle kNoHandle = -1;

enum class TAccess {
  OpenExclusive,    // existing file, read and write, nobody else may open it meanwhile
  CreateExclusive,  // create or empty a file, read and write, no sharing
  OpenReadShared,   // existing regular file, read only, others may read and write it
  CreateNewFile,    // create a file that must not exist yet, read and write
  OpenWriteShared,  // existing regular file, read and write, others may go on using it
};

// --- Files -----------------------------------------------------------------------------
int Open(const std::string& path, TAccess access, THandle& handle);
void Close(THandle handle);
// Reads or writes at an absolute position; returns the byte count or -1 with `error` set.
std::int64_t ReadAt(THandle handle, void* buffer, std::size_t count, std::int64_t position,
                    int& error);
std::int64_t WriteAt(THandle handle, const void* buffer, std::size_t count, std::int64_t position,
                     int& error);
int GetSize(THandle handle, std::int64_t& size);
int SetSize(THandle handle, std::int64_t size);
// Kernel-side copy between two open files. Returns the bytes copied (less than `count` only
// at the source's end) or -1 when the kernel cannot do it; the caller then copies by hand.
std::int64_t CopyRange(THandle source, std::int64_t sourcePosition, THandle target,
                       std::int64_t targetPosition, std::size_t count);

// --- File system -----------------------------------------------------------------------
bool IsFile(const std::string& path);       // a regular file (links followed)
bool IsDirectory(const std::string& path);  // a directory (links followed)
bool Exists(const std::string& path);       // anything at all, a dangling link included
// Where the file system tells letter case apart: the one file in the same folder whose
// name equals the last part of `path` with ASCII letter case ignored. Empty when there is
// none or more than one.
std::string FindIgnoringCase(const std::string& path);
// Creates a new, empty file in `directory` (which ends in a separator) under a name no
// file has yet, for writing a result that is renamed into place when complete.
int CreateTemporaryFile(const std::string& directory, THandle& handle, std::string& path);
int RenameReplacing(const std::string& from, const std::string& to);
void RemoveFile(const std::string& path);

// --- Extraction targets --------------------------------------------------------------
// Which file a handle or a path leads to. Two paths name the same file exactly when their
// identities are equal, however each is spelled (links, letter case, `./`).
struct TFileIdentity {
  std::uint64_t Volume = 0;
  std::uint64_t File = 0;
  bool operator==(const TFileIdentity& other) const {
    return Volume == other.Volume && File == other.File;
  }
};
int IdentityOf(THandle handle, TFileIdentity& identity);

// What stands at a path that an extraction is about to write.
struct TTargetFacts {
  bool Exists = false;     // anything at the path itself, a dangling link included
  bool Dangling = false;   // a symbolic link that leads to nothing
  bool IsRegular = false;  // with links followed
  // No write permission for anyone (POSIX mode bits, the Windows read-only attribute),
  // which holds even for a process that could write it anyway.
  bool ReadOnly = false;
  bool Writable = false;  // this process may open it for writing
  std::uint64_t LinkCount = 0;
  TFileIdentity Identity;
  // Where writing through the path lands, links resolved, and that file's folder with a
  // separator at its end.
  std::string RealPath;
  std::string RealDirectory;
};
// Fills `facts` (links followed) for a path that exists; an absent path is no error.
int InspectTarget(const std::string& path, TTargetFacts& facts);
// Gives a new file the permission bits, owner and group of the file at `original`, as far
// as this process may set them. Best effort: the data matters more than the bits.
void CopyAccessRights(const std::string& original, THandle handle);

// --- Path rules ------------------------------------------------------------------------
// The characters that separate the parts of a path.
const char* PathSeparators();
// The separator appended to make a directory path.
char DirectorySeparator();
// Position of the last byte of `path` that is one of `set` and not the second byte of a
// double-byte character; std::string::npos when there is none.
std::size_t FindLastOf(const std::string& path, const char* set);

// --- Process ---------------------------------------------------------------------------
// Makes the process safe to run before anything is opened: a closed pipe must fail a
// write, not kill the process, and archive files must never land on a closed standard
// descriptor.
void PrepareProcess();
// The program's arguments after its own name, as the platform splits them, with empty
// arguments dropped. A script may pass tens of thousands of names: the list is laid out
// like any large table.
using TArgumentList = std::vector<std::string, TLargeAllocator<std::string>>;
TArgumentList ProgramArguments(int argc, char** argv);
// The file-name part of the program's own path.
std::string ProgramName(const char* argv0);

// --- Standard streams ------------------------------------------------------------------
bool StdoutIsConsole();
// Writes all of `data` to standard output; returns 0 or the platform error number.
int WriteStdout(const char* data, std::size_t count);
// Best effort: a report that cannot be written has nowhere else to go.
void WriteStderr(const std::string& text);
// The message for a failed write to standard output.
std::string OutputErrorMessage(int error);
// A short description of a platform error number, for exception messages.
std::string ErrorText(int error);

}  // namespace os
