// POSIX implementation of the operating-system layer.
#include "Os.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>

namespace os {
namespace {

int LastError() {
  return errno != 0 ? errno : EIO;
}

bool IsAsciiSameIgnoringCase(const char* a, const std::string& b) {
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

// Opening with O_NONBLOCK keeps a FIFO from stalling the run; only regular files are
// accepted, after which blocking mode comes back.
int OpenRegular(const std::string& path, int flags, mode_t mode, THandle& handle) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
  if (fd < 0)
    return LastError();
  struct stat st;
  int error = ::fstat(fd, &st) != 0 ? LastError() : 0;
  if (error == 0 && !S_ISREG(st.st_mode))
    error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  if (error != 0) {
    ::close(fd);
    return error;
  }
  // Of the flags F_SETFL changes, O_NONBLOCK is the only one given at the open above, so
  // clearing them all needs no F_GETFL first. A regular file only read from is left as it
  // is: the flag does not change reads of a regular file, and a run adding thousands of
  // files saves a system call each.
  if ((flags & O_ACCMODE) != O_RDONLY)
    ::fcntl(fd, F_SETFL, 0);
  handle = fd;
  return 0;
}

// flock conflicts between two descriptors even within one process, which is what makes
// a second open of a pair that is already held fail.
int LockExclusive(THandle handle) {
  if (::flock(static_cast<int>(handle), LOCK_EX | LOCK_NB) != 0) {
    int error = LastError();
    ::close(static_cast<int>(handle));
    return error;
  }
  return 0;
}

}  // namespace

int Open(const std::string& path, TAccess access, THandle& handle) {
  handle = kNoHandle;
  int error = 0;
  switch (access) {
    case TAccess::OpenExclusive:
      error = OpenRegular(path, O_RDWR, 0, handle);
      if (error == 0)
        error = LockExclusive(handle);
      break;
    case TAccess::CreateExclusive:
      // Not O_TRUNC: the file may be held by someone else, and it must only be emptied
      // once it is ours.
      error = OpenRegular(path, O_RDWR | O_CREAT, 0666, handle);
      if (error == 0)
        error = LockExclusive(handle);
      if (error == 0 && ::ftruncate(static_cast<int>(handle), 0) != 0) {
        error = LastError();
        ::close(static_cast<int>(handle));
      }
      break;
    case TAccess::OpenReadShared:
      error = OpenRegular(path, O_RDONLY, 0, handle);
      break;
    case TAccess::OpenWriteShared:
      error = OpenRegular(path, O_RDWR, 0, handle);
      break;
    case TAccess::CreateNewFile: {
      // O_EXCL made a new regular file or failed: nothing to check, no FIFO to fear.
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      error = fd < 0 ? LastError() : 0;
      handle = fd;
      break;
    }
  }
  if (error != 0)
    handle = kNoHandle;
  return error;
}

void Close(THandle handle) {
  if (handle != kNoHandle)
    ::close(static_cast<int>(handle));
}

std::int64_t ReadAt(THandle handle, void* buffer, std::size_t count, std::int64_t position,
                    int& error) {
  for (;;) {
    ssize_t n = ::pread(static_cast<int>(handle), buffer, count, static_cast<off_t>(position));
    if (n >= 0)
      return n;
    if (errno != EINTR) {
      error = LastError();
      return -1;
    }
  }
}

std::int64_t WriteAt(THandle handle, const void* buffer, std::size_t count, std::int64_t position,
                     int& error) {
  for (;;) {
    ssize_t n = ::pwrite(static_cast<int>(handle), buffer, count, static_cast<off_t>(position));
    if (n >= 0)
      return n;
    if (errno != EINTR) {
      error = LastError();
      return -1;
    }
  }
}

int GetSize(THandle handle, std::int64_t& size) {
  struct stat st;
  if (::fstat(static_cast<int>(handle), &st) != 0)
    return LastError();
  size = st.st_size;
  return 0;
}

int SetSize(THandle handle, std::int64_t size) {
  for (;;) {
    if (::ftruncate(static_cast<int>(handle), static_cast<off_t>(size)) == 0)
      return 0;
    if (errno != EINTR)
      return LastError();
  }
}

std::int64_t CopyRange(THandle source, std::int64_t sourcePosition, THandle target,
                       std::int64_t targetPosition, std::size_t count) {
#ifdef __linux__
  loff_t in = sourcePosition, out = targetPosition;
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::copy_file_range(static_cast<int>(source), &in, static_cast<int>(target), &out,
                                  count - done, 0);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;  // end of the source
    } else if (errno != EINTR) {
      // Whatever the kernel could not do is left to the ordinary copy, which then meets
      // (and classifies) a real read or write failure itself.
      return done > 0 ? static_cast<std::int64_t>(done) : -1;
    }
  }
  return static_cast<std::int64_t>(done);
#else
  (void)source, (void)sourcePosition, (void)target, (void)targetPosition, (void)count;
  return -1;
#endif
}

bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string FindIgnoringCase(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
  std::string prefix = slash == std::string::npos ? std::string() : folder;
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr)
    return std::string();
  std::string found;
  int matches = 0;
  while (struct dirent* item = ::readdir(dir)) {
    if (IsAsciiSameIgnoringCase(item->d_name, name)) {
      ++matches;
      found = prefix + item->d_name;
    }
  }
  ::closedir(dir);
  return matches == 1 ? found : std::string();
}

