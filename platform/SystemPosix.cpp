// The system interface on POSIX, with the path rules and the start of a process there.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Interrupts.h"
#include "PathRules.h"
#include "Process.h"
#include "System.h"
#include "SystemShared.h"

namespace os {
namespace {

int LastError() {
  return errno != 0 ? errno : EIO;
}

// What a caller may act on, of what errno says.
TErrorKind KindOf(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return TErrorKind::NotFound;
    case EWOULDBLOCK:
      return TErrorKind::InUse;
    case EACCES:
    case EPERM:
    case EROFS:
      return TErrorKind::AccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return TErrorKind::DiskFull;
    case EEXIST:
      return TErrorKind::Exists;
    case EINVAL:
    case EISDIR:
    case ENAMETOOLONG:
      return TErrorKind::Invalid;
    case EPIPE:
      return TErrorKind::OutputClosed;
    default:
      return TErrorKind::Other;
  }
}

TStatus Failure(TOperation operation, const std::string& path, int error) {
  return TStatus(operation, path, std::strerror(error), error, KindOf(error));
}

int Descriptor(THandle handle) {
  return static_cast<int>(handle);
}

bool SameIgnoringAsciiCase(const char* a, const std::string& b) {
  std::size_t i = 0;
  for (; a[i] != '\0' && i < b.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z')
      x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z')
      y = static_cast<char>(y - 'a' + 'A');
    if (x != y)
      return false;
  }
  return a[i] == '\0' && i == b.size();
}

// What OpenRegular gives for a FIFO, a device or a socket: no errno says "not a regular
// file", and EINVAL's own words ("Invalid argument") would tell a user nothing.
constexpr int kNotRegular = -1;

// Opening with O_NONBLOCK keeps a FIFO from stalling the run; only regular files are
// accepted, after which blocking mode comes back.
int OpenRegular(const std::string& path, int flags, int& fd) {
  fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0)
    return LastError();
  struct stat st;
  int error = ::fstat(fd, &st) != 0 ? LastError() : 0;
  if (error == 0 && !S_ISREG(st.st_mode))
    error = S_ISDIR(st.st_mode) ? EISDIR : kNotRegular;
  if (error == 0 && ::fcntl(fd, F_SETFL, 0) != 0)
    error = LastError();
  if (error != 0)
    ::close(fd);
  return error;
}

// flock conflicts between two descriptors even within one process, which is what makes
// a second open of a pair that is already held fail. It is also what flock(1) takes, so a
// script can hold an archive against the tool, shared or exclusive.
int Lock(int fd, int how) {
  if (::flock(fd, how | LOCK_NB) == 0)
    return 0;
  const int error = LastError();
  ::close(fd);
  return error;
}

// The system's words for a lock that is taken ("Resource temporarily unavailable") do not
// tell a user that another run holds the file.
TStatus OpenFailure(TOperation operation, const std::string& path, int error) {
  if (error == EWOULDBLOCK)
    return TStatus(operation, path, "File is in use by another process", error, TErrorKind::InUse);
  if (error == kNotRegular)
    return TStatus(operation, path, "Not a regular file", EINVAL, TErrorKind::Invalid);
  return Failure(operation, path, error);
}

