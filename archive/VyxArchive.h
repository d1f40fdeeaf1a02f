// The archive object: holds both files of a pair open for exclusive use for its whole
// life and presents its entries as one table: the DIR file's records, then the entries
// appended since the last commit, with the marks of those to remove.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ArchiveFormat.h"
#include "FileStream.h"
#include "System.h"

class TVYX3Archive {
 public:
  // Opens the IMG file and its DIR file; with CreateNew both files are created instead,
  // and neither may exist yet. Raises EFOpenError/EFCreateError, EReadError or
  // EOutOfMemory; nothing stays open or created then.
  TVYX3Archive(os::TSystem& system, const std::string& FileName, bool CreateNew);
  ~TVYX3Archive();
  TVYX3Archive(const TVYX3Archive&) = delete;
  TVYX3Archive& operator=(const TVYX3Archive&) = delete;

  std::int32_t EntryCount() const;
  // Copies the entry at `index` into `entry`, its Index being `index` and Deleted its
  // mark; EListError outside the table, EReadError when its record cannot be read.
  void GetEntry(std::int32_t index, TArchiveEntry& entry) const;
  // The entry's name text (see EntryNameText); EListError outside the table.
  std::string EntryName(std::int32_t index) const;
  // The name texts of the entries at `positions`, which ascend, in one pass over the table.
  std::vector<std::string> EntryNames(const std::vector<std::int32_t>& positions) const;
  // Calls visit(entry) for every entry in table order, each a copy as GetEntry gives it.
  // The DIR file is read a batch of records at a time, so a table of millions of entries
  // never has to be held in memory whole; EReadError when a batch cannot be read.
  template <typename Visit>
  void ForEachEntry(Visit&& visit) const;
  // Records read from the DIR file at a time: small enough to stay in the processor's
  // cache and to come from memory the process already has.
  static constexpr std::int32_t kRecordsPerRead = 2048;
  // Records a commit copies to the new DIR file at a time. Larger than a read batch: the
  // writes cost by their number as much as by their bytes, and a commit of a million
  // records took a tenth longer in 64 KiB pieces than in 256 KiB ones.
  static constexpr std::int32_t kRecordsPerCommitCopy = 8192;
  // Writes the entry's Size × 2048 bytes into `target` at its position.
  void ExtractEntry(std::int32_t index, TFileStream& target);
  // Whether `identity` is the IMG or the DIR file this archive holds.
  bool IsPairFile(const os::TFileIdentity& identity) const;

  // Table positions, in table order, of the entries whose name text is the same name
  // (SameName) as the StoredNameText of `requested`; marked entries included.
  std::vector<std::int32_t> FindByName(std::string_view requested) const;
  // The same for many names in one pass over the table: element i answers requested[i].
  std::vector<std::vector<std::int32_t>> FindByNames(
      const std::vector<std::string_view>& requested) const;

  // Table positions, in table order, of the entries whose name text matches the PatternText
  // of `pattern` (NameMatchesPattern); marked entries included.
  std::vector<std::int32_t> FindByPattern(std::string_view pattern) const;

  // The IMG file's length rounded up to whole sectors.
  std::int64_t ImgSectorCount() const;

  // Appends the source's bytes (from its position) to the IMG file and a new entry to the
  // table; the DIR file learns of it at the next PurgeDeleted, and an archive closed before
  // that cuts the data off again. On failure the IMG file and the table are left exactly
  // as they were.
  void AddEntry(const std::string& name, TFileStream& source);
  // Marks the entry for removal; nothing reaches the files until PurgeDeleted.
  void MarkDeleted(std::int32_t index);
  bool IsMarked(std::int32_t index) const;
  // Drops every marked entry and commits the table: once it returns, the IMG data and the
  // DIR records of every change so far are on stable storage. A DIR file that already says
  // what the table says (no appends, no marks, no trailing remainder) is left alone.
  void PurgeDeleted();

