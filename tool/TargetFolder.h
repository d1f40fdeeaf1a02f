// The folder an extraction writes into: there already, or made with the folders it needs,
// as `mkdir -p` would, but never through a link that leads nowhere and never over a file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Report.h"
#include "System.h"

namespace tool {

struct TTargetFolder {
  // The folders to make, outermost first; empty when the folder is there.
  std::vector<std::string> Missing;
  // Whether a folder made could be one that is there already by another spelling: a
  // missing part `..` or `.`, where `new/..` is the folder `new` was made in.
  bool MayLeadBack = false;
};

// Finds what `directory` (which ends in a separator) needs. The cause, where it cannot be
// had: something that is no folder stands at one of its parts (a file, a link that leads
// nowhere), or the system cannot tell what stands there.
std::optional<TFailureCause> PlanTargetFolder(os::TSystem& system, const std::string& directory,
                                              TTargetFolder& folder);

// Makes the folders `folder` still misses, once; raises the failure of the first that
// cannot be made. One that another process made meanwhile is taken as it is.
void MakeTargetFolder(os::TSystem& system, TTargetFolder& folder);

}  // namespace tool
