#include "VyxArchive.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "Exceptions.h"

namespace archive {

namespace {

constexpr std::int64_t kMaxSectorCount = std::numeric_limits<std::uint32_t>::max();
// What AddEntryFrom asks its reader for at once: a pipe hands over less at a time anyway.
constexpr std::size_t kReadPiece = std::size_t{1} << 18;

std::int64_t SectorsFor(std::int64_t bytes) {
  return (bytes + SectorSize - 1) / SectorSize;
}

[[noreturn]] void RaiseTooLarge(const std::string& name) {
  os::RaiseFailure(os::TErrorKind::TooLarge,
                   "Entry does not fit the archive format: \"" + name + "\"");
}

}  // namespace

TVYX3Archive::TVYX3Archive(os::TSystem& system, const std::string& fileName, TArchiveAccess access,
                           bool dry)
    : openedImgPath_(fileName), pair_(system, fileName, access, dry), table_(pair_) {
  if (dry)
    dryImgLength_ = pair_.ImgLength();
}

TVYX3Archive::~TVYX3Archive() {
  // Data appended for entries that never reached the DIR file is cut off again.
  if (table_.HasAppended())
    pair_.DropUncommittedData();
}

std::int64_t TVYX3Archive::ImgSectorCount() const {
  return SectorsFor(pair_.ImgLength());
}

void TVYX3Archive::ExtractEntry(const TArchiveEntry& entry, os::TFileStream& target) {
  if (entry.Size == 0)
    return;
  os::TFileStream& img = pair_.Img();
  img.Seek(SectorsToBytes(entry.Offset));
  target.CopyFrom(img, SectorsToBytes(entry.Size));
}

void TVYX3Archive::CheckEntryData(const TArchiveEntry& entry) const {
  if (entry.Size > 0)
    pair_.Img().RequireLength(SectorsToBytes(entry.Offset) + SectorsToBytes(entry.Size));
}

void TVYX3Archive::ReadEntryData(const TArchiveEntry& entry, std::int64_t from, void* buffer,
                                 std::size_t count) {
  os::TFileStream& img = pair_.Img();
  img.Seek(SectorsToBytes(entry.Offset) + from);
  img.ReadBuffer(buffer, count);
}

TDirRecord TVYX3Archive::NewRecord(const std::string& name, std::int64_t offset,
                                   std::int64_t sectors) {
  if (sectors > kMaxSectorCount || offset > kMaxSectorCount)
    RaiseTooLarge(name);
  if (table_.EntryCount() == std::numeric_limits<std::int32_t>::max())
    os::RaiseFailure(os::TErrorKind::OutOfMemory, "Directory is full");
  TDirRecord record;
  record.Offset = static_cast<std::uint32_t>(offset);
  record.Size = static_cast<std::uint32_t>(sectors);
  std::memcpy(record.Name, name.data(), std::min<std::size_t>(name.size(), NameLength));
  return record;
}

void TVYX3Archive::AddEntry(const std::string& name, os::TFileStream& source) {
  // Check: the entry must fit the format, and the table must have room for it.
  const std::int64_t sourceLength = source.Size() - source.Position();
  const std::int64_t sectors = SectorsFor(sourceLength);
  const std::int64_t oldImgLength = pair_.Dry() ? dryImgLength_ : pair_.ImgLength();
  // An IMG file that does not end on a sector boundary gets the new data at the next one,
  // so every byte already in the file stays as it is.
  const std::int64_t offset = SectorsFor(oldImgLength);
  const TDirRecord record = NewRecord(name, offset, sectors);
  table_.ReserveAppend();

  if (pair_.Dry()) {
    dryImgLength_ = (offset + sectors) * SectorSize;
  } else if (sectors > 0) {
    // Write the data, padded to whole sectors; undo on failure.
    os::TFileStream& img = pair_.Img();
    try {
      img.SetSize((offset + sectors) * SectorSize);
      img.Seek(offset * SectorSize);
      img.CopyFrom(source, sourceLength);
    } catch (const os::Exception&) {
      pair_.CutImgBackTo(oldImgLength);
      throw;
    }
  }
  table_.Append(record);
}

void TVYX3Archive::AddEntryFrom(const std::string& name, const TReader& read) {
  // A dry create has no IMG file at all.
  const bool dry = pair_.Dry();
  const std::int64_t oldImgLength = dry ? dryImgLength_ : pair_.Img().Size();
  const std::int64_t offset = SectorsFor(oldImgLength);
  // Whether the entry fits is known only at the end; the table's room is asked for first,
  // so that nothing is read for an entry that could never be stored.
  NewRecord(name, offset, 0);
  table_.ReserveAppend();
  std::vector<char> buffer(kReadPiece);
  std::int64_t length = 0;
  TDirRecord record;
  try {
    while (const std::size_t got = read(buffer.data(), buffer.size())) {
      if (SectorsFor(length + static_cast<std::int64_t>(got)) > kMaxSectorCount)
        RaiseTooLarge(name);
      if (!dry) {
        os::TFileStream& img = pair_.Img();
        img.Seek(offset * SectorSize + length);
        img.WriteBuffer(buffer.data(), got);
      }
      length += static_cast<std::int64_t>(got);
    }
    // The last sector's padding reads as zeros, as after AddEntry.
    const std::int64_t sectors = SectorsFor(length);
    record = NewRecord(name, offset, sectors);
    if (dry)
      dryImgLength_ = (offset + sectors) * SectorSize;
    else if (sectors > 0)
      pair_.Img().SetSize((offset + sectors) * SectorSize);
  } catch (...) {
    pair_.CutImgBackTo(oldImgLength);
    throw;
  }
  table_.Append(record);
}

TRebuildOutcome TVYX3Archive::Rebuild(TRebuildProgress& progress) {
  TRebuildOutcome outcome = RebuildPair(pair_, table_, progress);
  if (!outcome.PastTheEnd)
    pair_.DropUndo();
  return outcome;
}

void TVYX3Archive::PurgeDeleted() {
  if (pair_.Dry())
    return;
  const bool remainder = pair_.DirLength() % DirRecordSize != 0;
  if (!table_.Changed() && !remainder)
    return;
  std::int32_t written = 0;
  pair_.CommitTable(
      [&](os::TFileStream& next, TDirChecksums& checksums) {
        written = table_.WriteUnmarked(next, checksums);
      },
      [&] { table_.Committed(written); });
}

}  // namespace archive
