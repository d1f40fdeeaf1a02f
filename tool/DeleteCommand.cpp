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
  const os::TArgumentList& arguments = context.Arguments;
  // An archive without entries is not touched at all, not even to drop a remainder.
  const bool hadEntries = archive.EntryCount() > 0;
  TNameIndex index(archive, arguments.size() - 2);
  // One flag per name rather than one line of text each: the lines are written from the
  // arguments as they are printed, so a run with many names allocates next to nothing.
  std::vector<bool> removed;
  removed.reserve(arguments.size());
  for (std::size_t i = 2; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const std::string_view requested =
        std::string_view(argument).substr(FileNamePartStart(argument));
    bool found = false;
    if (hadEntries) {
      for (std::int32_t position : index.Find(requested)) {
        if (archive.IsMarked(position))
          continue;  // an earlier name of this run removed it
        archive.MarkDeleted(position);
        found = true;
      }
    }
    removed.push_back(found);
  }
  if (hadEntries)
    archive.PurgeDeleted();
  // Nothing happens between these lines, so they may leave in a few large writes.
  context.Out.BeginBatch();
  for (std::size_t i = 2; i < arguments.size(); ++i) {
    context.Out.WriteLineWithValue(
        removed[i - 2] ? "SUCCESS: Removed From Archive: " : "ERROR: Not Found In Archive: ",
        std::string_view(arguments[i]).substr(FileNamePartStart(arguments[i])));
  }
  context.Out.EndBatch();
}
