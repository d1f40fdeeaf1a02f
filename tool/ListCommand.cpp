// Shows what an archive holds: one line per entry in directory order, then how much of the
// IMG file the entries cover. The pair is only read.
#include <cstring>

#include "Commands.h"
#include "EntryNames.h"
#include "Requests.h"

namespace {

// The longest line: two fields of 10, three blanks, a name of 24 bytes, CR LF.
constexpr std::size_t kMaxLineLength = 10 + 1 + 10 + 2 + NameLength + 2;

// `value` in decimal, right-aligned in the 10 characters at `field`, as many as a 32-bit
// number needs.
void PutRightAligned(char* field, std::uint32_t value) {
  std::size_t at = 10;
  do {
    field[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  std::memset(field, ' ', at);
}

// First sector and length in sectors, each right-aligned in 10 characters, then the name
// and CR LF, at `line`; returns where the line ends.
char* PutListLine(char* line, const TArchiveEntry& entry) {
  PutRightAligned(line, entry.Offset);
  line[10] = ' ';
  PutRightAligned(line + 11, entry.Size);
  line[21] = ' ';
  line[22] = ' ';
  const std::string_view name = EntryNameView(entry.Name);
  std::memcpy(line + 23, name.data(), name.size());
  char* end = line + 23 + name.size();
  *end++ = '\r';
  *end++ = '\n';
  return end;
}

std::string_view Filled(const std::vector<char>& block, const char* end) {
  return std::string_view(block.data(), static_cast<std::size_t>(end - block.data()));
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
    const std::vector<std::string> requested = RequestedNames(arguments, 2);
    const std::vector<std::vector<std::int32_t>> found = FindRequested(archive, requested);
    for (std::size_t i = 0; i < requested.size(); ++i) {
      const std::string& name = requested[i];
      const std::vector<std::int32_t>& positions = found[i];
      if (positions.empty())
        notFound.push_back(name);
      for (std::int32_t position : positions)
        listed[static_cast<std::size_t>(position)] = true;
    }
  }
  // Nothing happens between the entry lines, so they go out in blocks of many lines.
  constexpr std::size_t kBlock = 1 << 16;
  std::vector<char> block(kBlock + kMaxLineLength);
  char* end = block.data();
  std::int64_t shown = 0;
  TArchiveEntry entry;
  for (std::size_t i = 0; i < count; ++i) {
    if (!listed[i])
      continue;
    archive.GetEntry(static_cast<std::int32_t>(i), entry);
    end = PutListLine(end, entry);
    ++shown;
    if (static_cast<std::size_t>(end - block.data()) >= kBlock) {
      context.Out.WriteLines(Filled(block, end));
      end = block.data();
    }
  }
  context.Out.WriteLines(Filled(block, end));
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
