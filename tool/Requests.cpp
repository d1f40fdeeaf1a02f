#include "Requests.h"

#include <string_view>

#include "EntryNames.h"
#include "FileNames.h"

std::vector<std::string> RequestedNames(const std::vector<std::string>& arguments,
                                        std::size_t first) {
  std::vector<std::string> requested;
  for (std::size_t i = first; i < arguments.size(); ++i)
    requested.push_back(FileNamePart(arguments[i]));
  return requested;
}

std::vector<std::vector<std::int32_t>> FindRequested(const TVYX3Archive& archive,
                                                     const std::vector<std::string>& requested) {
  std::vector<std::string_view> typed;
  for (const std::string& name : requested) {
    if (!IsNamePattern(name))
      typed.push_back(name);
  }
  const std::vector<std::vector<std::int32_t>> foundTyped = archive.FindByNames(typed);
  std::vector<std::vector<std::int32_t>> found;
  std::size_t nextTyped = 0;
  for (const std::string& name : requested) {
    found.push_back(IsNamePattern(name) ? archive.FindByPattern(name) : foundTyped[nextTyped++]);
  }
  return found;
}
