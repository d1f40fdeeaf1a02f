#include "VyxArchive.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "DirPath.h"
#include "Exceptions.h"
#include "Os.h"

namespace {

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

TVYX3Archive::TRecordTable::~TRecordTable() {
  os::FreeLarge(data_, capacity_ * DirRecordSize);
}

void TVYX3Archive::TRecordTable::Reserve(std::size_t records) {
  if (records <= Capacity())
    return;
  if (records > static_cast<std::size_t>(-1) / DirRecordSize)
    throw std::bad_alloc();
  auto* grown = static_cast<unsigned char*>(os::AllocateLarge(records * DirRecordSize));
  if (count_ > 0)
    std::memcpy(grown, Record(0), count_ * DirRecordSize);
  os::FreeLarge(data_, capacity_ * DirRecordSize);
  data_ = grown;
  start_ = 0;
  capacity_ = records;
}

void TVYX3Archive::Reserve(std::size_t records) {
  Records.Reserve(records);
  if (!Marks.empty())
    Marks.resize((Records.Capacity() + 63) / 64, 0);
}

void TVYX3Archive::LoadEntries() {
  const std::int64_t wholeRecords = DirStream->Size() / DirRecordSize;
  if (wholeRecords >= std::numeric_limits<std::int32_t>::max()) {
    throw EOutOfMemory("Directory has more records than a table can hold");
  }
  const std::size_t count = static_cast<std::size_t>(wholeRecords);
  // One record of room beyond the file, so that a first append does not move the table.
  Reserve(count + 1);
  if (count > 0) {
    DirStream->Seek(0);
    DirStream->ReadBuffer(Records.Record(0), count * DirRecordSize);
  }
  Records.SetCount(count);
}

std::int32_t TVYX3Archive::EntryCount() const {
  return static_cast<std::int32_t>(Records.Count());
}

void TVYX3Archive::CheckIndex(std::int32_t index) const {
  if (index < 0 || index >= EntryCount()) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
}

void TVYX3Archive::GetEntry(std::int32_t index, TArchiveEntry& entry) const {
  CheckIndex(index);
  DecodeRecord(Records.Record(static_cast<std::size_t>(index)), entry);
  entry.Index = index;
  entry.Deleted = IsMarked(index) ? 1 : 0;
}

bool TVYX3Archive::IsPairFile(const os::TFileIdentity& identity) const {
  return identity == ImgStream->Identity() || identity == DirStream->Identity();
}

void TVYX3Archive::ExtractEntry(std::int32_t index, TFileStream& target) {
  TArchiveEntry entry;
  GetEntry(index, entry);
  ImgStream->Seek(SectorsToBytes(entry.Offset));
  if (entry.Size == 0)
    return;
  target.CopyFrom(*ImgStream, SectorsToBytes(entry.Size), KnownLength(*ImgStream, ImgLength));
}
