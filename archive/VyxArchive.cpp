#include "VyxArchive.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "DirPath.h"
#include "EntryNames.h"
#include "Exceptions.h"
#include "NameIndex.h"

namespace {

// What is written beside the pair carries its file's name and one of these endings.
constexpr const char* kNewDirSuffix = ".kestovar-new";           // a commit's DIR file
constexpr const char* kRebuiltSuffix = ".kestovar-rebuilt";      // a rebuild's files
constexpr const char* kRebuildMarkSuffix = ".kestovar-rebuild";  // a rebuild's commit mark

std::string RealPathOf(os::TSystem& system, const std::string& path) {
  os::TTargetFacts facts;
  if (const os::TStatus status = system.InspectTarget(path, facts); !status.Ok())
    throw EFOpenError(status);
  return facts.RealPath;
}

// On a file system that tells letter case apart, GAME.IMG must still find GAME.DIR, as it
// does on Windows: the derived path first, then the one file whose name differs only in
// ASCII letter case.
std::string LocateDirFile(os::TSystem& system, const std::string& derived) {
  if (system.Exists(derived))
    return derived;
  std::string other = system.FindIgnoringCase(derived);
  return other.empty() ? derived : other;
}

}  // namespace

TVYX3Archive::TVYX3Archive(os::TSystem& system, const std::string& FileName, bool CreateNew)
    : System(system), FileName_(FileName) {
  const auto mode =
      CreateNew ? TFileStream::TMode::CreateExclusive : TFileStream::TMode::OpenExclusive;
  ImgStream = std::make_unique<TFileStream>(System, FileName, mode);
  const std::string derived = DirPathFor(FileName);
  try {
    DirStream = std::make_unique<TFileStream>(
        System, CreateNew ? derived : LocateDirFile(System, derived), mode);
  } catch (const Exception&) {
    // A failed create leaves nothing behind: the IMG file it made goes again.
    if (CreateNew) {
      ImgStream.reset();
      System.Remove(FileName);
    }
    throw;
  }
  // Files reached through links are replaced where they really lie, so the links stay.
  ImgPath = RealPathOf(System, ImgStream->FileName());
  DirPath = RealPathOf(System, DirStream->FileName());
  NewDirPath = DirPath + kNewDirSuffix;
  RebuiltImgPath = ImgPath + kRebuiltSuffix;
  RebuiltDirPath = DirPath + kRebuiltSuffix;
  RebuildMarkPath = ImgPath + kRebuildMarkSuffix;
  if (CreateNew)
    SyncFolder(DirPath);  // the new pair's names are as durable as what goes into it
  Recover();
  CommittedImgLength = ImgStream->Size();
  const std::int64_t wholeRecords = DirStream->Size() / DirRecordSize;
  if (wholeRecords >= std::numeric_limits<std::int32_t>::max())
    throw EOutOfMemory("Directory has more records than a table can hold");
  CommittedCount = static_cast<std::int32_t>(wholeRecords);
}

void TVYX3Archive::RemoveIfThere(const std::string& path) {
  if (!System.Exists(path))
    return;
  if (const os::TStatus removed = System.Remove(path); !removed.Ok())
    throw EFOpenError(removed);
}

void TVYX3Archive::SyncFolder(const std::string& path) {
  if (const os::TStatus synced = System.SyncFolderOf(path); !synced.Ok())
    throw EWriteError(synced);
}

void TVYX3Archive::SwapIn(const std::string& from, const std::string& to,
                          std::unique_ptr<TFileStream>& held) {
  // Windows cannot replace a file that is open; the other file of the pair stays held
  // meanwhile, so no other run can get in between.
  held.reset();
  const os::TStatus renamed = System.Rename(from, to);
  held = std::make_unique<TFileStream>(System, to, TFileStream::TMode::OpenExclusive);
  if (!renamed.Ok())
    throw EWriteError(renamed);
}

void TVYX3Archive::Recover() {
  // Everything here runs under the pair's lock: no other run can be writing these files.
  const bool anything = System.Exists(NewDirPath) || System.Exists(RebuiltImgPath) ||
                        System.Exists(RebuiltDirPath) || System.Exists(RebuildMarkPath);
  if (!anything)
    return;
  if (System.Exists(RebuildMarkPath)) {
    if (System.Exists(RebuiltImgPath))
      SwapIn(RebuiltImgPath, ImgPath, ImgStream);
    if (System.Exists(RebuiltDirPath))
      SwapIn(RebuiltDirPath, DirPath, DirStream);
    SyncFolder(ImgPath);
  }
  RemoveIfThere(RebuiltImgPath);
  RemoveIfThere(RebuiltDirPath);
  RemoveIfThere(NewDirPath);
  SyncFolder(DirPath);
  // The mark goes last, once nothing it vouches for is left to do.
  RemoveIfThere(RebuildMarkPath);
  SyncFolder(ImgPath);
}

// Members go in reverse order: the table, then the DIR file, then the IMG file.
TVYX3Archive::~TVYX3Archive() {
  if (!Added.empty())
    DropUncommittedData();
}

