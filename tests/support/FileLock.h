// Test support: a file held the way a script or another program holds it, from this
// process on a handle of its own: on POSIX a flock, as flock(1) takes it; on Windows an open
// handle whose share mode lets others read (shared) or do nothing (exclusive).
#pragma once

#include <cstdint>
#include <string>

namespace os {

class TFileLock {
 public:
  enum class TKind { Shared, Exclusive };
  // Raises std::runtime_error when the file cannot be opened or is held already.
  TFileLock(const std::string& path, TKind kind);
  ~TFileLock();  // lets go
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;

 private:
  std::intptr_t handle_;
};

}  // namespace os
