#include "VyxArchive.h"

#include <algorithm>
#include <limits>
#include <new>
#include <unordered_map>
#include <utility>

#include "DirPath.h"
#include "EntryNames.h"
#include "Exceptions.h"

namespace {

// The DIR file is read this many records at a time, so that no second copy of a large
// directory is ever held.
constexpr std::size_t kRecordsPerRead = 32768;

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
  if (wholeRecords >= std::numeric_limits<std::int32_t>::max())
    throw EOutOfMemory("Directory has more records than a table can hold");
  const std::size_t count = static_cast<std::size_t>(wholeRecords);
  Entries.reserve(count);
  std::vector<unsigned char> records(std::min(count, kRecordsPerRead) * DirRecordSize);
  DirStream->Seek(0);
  while (Entries.size() < count) {
    const std::size_t batch = std::min(count - Entries.size(), kRecordsPerRead);
    DirStream->ReadBuffer(records.data(), batch * DirRecordSize);
    for (std::size_t i = 0; i < batch; ++i) {
      TArchiveEntry entry;
      DecodeRecord(records.data() + i * DirRecordSize, entry);
      entry.Index = static_cast<std::int32_t>(Entries.size());
      Entries.push_back(entry);
    }
  }
}

std::int32_t TVYX3Archive::EntryCount() const {
  return static_cast<std::int32_t>(Entries.size());
}

void TVYX3Archive::CheckIndex(std::int32_t index) const {
  if (index < 0 || index >= EntryCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

void TVYX3Archive::GetEntry(std::int32_t index, TArchiveEntry& entry) const {
  CheckIndex(index);
  entry = Entries[static_cast<std::size_t>(index)];
}

std::string TVYX3Archive::EntryName(std::int32_t index) const {
  CheckIndex(index);
  return EntryNameText(Entries[static_cast<std::size_t>(index)].Name);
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
  // The requested names are few next to the entries, so they are what is indexed: each
  // entry's name is looked up among them once. Names that fold alike share a group.
  std::vector<std::string> keys;
  keys.reserve(requested.size());
  for (std::string_view name : requested)
    keys.push_back(FoldedName(StoredNameText(name)));
  std::unordered_map<std::string_view, std::size_t> groupOf;
  std::vector<std::size_t> groupOfRequest;
  for (const std::string& key : keys)
    groupOfRequest.push_back(groupOf.emplace(key, groupOf.size()).first->second);
  // Most entries differ from every requested name in length, which costs no folding.
  std::vector<bool> lengthWanted(NameLength + 1, false);
  for (const std::string& key : keys)
    lengthWanted[key.size()] = true;

  std::vector<std::vector<std::int32_t>> groups(groupOf.size());
  std::string folded;
  for (std::size_t i = 0; i < Entries.size(); ++i) {
    const std::string_view text = EntryNameView(Entries[i].Name);
    if (!lengthWanted[text.size()])
      continue;
    folded.assign(text.data(), text.size());
    FoldName(folded);
    const auto group = groupOf.find(folded);
    if (group != groupOf.end())
      groups[group->second].push_back(static_cast<std::int32_t>(i));
  }
  std::vector<std::vector<std::int32_t>> found;
  found.reserve(requested.size());
  for (std::size_t group : groupOfRequest)
    found.push_back(groups[group]);
  return found;
}

std::vector<std::int32_t> TVYX3Archive::FindByPattern(std::string_view pattern) const {
  const std::string_view text = PatternText(pattern);
  std::vector<std::int32_t> found;
  for (std::size_t i = 0; i < Entries.size(); ++i) {
    if (NameMatchesPattern(text, EntryNameView(Entries[i].Name)))
      found.push_back(static_cast<std::int32_t>(i));
  }
  return found;
}

TVYX3Archive::TSectorUsage TVYX3Archive::SectorUsage() const {
  TSectorUsage usage;
  usage.ImgSectors = (ImgStream->Size() + SectorSize - 1) / SectorSize;
  // Each entry's run of sectors, cut at the end of the file, taken in order of their start:
  // then one pass counts every sector once however many runs cover it. A record may claim
  // four billion sectors, so sectors are never counted one by one.
  std::int64_t countedTo = 0;
  const auto count = [&](std::int64_t start, std::int64_t size) {
    const std::int64_t from = std::max(start, countedTo);
    const std::int64_t to = std::min(start + size, usage.ImgSectors);
    if (from < to) {
      usage.Referenced += to - from;
      countedTo = to;
    }
  };
  // A table this tool wrote is in that order already, each entry appended after the last;
  // only another order needs the runs copied and sorted.
  const bool inOrder = std::is_sorted(
      Entries.begin(), Entries.end(),
      [](const TArchiveEntry& a, const TArchiveEntry& b) { return a.Offset < b.Offset; });
  if (inOrder) {
    for (const TArchiveEntry& entry : Entries)
      count(entry.Offset, entry.Size);
    return usage;
  }
  std::vector<std::pair<std::int64_t, std::int64_t>> runs;
  runs.reserve(Entries.size());
  for (const TArchiveEntry& entry : Entries)
    runs.emplace_back(entry.Offset, entry.Size);
  std::sort(runs.begin(), runs.end());
  for (const auto& [start, size] : runs)
    count(start, size);
  return usage;
}