TFileIdentity IdentityIn(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Whether standard input was closed when the process started: PrepareProcess puts
// /dev/null in its place, which must not read as an empty input.
bool stdinWasClosed = false;

constexpr const char* kStandardInput = "standard input";

// Renames without replacing, where the kernel and the file system can: Linux's
// renameat2. Returns the error, or ENOSYS where there is no such call.
int RenameWithoutReplacing(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  return LastError();
#else
  (void)from;
  (void)to;
  return ENOSYS;
#endif
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

class TPosixSystem : public TSystem {
 public:
  TStatus Open(const std::string& path, TAccess access, THandle& handle) override {
    handle = kNoHandle;
    if (InterruptPending())
      return InterruptedStatus(TOperation::Open, path);
    int fd = -1;
    int error = 0;
    switch (access) {
      case TAccess::OpenExclusive:
        error = OpenRegular(path, O_RDWR, fd);
        if (error == 0)
          error = Lock(fd, LOCK_EX);
        break;
      case TAccess::OpenReadLocked:
        error = OpenRegular(path, O_RDONLY, fd);
        if (error == 0)
          error = Lock(fd, LOCK_SH);
        break;
      case TAccess::CreateExclusive:
        error = OpenRegular(path, O_RDWR | O_CREAT | O_EXCL, fd);
        if (error == 0)
          error = Lock(fd, LOCK_EX);
        break;
      case TAccess::OpenReadShared:
        error = OpenRegular(path, O_RDONLY, fd);
        break;
      case TAccess::OpenWriteShared:
        error = OpenRegular(path, O_RDWR, fd);
        break;
      case TAccess::CreateNewFile:
        // O_EXCL made a new regular file or failed: nothing to check, no FIFO to fear.
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        error = fd < 0 ? LastError() : 0;
        break;
    }
    if (error != 0)
      return OpenFailure(access == TAccess::CreateExclusive || access == TAccess::CreateNewFile
                             ? TOperation::Create
                             : TOperation::Open,
                         path, error);
    handle = fd;
    return TStatus();
  }

  void Close(THandle handle) override {
    if (handle != kNoHandle)
      ::close(Descriptor(handle));
  }

  TStatus ReadAt(THandle handle, void* buffer, std::size_t count, std::int64_t position,
                 std::size_t& done) override {
    done = 0;
    if (InterruptPending())
      return InterruptedStatus(TOperation::Read, "");
    while (done < count) {
      const ssize_t n = ::pread(Descriptor(handle), static_cast<char*>(buffer) + done, count - done,
                                static_cast<off_t>(position + done));
      if (n == 0)
        break;
      if (InterruptPending())
        return InterruptedStatus(TOperation::Read, "");
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0)
        return Failure(TOperation::Read, "", LastError());
      done += static_cast<std::size_t>(n);
    }
    return TStatus();
  }

  TStatus WriteAt(THandle handle, const void* buffer, std::size_t count, std::int64_t position,
                  std::size_t& done) override {
    done = 0;
    while (done < count) {
      if (InterruptPending())
        return InterruptedStatus(TOperation::Write, "");
      const ssize_t n = ::pwrite(Descriptor(handle), static_cast<const char*>(buffer) + done,
                                 count - done, static_cast<off_t>(position + done));
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        return Failure(TOperation::Write, "", n == 0 ? ENOSPC : LastError());
      done += static_cast<std::size_t>(n);
    }
    return TStatus();
  }

  TStatus GetSize(THandle handle, std::int64_t& size) override {
    struct stat st;
    if (::fstat(Descriptor(handle), &st) != 0)
      return Failure(TOperation::ReadLength, "", LastError());
    size = st.st_size;
    return TStatus();
  }

  TStatus SetSize(THandle handle, std::int64_t size) override {
    while (::ftruncate(Descriptor(handle), static_cast<off_t>(size)) != 0) {
      if (errno != EINTR)
        return Failure(TOperation::ChangeLength, "", LastError());
    }
    return TStatus();
  }

  TStatus Sync(THandle handle) override {
    if (InterruptPending())
      return InterruptedStatus(TOperation::Sync, "");
    while (::fsync(Descriptor(handle)) != 0) {
      if (errno != EINTR)
        return Failure(TOperation::Sync, "", LastError());
    }
    return TStatus();
  }

  TStatus Copy(THandle source, std::int64_t sourcePosition, THandle target,
               std::int64_t targetPosition, std::int64_t count, std::int64_t& done) override {
    done = 0;
#ifdef __linux__
    // Inside the kernel, as cp copies: no pass through a buffer of ours. Where the kernel
    // cannot (another file system, an old kernel), the loop below does the rest. A piece
    // at a time, so that an interrupt stops a large copy soon.
    constexpr std::int64_t kPiece = std::int64_t{64} << 20;
    while (done < count) {
      if (InterruptPending())
        return InterruptedStatus(TOperation::Write, "");
      loff_t in = sourcePosition + done, out = targetPosition + done;
      const ssize_t n =
          ::copy_file_range(Descriptor(source), &in, Descriptor(target), &out,
                            static_cast<std::size_t>(std::min(count - done, kPiece)), 0);
      if (n > 0) {
        done += n;
        continue;
      }
      if (n == 0)
        return TStatus();  // the source ends here
      if (errno == EINTR)
        continue;
      // The kernel cannot, or a file fails: the loop below goes on from here, and meets a
      // real failure again as a read or a write, which its report then names.
      break;
    }
#endif
    return CopyThroughBuffer(*this, source, sourcePosition, target, targetPosition, count, done);
  }

  TStatus IdentityOf(THandle handle, TFileIdentity& identity) override {
    struct stat st;
    if (::fstat(Descriptor(handle), &st) != 0)
      return Failure(TOperation::Identify, "", LastError());
    identity = IdentityIn(st);
    return TStatus();
  }

  bool IsFile(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  bool IsDirectory(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  bool Exists(const std::string& path) override {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
  }

  TStatus ListFiles(const std::string& directory, std::vector<std::string>& names) override {
    names.clear();
    const std::string folder = directory.empty() ? "." : directory;
    if (InterruptPending())
      return InterruptedStatus(TOperation::List, folder);
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr)
      return Failure(TOperation::List, folder, LastError());
    while (const dirent* item = ::readdir(listing)) {
      const std::string name = item->d_name;
      struct stat st;
      if (::stat((directory + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
        names.push_back(name);
    }
    ::closedir(listing);
    return TStatus();
  }

  std::string FindIgnoringCase(const std::string& path) override {
    const std::size_t slash = path.find_last_of('/');
    const std::string prefix =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* folder = ::opendir(prefix.empty() ? "." : prefix.c_str());
    if (folder == nullptr)
      return std::string();
    std::string found;
    int matches = 0;
    while (struct dirent* item = ::readdir(folder)) {
      if (SameIgnoringAsciiCase(item->d_name, name)) {
        ++matches;
        found = prefix + item->d_name;
      }
    }
    ::closedir(folder);
    return matches == 1 ? found : std::string();
  }

  TStatus InspectTarget(const std::string& path, TTargetFacts& facts) override {
    facts = TTargetFacts();
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT || errno == ENOTDIR)
        return TStatus();
      return Failure(TOperation::Inspect, path, LastError());
    }
    facts.Exists = true;
    facts.IsLink = S_ISLNK(st.st_mode);
    facts.OwnIdentity = IdentityIn(st);
    facts.RealPath = path;
    if (facts.IsLink) {
      // A link that leads nowhere, or round in a loop, still stands at the path.
      if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP)
          return Failure(TOperation::Inspect, path, LastError());
        facts.Dangling = true;
        return TStatus();
      }
      char* real = ::realpath(path.c_str(), nullptr);
      if (real == nullptr)
        return Failure(TOperation::Resolve, path, LastError());
      facts.RealPath = real;
      ::free(real);
    }
    facts.IsRegular = S_ISREG(st.st_mode);
    facts.ReadOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    facts.Writable = ::access(path.c_str(), W_OK) == 0;
    facts.LinkCount = static_cast<std::uint64_t>(st.st_nlink);
    facts.Identity = IdentityIn(st);
    return TStatus();
  }

  void CopyAccessRights(const std::string& original, THandle handle) override {
    // Never the rights of what a link leads to: a link swapped in since the caller looked
    // could lend a new file the set-user-ID bit of any program.
    struct stat st;
    if (::lstat(original.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      return;
    // Owner first: changing it may clear the set-id bits, which the mode then puts back.
    // Only a privileged process may give a file away; the bits apply either way.
    if (::fchown(Descriptor(handle), st.st_uid, st.st_gid) != 0) {
    }
    ::fchmod(Descriptor(handle), st.st_mode & 07777);
  }

  TStatus CreateTemporary(const std::string& directory, THandle& handle,
                          std::string& path) override {
    TStatus status;
    for (int attempt = 0; attempt < 100; ++attempt) {
      path = TemporaryFileName(directory, static_cast<std::uint64_t>(::getpid()));
      status = Open(path, TAccess::CreateNewFile, handle);
      if (status.Ok() || status.Kind() != TErrorKind::Exists)
        break;
    }
    return status;
  }

  TStatus ProbeCreate(const std::string& path) override {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0)
      return Failure(TOperation::Create, path, EEXIST);
    // The errors an exclusive create meets in a folder that is missing, is no folder or
    // may not be written are the ones access() gives for the folder itself.
    if (::access(FolderOf(path).c_str(), W_OK | X_OK) != 0)
      return Failure(TOperation::Create, path, LastError());
    return TStatus();
  }

  TStatus Rename(const std::string& from, const std::string& to) override {
    if (InterruptPending())
      return InterruptedStatus(TOperation::Replace, to);
    if (::rename(from.c_str(), to.c_str()) != 0)
      return Failure(TOperation::Replace, to, LastError());
    return TStatus();
  }

  TStatus RenameNew(const std::string& from, const std::string& to) override {
    if (InterruptPending())
      return InterruptedStatus(TOperation::Replace, to);
    int error = RenameWithoutReplacing(from, to);
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
      // A file system without that call (NFS, some FUSE ones): a hard link is made only
      // where no name stands either, and the temporary name then goes.
      error = ::link(from.c_str(), to.c_str()) == 0 ? 0 : LastError();
      if (error == 0) {
        ::unlink(from.c_str());
      } else if (error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EXDEV ||
                 error == EMLINK) {
        // Nor hard links (FAT): only a look just before the rename is left, which a file
        // made in that very moment can still slip past.
        struct stat st;
        if (::lstat(to.c_str(), &st) == 0)
          error = EEXIST;
        else
          error = ::rename(from.c_str(), to.c_str()) == 0 ? 0 : LastError();
      }
    }
    if (error != 0)
      return Failure(TOperation::Replace, to, error);
    return TStatus();
  }

  TStatus CreateFolder(const std::string& path) override {
    if (InterruptPending())
      return InterruptedStatus(TOperation::CreateFolder, path);
    if (::mkdir(path.c_str(), 0777) != 0)
      return Failure(TOperation::CreateFolder, path, LastError());
    return TStatus();
  }

  TStatus Link(const std::string& existing, const std::string& link) override {
    if (InterruptPending())
      return InterruptedStatus(TOperation::Create, link);
    if (::link(existing.c_str(), link.c_str()) != 0)
      return Failure(TOperation::Create, link, LastError());
    return TStatus();
  }

  TStatus Remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0)
      return Failure(TOperation::Remove, path, LastError());
    return TStatus();
  }

  TStatus SyncFolderOf(const std::string& path) override {
    const std::string folder = FolderOf(path);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
      return Failure(TOperation::OpenFolder, folder, LastError());
    TStatus status = Sync(fd);
    ::close(fd);
    return status.Ok() ? status : Failure(TOperation::SyncFolder, folder, status.Code());
  }

  TStatus ReadStdin(void* buffer, std::size_t count, std::size_t& done) override {
    done = 0;
    if (stdinWasClosed)
      return Failure(TOperation::Read, kStandardInput, EBADF);
    while (true) {
      if (InterruptPending())
        return InterruptedStatus(TOperation::Read, kStandardInput);
      const ssize_t n = ::read(STDIN_FILENO, buffer, count);
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0)
        return Failure(TOperation::Read, kStandardInput, LastError());
      done = static_cast<std::size_t>(n);
      return TStatus();
    }
  }

  bool StdoutIsConsole() override {
    return ::isatty(STDOUT_FILENO) == 1;
  }

  bool StderrIsConsole() override {
    return ::isatty(STDERR_FILENO) == 1;
  }

  std::int64_t MonotonicMilliseconds() override {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  }

  // A terminal's window belongs to the shell that runs in it, never to the program.
  bool ConsoleIsOwn() override {
    return false;
  }
  void WaitForKey() override {}

  TStatus WriteStdout(const char* data, std::size_t count) override {
    while (count > 0) {
      if (InterruptPending())
        return InterruptedStatus(TOperation::WriteOutput, "standard output");
      const ssize_t n = ::write(STDOUT_FILENO, data, count);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        return OutputFailure(n == 0 ? ENOSPC : LastError());
      data += n;
      count -= static_cast<std::size_t>(n);
    }
    return TStatus();
  }

  // Standard output takes bytes as they are on POSIX, a terminal too.
  TStatus WriteStdoutBytes(const char* data, std::size_t count) override {
    return WriteStdout(data, count);
  }

  void WriteStderr(const std::string& text) override {
    const char* data = text.data();
    std::size_t count = text.size();
    while (count > 0) {
      const ssize_t n = ::write(STDERR_FILENO, data, count);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        return;
      data += n;
      count -= static_cast<std::size_t>(n);
    }
  }

 private:
  // Standard output fails in the run-time library's words.
  static TStatus OutputFailure(int error) {
    std::string message;
    switch (error) {
      case ENOENT:
        message = "File not found";
        break;
      case EMFILE:
        message = "Too many open files";
        break;
      case EACCES:
      case EPERM:
        message = "File access denied";
        break;
      case ENOSPC:
      case EDQUOT:
        message = "Disk full";
        break;
      case EBADF:
        message = "I/O error 105";
        break;
      default:
        message = "I/O error " + std::to_string(error);
        break;
    }
    return TStatus(TOperation::WriteOutput, "standard output", message, error, KindOf(error));
  }
};

}  // namespace

