#include "FileWildcards.h"

#include <algorithm>

#include "EntryNames.h"
#include "FileNames.h"
#include "NameText.h"
#include "PathRules.h"
#include "ToolFileNames.h"

namespace tool {

bool FileNameMatches(std::string_view pattern, std::string_view name) {
  if (os::MatchesEveryName(pattern))
    return true;
  const std::u32string p = os::CharactersOfText(pattern), t = os::CharactersOfText(name);
  return archive::MatchesWildcard(std::u32string_view(p), std::u32string_view(t));
}

std::vector<std::string> FilesOfArgument(
    os::TSystem& system, const std::string& path,
    const std::function<bool(const os::TFileIdentity&)>& isPairFile) {
  const std::size_t nameStart = FileNamePartStart(path);
  const std::string_view pattern = std::string_view(path).substr(nameStart);
  if (!os::ExpandsWildcards() || !archive::IsNamePattern(pattern))
    return {path};
  const std::string folder = path.substr(0, nameStart);
  std::vector<std::string> names;
  if (!system.ListFiles(folder, names).Ok())
    return {};
  // The tool's own files (what a commit keeps for an undo beside the pair, a temporary
  // file) are nobody's sources, and add would refuse their names: `*.*` passes them by.
  names.erase(std::remove_if(names.begin(), names.end(),
                             [&](const std::string& name) {
                               if (!FileNameMatches(pattern, name) || archive::IsToolFileName(name))
                                 return true;
                               // By identity, which no spelling of the name can hide.
                               os::TTargetFacts facts;
                               return system.InspectTarget(folder + name, facts).Ok() &&
                                      facts.Exists && isPairFile(facts.Identity);
                             }),
              names.end());
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string x = archive::FoldedName(a), y = archive::FoldedName(b);
    return x != y ? x < y : a < b;
  });
  for (std::string& name : names)
    name = folder + name;
  return names;
}

}  // namespace tool
