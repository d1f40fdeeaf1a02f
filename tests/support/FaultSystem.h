// A system that fails on demand: wraps the real one and makes the k-th call of one kind
// of operation fail, so that every failure point of a command can be tried in turn.
// Standard output and standard error can be kept in memory instead of reaching the real ones.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "ForwardingSystem.h"
#include "System.h"

namespace test {

enum class TOperation { Open, Read, Write, SetSize, Copy, Rename, Sync, Stdout, Stdin, Count };
enum class TFailure {
  Refused,  // the call fails and moves nothing
  Short,    // a read, write or copy moves half of what was asked; a write or copy then fails
};

class TFaultSystem : public TForwardingSystem {
 public:
  explicit TFaultSystem(os::TSystem& base) : TForwardingSystem(base) {}

  // From now on the `failAt`-th call (1-based) of `operation` fails as `failure`; the
  // counts start again.
  void Arm(TOperation operation, TFailure failure, std::int64_t failAt);
  void Disarm() { Arm(TOperation::Count, TFailure::Refused, 0); }
  bool Fired() const { return fired_; }
  // Calls of `operation` since the last Arm.
  std::int64_t Calls(TOperation operation) const {
    return calls_[static_cast<std::size_t>(operation)];
  }
  // Keeps standard output and standard error in memory instead of passing them on, and
  // reads standard input from FeedStandardInput's bytes.
  void CaptureStandardStreams() { capture_ = true; }
  // What standard input holds once captured; it hands over at most kStdinPiece bytes a
  // read, as a pipe does.
  void FeedStandardInput(std::string bytes) {
    stdin_ = std::move(bytes);
    stdinRead_ = 0;
  }
  static constexpr std::size_t kStdinPiece = 65536;
  const std::string& Stdout() const { return stdout_; }
  const std::string& Stderr() const { return stderr_; }

  os::TStatus Open(const std::string& path, os::TAccess access, os::THandle& handle) override;
  os::TStatus ReadAt(os::THandle handle, void* buffer, std::size_t count, std::int64_t position,
                     std::size_t& done) override;
  os::TStatus WriteAt(os::THandle handle, const void* buffer, std::size_t count,
                      std::int64_t position, std::size_t& done) override;
  os::TStatus SetSize(os::THandle handle, std::int64_t size) override;
  os::TStatus Sync(os::THandle handle) override;
  os::TStatus Copy(os::THandle source, std::int64_t sourcePosition, os::THandle target,
                   std::int64_t targetPosition, std::int64_t count, std::int64_t& done) override;
  os::TStatus CreateTemporary(const std::string& directory, os::THandle& handle,
                              std::string& path) override;
  os::TStatus Rename(const std::string& from, const std::string& to) override;
  os::TStatus RenameNew(const std::string& from, const std::string& to) override;
  os::TStatus Link(const std::string& existing, const std::string& link) override;
  os::TStatus SyncFolderOf(const std::string& path) override;
  os::TStatus ReadStdin(void* buffer, std::size_t count, std::size_t& done) override;
  bool StdoutIsConsole() override { return !capture_ && Base().StdoutIsConsole(); }
  bool StderrIsConsole() override { return !capture_ && Base().StderrIsConsole(); }
  bool ConsoleIsOwn() override { return !capture_ && Base().ConsoleIsOwn(); }
  os::TStatus WriteStdout(const char* data, std::size_t count) override;
  os::TStatus WriteStdoutBytes(const char* data, std::size_t count) override;
  void WriteStderr(const std::string& text) override;

 private:
  // Counts the call; true when it is the one to fail.
  bool Fails(TOperation operation);
  static os::TStatus Injected(os::TOperation operation, const std::string& path = "");

  std::array<std::int64_t, static_cast<std::size_t>(TOperation::Count) + 1> calls_ = {};
  TOperation armed_ = TOperation::Count;
  TFailure failure_ = TFailure::Refused;
  std::int64_t failAt_ = 0;
  bool fired_ = false;
  bool capture_ = false;
  std::string stdout_;
  std::string stderr_;
  std::string stdin_;
  std::size_t stdinRead_ = 0;
};

}  // namespace test
