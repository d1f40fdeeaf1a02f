// The operations that change an open archive: append, mark, purge and commit.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "Exceptions.h"
#include "Memory.h"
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
    // Room ahead of the data, so the table cannot fail to take the entry once it is
    // written; grown geometrically, as push_back would.
    if (Entries.size() == Entries.capacity()) {
      Entries.reserve(Entries.size() * 2 + 1);
      os::PreferLargePages(Entries.data() + Entries.size(),
                           (Entries.capacity() - Entries.size()) * sizeof(TArchiveEntry));
    }
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Out of memory");
  }

  // Write the data, padded to whole sectors; undo on failure.
  if (sectors > 0) {
    try {
      ImgStream->SetSize((offset + sectors) * SectorSize);
      ImgStream->Seek(offset * SectorSize);
      ImgStream->CopyFrom(source, sourceLength);
    } catch (const Exception&) {
      RestoreLength(*ImgStream, oldImgLength);
      throw;
    }
  }
  Entries.push_back(entry);
  Appended = true;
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
  const bool marked = firstMarked != Entries.end();
  const std::size_t first = static_cast<std::size_t>(firstMarked - Entries.begin());
  Entries.erase(std::remove_if(firstMarked, Entries.end(),
                               [](const TArchiveEntry& e) { return e.Deleted != 0; }),
                Entries.end());
  for (std::size_t i = first; i < Entries.size(); ++i)
    Entries[i].Index = static_cast<std::int32_t>(i);
  const bool remainder = DirStream->Size() % DirRecordSize != 0;
  if (marked || Appended || remainder)
    CommitTable();
}

void TVYX3Archive::CommitTable() {
  try {
    // The data first: no record may reach the disk before the sectors it points at.
    ImgStream->Sync();
    TFileStream next(System, NewDirPath, TFileStream::TMode::CreateExclusive);
    try {
      next.CopyAccessRightsOf(DirPath);
      WriteRecords(next);
      next.Sync();
    } catch (const Exception&) {
      next.Close();
      System.Remove(NewDirPath);
      throw;
    }
  } catch (const Exception&) {
    // The DIR file is still the old one, which points at none of the data appended since:
    // that data goes again.
    RestoreLength(*ImgStream, CommittedImgLength);
    throw;
  }
  try {
    SwapIn(NewDirPath, DirPath, DirStream);
  } catch (const Exception&) {
    if (System.Exists(NewDirPath)) {
      System.Remove(NewDirPath);
      RestoreLength(*ImgStream, CommittedImgLength);
    }
    throw;
  }
  // From here on the new DIR file is the one in place, whatever the folder sync says.
  Appended = false;
  CommittedImgLength = ImgStream->Size();
  SyncFolder(DirPath);
}

void TVYX3Archive::WriteRecords(TFileStream& target) const {
  std::vector<unsigned char> records(std::min(Entries.size(), kRecordsPerWrite) * DirRecordSize);
  for (std::size_t i = 0; i < Entries.size();) {
    const std::size_t batch = std::min(Entries.size() - i, kRecordsPerWrite);
    for (std::size_t j = 0; j < batch; ++j)
      EncodeRecord(Entries[i + j], records.data() + j * DirRecordSize);
    target.WriteBuffer(records.data(), batch * DirRecordSize);
    i += batch;
  }
}
