// A system that fails on demand: wraps the real one and makes the k-th call of one kind
// of operation fail, so that every failure point of a command can be tried in turn.
// Standard output and standard error can be kept in memory instead of reaching the real ones.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "System.h"

namespace test {

enum class TOperation { Open, Read, Write, SetSize, Copy, Rename, Sync, Stdout, Count };
enum class TFailure {
  Refused,  // the call fails and moves nothing
  Short,    // a read, write or copy moves half of what was asked; a write or copy then fails
};

class TFaultSystem : public os::TSystem {
 public:
  explicit TFaultSystem(os::TSystem& base) : base_(base) {}

  // From now on the `failAt`-th call (1-based) of `operation` fails as `failure`; the
  // counts start again.
  void Arm(TOperation operation, TFailure failure, std::int64_t failAt);
  void Disarm() { Arm(TOperation::Count, TFailure::Refused, 0); }
  bool Fired() const { return fired_; }
  // Calls of `operation` since the last Arm.
  std::int64_t Calls(TOperation operation) const {
    return calls_[static_cast<std::size_t>(operation)];
  }
  // Keeps standard output and standard error in memory instead of passing them on.
  void CaptureStandardStreams() { capture_ = true; }
  const std::string& Stdout() const { return stdout_; }
  const std::string& Stderr() const { return stderr_; }

  os::TStatus Open(const std::string& path, os::TAccess access, os::THandle& handle) override;
  void Close(os::THandle handle) override { base_.Close(handle); }
  os::TStatus ReadAt(os::THandle handle, void* buffer, std::size_t count, std::int64_t position,
                     std::size_t& done) override;
  os::TStatus WriteAt(os::THandle handle, const void* buffer, std::size_t count,
                      std::int64_t position, std::size_t& done) override;
  os::TStatus GetSize(os::THandle handle, std::int64_t& size) override {
    return base_.GetSize(handle, size);
  }
  os::TStatus SetSize(os::THandle handle, std::int64_t size) override;
  os::TStatus Sync(os::THandle handle) override;
  os::TStatus Copy(os::THandle source, std::int64_t sourcePosition, os::THandle target,
                   std::int64_t targetPosition, std::int64_t count, std::int64_t& done) override;
  os::TStatus IdentityOf(os::THandle handle, os::TFileIdentity& identity) override {
    return base_.IdentityOf(handle, identity);
  }
  bool IsFile(const std::string& path) override { return base_.IsFile(path); }
  bool IsDirectory(const std::string& path) override { return base_.IsDirectory(path); }
  bool Exists(const std::string& path) override { return base_.Exists(path); }
  std::string FindIgnoringCase(const std::string& path) override {
    return base_.FindIgnoringCase(path);
  }
  os::TStatus ListFiles(const std::string& directory, std::vector<std::string>& names) override {
    return base_.ListFiles(directory, names);
  }
  os::TStatus InspectTarget(const std::string& path, os::TTargetFacts& facts) override {
    return base_.InspectTarget(path, facts);
  }
  void CopyAccessRights(const std::string& original, os::THandle handle) override {
    base_.CopyAccessRights(original, handle);
  }
  os::TStatus CreateTemporary(const std::string& directory, os::THandle& handle,
                              std::string& path) override;
  os::TStatus Rename(const std::string& from, const std::string& to) override;
  os::TStatus Remove(const std::string& path) override { return base_.Remove(path); }
  os::TStatus SyncFolderOf(const std::string& path) override;
  bool StdoutIsConsole() override { return !capture_ && base_.StdoutIsConsole(); }
  os::TStatus WriteStdout(const char* data, std::size_t count) override;
  void WriteStderr(const std::string& text) override;

 private:
  // Counts the call; true when it is the one to fail.
  bool Fails(TOperation operation);
  static os::TStatus Injected(const char* operation, const std::string& path = "");

  os::TSystem& base_;
  std::array<std::int64_t, static_cast<std::size_t>(TOperation::Count) + 1> calls_ = {};
  TOperation armed_ = TOperation::Count;
  TFailure failure_ = TFailure::Refused;
  std::int64_t failAt_ = 0;
  bool fired_ = false;
  bool capture_ = false;
  std::string stdout_;
  std::string stderr_;
};

}  // namespace test
