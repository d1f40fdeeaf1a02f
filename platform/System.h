// Everything the tool asks of the operating system, behind one interface: files and their
// locks, the file system, the standard streams. The archive and the commands call only this;
// SystemPosix.cpp and SystemWindows.cpp implement it, and the tests wrap it to count calls,
// make one fail or record what a command wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "SystemError.h"

namespace os {

using THandle = std::intptr_t;
constexpr THandle kNoHandle = -1;

enum class TAccess {
  OpenExclusive,    // existing file, read and write, locked: nobody else may open it meanwhile
  OpenReadLocked,   // existing file, read only, locked against writers: readers may share it
  CreateExclusive,  // new file (must not exist), read and write, locked
  OpenReadShared,   // existing regular file, read only, others may read and write it
  OpenWriteShared,  // existing regular file, read and write, others may go on using it
  CreateNewFile,    // new file (must not exist), read and write, not locked
};

// Which file a handle or a path leads to. Two paths name the same file exactly when their
// identities are equal, however each is spelled (links, letter case, `./`).
struct TFileIdentity {
  std::uint64_t Volume = 0;
  std::uint64_t File = 0;
  bool operator==(const TFileIdentity& other) const {
    return Volume == other.Volume && File == other.File;
  }
};

// What stands at a path that an extraction is about to write.
struct TTargetFacts {
  bool Exists = false;  // anything at the path itself, a dangling link included
  // The name itself is a symbolic link (on Windows any reparse point): writing to it would
  // write to whatever it leads to, and renaming over it replaces only the link.
  bool IsLink = false;
  bool Dangling = false;   // a link that leads to nothing
  bool IsRegular = false;  // with links followed
  // No write permission for anyone (POSIX mode bits, the Windows read-only attribute),
  // which holds even for a process that could write it anyway. Links followed.
  bool ReadOnly = false;
  bool Writable = false;  // this process may open it for writing
  std::uint64_t LinkCount = 0;
  TFileIdentity Identity;  // what the path leads to, links followed; none when dangling
  // The file the name itself is: the link where it is one, else the same as Identity.
  TFileIdentity OwnIdentity;
  // Where writing through the path lands, links resolved.
  std::string RealPath;
};

class TSystem {
 public:
  virtual ~TSystem() = default;

  // --- Open files ------------------------------------------------------------------------
  virtual TStatus Open(const std::string& path, TAccess access, THandle& handle) = 0;
  virtual void Close(THandle handle) = 0;
  // Reads or writes at an absolute position; `done` is what was moved, less than `count`
  // at the end of the file (read) or when the system took less (write).
  virtual TStatus ReadAt(THandle handle, void* buffer, std::size_t count, std::int64_t position,
                         std::size_t& done) = 0;
  virtual TStatus WriteAt(THandle handle, const void* buffer, std::size_t count,
                          std::int64_t position, std::size_t& done) = 0;
  virtual TStatus GetSize(THandle handle, std::int64_t& size) = 0;
  // Cuts or extends the file; new space reads as zeros.
  virtual TStatus SetSize(THandle handle, std::int64_t size) = 0;
  // Returns once everything written to the file is on stable storage.
  virtual TStatus Sync(THandle handle) = 0;
  // Copies `count` bytes between two open files; `done` falls short when the source ends
  // first. The operation named in a failure tells a read from a write.
  virtual TStatus Copy(THandle source, std::int64_t sourcePosition, THandle target,
                       std::int64_t targetPosition, std::int64_t count, std::int64_t& done) = 0;
  virtual TStatus IdentityOf(THandle handle, TFileIdentity& identity) = 0;

