// Adds files as new entries, replacing the entries of the same name.
//
// Each file is appended first and its namesakes are only marked once the append has
// succeeded, so a failed add never loses the old entry. The marks are purged once at the
// end: the DIR file then ends exactly as a purge per file would leave it, without
// rewriting the directory once per file, and a run stopped before the purge leaves every
// old and new entry readable (extraction takes the last of equal names).
#include "Commands.h"
#include "NameIndex.h"
#include "NameRules.h"
#include "Os.h"

void RunAddCommand(TCommandContext& context) {
  context.ShowUsage = false;
  TVYX3Archive& archive = context.Archive;
  TNameIndex index(archive);
  bool anyMarked = false;
  for (std::size_t i = 2; i < context.Arguments.size(); ++i) {
    const std::string& path = context.Arguments[i];
    if (!os::IsFile(path)) {
      context.Out.WriteLine("ERROR: File Not Found: " + path);
      continue;
    }
    const std::string name = FileNamePart(path);
    bool added = GuardedStep([&] {
      TFileStream source(path, TFileStream::TMode::OpenReadShared);
      archive.AddEntry(name, source);
    });
    if (!added) {
      context.Out.WriteLine("ERROR: Cannot Add File: " + name);
      continue;
    }
    const std::int32_t newPosition = archive.EntryCount() - 1;
    TArchiveEntry entry;
    for (std::int32_t position : index.Find(name)) {
      if (position == newPosition)
        continue;
      archive.GetEntry(position, entry);
      if (entry.Deleted != 0)
        continue;
      archive.MarkDeleted(position);
      anyMarked = true;
    }
    context.Out.WriteLine("SUCCESS: Added To Archive: " + name);
  }
  if (anyMarked)
    archive.PurgeDeleted();
}
