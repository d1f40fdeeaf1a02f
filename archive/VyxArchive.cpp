#include "VyxArchive.h"

#include <algorithm>
#include <limits>
#include <new>

#include "DirPath.h"
#include "Exceptions.h"
#include "Os.h"

namespace {

// The DIR file is read in a few large pieces (one large page each) rather than one call
// per record.
constexpr std::size_t kLoadChunkRecords = 65536;

// On a file system that tells letter case apart, GAME.IMG must still find GAME.DIR, as it
// does on Windows: the derived path first, then the one file whose name differs only in
// ASCII letter case.
std::string LocateDirFile(const std::string& derived) {
  if (os::Exists(derived))
    return derived;
  std::string other = os::FindIgnoringCase(derived);
  return other.empty() ? derived : other;
}

}  // namespace

TVYX3Archive::TVYX3Archive(const std::string& FileName, bool CreateNew) : FileName_(FileName) {
  auto mode = CreateNew ? TFileStream::TMode::CreateExclusive : TFileStream::TMode::OpenExclusive;
  ImgStream = std::make_unique<TFileStream>(FileName, mode);
  std::string dirPath = DirPathFor(FileName);
  if (!CreateNew)
    dirPath = LocateDirFile(dirPath);
  DirStream = std::make_unique<TFileStream>(dirPath, mode);
  try {
    LoadEntries();
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Out of memory");
  }
}

// Members go in reverse order: the table, then the DIR file, then the IMG file.
TVYX3Archive::~TVYX3Archive() = default;

void TVYX3Archive::LoadEntries() {
  const std::int64_t wholeRecords = DirStream->Size() / DirRecordSize;
  if (wholeRecords >= std::numeric_limits<std::int32_t>::max()) {
    throw EOutOfMemory("Directory has more records than a table can hold");
  }
  Entries.reserve(static_cast<std::size_t>(wholeRecords) + 1);
  std::vector<unsigned char, TLargeAllocator<unsigned char>> chunk(
      static_cast<std::size_t>(std::min<std::int64_t>(wholeRecords, kLoadChunkRecords)) *
      DirRecordSize);
  DirStream->Seek(0);
  std::int64_t remaining = wholeRecords;
  while (remaining > 0) {
    std::size_t records =
        static_cast<std::size_t>(std::min<std::int64_t>(remaining, kLoadChunkRecords));
    DirStream->ReadBuffer(chunk.data(), records * DirRecordSize);
    for (std::size_t i = 0; i < records; ++i) {
      TArchiveEntry entry;
      DecodeRecord(chunk.data() + i * DirRecordSize, entry);
      entry.Index = static_cast<std::int32_t>(Entries.size());
      Entries.push_back(entry);
    }
    remaining -= static_cast<std::int64_t>(records);
  }
}

std::int32_t TVYX3Archive::EntryCount() const {
  return static_cast<std::int32_t>(Entries.size());
}

void TVYX3Archive::CheckIndex(std::int32_t index) const {
  if (index < 0 || index >= EntryCount()) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
}

void TVYX3Archive::GetEntry(std::int32_t index, TArchiveEntry& entry) const {
  CheckIndex(index);
  entry = Entries[static_cast<std::size_t>(index)];
}

void TVYX3Archive::ExtractEntry(std::int32_t index, TFileStream& target) {
  TArchiveEntry entry;
  GetEntry(index, entry);
  ImgStream->Seek(SectorsToBytes(entry.Offset));
  if (entry.Size == 0)
    return;
  target.CopyFrom(*ImgStream, SectorsToBytes(entry.Size));
}
