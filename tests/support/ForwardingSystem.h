// A system that passes every call on to another one. The test doubles derive from it and
// override only the calls they count, fail, capture or record, so that a call added to
// os::TSystem is forwarded here once and reaches the real system through every double.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "System.h"

namespace test {

// A double is itself an os::TSystem, so doubles can be stacked, each taking the next as its base.
// Calls made inside the base stay there: they don't come back to the overrides of the double in
// front, which therefore sees just what its caller asks for directly.
class TForwardingSystem : public os::TSystem {
 public:
  // Keeps a reference and takes no ownership, so the base must outlive this object.
  explicit TForwardingSystem(os::TSystem& base) : base_(base) {}

  // For overrides that want the wrapped behaviour. Calling their own virtual method instead would
  // enter the override again and, in a counting double, count the call twice.
  os::TSystem& Base() const { return base_; }

  os::TStatus Open(const std::string& path, os::TAccess access, os::THandle& handle) override {
    return base_.Open(path, access, handle);
  }
  void Close(os::THandle handle) override { base_.Close(handle); }
  os::TStatus ReadAt(os::THandle handle, void* buffer, std::size_t count, std::int64_t position,
                     std::size_t& done) override {
    return base_.ReadAt(handle, buffer, count, position, done);
  }
  os::TStatus WriteAt(os::THandle handle, const void* buffer, std::size_t count,
                      std::int64_t position, std::size_t& done) override {
    return base_.WriteAt(handle, buffer, count, position, done);
  }
  os::TStatus GetSize(os::THandle handle, std::int64_t& size) override {
    return base_.GetSize(handle, size);
  }
  os::TStatus SetSize(os::THandle handle, std::int64_t size) override {
    return base_.SetSize(handle, size);
  }
  os::TStatus Sync(os::THandle handle) override { return base_.Sync(handle); }
  // Forwarded as one call, so a double that overrides ReadAt and WriteAt alone doesn't see the
  // bytes a copy moves.
  os::TStatus Copy(os::THandle source, std::int64_t sourcePosition, os::THandle target,
                   std::int64_t targetPosition, std::int64_t count, std::int64_t& done) override {
    return base_.Copy(source, sourcePosition, target, targetPosition, count, done);
  }
  // InspectTarget reports an identity as well, by path instead of by handle; a double that changes
  // identities has to override both or the two answers disagree.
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
  // Hands out an open handle without passing through Open, so a double that counts or tracks
  // opened files must override this as well.
  os::TStatus CreateTemporary(const std::string& directory, os::THandle& handle,
                              std::string& path) override {
    return base_.CreateTemporary(directory, handle, path);
  }
  os::TStatus ProbeCreate(const std::string& path) override { return base_.ProbeCreate(path); }
  os::TStatus Rename(const std::string& from, const std::string& to) override {
    return base_.Rename(from, to);
  }
  // Goes to the base's RenameNew and not to this object's Rename, so an override of Rename doesn't
  // cover it. The same holds for Link.
  os::TStatus RenameNew(const std::string& from, const std::string& to) override {
    return base_.RenameNew(from, to);
  }
  os::TStatus Link(const std::string& existing, const std::string& link) override {
    return base_.Link(existing, link);
  }
  os::TStatus CreateFolder(const std::string& path) override { return base_.CreateFolder(path); }
  os::TStatus Remove(const std::string& path) override { return base_.Remove(path); }
  // Separate from Sync, which takes a handle: a double concerned with everything that makes data
  // durable needs both.
  os::TStatus SyncFolderOf(const std::string& path) override { return base_.SyncFolderOf(path); }

  os::TStatus ReadStdin(void* buffer, std::size_t count, std::size_t& done) override {
    return base_.ReadStdin(buffer, count, done);
  }
  // Answers for the base's output. A double that captures the text should override the console
  // queries too, or callers would act as if they were writing to the real console.
  bool StdoutIsConsole() override { return base_.StdoutIsConsole(); }
  os::TStatus WriteStdout(const char* data, std::size_t count) override {
    return base_.WriteStdout(data, count);
  }
  // A second way to standard output beside WriteStdout; a double that captures or fails output has
  // to cover both.
  os::TStatus WriteStdoutBytes(const char* data, std::size_t count) override {
    return base_.WriteStdoutBytes(data, count);
  }
  void WriteStderr(const std::string& text) override { base_.WriteStderr(text); }
  bool StderrIsConsole() override { return base_.StderrIsConsole(); }

  std::int64_t MonotonicMilliseconds() override { return base_.MonotonicMilliseconds(); }
  bool ConsoleIsOwn() override { return base_.ConsoleIsOwn(); }
  void WaitForKey() override { base_.WaitForKey(); }

 private:
  // Being a reference, it can't be reseated, so a double stays with one base for life.
  os::TSystem& base_;
};

}  // namespace test
