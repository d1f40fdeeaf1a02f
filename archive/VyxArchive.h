// The archive object: holds both files of a pair open for exclusive use for its whole
// life and mirrors the DIR file in an in-memory entry table.
#pragma once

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
  // Opens the IMG file and its DIR file and loads the table; with CreateNew both files
  // are created instead, and neither may exist yet. Raises EFOpenError/EFCreateError,
  // EReadError or EOutOfMemory; nothing stays open or created then.
  TVYX3Archive(os::TSystem& system, const std::string& FileName, bool CreateNew);
  ~TVYX3Archive();
  TVYX3Archive(const TVYX3Archive&) = delete;
  TVYX3Archive& operator=(const TVYX3Archive&) = delete;

  std::int32_t EntryCount() const;
  // Copies the entry at `index` into `entry`; EListError outside the table.
  void GetEntry(std::int32_t index, TArchiveEntry& entry) const;
  // The entry's name text (see EntryNameText); EListError outside the table.
  std::string EntryName(std::int32_t index) const;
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

  // How the entries cover the IMG file: its sectors (its length rounded up to whole
  // sectors) and how many of them at least one entry covers, counted once where entries
  // overlap. Sectors that records claim past the end of the file are not counted, so the
  // sectors no entry covers are ImgSectors - Referenced.
  struct TSectorUsage {
    std::int64_t ImgSectors = 0;
    std::int64_t Referenced = 0;
  };
  TSectorUsage SectorUsage() const;

  // Appends the source's bytes (from its position) as a new entry at the end of both
  // files. On failure both files and the table are left exactly as they were.
  void AddEntry(const std::string& name, TFileStream& source);
  // Marks the entry for removal; nothing reaches the files until PurgeDeleted.
  void MarkDeleted(std::int32_t index);
  bool IsMarked(std::int32_t index) const;
  // Drops every marked entry and rewrites the DIR file from the table.
  void PurgeDeleted();

 private:
  void LoadEntries();
  void CheckIndex(std::int32_t index) const;
  // Writes the records from table position `first` on, then cuts the DIR file after them.
  void WriteRecords(std::size_t first);

  os::TSystem& System;
  std::string FileName_;
  std::unique_ptr<TFileStream> ImgStream;
  std::unique_ptr<TFileStream> DirStream;
  // One entry per whole DIR record, in file order: an entry's table position is its record
  // number until a purge. Deleted marks an entry for the next purge.
  std::vector<TArchiveEntry> Entries;
};
