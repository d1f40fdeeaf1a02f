/*
 * Passes file calls on to the base system and appends to one log what they changed below the root.
 * Files are known by number, not by name: the constructor numbers those already there, and Opened
 * gives each new one the next number. One map follows the names as they stand now, another the
 * open handles, so writes, length changes and syncs find their file by handle while renames, links
 * and removes work on names. A handle must therefore have been opened through this object for its
 * writes to be logged. Paths outside the root are still forwarded but leave no trace.
 */
#include "RecordingSystem.h"

#include <algorithm>
#include <filesystem>

#include "TestSupport.h"

namespace test {
namespace {

// Both separators become `/`, so that root and paths compare alike however they were spelled.
std::string Slashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace

TRecordingSystem::TRecordingSystem(os::TSystem& base, const std::string& root)
    : TForwardingSystem(base), root_(Slashes(root)) {
  // Must run before any command does: the bytes read here are the starting point to which the log
  // is later applied.
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    if (!item.is_regular_file())
      continue;
    const std::string name = Below(item.path().string());
    initial_[name] = ReadFile(item.path().string());
    os::TTargetFacts facts;
    // A file whose facts cannot be read still gets its number; it merely has no entry in
    // identities_.
    if (base.InspectTarget(item.path().string(), facts).Ok())
      identities_[files_] = facts.Identity;
    initialFiles_[name] = files_;
    // The number moves on only here, after all the maps have used the same one.
    fileOfName_[name] = files_++;
  }
}

std::string TRecordingSystem::Below(const std::string& path) const {
  const std::string normal = Slashes(path);
  // The added `/` keeps out neighbours: with root `/t/r`, `/t/rest/x` gives "", and so does the
  // root itself.
  if (normal.compare(0, root_.size() + 1, root_ + "/") != 0)
    return "";
  std::string name = normal.substr(root_.size() + 1);
  // "out/./x" and "out//x" name what "out/x" does.
  for (std::size_t at; (at = name.find("/./")) != std::string::npos;)
    name.erase(at, 2);
  for (std::size_t at; (at = name.find("//")) != std::string::npos;)
    name.erase(at, 1);
  // Traced: `out/./x` has `/./` at 3 and loses two characters, `out//x` loses one, and both end as
  // `out/x`. Without this one file could get two numbers.
  return name;
}

void TRecordingSystem::Opened(const std::string& path, bool created, os::THandle handle) {
  const std::string name = Below(path);
  if (name.empty())
    return;
  // A created file gets a new number even if its name was used before, so operations on the
  // removed file and on its successor stay apart in the log. A name not met before counts as
  // created whatever the access was.
  if (created || fileOfName_.count(name) == 0) {
    fileOfName_[name] = files_;
    TFileOperation create{TFileOperation::TKind::Create};
    create.File = files_++;
    create.Name = name;
    log_.push_back(create);
    os::TFileIdentity identity;
    if (Base().IdentityOf(handle, identity).Ok())
      identities_[create.File] = identity;
  }
  // From here on the handle stands for the file itself; later renames or removes of the name do
  // not touch this entry.
  fileOfHandle_[handle] = fileOfName_[name];
}

os::TStatus TRecordingSystem::Open(const std::string& path, os::TAccess access,
                                   os::THandle& handle) {
  const os::TStatus status = Base().Open(path, access, handle);
  if (status.Ok()) {
    Opened(path, access == os::TAccess::CreateExclusive || access == os::TAccess::CreateNewFile,
           handle);
  }
  return status;
}

os::TStatus TRecordingSystem::CreateTemporary(const std::string& directory, os::THandle& handle,
                                              std::string& path) {
  const os::TStatus status = Base().CreateTemporary(directory, handle, path);
  if (status.Ok())
    Opened(path, true, handle);
  return status;
}

void TRecordingSystem::Close(os::THandle handle) {
  // The system may hand out the same handle value again, perhaps for a file outside the root,
  // where Opened sets nothing; a stale entry would then log that file's writes under the old
  // number.
  fileOfHandle_.erase(handle);
  Base().Close(handle);
}

void TRecordingSystem::RecordWrite(os::THandle handle, std::int64_t position, std::string bytes) {
  const auto file = fileOfHandle_.find(handle);
  // No entry means the file lies outside the root; a write of no bytes changes nothing and is left
  // out.
  if (file == fileOfHandle_.end() || bytes.empty())
    return;
  TFileOperation write{TFileOperation::TKind::Write};
  write.File = file->second;
  write.Position = position;
  write.Bytes = std::move(bytes);
  log_.push_back(std::move(write));
}

os::TStatus TRecordingSystem::WriteAt(os::THandle handle, const void* buffer, std::size_t count,
                                      std::int64_t position, std::size_t& done) {
  const os::TStatus status = Base().WriteAt(handle, buffer, count, position, done);
  // The status is not asked: if 60 of 100 bytes arrived before a failure, those 60 are on the file
  // and belong in the log.
  RecordWrite(handle, position, std::string(static_cast<const char*>(buffer), done));
  return status;
}

os::TStatus TRecordingSystem::Copy(os::THandle source, std::int64_t sourcePosition,
                                   os::THandle target, std::int64_t targetPosition,
                                   std::int64_t count, std::int64_t& done) {
  const os::TStatus status =
      Base().Copy(source, sourcePosition, target, targetPosition, count, done);
  // What arrived is read back from the target: the log holds the bytes, not the source.
  std::string bytes(static_cast<std::size_t>(done), '\0');
  std::size_t read = 0;
  Base().ReadAt(target, &bytes[0], bytes.size(), targetPosition, read);
  // Only bytes that could be read back are logged, so the entry may be shorter than `done`.
  bytes.resize(read);
  RecordWrite(target, targetPosition, std::move(bytes));
  return status;
}

os::TStatus TRecordingSystem::SetSize(os::THandle handle, std::int64_t size) {
  const os::TStatus status = Base().SetSize(handle, size);
  const auto file = fileOfHandle_.find(handle);
  if (status.Ok() && file != fileOfHandle_.end()) {
    TFileOperation setSize{TFileOperation::TKind::SetSize};
    setSize.File = file->second;
    // Position carries the new length here, not a place in the file.
    setSize.Position = size;
    log_.push_back(setSize);
  }
  return status;
}

os::TStatus TRecordingSystem::Sync(os::THandle handle) {
  const os::TStatus status = Base().Sync(handle);
  const auto file = fileOfHandle_.find(handle);
  // A failed sync is not logged, as it gives no promise that the bytes are on disk.
  if (status.Ok() && file != fileOfHandle_.end()) {
    TFileOperation sync{TFileOperation::TKind::Sync};
    sync.File = file->second;
    log_.push_back(sync);
  }
  return status;
}

os::TStatus TRecordingSystem::Rename(const std::string& from, const std::string& to) {
  const os::TStatus status = Base().Rename(from, to);
  const std::string fromName = Below(from), toName = Below(to);
  if (status.Ok() && !fromName.empty() && !toName.empty()) {
    TFileOperation rename{TFileOperation::TKind::Rename};
    rename.Name = fromName;
    rename.NewName = toName;
    log_.push_back(rename);
    // A file that already had the target name loses it here, but its number and its earlier log
    // entries stay. The number is taken over before the old name is erased.
    fileOfName_[toName] = fileOfName_[fromName];
    fileOfName_.erase(fromName);
  }
  return status;
}

os::TStatus TRecordingSystem::Link(const std::string& existing, const std::string& link) {
  const os::TStatus status = Base().Link(existing, link);
  const std::string fromName = Below(existing), toName = Below(link);
  if (status.Ok() && !fromName.empty() && !toName.empty()) {
    TFileOperation linked{TFileOperation::TKind::Link};
    linked.Name = fromName;
    linked.NewName = toName;
    log_.push_back(linked);
    // Both names now share one number, so writes through either are logged for the same file.
    fileOfName_[toName] = fileOfName_[fromName];
  }
  return status;
}

os::TStatus TRecordingSystem::Remove(const std::string& path) {
  const os::TStatus status = Base().Remove(path);
  const std::string name = Below(path);
  if (status.Ok() && !name.empty()) {
    TFileOperation remove{TFileOperation::TKind::Remove};
    remove.Name = name;
    log_.push_back(remove);
    // Only the name goes; a handle still open keeps its number and goes on logging.
    fileOfName_.erase(name);
  }
  return status;
}

os::TStatus TRecordingSystem::SyncFolderOf(const std::string& path) {
  const os::TStatus status = Base().SyncFolderOf(path);
  const std::string name = Below(path);
  if (status.Ok() && !name.empty()) {
    TFileOperation sync{TFileOperation::TKind::SyncFolder};
    const std::size_t slash = name.find_last_of('/');
    // `out/x` gives the folder `out`, while `x`, directly below the root, gives "".
    sync.Folder = slash == std::string::npos ? "" : name.substr(0, slash);
    log_.push_back(sync);
  }
  return status;
}

}  // namespace test
