// Adds files as new entries, replacing the entries of the same name.
//
// Each file is appended first, and its namesakes are only marked once every file has had
// its turn: an add marks the entries of its name that came before it, so the same file
// twice keeps only the later copy, and a failed add never loses the old entry. The marks
// are purged once at the end: the DIR file then ends exactly as a purge per file would
// leave it, and a run stopped before the purge leaves every old and new entry readable
// (extraction takes the last of equal names).
#include "Commands.h"
#include "FileNames.h"

void RunAddCommand(TCommandContext& context) {
  context.ShowUsage = false;
  TVYX3Archive& archive = context.Archive;
  std::vector<std::string> addedNames;
  std::vector<std::int32_t> addedAt;
  for (std::size_t i = 2; i < context.Arguments.size(); ++i) {
    const std::string& path = context.Arguments[i];
    if (!context.System.IsFile(path)) {
      context.Out.WriteLine("ERROR: File Not Found: " + path);
      continue;
    }
    const std::string name = FileNamePart(path);
    const bool added = GuardedStep([&] {
      TFileStream source(context.System, path, TFileStream::TMode::OpenReadShared);
      archive.AddEntry(name, source);
    });
    if (!added) {
      context.Out.WriteLine("ERROR: Cannot Add File: " + name);
      continue;
    }
    addedNames.push_back(name);
    addedAt.push_back(archive.EntryCount() - 1);
    context.Out.WriteLine("SUCCESS: Added To Archive: " + name);
  }
  if (addedNames.empty())
    return;
  const std::vector<std::string_view> names(addedNames.begin(), addedNames.end());
  const std::vector<std::vector<std::int32_t>> found = archive.FindByNames(names);
  for (std::size_t i = 0; i < found.size(); ++i) {
    for (std::int32_t position : found[i]) {
      if (position < addedAt[i])
        archive.MarkDeleted(position);
    }
  }
  archive.PurgeDeleted();
}
