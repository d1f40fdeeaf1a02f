#include "FileWildcards.h"

#include <algorithm>

#include "EntryNames.h"
#include "FileNames.h"
#include "PathRules.h"

namespace tool {

namespace {

// `text` as characters: UTF-8 sequences decoded, any other byte a character of its own.
std::u32string Characters(std::string_view text) {
  std::u32string characters;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    bool whole = i + length <= text.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      whole = (next & 0xC0) == 0x80;
      c = c << 6 | (next & 0x3F);
    }
    characters += whole ? c : lead;
    i += whole ? length : 1;
  }
  return characters;
}

}  // namespace

bool FileNameMatches(std::string_view pattern, std::string_view name) {
  if (os::MatchesEveryName(pattern))
    return true;
  const std::u32string p = Characters(pattern), t = Characters(name);
  return archive::MatchesWildcard(std::u32string_view(p), std::u32string_view(t));
}

std::vector<std::string> FilesOfArgument(os::TSystem& system, const std::string& path) {
  const std::size_t nameStart = FileNamePartStart(path);
  const std::string_view pattern = std::string_view(path).substr(nameStart);
  if (!os::ExpandsWildcards() || !archive::IsNamePattern(pattern))
    return {path};
  const std::string folder = path.substr(0, nameStart);
  std::vector<std::string> names;
  if (!system.ListFiles(folder, names).Ok())
    return {};
  names.erase(
      std::remove_if(names.begin(), names.end(),
                     [&](const std::string& name) { return !FileNameMatches(pattern, name); }),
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
