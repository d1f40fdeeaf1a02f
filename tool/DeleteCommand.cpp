// Removes named entries from the directory.
//
// Every name is looked up in the table as the earlier names left it, its matches marked,
// and the directory rewritten once at the end. The lines come after that rewrite, since
// each one reports a removal that is only true once the DIR file says so.
#include <map>
#include <string>
#include <unordered_set>

#include "Commands.h"
#include "CommitRule.h"
#include "EntryNames.h"
#include "FileNames.h"
#include "LineEnd.h"
#include "NameText.h"
#include "Requests.h"
#include "ShownText.h"

namespace tool {

namespace {

// About as much as a list passes on at a time.
constexpr std::size_t kGatherUpTo = std::size_t{1} << 16;

}  // namespace

void RunDeleteCommand(TCommandContext& context) {
  context.ShowUsage = false;
  archive::TVYX3Archive& archive = context.Archive;
  const TRequests requests = RequestedNames(context.Arguments, context.Mode.FirstName,
                                            context.Options.Has(TOption::Literal));
  const std::vector<TRequest>& requested = requests.Items;
  // An archive without entries is not touched at all, not even to drop a remainder.
  const bool empty = archive.Table().EntryCount() == 0;
  const std::vector<std::vector<archive::TArchiveEntry>> found =
      empty ? std::vector<std::vector<archive::TArchiveEntry>>(requested.size())
            : FindRequested(archive, requested);
  std::vector<bool> removed(requested.size(), false);
  // A pattern reports each distinct name text it removed, in directory order; only
  // patterns have an entry here, so that 50,000 typed names cost no list each.
  std::map<std::size_t, std::vector<std::string>> removedTexts;
  for (std::size_t i = 0; i < requested.size(); ++i) {
    const bool pattern = requested[i].Pattern;
    std::unordered_set<std::string> seen;
    for (const archive::TArchiveEntry& entry : found[i]) {
      if (archive.Table().IsMarked(entry.Index))
        continue;  // an earlier name of this run removed it
      archive.MarkDeleted(entry.Index);
      removed[i] = true;
      if (pattern) {
        std::string text = archive::EntryNameText(entry.Name);
        if (seen.insert(text).second)
          removedTexts[i].push_back(std::move(text));
      }
    }
  }
  bool errors = false;
  for (std::size_t i = 0; i < requested.size(); ++i)
    errors = errors || !requested[i].Exact || !removed[i];
  const bool allowed = CommitIfAllowed(context, errors, [&] {
    if (!empty)
      archive.PurgeDeleted();
  });
  // The lines follow one another with nothing done between them, so they are gathered
  // and go out in a few large writes, where one at a time they would take a write for
  // every 128 bytes. An ERROR line passes on what is gathered first: the order holds, and
  // the report learns of the failure.
  std::string gathered;
  const auto passOn = [&] {
    if (!gathered.empty())
      context.Out.WriteLines(gathered);
    gathered.clear();
  };
  const auto removedLine = [&](std::string_view name) {
    gathered += "SUCCESS: Removed From Archive: ";
    gathered += ShownText(name);
    gathered += os::LineEnd();
    if (gathered.size() >= kGatherUpTo)
      passOn();
  };
  for (std::size_t i = 0; i < requested.size(); ++i) {
    const std::string name(requested[i].Shown);
    if (!requested[i].Exact) {
      passOn();
      context.Out.WriteFailure("ERROR: Not Found In Archive: " + name, {name, kNotInCodePage});
    } else if (!removed[i]) {
      passOn();
      context.Out.WriteLine("ERROR: Not Found In Archive: " + name);
    } else if (!requested[i].Pattern) {
      removedLine(name);
    } else {
      std::string scratch;
      for (const std::string& text : removedTexts[i])
        removedLine(os::TextFromName(text, scratch));
    }
  }
  passOn();
  EndOfCommit(context, allowed);
}

}  // namespace tool
