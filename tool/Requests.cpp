#include "Requests.h"

#include <algorithm>
#include <string_view>

#include "EntryNames.h"
#include "FileNames.h"

std::vector<std::string_view> RequestedNames(const std::vector<std::string>& arguments,
                                             std::size_t first) {
  std::vector<std::string_view> requested;
  requested.reserve(arguments.size() - std::min(first, arguments.size()));
  for (std::size_t i = first; i < arguments.size(); ++i)
    requested.push_back(std::string_view(arguments[i]).substr(FileNamePartStart(arguments[i])));
  return requested;
}

std::vector<std::vector<std::int32_t>> FindRequested(
    const TVYX3Archive& archive, const std::vector<std::string_view>& requested) {
  std::vector<std::string_view> typed;
  typed.reserve(requested.size());
  for (std::string_view name : requested) {
    if (!IsNamePattern(name))
      typed.push_back(name);
  }
  std::vector<std::vector<std::int32_t>> foundTyped = archive.FindByNames(typed);
  std::vector<std::vector<std::int32_t>> found;
  found.reserve(requested.size());
  std::size_t nextTyped = 0;
  for (std::string_view name : requested) {
    found.push_back(IsNamePattern(name) ? archive.FindByPattern(name)
                                        : std::move(foundTyped[nextTyped++]));
  }
  return found;
}
