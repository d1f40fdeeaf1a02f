// Shows what an archive holds: one line per entry in directory order, then how much of the
// IMG file the entries cover. The pair is only read.
#include <cinttypes>
#include <cstdio>

#include "Commands.h"
#include "EntryNames.h"
#include "FileNames.h"

namespace {

// First sector and length in sectors, each right-aligned in 10 characters, then the name.
std::string ListLine(const TArchiveEntry& entry) {
  char numbers[32];
  std::snprintf(numbers, sizeof numbers, "%10" PRIu32 " %10" PRIu32 "  ", entry.Offset, entry.Size);
  return numbers + EntryNameText(entry.Name);
}

}  // namespace

void RunListCommand(TCommandContext& context) {
  context.ShowUsage = false;
  TVYX3Archive& archive = context.Archive;
  const std::vector<std::string>& arguments = context.Arguments;
  const std::size_t count = static_cast<std::size_t>(archive.EntryCount());
  // Without names every entry is listed; with names, each entry that any of them matches,
  // once.
  std::vector<bool> listed(count, arguments.size() == 2);
  std::vector<std::string> notFound;
  if (arguments.size() > 2) {
    std::vector<std::string> requested;
    for (std::size_t i = 2; i < arguments.size(); ++i)
      requested.push_back(FileNamePart(arguments[i]));
    std::vector<std::string_view> typed;
    for (const std::string& name : requested) {
      if (!IsNamePattern(name))
        typed.push_back(name);
    }
    const std::vector<std::vector<std::int32_t>> found = archive.FindByNames(typed);
    std::size_t nextTyped = 0;
    for (const std::string& name : requested) {
      const std::vector<std::int32_t> positions =
          IsNamePattern(name) ? archive.FindByPattern(name) : found[nextTyped++];
      if (positions.empty())
        notFound.push_back(name);
      for (std::int32_t position : positions)
        listed[static_cast<std::size_t>(position)] = true;
    }
  }
  std::int64_t shown = 0;
  TArchiveEntry entry;
  for (std::size_t i = 0; i < count; ++i) {
    if (!listed[i])
      continue;
    archive.GetEntry(static_cast<std::int32_t>(i), entry);
    context.Out.WriteLine(ListLine(entry));
    ++shown;
  }
  for (const std::string& name : notFound)
    context.Out.WriteLine("ERROR: Not Found In Archive: " + name);
  // The sector counts describe the whole archive, whichever entries were listed: the
  // unreferenced ones are what a rebuild would free.
  const TVYX3Archive::TSectorUsage usage = archive.SectorUsage();
  context.Out.WriteLine("SUCCESS: Listed " + std::to_string(shown) + " Entries, " +
                        std::to_string(usage.Referenced) + " Sectors Referenced, " +
                        std::to_string(usage.ImgSectors - usage.Referenced) +
                        " Sectors Unreferenced");
}
