// The archive object: holds both files of a pair open for exclusive use for its whole
// life and mirrors the DIR file in an in-memory entry table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ArchiveFormat.h"
#include "FileStream.h"
#include "LargeMemory.h"

class TVYX3Archive {
 public:
  // Opens (or with CreateNew creates) the IMG file and its DIR file and loads the table.
  // Raises EFOpenError/EFCreateError, EReadError or EOutOfMemory; nothing stays open then.
  TVYX3Archive(const std::string& FileName, bool CreateNew);
  ~TVYX3Archive();
  TVYX3Archive(const TVYX3Archive&) = delete;
  TVYX3Archive& operator=(const TVYX3Archive&) = delete;

  std::int32_t EntryCount() const;
  // Copies the entry at `index` into `entry`; EListError outside the table.
  void GetEntry(std::int32_t index, TArchiveEntry& entry) const;
  // Writes the entry's Size × 2048 bytes into `target` at its position.
  void ExtractEntry(std::int32_t index, TFileStream& target);

  // Whether `identity` is the IMG or the DIR file this archive holds.
  bool IsPairFile(const os::TFileIdentity& identity) const;

  // Appends the source's bytes (from its position) as a new entry at the end of both
  // files. On failure both files and the table are left exactly as they were.
  void AddEntry(const std::string& name, TFileStream& source);
  // Marks the entry for removal; nothing reaches the files until PurgeDeleted.
  void MarkDeleted(std::int32_t index);
  // Drops every marked entry and rewrites the DIR file from the table.
  void PurgeDeleted();

  // For lookups over many entries: the name field and the mark of the entry at `index`
  // without copying the entry. The index is not checked; the field stays valid until the
  // table next changes.
  const char (&NameField(std::int32_t index) const)[NameLength] {
    return *reinterpret_cast<const char(*)[NameLength]>(
        Records.Record(static_cast<std::size_t>(index)) + 8);
  }
  // The name fields of consecutive entries lie this many bytes apart, so a scan of the
  // whole table may step from the first to the next.
  static constexpr std::size_t NameFieldStride = DirRecordSize;
  bool IsMarked(std::int32_t index) const {
    const std::size_t i = static_cast<std::size_t>(index);
    return !Marks.empty() && (Marks[i / 64] >> (i % 64) & 1) != 0;
  }

 private:
  void LoadEntries();
  void CheckIndex(std::int32_t index) const;
  void WriteRecords(std::size_t first);
  // Room for `records` in the table and, once anything is marked, in the marks.
  void Reserve(std::size_t records);
  // The length of one of the pair's files: `known` when it holds one (not negative), else
  // asked of the file and kept there.
  static std::int64_t KnownLength(TFileStream& stream, std::int64_t& known);

  std::string FileName_;
  std::unique_ptr<TFileStream> ImgStream;
  std::unique_ptr<TFileStream> DirStream;
  // The records exactly as the DIR file holds them: loaded with one read, rewritten straight
  // from here, nothing decoded or encoded in between. An entry's table position is its
  // record number, since marks never move entries and an append goes at the end of both.
  class TRecordTable {
   public:
    TRecordTable() = default;
    ~TRecordTable();
    TRecordTable(const TRecordTable&) = delete;
    TRecordTable& operator=(const TRecordTable&) = delete;
    std::size_t Count() const { return count_; }
    // Records that fit from the current first one to the end of the block.
    std::size_t Capacity() const { return capacity_ - start_; }
    unsigned char* Record(std::size_t index) const {
      return data_ + (start_ + index) * DirRecordSize;
    }
    // Raises std::bad_alloc; the records held stay as they are then.
    void Reserve(std::size_t records);
    void SetCount(std::size_t count) { count_ = count; }
    // Forgets the first `records` records without moving the others.
    void DropFront(std::size_t records) {
      start_ += records;
      count_ -= records;
    }

   private:
    unsigned char* data_ = nullptr;
    std::size_t start_ = 0;  // block position of record 0
    std::size_t count_ = 0;
    std::size_t capacity_ = 0;  // of the whole block
  };
  TRecordTable Records;
  // One bit per record slot while anything is marked, set for a marked entry; empty when
  // nothing is, so a run that never marks pays nothing for them.
  std::vector<std::uint64_t> Marks;
  // The buffer small sources are appended through, made on the first such append.
  std::unique_ptr<unsigned char[]> SmallCopy;
  // The lengths of both files as this object last left them; -1 when not known. Nobody
  // else writes the files while they are held, so a run of many appends need not ask the
  // system for them each time.
  std::int64_t ImgLength = -1;
  std::int64_t DirLength = -1;
};
