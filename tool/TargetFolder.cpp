#include "TargetFolder.h"

#include <algorithm>

#include "Exceptions.h"
#include "FileNames.h"
#include "PathRules.h"

namespace tool {

namespace {

bool EndsInSeparator(const std::string& path) {
  return !path.empty() && os::FindLastOf(path, os::FolderSeparators()) == path.size() - 1;
}

}  // namespace

std::optional<TFailureCause> PlanTargetFolder(os::TSystem& system, const std::string& directory,
                                              TTargetFolder& folder) {
  folder = TTargetFolder();
  std::string path = directory;
  // Up from the folder itself to the first part that is there, which must be a folder (or
  // a link to one); every part on the way must be missing.
  while (!system.IsDirectory(path)) {
    std::string bare = path;
    while (bare.size() > 1 && EndsInSeparator(bare))
      bare.pop_back();
    os::TTargetFacts facts;
    if (const os::TStatus status = system.InspectTarget(bare, facts); !status.Ok())
      return TFailureCause{bare, status.Message()};
    if (facts.Exists)
      return TFailureCause{bare, facts.Dangling ? "Link leads nowhere" : "Not a folder"};
    const std::size_t start = FileNamePartStart(bare);
    folder.Missing.push_back(bare);
    if (!IsPlainFileName(std::string_view(bare).substr(start)))
      folder.MayLeadBack = true;
    // A first part of a relative path is made in the current folder.
    if (start == 0 || start >= bare.size())
      break;
    path = bare.substr(0, start);
  }
  std::reverse(folder.Missing.begin(), folder.Missing.end());
  return std::nullopt;
}

void MakeTargetFolder(os::TSystem& system, TTargetFolder& folder) {
  for (const std::string& path : folder.Missing) {
    const os::TStatus status = system.CreateFolder(path);
    if (!status.Ok() && !(status.Kind() == os::TErrorKind::Exists && system.IsDirectory(path)))
      os::RaiseFailure(status);
  }
  folder.Missing.clear();
}

}  // namespace tool