void TVYX3Archive::ReadRecords(std::int32_t first, std::int32_t count,
                               unsigned char* records) const {
  DirStream->Seek(std::int64_t{first} * DirRecordSize);
  DirStream->ReadBuffer(records, static_cast<std::size_t>(count) * DirRecordSize);
}

std::int32_t TVYX3Archive::EntryCount() const {
  return CommittedCount + static_cast<std::int32_t>(Added.size());
}

void TVYX3Archive::CheckIndex(std::int32_t index) const {
  if (index < 0 || index >= EntryCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

void TVYX3Archive::GetEntry(std::int32_t index, TArchiveEntry& entry) const {
  CheckIndex(index);
  if (index < CommittedCount) {
    unsigned char record[DirRecordSize];
    ReadRecords(index, 1, record);
    DecodeRecord(record, entry);
  } else {
    entry = Added[static_cast<std::size_t>(index - CommittedCount)];
  }
  entry.Index = index;
  entry.Deleted = MarkedAt(index) ? 1 : 0;
}

std::string TVYX3Archive::EntryName(std::int32_t index) const {
  TArchiveEntry entry;
  GetEntry(index, entry);
  return EntryNameText(entry.Name);
}

std::vector<std::string> TVYX3Archive::EntryNames(
    const std::vector<std::int32_t>& positions) const {
  std::vector<std::string> names;
  names.reserve(positions.size());
  ForEachEntry([&](const TArchiveEntry& entry) {
    while (names.size() < positions.size() && positions[names.size()] == entry.Index)
      names.push_back(EntryNameText(entry.Name));
  });
  return names;
}

bool TVYX3Archive::IsPairFile(const os::TFileIdentity& identity) const {
  return identity == ImgStream->Identity() || identity == DirStream->Identity();
}

void TVYX3Archive::ExtractEntry(std::int32_t index, TFileStream& target) {
  TArchiveEntry entry;
  GetEntry(index, entry);
  if (entry.Size == 0)
    return;
  ImgStream->Seek(SectorsToBytes(entry.Offset));
  target.CopyFrom(*ImgStream, SectorsToBytes(entry.Size));
}

std::vector<std::int32_t> TVYX3Archive::FindByName(std::string_view requested) const {
  return FindByNames({requested}).front();
}

std::vector<std::vector<std::int32_t>> TVYX3Archive::FindByNames(
    const std::vector<std::string_view>& requested) const {
  // Names that fold alike share a key and are looked up once.
  TNameIndex index(requested.size());
  std::vector<std::size_t> keyOfRequest;
  keyOfRequest.reserve(requested.size());
  for (std::string_view name : requested)
    keyOfRequest.push_back(index.Add(StoredNameText(name)));

  // One pass over the table. A few names are compared with each entry's name directly,
  // which turns most entries away at their first differing byte; past that each entry's
  // name is looked up among the requested ones.
  constexpr std::size_t kCompareUpTo = 4;
  std::vector<std::vector<std::int32_t>> foundOfKey(index.KeyCount());
  if (index.KeyCount() > 0 && index.KeyCount() <= kCompareUpTo) {
    std::vector<TFieldMatcher> matchers;
    for (std::size_t r = 0; r < requested.size(); ++r) {
      if (keyOfRequest[r] == matchers.size())
        matchers.emplace_back(StoredNameText(requested[r]));
    }
    ForEachEntry([&](const TArchiveEntry& entry) {
      for (std::size_t k = 0; k < matchers.size(); ++k) {
        if (matchers[k].Matches(entry.Name))
          foundOfKey[k].push_back(entry.Index);
      }
    });
  } else if (index.KeyCount() > kCompareUpTo) {
    ForEachEntry([&](const TArchiveEntry& entry) {
      const std::size_t key = index.Find(EntryNameView(entry.Name));
      if (key != TNameIndex::kNotFound)
        foundOfKey[key].push_back(entry.Index);
    });
  }
  // Each key's positions go to its last request; an earlier request of the same key (a name
  // typed twice) gets a copy.
  std::vector<std::size_t> requestsOfKey(index.KeyCount());
  for (std::size_t key : keyOfRequest)
    ++requestsOfKey[key];
  std::vector<std::vector<std::int32_t>> found;
  found.reserve(requested.size());
  for (std::size_t key : keyOfRequest) {
    if (--requestsOfKey[key] == 0)
      found.push_back(std::move(foundOfKey[key]));
    else
      found.push_back(foundOfKey[key]);
  }
  return found;
}

std::vector<std::int32_t> TVYX3Archive::FindByPattern(std::string_view pattern) const {
  const std::string_view text = PatternText(pattern);
  std::vector<std::int32_t> found;
  ForEachEntry([&](const TArchiveEntry& entry) {
    if (NameMatchesPattern(text, EntryNameView(entry.Name)))
      found.push_back(entry.Index);
  });
  return found;
}

std::int64_t TVYX3Archive::ImgSectorCount() const {
  return (ImgStream->Size() + SectorSize - 1) / SectorSize;
}
