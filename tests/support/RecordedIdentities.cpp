/*
 * Replaces the identities the base reports with ones from a table keyed by name below a root
 * folder. Open notes the name behind each handle so that IdentityOf can look it up, while
 * InspectTarget looks up by path. Successful renames, links and removes through the overrides here
 * update the table, so an identity follows its file. Names missing from the table keep the base's
 * identity.
 */
#include "RecordedIdentities.h"

#include <algorithm>

namespace test {

TRecordedIdentities::TRecordedIdentities(os::TSystem& base, const std::string& root,
                                         std::map<std::string, os::TFileIdentity> identities)
    : TForwardingSystem(base), root_(root), byName_(std::move(identities)) {
  // Both kinds of slash are made one here and in Below, so that paths compare equal however they
  // were joined.
  std::replace(root_.begin(), root_.end(), '\\', '/');
}

std::string TRecordedIdentities::Below(const std::string& path) const {
  std::string normal = path;
  std::replace(normal.begin(), normal.end(), '\\', '/');
  // The slash is part of the comparison: with root /tmp/a, /tmp/a/pack.img gives pack.img, while
  // /tmp/ab/pack.img gives "" for not being below it.
  if (normal.compare(0, root_.size() + 1, root_ + "/") != 0)
    return "";
  return normal.substr(root_.size() + 1);
}

os::TStatus TRecordedIdentities::Open(const std::string& path, os::TAccess access,
                                      os::THandle& handle) {
  const os::TStatus status = Base().Open(path, access, handle);
  if (status.Ok())
    nameOfHandle_[handle] = Below(path);
  return status;
}

void TRecordedIdentities::Close(os::THandle handle) {
  // Forgotten before closing, since the system may give the same handle value to the next file
  // opened.
  nameOfHandle_.erase(handle);
  Base().Close(handle);
}

os::TStatus TRecordedIdentities::IdentityOf(os::THandle handle, os::TFileIdentity& identity) {
  const os::TStatus status = Base().IdentityOf(handle, identity);
  const auto name = nameOfHandle_.find(handle);
  if (status.Ok() && name != nameOfHandle_.end() && byName_.count(name->second) != 0)
    identity = byName_.at(name->second);
  return status;
}

os::TStatus TRecordedIdentities::InspectTarget(const std::string& path, os::TTargetFacts& facts) {
  const os::TStatus status = Base().InspectTarget(path, facts);
  const std::string name = Below(path);
  // A file that doesn't exist gets no identity from the table, even if its name is listed.
  if (status.Ok() && facts.Exists && byName_.count(name) != 0)
    facts.Identity = byName_.at(name);
  return status;
}

os::TStatus TRecordedIdentities::Rename(const std::string& from, const std::string& to) {
  const os::TStatus status = Base().Rename(from, to);
  const std::string source = Below(from);
  // The table changes only after the rename has succeeded; the entry moves, replacing one the
  // target name had.
  if (status.Ok() && byName_.count(source) != 0) {
    byName_[Below(to)] = byName_.at(source);
    byName_.erase(source);
  }
  return status;
}

os::TStatus TRecordedIdentities::Link(const std::string& existing, const std::string& link) {
  const os::TStatus status = Base().Link(existing, link);
  const std::string source = Below(existing);
  // Unlike a rename, the old name keeps its entry: two hard links are one file and share an
  // identity.
  if (status.Ok() && byName_.count(source) != 0)
    byName_[Below(link)] = byName_.at(source);
  return status;
}

os::TStatus TRecordedIdentities::Remove(const std::string& path) {
  const os::TStatus status = Base().Remove(path);
  // Once dropped, a new file made under this name shows its own identity, not the removed one's.
  if (status.Ok())
    byName_.erase(Below(path));
  return status;
}

}  // namespace test
