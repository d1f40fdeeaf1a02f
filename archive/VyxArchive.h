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

  // Appends the source's bytes (from its position) to the IMG file and a new entry to the
  // table; the DIR file learns of it at the next PurgeDeleted. On failure the IMG file and
  // the table are left exactly as they were.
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
  void LoadEntries();
  void CheckIndex(std::int32_t index) const;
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
  void WriteRecords(TFileStream& target) const;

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
  // Whether the table holds entries the DIR file does not yet, and the IMG file's length
  // when the DIR file last matched the table: what a failed commit cuts it back to.
  bool Appended = false;
  std::int64_t CommittedImgLength = 0;
  std::unique_ptr<TFileStream> ImgStream;
  std::unique_ptr<TFileStream> DirStream;
  // One entry per whole DIR record, in file order: an entry's table position is its record
  // number until a purge. Deleted marks an entry for the next purge.
  std::vector<TArchiveEntry> Entries;
};