int CreateTemporaryFile(const std::string& directory, THandle& handle, std::string& path) {
  static std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
  static const char kDigits[] = "0123456789abcdef";
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    std::uint64_t bits = random();
    std::string name = ".kestovar-";
    for (int i = 0; i < 12; ++i, bits >>= 4)
      name += kDigits[bits & 15];
    path = directory + name + ".tmp";
    error = Open(path, TAccess::CreateNewFile, handle);
  }
  return error;
}

int RenameReplacing(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : LastError();
}

void RemoveFile(const std::string& path) {
  ::unlink(path.c_str());
}

int IdentityOf(THandle handle, TFileIdentity& identity) {
  struct stat st;
  if (::fstat(static_cast<int>(handle), &st) != 0)
    return LastError();
  identity.Volume = static_cast<std::uint64_t>(st.st_dev);
  identity.File = static_cast<std::uint64_t>(st.st_ino);
  return 0;
}

int InspectTarget(const std::string& path, TTargetFacts& facts) {
  facts = TTargetFacts();
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? 0 : LastError();
  facts.Exists = true;
  const bool link = S_ISLNK(st.st_mode);
  if (::stat(path.c_str(), &st) != 0) {
    if (!link || (errno != ENOENT && errno != ENOTDIR))
      return LastError();
    facts.Dangling = true;
    return 0;
  }
  facts.IsRegular = S_ISREG(st.st_mode);
  facts.ReadOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  facts.Writable = ::access(path.c_str(), W_OK) == 0;
  facts.LinkCount = static_cast<std::uint64_t>(st.st_nlink);
  facts.Identity.Volume = static_cast<std::uint64_t>(st.st_dev);
  facts.Identity.File = static_cast<std::uint64_t>(st.st_ino);
  facts.RealPath = path;
  if (link) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
      return LastError();
    facts.RealPath = real;
    ::free(real);
  }
  const std::size_t slash = facts.RealPath.find_last_of('/');
  facts.RealDirectory =
      slash == std::string::npos ? std::string("./") : facts.RealPath.substr(0, slash + 1);
  return 0;
}

void CopyAccessRights(const std::string& original, THandle handle) {
  struct stat st;
  if (::stat(original.c_str(), &st) != 0)
    return;
  const int fd = static_cast<int>(handle);
  // Owner first: changing it may clear the set-id bits, which the mode then puts back.
  if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
    // Only a privileged process may give a file away; the bits below still apply.
  }
  ::fchmod(fd, st.st_mode & 07777);
}

const char* PathSeparators() {
  return "\\:/";
}

char DirectorySeparator() {
  return '/';
}

// By hand, with the set as a table: the library's version looks each byte up in the set
// through a call, which a run over thousands of names notices.
std::size_t FindLastOf(const std::string& path, const char* set) {
  bool inSet[256] = {};
  for (const char* s = set; *s != '\0'; ++s)
    inSet[static_cast<unsigned char>(*s)] = true;
  for (std::size_t i = path.size(); i-- > 0;) {
    if (inSet[static_cast<unsigned char>(path[i])])
      return i;
  }
  return std::string::npos;
}

void PrepareProcess() {
  ::signal(SIGPIPE, SIG_IGN);
  // A standard descriptor that is closed gets /dev/null opened read-only in its place:
  // the archive files can then never be opened as descriptor 1, and a write to a missing
  // standard output still fails (EBADF), as it must.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      int spare = ::open("/dev/null", O_RDONLY);
      if (spare >= 0 && spare != fd) {
        ::dup2(spare, fd);
        ::close(spare);
      }
    }
  }
}

TArgumentList ProgramArguments(int argc, char** argv) {
  TArgumentList arguments;
  // Sized once: a run with thousands of names would otherwise touch every doubling.
  arguments.reserve(argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != nullptr && argv[i][0] != '\0')
      arguments.emplace_back(argv[i]);
  }
  return arguments;
}

std::string ProgramName(const char* argv0) {
  std::string path;
  char buffer[4096];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n > 0) {
    path.assign(buffer, static_cast<std::size_t>(n));
  } else if (argv0 != nullptr) {
    path = argv0;
  }
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool StdoutIsConsole() {
  return ::isatty(STDOUT_FILENO) == 1;
}

int WriteStdout(const char* data, std::size_t count) {
  while (count > 0) {
    ssize_t n = ::write(STDOUT_FILENO, data, count);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return LastError();
    }
    if (n == 0)
      return ENOSPC;
    data += n;
    count -= static_cast<std::size_t>(n);
  }
  return 0;
}

void WriteStderr(const std::string& text) {
  const char* data = text.data();
  std::size_t count = text.size();
  while (count > 0) {
    ssize_t n = ::write(STDERR_FILENO, data, count);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return;
    data += n;
    count -= static_cast<std::size_t>(n);
  }
}

std::string OutputErrorMessage(int error) {
  switch (error) {
    case ENOENT:
      return "File not found";
    case EMFILE:
      return "Too many open files";
    case EACCES:
    case EPERM:
      return "File access denied";
    case ENOSPC:
    case EDQUOT:
      return "Disk full";
    case EBADF:
      return "I/O error 105";
    default:
      return "I/O error " + std::to_string(error);
  }
}

std::string ErrorText(int error) {
  return std::strerror(error);
}

}  // namespace os