  // The first entry, in table order, whose sectors reach past the end of the IMG file; -1
  // when there is none. Such an archive cannot be rebuilt: its data is not all there.
  std::int32_t FirstEntryPastTheEnd() const;
  // Rewrites the IMG file to hold exactly the sectors that entries cover, packed in their
  // order with no gap (shared sectors stay shared), and the DIR file with the new Offsets;
  // returns the number of sectors freed. An archive already packed is not written. Both
  // files are written whole beside the pair and swapped in after a durable commit mark, so
  // a cut leaves the old pair or the new one; on failure the pair is as it was.
  std::int64_t Rebuild();

 private:
  void CheckIndex(std::int32_t index) const;
  bool MarkedAt(std::int32_t index) const {
    return static_cast<std::size_t>(index) < Marked.size() &&
           Marked[static_cast<std::size_t>(index)];
  }
  // Reads `count` whole records from record `first` on into `records`.
  void ReadRecords(std::int32_t first, std::int32_t count, unsigned char* records) const;
  // Cuts off the IMG data appended since the last commit, which no record points at.
  void DropUncommittedData();
  // Completes or undoes what a cut interrupted: a rebuild whose commit mark stands is
  // swapped in, anything else written beside the pair was never committed and goes.
  void Recover();
  // Puts the file `from` in the place of `to`, whose stream `held` is let go meanwhile and
  // then opened again on the new file.
  void SwapIn(const std::string& from, const std::string& to, std::unique_ptr<TFileStream>& held);
  void RemoveIfThere(const std::string& path);
  void SyncFolder(const std::string& path);
  // Writes the table to a new DIR file beside the old one, syncs it and puts it in the old
  // one's place, after syncing the IMG data its records point at. A cut at any moment
  // leaves either the old DIR file or the new one, each whole.
  void CommitTable();
  // Writes the records of the unmarked entries to `target`; returns how many.
  std::int32_t WriteTable(TFileStream& target) const;
  // Encodes `entries` as records and writes them to `target` at its position.
  static void WriteEntries(TFileStream& target, const std::vector<TArchiveEntry>& entries);

  os::TSystem& System;
  std::string FileName_;
  // Both files where they really lie (links resolved), and the names their replacements
  // are written under beside them until they take their place.
  std::string ImgPath;
  std::string DirPath;
  std::string NewDirPath;
  std::string RebuiltImgPath;
  std::string RebuiltDirPath;
  std::string RebuildMarkPath;  // exists only between a rebuild's commit and its end
  // The IMG file's length when the DIR file last matched the table: what a failed commit
  // cuts it back to.
  std::int64_t CommittedImgLength = 0;
  std::unique_ptr<TFileStream> ImgStream;
  std::unique_ptr<TFileStream> DirStream;
  // The table: the DIR file's whole records, positions 0 to CommittedCount - 1, then the
  // entries appended since, which only memory holds until the next commit.
  std::int32_t CommittedCount = 0;
  std::vector<TArchiveEntry> Added;
  // The set of positions marked for the next purge, one flag per position up to the
  // highest marked.
  std::vector<bool> Marked;
};

template <typename Visit>
void TVYX3Archive::ForEachEntry(Visit&& visit) const {
  std::vector<unsigned char> records(
      static_cast<std::size_t>(std::min(CommittedCount, kRecordsPerRead)) * DirRecordSize);
  TArchiveEntry entry;
  for (std::int32_t first = 0; first < CommittedCount;) {
    const std::int32_t batch = std::min(CommittedCount - first, kRecordsPerRead);
    ReadRecords(first, batch, records.data());
    for (std::int32_t i = 0; i < batch; ++i) {
      DecodeRecord(records.data() + static_cast<std::size_t>(i) * DirRecordSize, entry);
      entry.Index = first + i;
      entry.Deleted = MarkedAt(entry.Index) ? 1 : 0;
      visit(static_cast<const TArchiveEntry&>(entry));
    }
    first += batch;
  }
  for (std::size_t i = 0; i < Added.size(); ++i) {
    entry = Added[i];
    entry.Index = CommittedCount + static_cast<std::int32_t>(i);
    entry.Deleted = MarkedAt(entry.Index) ? 1 : 0;
    visit(static_cast<const TArchiveEntry&>(entry));
  }
}
