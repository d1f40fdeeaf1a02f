#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <stdexcept>

#include "FileLock.h"

namespace os {

TFileLock::TFileLock(const std::string& path, TKind kind) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    throw std::runtime_error("cannot open " + path);
  // Without waiting: a test that found the file held would otherwise hang instead of fail.
  if (::flock(fd, (kind == TKind::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot lock " + path);
  }
  handle_ = fd;
}

TFileLock::~TFileLock() {
  ::close(static_cast<int>(handle_));
}

}  // namespace os
