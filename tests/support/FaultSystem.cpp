/*
 * Each override that can fail first asks Fails, which counts the call under its kind and picks out
 * the armed one. On a hit the override returns a made-up error in place of the base's answer, or
 * moves half the bytes for a Short failure; otherwise the call goes on to the base. Related calls
 * share one counter, so a command's failure points are numbered across them. Once capture is on,
 * the standard streams live in this object's strings and the base's are left alone. A test arms a
 * failure, runs the command and then reads Fired to learn whether that point was reached.
 */
#include "FaultSystem.h"

#include <algorithm>
#include <cstring>

namespace test {

// Clearing the counts makes failAt relative to this call, not to the object's lifetime. Counting
// goes on even when nothing is armed, so a run after Disarm tells through Calls how many failure
// points there are to try.
void TFaultSystem::Arm(TOperation operation, TFailure failure, std::int64_t failAt) {
  armed_ = operation;
  failure_ = failure;
  failAt_ = failAt;
  fired_ = false;
  calls_.fill(0);
}

// Counting comes before the comparison, so the first call is number 1. After Arm(Write, Refused,
// 3), writes 1 and 2 pass, write 3 fails and write 4 passes again: a failure fires once, and a
// caller that retries gets through.
bool TFaultSystem::Fails(TOperation operation) {
  const std::int64_t call = ++calls_[static_cast<std::size_t>(operation)];
  if (operation != armed_ || call != failAt_)
    return false;
  fired_ = true;
  return true;
}

os::TStatus TFaultSystem::Injected(os::TOperation operation, const std::string& path) {
  return os::TStatus(operation, path, "Injected failure", 5, os::TErrorKind::Other);
}

os::TStatus TFaultSystem::Open(const std::string& path, os::TAccess access, os::THandle& handle) {
  if (Fails(TOperation::Open)) {
    // The status names the step the caller was attempting, so an access that makes a new file is
    // reported as Create and any other as Open.
    const bool create =
        access == os::TAccess::CreateExclusive || access == os::TAccess::CreateNewFile;
    return Injected(create ? os::TOperation::Create : os::TOperation::Open, path);
  }
  return Base().Open(path, access, handle);
}

os::TStatus TFaultSystem::CreateTemporary(const std::string& directory, os::THandle& handle,
                                          std::string& path) {
  // Shares the Open counter. The error carries the directory, since no temporary name has been
  // chosen at this point.
  if (Fails(TOperation::Open))
    return Injected(os::TOperation::Create, directory);
  return Base().CreateTemporary(directory, handle, path);
}

os::TStatus TFaultSystem::ReadAt(os::THandle handle, void* buffer, std::size_t count,
                                 std::int64_t position, std::size_t& done) {
  done = 0;
  if (Fails(TOperation::Read)) {
    if (failure_ == TFailure::Refused)
      return Injected(os::TOperation::Read);
    // A short read is no error: the base reads the smaller count and its status is returned. A
    // request for 4096 bytes yields at most 2048, and a request for 1 byte becomes 0.
    count /= 2;  // as if the file ended there
  }
  return Base().ReadAt(handle, buffer, count, position, done);
}

os::TStatus TFaultSystem::WriteAt(os::THandle handle, const void* buffer, std::size_t count,
                                  std::int64_t position, std::size_t& done) {
  done = 0;
  if (!Fails(TOperation::Write))
    return Base().WriteAt(handle, buffer, count, position, done);
  if (failure_ == TFailure::Short) {
    // Half the bytes really reach the file and `done` keeps their number, so a 10-byte write
    // leaves 5 behind and then fails. A real error from the base is returned in place of the
    // injected one.
    const os::TStatus status = Base().WriteAt(handle, buffer, count / 2, position, done);
    if (!status.Ok())
      return status;
  }
  return Injected(os::TOperation::Write);
}

os::TStatus TFaultSystem::SetSize(os::THandle handle, std::int64_t size) {
  if (Fails(TOperation::SetSize))
    return Injected(os::TOperation::ChangeLength);
  return Base().SetSize(handle, size);
}

os::TStatus TFaultSystem::Sync(os::THandle handle) {
  if (Fails(TOperation::Sync))
    return Injected(os::TOperation::Sync);
  return Base().Sync(handle);
}

os::TStatus TFaultSystem::SyncFolderOf(const std::string& path) {
  // Counted together with Sync, so file and folder syncs form one sequence of failure points.
  if (Fails(TOperation::Sync))
    return Injected(os::TOperation::SyncFolder, path);
  return Base().SyncFolderOf(path);
}

os::TStatus TFaultSystem::Copy(os::THandle source, std::int64_t sourcePosition, os::THandle target,
                               std::int64_t targetPosition, std::int64_t count,
                               std::int64_t& done) {
  done = 0;
  if (!Fails(TOperation::Copy))
    return Base().Copy(source, sourcePosition, target, targetPosition, count, done);
  if (failure_ == TFailure::Short) {
    const os::TStatus status =
        Base().Copy(source, sourcePosition, target, targetPosition, count / 2, done);
    if (!status.Ok())
      return status;
  }
  // A copy has its own counter but is reported as a failed Write.
  return Injected(os::TOperation::Write);
}

os::TStatus TFaultSystem::Rename(const std::string& from, const std::string& to) {
  if (Fails(TOperation::Rename))
    return Injected(os::TOperation::Replace, to);
  return Base().Rename(from, to);
}

// --keep's rename is a rename like any other to the failure points.
os::TStatus TFaultSystem::RenameNew(const std::string& from, const std::string& to) {
  if (Fails(TOperation::Rename))
    return Injected(os::TOperation::Replace, to);
  return Base().RenameNew(from, to);
}

// A hard link gives a name as a rename does, and fails at the same points.
os::TStatus TFaultSystem::Link(const std::string& existing, const std::string& link) {
  if (Fails(TOperation::Rename))
    return Injected(os::TOperation::Create, link);
  return Base().Link(existing, link);
}

os::TStatus TFaultSystem::ReadStdin(void* buffer, std::size_t count, std::size_t& done) {
  done = 0;
  if (!capture_)
    return Base().ReadStdin(buffer, count, done);
  if (Fails(TOperation::Stdin))
    return Injected(os::TOperation::Read, "standard input");
  // Limited by the buffer, the piece size and what is left. With 100000 bytes fed and a buffer of
  // 80000, the reads give 65536, then 34464, then 0; a `done` of 0 with an Ok status marks the end
  // of input.
  done = std::min({count, kStdinPiece, stdin_.size() - stdinRead_});
  std::memcpy(buffer, stdin_.data() + stdinRead_, done);
  stdinRead_ += done;
  return os::TStatus();
}

os::TStatus TFaultSystem::WriteStdoutBytes(const char* data, std::size_t count) {
  // Goes through this class's WriteStdout, not the base's WriteStdoutBytes, so both kinds of
  // output share one counter and land in the same string in order.
  return WriteStdout(data, count);
}

os::TStatus TFaultSystem::WriteStdout(const char* data, std::size_t count) {
  // Tested before capture_, so output can be made to fail whether captured or not; nothing of the
  // failed piece is kept or printed.
  if (Fails(TOperation::Stdout))
    return os::TStatus(os::TOperation::WriteOutput, "standard output", "Disk full", 28,
                       os::TErrorKind::DiskFull);
  if (!capture_)
    return Base().WriteStdout(data, count);
  stdout_.append(data, count);
  return os::TStatus();
}

void TFaultSystem::WriteStderr(const std::string& text) {
  if (capture_)
    stderr_ += text;
  else
    Base().WriteStderr(text);
}

}  // namespace test
