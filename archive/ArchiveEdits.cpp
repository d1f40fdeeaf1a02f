// The operations that change an open archive: append, mark, purge.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "Exceptions.h"
#include "VyxArchive.h"

namespace {

constexpr std::int64_t kMaxSectorCount = std::numeric_limits<std::uint32_t>::max();
// Records are encoded and written this many at a time.
constexpr std::size_t kRecordsPerWrite = 32768;

std::int64_t SectorsFor(std::int64_t bytes) {
  return (bytes + SectorSize - 1) / SectorSize;
}

// Puts back what a failed append may have changed. Best effort: the failure that got us
// here is the one the caller hears about.
void RestoreLength(TFileStream& stream, std::int64_t length) {
  try {
    if (stream.Size() != length)
      stream.SetSize(length);
  } catch (const Exception&) {
  }
}

}  // namespace

void TVYX3Archive::AddEntry(const std::string& name, TFileStream& source) {
  // Check: the entry must fit the format, and the table must have room for it.
  const std::int64_t sourceLength = source.Size() - source.Position();
  const std::int64_t sectors = SectorsFor(sourceLength);
  const std::int64_t oldImgLength = ImgStream->Size();
  // An IMG file that does not end on a sector boundary gets the new data at the next one,
  // so every byte already in the file stays as it is.
  const std::int64_t offset = SectorsFor(oldImgLength);
  if (sectors > kMaxSectorCount || offset > kMaxSectorCount)
    throw EOSError("Entry does not fit the archive format: \"" + name + "\"");
  if (Entries.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw EOutOfMemory("Directory is full");
  TArchiveEntry entry;
  entry.Offset = static_cast<std::uint32_t>(offset);
  entry.Size = static_cast<std::uint32_t>(sectors);
  std::memcpy(entry.Name, name.data(), std::min<std::size_t>(name.size(), NameLength));
  entry.Index = static_cast<std::int32_t>(Entries.size());
  try {
    // Room for the entry before anything is written, so that adding it cannot fail then;
    // grown by doubling, since reserving one more each time copies the table on every add.
    if (Entries.size() == Entries.capacity())
      Entries.reserve(2 * Entries.size() + 1);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Out of memory");
  }
  // A trailing remainder of the DIR file is overwritten by the new record, which goes
  // where the loader expects record number Entries.size(); its bytes are kept for undoing.
  const std::int64_t oldDirLength = DirStream->Size();
  const std::int64_t recordPosition = static_cast<std::int64_t>(Entries.size()) * DirRecordSize;
  std::string remainder(static_cast<std::size_t>(oldDirLength - recordPosition), '\0');
  if (!remainder.empty()) {
    DirStream->Seek(recordPosition);
    DirStream->ReadBuffer(&remainder[0], remainder.size());
  }

  bool recordWritten = false;
  try {
    // Write the data, padded to whole sectors, then the record that points at it.
    if (sectors > 0) {
      ImgStream->SetSize((offset + sectors) * SectorSize);
      ImgStream->Seek(offset * SectorSize);
      ImgStream->CopyFrom(source, sourceLength);
    }
    unsigned char record[DirRecordSize];
    EncodeRecord(entry, record);
    DirStream->Seek(recordPosition);
    recordWritten = true;
    DirStream->WriteBuffer(record, sizeof record);
  } catch (const Exception&) {
    // Undo: the IMG file to its old length, the DIR file's remainder and length back.
    RestoreLength(*ImgStream, oldImgLength);
    if (recordWritten) {
      try {
        DirStream->Seek(recordPosition);
        DirStream->WriteBuffer(remainder.data(), remainder.size());
      } catch (const Exception&) {
      }
      RestoreLength(*DirStream, oldDirLength);
    }
    throw;
  }
  Entries.push_back(entry);
}

void TVYX3Archive::MarkDeleted(std::int32_t index) {
  CheckIndex(index);
  Entries[static_cast<std::size_t>(index)].Deleted = 1;
}

bool TVYX3Archive::IsMarked(std::int32_t index) const {
  CheckIndex(index);
  return Entries[static_cast<std::size_t>(index)].Deleted != 0;
}

void TVYX3Archive::PurgeDeleted() {
  // Compact the table in one direction: every survivor moves to a lower position or stays.
  const auto firstMarked = std::find_if(Entries.begin(), Entries.end(),
                                        [](const TArchiveEntry& e) { return e.Deleted != 0; });
  const std::size_t first = static_cast<std::size_t>(firstMarked - Entries.begin());
  Entries.erase(std::remove_if(firstMarked, Entries.end(),
                               [](const TArchiveEntry& e) { return e.Deleted != 0; }),
                Entries.end());
  for (std::size_t i = first; i < Entries.size(); ++i)
    Entries[i].Index = static_cast<std::int32_t>(i);
  // Records before the first marked one are already where they belong on disk.
  WriteRecords(first);
}

void TVYX3Archive::WriteRecords(std::size_t first) {
  // Survivors only move to lower positions and are written in table order before the file
  // is cut: a run stopped at any point leaves each surviving record somewhere in the file.
  std::vector<unsigned char> records(
      std::min(Entries.size() - std::min(first, Entries.size()), kRecordsPerWrite) * DirRecordSize);
  DirStream->Seek(static_cast<std::int64_t>(first) * DirRecordSize);
  for (std::size_t i = first; i < Entries.size();) {
    const std::size_t batch = std::min(Entries.size() - i, kRecordsPerWrite);
    for (std::size_t j = 0; j < batch; ++j)
      EncodeRecord(Entries[i + j], records.data() + j * DirRecordSize);
    const std::int64_t start = DirStream->Position();
    try {
      DirStream->WriteBuffer(records.data(), batch * DirRecordSize);
    } catch (const Exception&) {
      // A record written in part reads back as an entry nobody made: a mix of two names
      // pointing at another entry's data. Finish that one record if the file lets us, so
      // the directory holds only whole old and whole new records, then fail.
      const std::size_t written = static_cast<std::size_t>(DirStream->Position() - start);
      const std::size_t partial = written % DirRecordSize;
      if (partial != 0) {
        try {
          DirStream->WriteBuffer(records.data() + written, DirRecordSize - partial);
        } catch (const Exception&) {
        }
      }
      throw;
    }
    i += batch;
  }
  const std::int64_t length = static_cast<std::int64_t>(Entries.size()) * DirRecordSize;
  if (DirStream->Size() != length)
    DirStream->SetSize(length);
}
