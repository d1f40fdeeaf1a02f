// Adds files as new entries, replacing the entries of the same name.
//
// Each file's data is appended first, and its namesakes are only marked once every file has
// had its turn: an add marks the entries of its name that came before it, so the same file
// twice keeps only the later copy, and a failed add never loses the old entry. The DIR file
// is then rewritten once, as a purge per file would have left it. The lines come after that
// commit, since each one reports an entry that is only there once the DIR file says so; a
// run stopped before it leaves the archive as it was.
#include "Commands.h"
#include "FileNames.h"

void RunAddCommand(TCommandContext& context) {
  context.ShowUsage = false;
  TVYX3Archive& archive = context.Archive;
  std::vector<std::string> lines;
  std::vector<std::string> addedNames;
  std::vector<std::int32_t> addedAt;
  for (std::size_t i = 2; i < context.Arguments.size(); ++i) {
    const std::string& path = context.Arguments[i];
    if (!context.System.IsFile(path)) {
      lines.push_back("ERROR: File Not Found: " + path);
      continue;
    }
    const std::string name = FileNamePart(path);
    const bool added = GuardedStep([&] {
      TFileStream source(context.System, path, TFileStream::TMode::OpenReadShared);
      archive.AddEntry(name, source);
    });
    if (!added) {
      lines.push_back("ERROR: Cannot Add File: " + name);
      continue;
    }
    addedNames.push_back(name);
    addedAt.push_back(archive.EntryCount() - 1);
    lines.push_back("SUCCESS: Added To Archive: " + name);
  }
  if (!addedNames.empty()) {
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
  for (const std::string& line : lines)
    context.Out.WriteLine(line);
}
