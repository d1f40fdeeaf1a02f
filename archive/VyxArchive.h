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

  // Appends the source's bytes (from its position) as a new entry at the end of both
  // files. On failure both files and the table are left exactly as they were.
  void AddEntry(const std::string& name, TFileStream& source);
  // Marks the entry for removal; nothing reaches the files until PurgeDeleted.
  void MarkDeleted(std::int32_t index);
  // Drops every marked entry and rewrites the DIR file from the table.
  void PurgeDeleted();

 private:
  void LoadEntries();
  void CheckIndex(std::int32_t index) const;
  void WriteRecords(std::size_t first);
  // The length of one of the pair's files: `known` when it holds one (not negative), else
  // asked of the file and kept there.
  static std::int64_t KnownLength(TFileStream& stream, std::int64_t& known);

  std::string FileName_;
  std::unique_ptr<TFileStream> ImgStream;
  std::unique_ptr<TFileStream> DirStream;
  std::vector<TArchiveEntry, TLargeAllocator<TArchiveEntry>> Entries;
  // The lengths of both files as this object last left them; -1 when not known. Nobody
  // else writes the files while they are held, so a run of many appends need not ask the
  // system for them each time.
  std::int64_t ImgLength = -1;
  std::int64_t DirLength = -1;
};
