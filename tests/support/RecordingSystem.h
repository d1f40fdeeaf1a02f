// A system that writes through to the real one and keeps, in order, every change a command
// makes to the files under one folder: creates, writes with their bytes, length changes,
// renames, hard links, removes, and syncs of files and of folders. From that log the crash states
// (CrashStates.h) are built: what a power cut at any moment could have left on disk.
// A failing system (FaultSystem.h) goes on top of it, not below: the log then holds what
// reached the files, and reading back what a copy wrote is no call the failures count.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ForwardingSystem.h"
#include "System.h"

namespace test {

struct TFileOperation {
  enum class TKind { Create, Write, SetSize, Sync, Rename, Link, Remove, SyncFolder };
  explicit TFileOperation(TKind kind) : Kind(kind) {}
  TKind Kind;
  int File = -1;        // which file (Create, Write, SetSize, Sync, Remove)
  std::string Name;     // the path below the folder (Create, Remove, Rename's and Link's source)
  std::string NewName;  // Rename's target, Link's new name
  std::string Folder;   // SyncFolder: the folder below the root ("" for the root)
  std::int64_t Position = 0;  // Write: where; SetSize: the new length
  std::string Bytes;          // Write
};

class TRecordingSystem : public TForwardingSystem {
 public:
  // Records changes below `root` (an absolute path with no separator at its end). The
  // files already there are numbered first, in the order of `Initial()`.
  TRecordingSystem(os::TSystem& base, const std::string& root);

  // The files under the root before anything ran, by name, with their bytes.
  const std::map<std::string, std::string>& Initial() const { return initial_; }
  // Which file each initial name is.
  const std::map<std::string, int>& InitialFiles() const { return initialFiles_; }
  const std::vector<TFileOperation>& Log() const { return log_; }
  // The identity the system gave each file: a rebuild's mark names these, and a crash
  // state laid out anew gets them back through TRecordedIdentities.
  const std::map<int, os::TFileIdentity>& Identities() const { return identities_; }

  os::TStatus Open(const std::string& path, os::TAccess access, os::THandle& handle) override;
  void Close(os::THandle handle) override;
  os::TStatus WriteAt(os::THandle handle, const void* buffer, std::size_t count,
                      std::int64_t position, std::size_t& done) override;
  os::TStatus SetSize(os::THandle handle, std::int64_t size) override;
  os::TStatus Sync(os::THandle handle) override;
  os::TStatus Copy(os::THandle source, std::int64_t sourcePosition, os::THandle target,
                   std::int64_t targetPosition, std::int64_t count, std::int64_t& done) override;
  os::TStatus CreateTemporary(const std::string& directory, os::THandle& handle,
                              std::string& path) override;
  os::TStatus Rename(const std::string& from, const std::string& to) override;
  os::TStatus Link(const std::string& existing, const std::string& link) override;
  os::TStatus Remove(const std::string& path) override;
  os::TStatus SyncFolderOf(const std::string& path) override;

 private:
  // The name below the root, or "" when the path lies elsewhere.
  std::string Below(const std::string& path) const;
  void Opened(const std::string& path, bool created, os::THandle handle);
  void RecordWrite(os::THandle handle, std::int64_t position, std::string bytes);

  std::string root_;
  std::map<std::string, std::string> initial_;
  std::map<std::string, int> initialFiles_;
  std::map<std::string, int> fileOfName_;  // as the names stand now
  std::map<os::THandle, int> fileOfHandle_;
  std::map<int, os::TFileIdentity> identities_;
  int files_ = 0;
  std::vector<TFileOperation> log_;
};

}  // namespace test
