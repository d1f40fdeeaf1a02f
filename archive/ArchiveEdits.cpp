// The operations that change an open archive: append, mark, purge.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "Exceptions.h"
#include "VyxArchive.h"

namespace {

constexpr std::int64_t kMaxSectorCount = std::numeric_limits<std::uint32_t>::max();
// Records are rewritten through one buffer of this many, in few large writes.
constexpr std::size_t kRewriteChunkRecords = 65536;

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

std::int64_t TVYX3Archive::KnownLength(TFileStream& stream, std::int64_t& known) {
  if (known < 0)
    known = stream.Size();
  return known;
}

void TVYX3Archive::AddEntry(const std::string& name, TFileStream& source) {
  const std::int64_t sourceLength = source.Size();
  const std::int64_t sectors = SectorsFor(sourceLength);
  // Until this append has succeeded, the lengths are asked of the files again next time.
  const std::int64_t oldImgLength = KnownLength(*ImgStream, ImgLength);
  ImgLength = -1;
  // An IMG file that does not end on a sector boundary gets the new data at the next one,
  // so every byte already in the file stays as it is.
  const std::int64_t offset = SectorsFor(oldImgLength);
  if (sectors > kMaxSectorCount || offset > kMaxSectorCount) {
    throw EOSError("Entry does not fit the archive format: \"" + name + "\"");
  }
  const std::int64_t oldDirLength = KnownLength(*DirStream, DirLength);
  DirLength = -1;
  // A trailing remainder is overwritten by the new record, which goes where the loader
  // expects record number (whole records).
  const std::int64_t recordPosition = oldDirLength / DirRecordSize * DirRecordSize;
  if (recordPosition / DirRecordSize >= std::numeric_limits<std::int32_t>::max()) {
    throw EOutOfMemory("Directory is full");
  }

  TArchiveEntry entry;
  entry.Offset = static_cast<std::uint32_t>(offset);
  entry.Size = static_cast<std::uint32_t>(sectors);
  std::memcpy(entry.Name, name.data(), std::min<std::size_t>(name.size(), NameLength));
  entry.Index = static_cast<std::int32_t>(recordPosition / DirRecordSize);
  entry.Deleted = 0;

  std::string remainder(static_cast<std::size_t>(oldDirLength - recordPosition), '\0');
  try {
    // Grown ahead, and geometrically, so that appending to the table cannot fail later.
    if (Entries.size() == Entries.capacity())
      Entries.reserve(Entries.size() * 2 + 1);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Out of memory");
  }
  if (!remainder.empty()) {
    DirStream->Seek(recordPosition);
    DirStream->ReadBuffer(&remainder[0], remainder.size());
  }

  if (sectors > 0) {
    try {
      ImgStream->SetSize((offset + sectors) * SectorSize);
    } catch (const Exception&) {
      RestoreLength(*ImgStream, oldImgLength);
      throw;
    }
  }
  bool dirTouched = false;
  try {
    if (sourceLength > 0) {
      ImgStream->Seek(offset * SectorSize);
      ImgStream->CopyFrom(source, sourceLength);
    }
    unsigned char record[DirRecordSize];
    EncodeRecord(entry, record);
    DirStream->Seek(recordPosition);
    dirTouched = true;
    DirStream->WriteBuffer(record, sizeof record);
  } catch (const Exception&) {
    RestoreLength(*ImgStream, oldImgLength);
    if (dirTouched) {
      try {
        if (!remainder.empty()) {
          DirStream->Seek(recordPosition);
          DirStream->WriteBuffer(remainder.data(), remainder.size());
        }
      } catch (const Exception&) {
      }
      RestoreLength(*DirStream, oldDirLength);
    }
    throw;
  }
  Entries.push_back(entry);
  ImgLength = sectors > 0 ? (offset + sectors) * SectorSize : oldImgLength;
  DirLength = recordPosition + DirRecordSize;
}

void TVYX3Archive::MarkDeleted(std::int32_t index) {
  CheckIndex(index);
  Entries[static_cast<std::size_t>(index)].Deleted = 1;
}

void TVYX3Archive::PurgeDeleted() {
  auto marked = [](const TArchiveEntry& e) { return e.Deleted != 0; };
  const auto firstMarked = std::find_if(Entries.begin(), Entries.end(), marked);
  const std::size_t first = static_cast<std::size_t>(firstMarked - Entries.begin());
  if (firstMarked != Entries.end()) {
    Entries.erase(std::remove_if(firstMarked, Entries.end(), marked), Entries.end());
  }
  for (std::size_t i = first; i < Entries.size(); ++i)
    Entries[i].Index = static_cast<std::int32_t>(i);

  const std::int64_t newLength = static_cast<std::int64_t>(Entries.size()) * DirRecordSize;
  // Every surviving record only moves to a lower position, and records are written in
  // table order before the length is cut: a run stopped at any point leaves each
  // surviving record somewhere in the file.
  const std::int64_t oldLength = KnownLength(*DirStream, DirLength);
  DirLength = -1;
  if (first < Entries.size())
    WriteRecords(first);
  if (oldLength != newLength)
    DirStream->SetSize(newLength);
  DirLength = newLength;
}

void TVYX3Archive::WriteRecords(std::size_t first) {
  const std::size_t chunkRecords = std::min(Entries.size() - first, kRewriteChunkRecords);
  std::vector<unsigned char, TLargeAllocator<unsigned char>> chunk(chunkRecords * DirRecordSize);
  DirStream->Seek(static_cast<std::int64_t>(first) * DirRecordSize);
  for (std::size_t i = first; i < Entries.size();) {
    std::size_t count = std::min(Entries.size() - i, chunkRecords);
    for (std::size_t j = 0; j < count; ++j)
      EncodeRecord(Entries[i + j], chunk.data() + j * DirRecordSize);
    const std::size_t bytes = count * DirRecordSize;
    const std::size_t written = DirStream->Write(chunk.data(), bytes);
    if (written != bytes) {
      // A record written in part reads back as an entry nobody made: a mix of two names
      // pointing at another entry's data. Finish that one record if the file lets us, so
      // the directory holds only whole old and whole new records, then fail.
      const std::size_t partial = written % DirRecordSize;
      if (partial != 0)
        DirStream->Write(chunk.data() + written, DirRecordSize - partial);
      throw EWriteError("Stream write error");
    }
    i += count;
  }
}