TSystem& PlatformSystem() {
  static TPosixSystem system;
  return system;
}

bool ReplacesOpenFiles() {
  return true;
}

const char* PathSeparators() {
  return "/";
}

const char* FolderSeparators() {
  return "/";
}

char DirectorySeparator() {
  return '/';
}

std::size_t FindLastOf(const std::string& path, const char* set) {
  return path.find_last_of(set);
}

bool ExpandsWildcards() {
  return false;
}

bool MatchesEveryName(std::string_view) {
  return false;
}

bool IsSpecialFileName(const std::string&) {
  return false;
}

void PrepareProcess() {
  ::signal(SIGPIPE, SIG_IGN);
  CatchInterrupts();
  // A standard descriptor that is closed gets /dev/null opened read-only in its place:
  // the archive files can then never be opened as descriptor 1, and a write to a missing
  // standard output still fails (EBADF), as it must.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      if (fd == STDIN_FILENO)
        stdinWasClosed = true;
      const int spare = ::open("/dev/null", O_RDONLY);
      if (spare >= 0 && spare != fd) {
        ::dup2(spare, fd);
        ::close(spare);
      }
    }
  }
}

// POSIX hands over bytes, which are exactly what the user typed.
std::vector<TArgument> ProgramArguments(int argc, char** argv) {
  std::vector<TArgument> arguments;
  arguments.reserve(argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != nullptr && argv[i][0] != '\0')
      arguments.push_back(TArgument{argv[i], true});
  }
  return arguments;
}

std::string ProgramName(const char* argv0) {
  std::string path;
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n > 0)
    path.assign(buffer, static_cast<std::size_t>(n));
  else if (argv0 != nullptr)
    path = argv0;
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace os
