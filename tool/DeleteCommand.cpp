// Removes named entries from the directory.
//
// Every name is looked up in the table as the earlier names left it, its matches marked,
// and the directory rewritten once at the end. The lines come after that rewrite, since
// each one reports a removal that is only true once the DIR file says so.
#include "Commands.h"
#include "NameIndex.h"
#include "NameRules.h"

void RunDeleteCommand(TCommandContext& context) {
  context.ShowUsage = false;
  TVYX3Archive& archive = context.Archive;
  // An archive without entries is not touched at all, not even to drop a remainder.
  const bool hadEntries = archive.EntryCount() > 0;
  TNameIndex index(archive);
  std::vector<std::string> lines;
  lines.reserve(context.Arguments.size());
  TArchiveEntry entry;
  for (std::size_t i = 2; i < context.Arguments.size(); ++i) {
    const std::string requested = FileNamePart(context.Arguments[i]);
    bool found = false;
    if (hadEntries) {
      for (std::int32_t position : index.Find(requested)) {
        archive.GetEntry(position, entry);
        if (entry.Deleted != 0)
          continue;  // an earlier name of this run removed it
        archive.MarkDeleted(position);
        found = true;
      }
    }
    lines.push_back((found ? "SUCCESS: Removed From Archive: " : "ERROR: Not Found In Archive: ") +
                    requested);
  }
  if (hadEntries)
    archive.PurgeDeleted();
  for (const std::string& line : lines)
    context.Out.WriteLine(line);
}
