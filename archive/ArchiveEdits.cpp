// The operations that change an open archive: append, purge and commit.
#include <algorithm>
#include <cstring>
#include <limits>

#include "Exceptions.h"
#include "VyxArchive.h"

namespace archive {

namespace {

constexpr std::int64_t kMaxSectorCount = std::numeric_limits<std::uint32_t>::max();

std::int64_t SectorsFor(std::int64_t bytes) {
  return (bytes + SectorSize - 1) / SectorSize;
}

}  // namespace

void TVYX3Archive::AddEntry(const std::string& name, os::TFileStream& source) {
  // Check: the entry must fit the format, and the table must have room for it.
  os::TFileStream& img = Pair.Img();
  const std::int64_t sourceLength = source.Size() - source.Position();
  const std::int64_t sectors = SectorsFor(sourceLength);
  const std::int64_t oldImgLength = img.Size();
  // An IMG file that does not end on a sector boundary gets the new data at the next one,
  // so every byte already in the file stays as it is.
  const std::int64_t offset = SectorsFor(oldImgLength);
  if (sectors > kMaxSectorCount || offset > kMaxSectorCount)
    throw os::EOSError("Entry does not fit the archive format: \"" + name + "\"");
  if (EntryCount() == std::numeric_limits<std::int32_t>::max())
    throw os::EOutOfMemory("Directory is full");
  TArchiveEntry entry;
  entry.Offset = static_cast<std::uint32_t>(offset);
  entry.Size = static_cast<std::uint32_t>(sectors);
  std::memcpy(entry.Name, name.data(), std::min<std::size_t>(name.size(), NameLength));
  entry.Index = EntryCount();
  Table.ReserveAppend();

  // Write the data, padded to whole sectors; undo on failure.
  if (sectors > 0) {
    try {
      img.SetSize((offset + sectors) * SectorSize);
      img.Seek(offset * SectorSize);
      img.CopyFrom(source, sourceLength);
    } catch (const os::Exception&) {
      Pair.CutImgBackTo(oldImgLength);
      throw;
    }
  }
  Table.Append(entry);
}

void TVYX3Archive::PurgeDeleted() {
  const bool remainder = Pair.Dir().Size() % DirRecordSize != 0;
  if (!Table.AnyMarked() && !Table.HasAppended() && !remainder)
    return;
  std::int32_t written = 0;
  Pair.CommitTable([&](os::TFileStream& next) { written = Table.WriteUnmarked(next); },
                   [&] { Table.Committed(written); });
}

}  // namespace archive