  // --- The file system -------------------------------------------------------------------
  virtual bool IsFile(const std::string& path) = 0;       // a regular file (links followed)
  virtual bool IsDirectory(const std::string& path) = 0;  // a directory (links followed)
  virtual bool Exists(const std::string& path) = 0;       // anything at all, a dangling link too
  // Where the file system tells letter case apart: the one file in the same folder whose
  // name equals the last part of `path` with ASCII letter case ignored. Empty when there is
  // none or more than one.
  virtual std::string FindIgnoringCase(const std::string& path) = 0;
  // The names of the regular files (links followed) in the folder `directory`, which is
  // empty for the current folder or ends in a separator, in no particular order.
  virtual TStatus ListFiles(const std::string& directory, std::vector<std::string>& names) = 0;
  // Fills `facts` for a path that exists; an absent path is no error.
  virtual TStatus InspectTarget(const std::string& path, TTargetFacts& facts) = 0;
  // Gives a new file the permission bits, owner and group of the file at `original`, as
  // far as this process may set them. Best effort: the data matters more than the bits.
  virtual void CopyAccessRights(const std::string& original, THandle handle) = 0;
  // Creates a new, empty file in `directory` (which ends in a separator) under a name no
  // file has yet, for writing a result that is renamed into place when complete.
  virtual TStatus CreateTemporary(const std::string& directory, THandle& handle,
                                  std::string& path) = 0;
  // The failure that an exclusive create of a new file at `path` would meet because
  // something stands there already or for want of its folder (or, on POSIX, of the right
  // to make files there), found without creating anything: what a run that only shows
  // what it would do reports. Success promises nothing of the room on the disk.
  virtual TStatus ProbeCreate(const std::string& path) = 0;
  // Puts `from` in the place of `to`, replacing it in one step and durably.
  virtual TStatus Rename(const std::string& from, const std::string& to) = 0;
  // Gives `from` the name `to` only where nothing stands at `to`, a dangling link included:
  // fails as Exists otherwise, also when something appeared there since the caller looked.
  virtual TStatus RenameNew(const std::string& from, const std::string& to) = 0;
  // Creates the folder `path`, whose parent must exist; fails as Exists when anything
  // stands at `path`, and never follows a link standing there.
  virtual TStatus CreateFolder(const std::string& path) = 0;
  // Gives the file at `existing` a second name, `link`, where nothing stands yet: both names
  // are then the same file. Fails as Exists when `link` is taken, and where the file system
  // has no hard links.
  virtual TStatus Link(const std::string& existing, const std::string& link) = 0;
  virtual TStatus Remove(const std::string& path) = 0;
  // Makes the names created, renamed or removed in the folder of `path` durable.
  virtual TStatus SyncFolderOf(const std::string& path) = 0;

  // --- Standard streams ------------------------------------------------------------------
  // Reads what standard input holds next, as bytes, never as text: `done` is 0 only at its
  // end. Standard input that was closed when the process started is a failure, not an
  // empty input.
  virtual TStatus ReadStdin(void* buffer, std::size_t count, std::size_t& done) = 0;
  virtual bool StdoutIsConsole() = 0;
  // Writes all of `data`. A failure's message is the run-time library's wording for it
  // ("Disk full", "I/O error 105"), which the failure report shows.
  virtual TStatus WriteStdout(const char* data, std::size_t count) = 0;
  // Writes all of `data` to standard output as bytes, never as text: a console gets them
  // as they are too, and nothing is converted or inserted. Fails as WriteStdout does.
  virtual TStatus WriteStdoutBytes(const char* data, std::size_t count) = 0;
  // Best effort: a report that cannot be written has nowhere else to go.
  virtual void WriteStderr(const std::string& text) = 0;
  // Whether standard error is a terminal a person watches, which alone may be shown a
  // progress line that is redrawn and cleared again: a log or a pipe never gets one.
  virtual bool StderrIsConsole() = 0;

  // --- The process and its user ----------------------------------------------------------
  // Milliseconds on a clock that only moves forward, from no particular start.
  virtual std::int64_t MonotonicMilliseconds() = 0;
  // Whether the console this process writes to is its own, made for it alone (on Windows
  // a program started from Explorer): nobody typed the command line, and the window closes
  // as soon as the program ends. Never so for a script or a command prompt.
  virtual bool ConsoleIsOwn() = 0;
  // Waits until the user presses a key in the console; at once where there is none.
  virtual void WaitForKey() = 0;
};

// The system this process runs on.
TSystem& PlatformSystem();

// Whether a file that this process holds open may be renamed, or have another renamed over
// it: on POSIX, where the open file goes on living until it is closed; not on Windows, whose
// exclusive opens forbid it.
bool ReplacesOpenFiles();

}  // namespace os
