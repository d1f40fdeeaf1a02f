// A crash state is laid out as new files, which the system gives new identities; a rebuild's
// mark in it names the identities the recorded run's files had. This system gives each
// laid-out file its recorded identity back, following renames and removes, so that the
// tool's own code judges the state as it would have judged it on the disk the cut left.
#pragma once

#include <map>
#include <string>

#include "ForwardingSystem.h"

namespace test {

class TRecordedIdentities : public TForwardingSystem {
 public:
  // `identities`: the recorded identity of the file at each name below `root`.
  TRecordedIdentities(os::TSystem& base, const std::string& root,
                      std::map<std::string, os::TFileIdentity> identities);

  os::TStatus Open(const std::string& path, os::TAccess access, os::THandle& handle) override;
  void Close(os::THandle handle) override;
  os::TStatus IdentityOf(os::THandle handle, os::TFileIdentity& identity) override;
  os::TStatus InspectTarget(const std::string& path, os::TTargetFacts& facts) override;
  os::TStatus Rename(const std::string& from, const std::string& to) override;
  os::TStatus Link(const std::string& existing, const std::string& link) override;
  os::TStatus Remove(const std::string& path) override;

 private:
  std::string Below(const std::string& path) const;

  std::string root_;
  std::map<std::string, os::TFileIdentity> byName_;
  std::map<os::THandle, std::string> nameOfHandle_;
};

}  // namespace test
