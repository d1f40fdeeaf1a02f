/*
 * Resolves positions of the table against two stores: records read on demand from the pair's DIR
 * file, and the appended entries that follow them in memory. Marks and new names are kept apart
 * from the DIR file's records; names are laid over the bytes after each read, marks looked up by
 * position. WriteUnmarked merges all of it into a new DIR file, and Committed then drops the
 * in-memory changes. Committed may run only once the pair holds that new file, since later reads
 * go by position in whichever DIR file the pair returns.
 */
#include "ArchiveTable.h"

#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "EntryNames.h"
#include "Exceptions.h"
#include "NameIndex.h"

namespace archive {

// The division drops a trailing partial record. The limit itself is refused too, so the count
// always fits the signed 32-bit positions used throughout. A dry create reports length 0 and so
// starts as an empty table.
TArchiveTable::TArchiveTable(const TArchivePair& pair) : pair_(pair) {
  const std::int64_t wholeRecords = pair_.DirLength() / DirRecordSize;
  if (wholeRecords >= std::numeric_limits<std::int32_t>::max())
    os::RaiseFailure(os::TErrorKind::OutOfMemory,
                     "Directory has more records than a table can hold");
  committedCount_ = static_cast<std::int32_t>(wholeRecords);
}

// Widening `first` before the multiplication keeps offsets past 2 GiB from overflowing. Each call
// seeks for itself, so a visitor that calls Entry in the middle of a pass moves the shared stream
// without upsetting the next batch.
void TArchiveTable::ReadRecords(std::int32_t first, std::int32_t count,
                                unsigned char* records) const {
  os::TFileStream& dir = pair_.Dir();
  dir.Seek(std::int64_t{first} * DirRecordSize);
  dir.ReadBuffer(records, static_cast<std::size_t>(count) * DirRecordSize);
}

void TArchiveTable::ApplyRenames(std::int32_t first, std::int32_t count,
                                 unsigned char* records) const {
  // The map is ordered by position, so only renames inside the batch are walked. With first 2048
  // and count 2048, a rename at 2047 is skipped and one at 2050 lands on record 2 of the buffer.
  for (auto renamed = renamed_.lower_bound(first);
       renamed != renamed_.end() && renamed->first < first + count; ++renamed) {
    unsigned char* record =
        records + static_cast<std::size_t>(renamed->first - first) * DirRecordSize;
    std::memcpy(record + NameOffset, renamed->second.data(), NameLength);
  }
}

void TArchiveTable::CheckIndex(std::int32_t index) const {
  if (index < 0 || index >= EntryCount())
    os::RaiseFailure(os::TErrorKind::OutOfRange,
                     "List index out of bounds (" + std::to_string(index) + ")");
}

TArchiveEntry TArchiveTable::Entry(std::int32_t index) const {
  CheckIndex(index);
  TArchiveEntry entry;
  if (index < committedCount_) {
    unsigned char record[DirRecordSize];
    ReadRecords(index, 1, record);
    ApplyRenames(index, 1, record);
    DecodeRecord(record, entry);
  } else {
    // Only the record part is assigned; Index and Deleted are set below for both branches. A
    // renamed appended entry already carries its new name here, so no overlay is needed.
    static_cast<TDirRecord&>(entry) = added_[static_cast<std::size_t>(index - committedCount_)];
  }
  entry.Index = index;
  entry.Deleted = MarkedAt(index) ? 1 : 0;
  return entry;
}

// Name keys come first, pattern keys after them, and `foundOfKey` is indexed by both. For a name,
// a pattern and the same name again, the keys are 0, 1, 0: the pass collects two lists, and the
// first and third lookups both answer from list 0.
std::vector<std::vector<TArchiveEntry>> TArchiveTable::Find(
    const std::vector<TLookup>& lookups) const {
  // Each lookup answers by a key: names that fold alike share one and are looked up once,
  // each pattern has its own.
  constexpr std::uint32_t kNoKey = static_cast<std::uint32_t>(-1);
  std::size_t nameCount = 0;
  for (const TLookup& lookup : lookups)
    nameCount += lookup.Kind == TLookup::TKind::Name ? 1 : 0;
  TNameIndex index(nameCount);
  std::vector<std::uint32_t> keyOfLookup(lookups.size(), kNoKey);
  for (std::size_t l = 0; l < lookups.size(); ++l) {
    if (lookups[l].Kind == TLookup::TKind::Name)
      keyOfLookup[l] = static_cast<std::uint32_t>(index.Add(StoredNameText(lookups[l].Text)));
  }
  const std::size_t nameKeys = index.KeyCount();
  // Patterns count the characters of the code page the names are stored in.
  const os::TLeadBytes* leads = os::DoubleByteLeadBytes();
  std::vector<TNamePattern> patterns;
  for (std::size_t l = 0; l < lookups.size(); ++l) {
    if (lookups[l].Kind == TLookup::TKind::Pattern) {
      keyOfLookup[l] = static_cast<std::uint32_t>(nameKeys + patterns.size());
      patterns.emplace_back(PatternText(lookups[l].Text), leads);
    }
  }
  const std::size_t keyCount = nameKeys + patterns.size();

  // One pass over the table. A few names are compared with each entry's name directly,
  // which turns most entries away at their first differing byte; past that each entry's
  // name is looked up among the requested ones.
  constexpr std::size_t kCompareUpTo = 4;
  std::vector<TFieldMatcher> matchers;
  if (nameKeys <= kCompareUpTo) {
    for (std::size_t l = 0; l < lookups.size(); ++l) {
      // True only for the first lookup of each key, as keys are numbered in order of first
      // appearance; so matchers[k] stands for key k. With keys 0, 0, 1 the second lookup meets a
      // size of 1 and adds nothing.
      if (lookups[l].Kind == TLookup::TKind::Name && keyOfLookup[l] == matchers.size())
        matchers.emplace_back(StoredNameText(lookups[l].Text));
    }
  }
  std::vector<std::vector<TArchiveEntry>> foundOfKey(keyCount);
  if (keyCount > 0) {
    ForEachEntry([&](const TArchiveEntry& entry) {
      if (nameKeys > kCompareUpTo) {
        const std::size_t key = index.Find(EntryNameView(entry.Name));
        if (key != TNameIndex::kNotFound)
          foundOfKey[key].push_back(entry);
      } else {
        // The matchers read the field itself: most entries never need their name text.
        for (std::size_t k = 0; k < matchers.size(); ++k) {
          if (matchers[k].Matches(entry.Name))
            foundOfKey[k].push_back(entry);
        }
      }
      if (!patterns.empty()) {
        const std::string_view name = EntryNameView(entry.Name);
        for (std::size_t p = 0; p < patterns.size(); ++p) {
          if (patterns[p].Matches(name))
            foundOfKey[nameKeys + p].push_back(entry);
        }
      }
    });
  }
  // Each key's entries go to its last lookup; an earlier lookup of the same key (a name
  // typed twice) gets a copy.
  std::vector<std::size_t> lookupsOfKey(keyCount);
  for (std::uint32_t key : keyOfLookup) {
    if (key != kNoKey)
      ++lookupsOfKey[key];
  }
  std::vector<std::vector<TArchiveEntry>> found(lookups.size());
  for (std::size_t l = 0; l < lookups.size(); ++l) {
    const std::uint32_t key = keyOfLookup[l];
    if (key == kNoKey)
      continue;
    // The list may be moved out only when no later lookup still needs it; moving sooner would
    // leave a repeated name with no entries.
    if (--lookupsOfKey[key] == 0)
      found[l] = std::move(foundOfKey[key]);
    else
      found[l] = foundOfKey[key];
  }
  return found;
}

// Spare capacity is what keeps the following push_back from allocating. The `+ 1` lets an empty
// vector grow at all: capacity requests run 1, 3, 7.
void TArchiveTable::ReserveAppend() {
  try {
    // Grown geometrically, as push_back would.
    if (added_.size() == added_.capacity())
      added_.reserve(added_.size() * 2 + 1);
  } catch (const std::bad_alloc&) {
    os::RaiseFailure(os::TErrorKind::OutOfMemory, "Out of memory");
  }
}

void TArchiveTable::Mark(std::int32_t index) {
  CheckIndex(index);
  // Flags past the end read as unmarked in MarkedAt, so the vector reaches only as far as the
  // highest mark.
  if (marked_.size() <= static_cast<std::size_t>(index))
    marked_.resize(static_cast<std::size_t>(index) + 1);
  marked_[static_cast<std::size_t>(index)] = true;
}

void TArchiveTable::Rename(std::int32_t index, std::string_view name) {
  CheckIndex(index);
  // Zeroed first because all NameLength bytes are copied on: the tail of a longer old name must
  // not survive behind a shorter new one.
  TStoredName stored{};
  std::memcpy(stored.data(), name.data(), std::min<std::size_t>(name.size(), NameLength));
  if (index < committedCount_)
    renamed_[index] = stored;
  else
    std::memcpy(added_[static_cast<std::size_t>(index - committedCount_)].Name, stored.data(),
                NameLength);
}

bool TArchiveTable::IsMarked(std::int32_t index) const {
  CheckIndex(index);
  return MarkedAt(index);
}

bool TArchiveTable::AnyMarked() const {
  return std::find(marked_.begin(), marked_.end(), true) != marked_.end();
}

std::int32_t TArchiveTable::WriteUnmarked(os::TFileStream& target, TDirChecksums& checksums) const {
  // The DIR file's records go across as they are, a batch at a time, the marked ones left
  // out; then the appended entries.
  std::vector<unsigned char> records(
      static_cast<std::size_t>(std::min(committedCount_, kRecordsPerCommitCopy)) * DirRecordSize);
  std::int32_t written = 0;
  for (std::int32_t first = 0; first < committedCount_;) {
    const std::int32_t batch = std::min(committedCount_ - first, kRecordsPerCommitCopy);
    ReadRecords(first, batch, records.data());
    // Taken before the renames go in, so that it covers the bytes the old DIR file really holds.
    checksums.Before.Add(records.data(), static_cast<std::size_t>(batch) * DirRecordSize);
    ApplyRenames(first, batch, records.data());
    std::size_t kept = 0;
    for (std::int32_t i = 0; i < batch; ++i) {
      if (MarkedAt(first + i))
        continue;
      // Kept records slide down over the marked ones within the buffer. With record 1 of 4 marked,
      // 2 moves to 1 and 3 to 2, and three are written. `kept` never exceeds `i`, so no unread
      // record is overwritten.
      if (kept != static_cast<std::size_t>(i))
        std::memcpy(records.data() + kept * DirRecordSize,
                    records.data() + static_cast<std::size_t>(i) * DirRecordSize, DirRecordSize);
      ++kept;
    }
    target.WriteBuffer(records.data(), kept * DirRecordSize);
    checksums.After.Add(records.data(), kept * DirRecordSize);
    written += static_cast<std::int32_t>(kept);
    first += batch;
  }
  std::vector<TDirRecord> added;
  for (std::size_t i = 0; i < added_.size(); ++i) {
    // Marks count positions in the whole table, so an appended entry's flag lies past all DIR file
    // records.
    if (!MarkedAt(committedCount_ + static_cast<std::int32_t>(i)))
      added.push_back(added_[i]);
  }
  WriteRecords(target, added, &checksums.After);
  return written + static_cast<std::int32_t>(added.size());
}

void TArchiveTable::WriteRecords(os::TFileStream& target, const std::vector<TDirRecord>& records,
                                 TContentChecksum* checksum) {
  std::vector<unsigned char> bytes(std::min(records.size(), std::size_t{kRecordsPerRead}) *
                                   DirRecordSize);
  for (std::size_t i = 0; i < records.size();) {
    const std::size_t batch = std::min(records.size() - i, std::size_t{kRecordsPerRead});
    for (std::size_t j = 0; j < batch; ++j)
      EncodeRecord(records[i + j], bytes.data() + j * DirRecordSize);
    target.WriteBuffer(bytes.data(), batch * DirRecordSize);
    if (checksum != nullptr)
      checksum->Add(bytes.data(), batch * DirRecordSize);
    i += batch;
  }
}

// Marks and renames go by old positions, which shift when entries are dropped: with entry 3
// removed, old position 5 is now 4. Appended entries left here would be counted twice, being in
// the DIR file as well.
void TArchiveTable::Committed(std::int32_t records) {
  committedCount_ = records;
  added_.clear();
  marked_.clear();
  renamed_.clear();
}

}  // namespace archive
