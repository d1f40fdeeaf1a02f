// The archive object: one pair (ArchivePair.h), held for the object's whole life, and its
// table (ArchiveTable.h). Commands read the table as it is and change it only through the
// operations here, which keep the IMG file and the table in step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ArchivePair.h"
#include "ArchiveTable.h"
#include "FileStream.h"
#include "Rebuild.h"
#include "System.h"

namespace archive {

class TVYX3Archive {
 public:
  // Opens the IMG file and its DIR file for reading or writing, or creates both; raises the
  // failure of the open (EFOpenError, EFCreateError, EReadError, ...) or EOutOfMemory, and
  // nothing stays open or created then. A dry archive (`dry`, see TArchivePair) does
  // everything below in memory alone: the table changes as it would, the files never.
  TVYX3Archive(os::TSystem& system, const std::string& fileName, TArchiveAccess access,
               bool dry = false);
  ~TVYX3Archive();
  TVYX3Archive(const TVYX3Archive&) = delete;
  TVYX3Archive& operator=(const TVYX3Archive&) = delete;

  // The entries, as the last commit and the changes since leave them.
  const TArchiveTable& Table() const { return table_; }
  // What opening met beside the pair and left alone (files that look like the tool's own
  // but do not prove to be this pair's), each with the reason.
  const std::vector<TPairNotice>& Notices() const { return pair_.Notices(); }
  // Whether `identity` is the IMG or the DIR file this archive holds.
  bool IsPairFile(const os::TFileIdentity& identity) const { return pair_.Holds(identity); }
  // The IMG path as the archive was opened with it: its folder is where the pair's lookup
  // found the DIR file, and its name what that lookup derives the DIR file's name from.
  const std::string& ImgPath() const { return openedImgPath_; }
  // The IMG file's length rounded up to whole sectors.
  std::int64_t ImgSectorCount() const;
  // The two files' lengths in bytes, and the DIR file's path as it was opened.
  std::int64_t ImgSize() const { return pair_.Img().Size(); }
  std::int64_t DirSize() const { return pair_.Dir().Size(); }
  const std::string& DirPath() const { return pair_.Dir().FileName(); }
  // What opening met beside the pair and left for the next run that writes it, and the
  // temporary files that stand beside it (TArchivePair).
  const std::vector<TPairNotice>& LeftForWriters() const { return pair_.LeftForWriters(); }
  std::vector<std::string> TemporaryFilesBeside() const { return pair_.TemporaryFilesBeside(); }

  // Writes the entry's Size × 2048 bytes into `target` at its position.
  void ExtractEntry(const TArchiveEntry& entry, os::TFileStream& target);
  // Raises the failure ExtractEntry would meet when the entry's sectors reach past the end
  // of the IMG file (EReadError); an entry of no sectors never fails.
  void CheckEntryData(const TArchiveEntry& entry) const;
  // Reads `count` bytes of the entry's data, from byte `from` of it, into `buffer`: for a
  // target that is no file, such as standard output, which takes the data piece by piece.
  void ReadEntryData(const TArchiveEntry& entry, std::int64_t from, void* buffer,
                     std::size_t count);

  // Appends the source's bytes (from its position) to the IMG file and a new entry to the
  // table; the DIR file learns of it at the next PurgeDeleted, and an archive closed before
  // that cuts the data off again. On failure the IMG file and the table are left exactly
  // as they were. A dry archive reads none of the source and only appends the entry, at
  // the place its data would have taken.
  void AddEntry(const std::string& name, os::TFileStream& source);
  // AddEntry for a source of unknown length, such as standard input: `read` fills up to
  // `count` bytes of the buffer it is given and returns how many, 0 at the end (or raises).
  // The data goes to the IMG file a piece at a time, so no more than a piece is held. A dry
  // archive reads the source to its end all the same, for the place of the entries after
  // it, and writes none of it.
  using TReader = std::function<std::size_t(char* buffer, std::size_t count)>;
  void AddEntryFrom(const std::string& name, const TReader& read);
  // Marks the entry for removal; nothing reaches the files until PurgeDeleted.
  void MarkDeleted(std::int32_t index) { table_.Mark(index); }
  // Gives the entry the stored name `name` (at most NameLength bytes); its data stays where
  // it is, and nothing reaches the files until PurgeDeleted.
  void RenameEntry(std::int32_t index, std::string_view name) { table_.Rename(index, name); }
  // Drops every marked entry and commits the table: once it returns, the IMG data and the
  // DIR records of every change so far are on stable storage. A DIR file that already says
  // what the table says (no appends, no marks, no new names, no trailing remainder) is left
  // alone.
  void PurgeDeleted();

  // Packs the IMG file (RebuildPair): afterwards it holds exactly the sectors that entries
  // cover, and the table is the new DIR file.
  // A rebuild leaves nothing to undo.
  TRebuildOutcome Rebuild(TRebuildProgress& progress);
  // Makes the pair what it was before the last commit of a table (TArchivePair::Undo);
  // the archive may then only be destroyed.
  TArchivePair::TUndoOutcome Undo() { return pair_.Undo(); }

  // Whether this archive only shows what a run would do (TArchivePair).
  bool Dry() const { return pair_.Dry(); }
  // Removes the pair that this archive created, whatever was added to it
  // (TArchivePair::RemoveCreated); the archive may then only be destroyed.
  void RemoveCreated() { pair_.RemoveCreated(); }

 private:
  // The record of a new entry of `sectors` at `offset`, once both fit the format and the
  // table has room for one more; raises otherwise.
  TDirRecord NewRecord(const std::string& name, std::int64_t offset, std::int64_t sectors);

  // Members go in this order and back: the table reads through the pair.
  std::string openedImgPath_;
  TArchivePair pair_;
  TArchiveTable table_;
  // A dry archive's IMG length as if its appends had been written.
  std::int64_t dryImgLength_ = 0;
};

}  // namespace archive
