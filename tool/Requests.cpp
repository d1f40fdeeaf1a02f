#include "Requests.h"

#include <algorithm>

#include "EntryNames.h"
#include "FileNames.h"
#include "NameText.h"
#include "PathRules.h"

namespace tool {

TRequests RequestedNames(const std::vector<os::TArgument>& arguments, std::size_t first,
                         bool literal) {
  TRequests requests;
  requests.Items.reserve(arguments.size() - std::min(first, arguments.size()));
  std::string name;
  for (std::size_t i = first; i < arguments.size(); ++i) {
    const std::string& text = arguments[i].Text;
    TRequest request;
    if (arguments[i].Stored) {
      // A whole stored name, as --names --null printed it: its bytes name the entry as they
      // are, and only the lines show their text.
      request.Pattern = !literal && archive::IsNamePattern(text);
      request.Name = text;
      const std::string_view shown = os::TextFromName(text, name);
      request.Shown = shown;
      if (shown.data() != text.data()) {
        requests.Converted.push_back(name);
        request.Shown = requests.Converted.back();
      }
      requests.Items.push_back(request);
      continue;
    }
    request.Pattern = !literal && archive::IsNamePattern(text);
    request.Shown = std::string_view(text);
    // A typed name stands for the file it names; under --literal it is the name itself,
    // as --names printed it, folder part and all.
    if (!request.Pattern && !literal)
      request.Shown.remove_prefix(FileNamePartStart(text));
    // `*.*` on Windows means every name, as the command prompt reads it.
    const std::string_view asked =
        request.Pattern && os::MatchesEveryName(request.Shown) ? "*" : request.Shown;
    request.Exact = os::NameFromText(asked, name) && arguments[i].Exact;
    if (name == asked) {
      request.Name = asked;
    } else {
      requests.Converted.push_back(name);
      request.Name = requests.Converted.back();
    }
    requests.Items.push_back(request);
  }
  return requests;
}

std::vector<std::vector<archive::TArchiveEntry>> FindRequested(
    const archive::TVYX3Archive& archive, const std::vector<TRequest>& requested) {
  std::vector<archive::TLookup> lookups(requested.size());
  for (std::size_t i = 0; i < requested.size(); ++i) {
    const TRequest& request = requested[i];
    if (request.Exact)
      lookups[i] = {
          request.Pattern ? archive::TLookup::TKind::Pattern : archive::TLookup::TKind::Name,
          request.Name};
  }
  return archive.Table().Find(lookups);
}

std::string_view EntryText(const archive::TArchiveEntry& entry, std::string& scratch) {
  return os::TextFromName(archive::EntryNameView(entry.Name), scratch);
}

}  // namespace tool
