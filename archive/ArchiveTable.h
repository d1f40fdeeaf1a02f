// An archive's entries as one table: the DIR file's records, then the entries appended
// since the last commit, with the marks of those to remove and the new names of those
// renamed. The DIR file is read a batch of
// records at a time, in one pass, so a table of millions of entries never has to be held in
// memory whole.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "ArchiveFormat.h"
#include "ArchivePair.h"
#include "UndoRecord.h"

namespace archive {

// One entry of the table: its record, and where it stands in memory.
struct TArchiveEntry : TDirRecord {
  std::int32_t Index = 0;    // position in the table: the record number in the DIR file
  std::uint8_t Deleted = 0;  // non-zero: marked for removal
};

// What to look for in the table.
struct TLookup {
  enum class TKind {
    Name,     // the entries of a name, by the name rule
    Pattern,  // the entries whose names a pattern matches
    Nothing,  // no entry: a request that no stored name can spell
  };
  TKind Kind = TKind::Nothing;
  std::string_view Text;  // as requested; the strings must outlive the lookup
};

class TArchiveTable {
 public:
  // The table of the DIR file the pair holds: its whole records (a trailing remainder is
  // no record). EOutOfMemory when it holds more than a table can number.
  explicit TArchiveTable(const TArchivePair& pair);

  std::int32_t EntryCount() const {
    return committedCount_ + static_cast<std::int32_t>(added_.size());
  }
  // The entry at `index` (EListError outside the table), its Index being `index` and
  // Deleted its mark.
  TArchiveEntry Entry(std::int32_t index) const;
  // Calls visit(entry) for every entry in table order, each as Entry gives it; EReadError
  // when a batch of records cannot be read.
  template <typename Visit>
  void ForEachEntry(Visit&& visit) const;
  // Calls visit(records, first, count) for the table's records in order, `count` of them
  // at a time from record `first` on, as the DIR file holds them: renamed names in place,
  // appended entries encoded, marked ones among the rest (a mark is no part of the bytes).
  // For a reader that goes through every entry and needs no more of it than its bytes.
  // EReadError as ForEachEntry.
  template <typename Visit>
  void ForEachRecordBatch(Visit&& visit) const;

  // The entries each lookup finds, in table order and in one pass over the table (none
  // when no lookup looks for anything): a name those whose name text is the same name
  // (SameName) as its StoredNameText, a pattern those whose name text matches its
  // PatternText in the characters of the names' code page (TNamePattern). Marked entries
  // included; element i answers lookups[i].
  std::vector<std::vector<TArchiveEntry>> Find(const std::vector<TLookup>& lookups) const;

  bool IsMarked(std::int32_t index) const;
  // Whether the table says something the DIR file does not: appended, marked or renamed
  // entries.
  bool Changed() const { return !added_.empty() || AnyMarked() || !renamed_.empty(); }

  // Makes sure the next Append cannot fail for want of memory (EOutOfMemory), so that data
  // written for an entry always gets its entry.
  void ReserveAppend();
  void Append(const TDirRecord& record) { added_.push_back(record); }
  bool HasAppended() const { return !added_.empty(); }
  void Mark(std::int32_t index);
  // Gives the entry at `index` the stored name `name` (at most NameLength bytes, stored
  // zero-padded); the DIR file learns of it at the next commit.
  void Rename(std::int32_t index, std::string_view name);

  // Writes the records of the unmarked entries, renamed ones with their new names, to
  // `target`; returns how many. `checksums` takes in the DIR file's records as they are
  // read and the new file's as they are written.
  std::int32_t WriteUnmarked(os::TFileStream& target, TDirChecksums& checksums) const;
  // Encodes `records` and writes them to `target` at its position, and into `checksum`
  // where one is given.
  static void WriteRecords(os::TFileStream& target, const std::vector<TDirRecord>& records,
                           TContentChecksum* checksum = nullptr);
  // The DIR file now holds `records` records, the whole table: nothing is appended,
  // marked or renamed any more.
  void Committed(std::int32_t records);

  // Records read from the DIR file at a time: small enough to stay in the processor's
  // cache and to come from memory the process already has.
  static constexpr std::int32_t kRecordsPerRead = 2048;
  // Records a commit copies to the new DIR file at a time. Larger than a read batch: a
  // commit's writes cost by their number as much as by their bytes.
  static constexpr std::int32_t kRecordsPerCommitCopy = 8192;

 private:
  using TStoredName = std::array<char, NameLength>;

  void CheckIndex(std::int32_t index) const;
  bool AnyMarked() const;
  bool MarkedAt(std::int32_t index) const {
    return static_cast<std::size_t>(index) < marked_.size() &&
           marked_[static_cast<std::size_t>(index)];
  }
  // Reads `count` whole records from record `first` on into `records`.
  void ReadRecords(std::int32_t first, std::int32_t count, unsigned char* records) const;
  // Puts the new names of the renamed records among records `first` to `first + count - 1`
  // into `records`, as read from the DIR file.
  void ApplyRenames(std::int32_t first, std::int32_t count, unsigned char* records) const;

  const TArchivePair& pair_;
  // Positions 0 to committedCount_ - 1 are the DIR file's records; the entries appended
  // since follow, which only memory holds until the next commit.
  std::int32_t committedCount_ = 0;
  std::vector<TDirRecord> added_;
  // The set of positions marked for the next commit, one flag per position up to the
  // highest marked.
  std::vector<bool> marked_;
  // The new names of DIR file records renamed since the last commit, by position: few, so
  // the records themselves stay in the file.
  std::map<std::int32_t, TStoredName> renamed_;
};

template <typename Visit>
void TArchiveTable::ForEachRecordBatch(Visit&& visit) const {
  std::vector<unsigned char> records(
      static_cast<std::size_t>(std::min(EntryCount(), kRecordsPerRead)) * DirRecordSize);
  for (std::int32_t first = 0; first < committedCount_;) {
    const std::int32_t batch = std::min(committedCount_ - first, kRecordsPerRead);
    ReadRecords(first, batch, records.data());
    ApplyRenames(first, batch, records.data());
    visit(static_cast<const unsigned char*>(records.data()), first, batch);
    first += batch;
  }
  // The entries appended before the visit began: the buffer has room for no more.
  const std::size_t appended = added_.size();
  for (std::size_t i = 0; i < appended;) {
    const std::size_t batch = std::min(appended - i, std::size_t{kRecordsPerRead});
    for (std::size_t j = 0; j < batch; ++j)
      EncodeRecord(added_[i + j], records.data() + j * DirRecordSize);
    visit(static_cast<const unsigned char*>(records.data()),
          committedCount_ + static_cast<std::int32_t>(i), static_cast<std::int32_t>(batch));
    i += batch;
  }
}

template <typename Visit>
void TArchiveTable::ForEachEntry(Visit&& visit) const {
  TArchiveEntry entry;
  ForEachRecordBatch([&](const unsigned char* records, std::int32_t first, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
      DecodeRecord(records + static_cast<std::size_t>(i) * DirRecordSize, entry);
      entry.Index = first + i;
      entry.Deleted = MarkedAt(entry.Index) ? 1 : 0;
      visit(static_cast<const TArchiveEntry&>(entry));
    }
  });
}

}  // namespace archive
