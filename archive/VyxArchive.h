// The archive object: one pair (ArchivePair.h), held for the object's whole life, and its
// table (ArchiveTable.h), with the operations the commands ask of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ArchiveFormat.h"
#include "ArchivePair.h"
#include "ArchiveTable.h"
#include "FileStream.h"
#include "System.h"

namespace archive {

// What a rebuild did: the sectors it freed, or the entry it refused to move.
struct TRebuildOutcome {
  std::int64_t Freed = 0;
  // The first entry, in table order, whose sectors reach past the end of the IMG file:
  // its data is not all there, so nothing was written.
  std::optional<TArchiveEntry> PastTheEnd;
};

class TVYX3Archive {
 public:
  // Opens the IMG file and its DIR file for reading or writing, or creates both; raises the
  // failure of the open (EFOpenError, EFCreateError, EReadError, ...) or EOutOfMemory, and
  // nothing stays open or created then.
  TVYX3Archive(os::TSystem& system, const std::string& FileName, TArchiveAccess access);
  ~TVYX3Archive();
  TVYX3Archive(const TVYX3Archive&) = delete;
  TVYX3Archive& operator=(const TVYX3Archive&) = delete;

  std::int32_t EntryCount() const { return Table.EntryCount(); }
  // Copies the entry at `index` into `entry`, its Index being `index` and Deleted its
  // mark; EListError outside the table, EReadError when its record cannot be read.
  void GetEntry(std::int32_t index, TArchiveEntry& entry) const { entry = Table.Entry(index); }
  // Calls visit(entry) for every entry in table order, reading the DIR file a batch of
  // records at a time; EReadError when a batch cannot be read.
  template <typename Visit>
  void ForEachEntry(Visit&& visit) const {
    Table.ForEachEntry(visit);
  }
  // Writes the entry's Size × 2048 bytes into `target` at its position.
  void ExtractEntry(const TArchiveEntry& entry, os::TFileStream& target);
  // What opening met beside the pair and left alone (files that look like the tool's own
  // but do not prove to be this pair's), each with the reason.
  const std::vector<TPairNotice>& Notices() const { return Pair.Notices(); }
  // Whether `identity` is the IMG or the DIR file this archive holds.
  bool IsPairFile(const os::TFileIdentity& identity) const { return Pair.Holds(identity); }
  // The IMG path as the archive was opened with it: its folder is where the pair's lookup
  // found the DIR file, and its name what that lookup derives the DIR file's name from.
  const std::string& ImgPath() const { return OpenedImgPath; }

  // The entries, in table order, whose name text is the same name (SameName) as the
  // StoredNameText of `requested`; marked entries included.
  std::vector<TArchiveEntry> FindByName(std::string_view requested) const;
  // The entries each lookup finds, in one pass over the table (TArchiveTable::Find).
  std::vector<std::vector<TArchiveEntry>> Find(const std::vector<TLookup>& lookups) const {
    return Table.Find(lookups);
  }

  // The IMG file's length rounded up to whole sectors.
  std::int64_t ImgSectorCount() const;

  // Appends the source's bytes (from its position) to the IMG file and a new entry to the
  // table; the DIR file learns of it at the next PurgeDeleted, and an archive closed before
  // that cuts the data off again. On failure the IMG file and the table are left exactly
  // as they were.
  void AddEntry(const std::string& name, os::TFileStream& source);
  // Marks the entry for removal; nothing reaches the files until PurgeDeleted.
  void MarkDeleted(std::int32_t index) { Table.Mark(index); }
  bool IsMarked(std::int32_t index) const { return Table.IsMarked(index); }
  // Drops every marked entry and commits the table: once it returns, the IMG data and the
  // DIR records of every change so far are on stable storage. A DIR file that already says
  // what the table says (no appends, no marks, no trailing remainder) is left alone.
  void PurgeDeleted();

  // Rewrites the IMG file to hold exactly the sectors that entries cover, packed in their
  // order with no gap (shared sectors stay shared), and the DIR file with the new Offsets.
  // An archive already packed is not written; one with an entry past the end of its IMG
  // file is refused. Both files are written whole beside the pair and swapped in after a
  // durable commit mark, so a cut leaves the old pair or the new one; on failure the pair
  // is as it was.
  TRebuildOutcome Rebuild();

 private:
  // Members go in this order and back: the table reads through the pair.
  std::string OpenedImgPath;
  TArchivePair Pair;
  TArchiveTable Table;
};

}  // namespace archive
