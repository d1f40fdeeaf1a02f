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
  // One flag per name rather than one line of text each: the lines are made as they are
  // printed, so a run with many names allocates next to nothing for them.
  std::vector<bool> removed;
  removed.reserve(context.Arguments.size());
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
    removed.push_back(found);
  }
  if (hadEntries)
    archive.PurgeDeleted();
  for (std::size_t i = 2; i < context.Arguments.size(); ++i) {
    context.Out.WriteLine(
        (removed[i - 2] ? "SUCCESS: Removed From Archive: " : "ERROR: Not Found In Archive: ") +
        FileNamePart(context.Arguments[i]));
  }
}
