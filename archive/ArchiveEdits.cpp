// The operations that change an open archive: append, mark, purge and commit.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "Exceptions.h"
#include "VyxArchive.h"

namespace {

constexpr std::int64_t kMaxSectorCount = std::numeric_limits<std::uint32_t>::max();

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
  if (EntryCount() == std::numeric_limits<std::int32_t>::max())
    throw EOutOfMemory("Directory is full");
  TArchiveEntry entry;
  entry.Offset = static_cast<std::uint32_t>(offset);
  entry.Size = static_cast<std::uint32_t>(sectors);
  std::memcpy(entry.Name, name.data(), std::min<std::size_t>(name.size(), NameLength));
  entry.Index = EntryCount();
  try {
    // Room ahead of the data, so the table cannot fail to take the entry once it is
    // written; grown geometrically, as push_back would.
    if (Added.size() == Added.capacity())
      Added.reserve(Added.size() * 2 + 1);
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
  Added.push_back(entry);
}

void TVYX3Archive::DropUncommittedData() {
  RestoreLength(*ImgStream, CommittedImgLength);
}

void TVYX3Archive::MarkDeleted(std::int32_t index) {
  CheckIndex(index);
  if (Marked.size() <= static_cast<std::size_t>(index))
    Marked.resize(static_cast<std::size_t>(index) + 1);
  Marked[static_cast<std::size_t>(index)] = true;
}

bool TVYX3Archive::IsMarked(std::int32_t index) const {
  CheckIndex(index);
  return MarkedAt(index);
}

void TVYX3Archive::PurgeDeleted() {
  const bool marked = std::find(Marked.begin(), Marked.end(), true) != Marked.end();
  const bool remainder = DirStream->Size() % DirRecordSize != 0;
  if (marked || !Added.empty() || remainder)
    CommitTable();
}

void TVYX3Archive::CommitTable() {
  std::int32_t written = 0;
  std::int64_t imgLength = 0;
  try {
    // The data first: no record may reach the disk before the sectors it points at.
    imgLength = ImgStream->Size();
    ImgStream->Sync();
    TFileStream next(System, NewDirPath, TFileStream::TMode::CreateExclusive);
    try {
      next.CopyAccessRightsOf(DirPath);
      written = WriteTable(next);
      next.Sync();
    } catch (const Exception&) {
      next.Close();
      System.Remove(NewDirPath);
      throw;
    }
  } catch (const Exception&) {
    // The DIR file is still the old one, which points at none of the data appended since:
    // that data goes again.
    DropUncommittedData();
    throw;
  }
  // Once the new DIR file is in place, whatever fails after, the table is its records
  // alone, and the data they point at is committed: nothing may cut it off any more.
  const auto committed = [&] {
    CommittedCount = written;
    Added.clear();
    Marked.clear();
    CommittedImgLength = imgLength;
  };
  try {
    SwapIn(NewDirPath, DirPath, DirStream);
  } catch (const Exception&) {
    if (System.Exists(NewDirPath)) {
      System.Remove(NewDirPath);
      DropUncommittedData();
    } else {
      committed();  // only opening the new file failed
    }
    throw;
  }
  committed();
  SyncFolder(DirPath);
}

std::int32_t TVYX3Archive::WriteTable(TFileStream& target) const {
  // The DIR file's records go across as they are, a batch at a time, the marked ones left
  // out; then the appended entries.
  std::vector<unsigned char> records(
      static_cast<std::size_t>(std::min(CommittedCount, kRecordsPerCommitCopy)) * DirRecordSize);
  std::int32_t written = 0;
  for (std::int32_t first = 0; first < CommittedCount;) {
    const std::int32_t batch = std::min(CommittedCount - first, kRecordsPerCommitCopy);
    ReadRecords(first, batch, records.data());
    std::size_t kept = 0;
    for (std::int32_t i = 0; i < batch; ++i) {
      if (MarkedAt(first + i))
        continue;
      if (kept != static_cast<std::size_t>(i))
        std::memcpy(records.data() + kept * DirRecordSize,
                    records.data() + static_cast<std::size_t>(i) * DirRecordSize, DirRecordSize);
      ++kept;
    }
    target.WriteBuffer(records.data(), kept * DirRecordSize);
    written += static_cast<std::int32_t>(kept);
    first += batch;
  }
  std::vector<TArchiveEntry> added;
  for (std::size_t i = 0; i < Added.size(); ++i) {
    if (!MarkedAt(CommittedCount + static_cast<std::int32_t>(i)))
      added.push_back(Added[i]);
  }
  WriteEntries(target, added);
  return written + static_cast<std::int32_t>(added.size());
}

void TVYX3Archive::WriteEntries(TFileStream& target, const std::vector<TArchiveEntry>& entries) {
  std::vector<unsigned char> records(std::min(entries.size(), std::size_t{kRecordsPerRead}) *
                                     DirRecordSize);
  for (std::size_t i = 0; i < entries.size();) {
    const std::size_t batch = std::min(entries.size() - i, std::size_t{kRecordsPerRead});
    for (std::size_t j = 0; j < batch; ++j)
      EncodeRecord(entries[i + j], records.data() + j * DirRecordSize);
    target.WriteBuffer(records.data(), batch * DirRecordSize);
    i += batch;
  }
}
