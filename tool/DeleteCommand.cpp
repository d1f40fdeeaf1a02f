// Removes named entries from the directory.
//
// Every name is looked up in the table as the earlier names left it, its matches marked,
// and the directory rewritten once at the end. The lines come after that rewrite, since
// each one reports a removal that is only true once the DIR file says so.
#include "Commands.h"
#include "FileNames.h"

void RunDeleteCommand(TCommandContext& context) {
  context.ShowUsage = false;
  TVYX3Archive& archive = context.Archive;
  const std::vector<std::string>& arguments = context.Arguments;
  // An archive without entries is not touched at all, not even to drop a remainder.
  if (archive.EntryCount() == 0) {
    for (std::size_t i = 2; i < arguments.size(); ++i)
      context.Out.WriteLine("ERROR: Not Found In Archive: " + FileNamePart(arguments[i]));
    return;
  }
  std::vector<std::string> requested;
  for (std::size_t i = 2; i < arguments.size(); ++i)
    requested.push_back(FileNamePart(arguments[i]));
  const std::vector<std::string_view> names(requested.begin(), requested.end());
  const std::vector<std::vector<std::int32_t>> found = archive.FindByNames(names);
  std::vector<bool> removed(requested.size(), false);
  for (std::size_t i = 0; i < found.size(); ++i) {
    for (std::int32_t position : found[i]) {
      if (archive.IsMarked(position))
        continue;  // an earlier name of this run removed it
      archive.MarkDeleted(position);
      removed[i] = true;
    }
  }
  archive.PurgeDeleted();
  for (std::size_t i = 0; i < requested.size(); ++i) {
    context.Out.WriteLine(
        (removed[i] ? "SUCCESS: Removed From Archive: " : "ERROR: Not Found In Archive: ") +
        requested[i]);
  }
}
