// The two files of an archive pair on disk: held open for the archive's whole life, and the
// protocol that keeps them whole across a cut. A reader holds both shared with other
// readers; a writer holds both alone, completes or undoes a rebuild that a cut or an
// interrupt left behind, commits a new table and swaps in a rebuilt pair. A reader that
// finds a committed rebuild completes it too when it can take the pair for writing
// without waiting, and otherwise reads the rebuilt files. What lies beside the pair is
// taken in only where a mark proves it is this pair's (RebuildMark.h). Every commit of a
// table keeps what an undo of it needs, and an undo goes ahead only where the record of
// that commit proves the pair and the kept file to be exactly what it names (UndoRecord.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FileStream.h"
#include "RebuildMark.h"
#include "System.h"
#include "UndoRecord.h"

namespace archive {

// Something beside the pair that opening it met and left alone: a file that looks like the
// tool's own but does not prove to be this pair's.
struct TPairNotice {
  std::string Path;
  std::string Reason;
};

enum class TArchiveAccess {
  Read,    // an existing pair, only read: other readers may hold it too, no writer
  Write,   // an existing pair, read and changed, held against every other run
  Create,  // a new pair (neither file may exist yet), held as a writer
};

class TArchivePair {
 public:
  // Opens (or creates) the IMG file and its DIR file. Raises the failure of the open; a
  // failed create leaves nothing behind.
  //
  // A dry pair (`dry`) is for a run that only shows what it would do. It holds the files
  // as `access` says, so that the run meets the same locks and rights as the real one,
  // but nothing of it is ever written, created or removed: it reads a rebuild that a cut
  // left as a reader that cannot complete it does, a dry create opens nothing and only
  // probes the folder (ProbeCreate), and the commits below return without a trace.
  TArchivePair(os::TSystem& system, const std::string& imgPath, TArchiveAccess access,
               bool dry = false);
  TArchivePair(const TArchivePair&) = delete;
  TArchivePair& operator=(const TArchivePair&) = delete;

  // The files as the last commit left them. A reader that finds a rebuild committed but not
  // yet swapped in, and cannot complete it, reads the rebuilt files.
  os::TFileStream& Img() const { return rebuiltImg_ ? *rebuiltImg_ : *imgStream_; }
  os::TFileStream& Dir() const { return rebuiltDir_ ? *rebuiltDir_ : *dirStream_; }
  // Their lengths; 0 for a dry create, which has no files to read.
  std::int64_t ImgLength() const { return imgStream_ ? Img().Size() : 0; }
  std::int64_t DirLength() const { return dirStream_ ? Dir().Size() : 0; }
  bool Dry() const { return dry_; }
  // Whether `identity` is the IMG or the DIR file this pair holds.
  bool Holds(const os::TFileIdentity& identity) const;
  // What opening met beside the pair and left alone, each with the reason.
  const std::vector<TPairNotice>& Notices() const { return noticesMet_; }
  // What a reader met beside the pair and left for the next run that writes it, each file
  // with the reason: the files of this pair's rebuild that a cut stopped before its commit
  // (which that run removes) or before its swap (which it completes). A writer has dealt
  // with them on opening.
  const std::vector<TPairNotice>& LeftForWriters() const { return leftForWriters_; }
  // The temporary files of this tool that stand in the pair's folders, in name order: a
  // commit's new DIR file or an extraction's entry, left by a run killed while writing it
  // (or being written by a run going on now). Raises the failure of reading a folder.
  std::vector<std::string> TemporaryFilesBeside() const;

  // Cuts the IMG file back to `length`, undoing an append. Best effort: it runs where a
  // failure is already on its way to the caller.
  void CutImgBackTo(std::int64_t length);
  // Cuts off the IMG data appended since the last commit, which no record points at.
  void DropUncommittedData() { CutImgBackTo(committedImgLength_); }
  // Makes the table that `writeTable` writes the DIR file: syncs the IMG data, writes the
  // new DIR file beside the old one under a fresh temporary name, syncs it and puts it in
  // the old one's place. A cut at any moment leaves the old DIR file or the new one, each
  // whole. `committed` runs as soon as the new file has taken the old one's place, even
  // when a later step fails, and an interrupt waits from then on until the commit is
  // whole; a failure (an interrupt included) before that drops the IMG data appended since
  // the last commit.
  //
  // Unless the pair was just created, the commit also keeps the DIR file it replaces under
  // a second name beside it and records the change (KeepForUndo): best effort, since the
  // change matters more than its undo.
  void CommitTable(const std::function<void(os::TFileStream&, TDirChecksums&)>& writeTable,
                   const std::function<void()>& committed);

  // What Undo did, or why it did nothing: the file it concerns and the reason.
  struct TUndoOutcome {
    bool Undone = false;
    std::string Path;
    std::string Reason;
  };
  // Makes the pair exactly what it was before the last commit of a table, where the
  // record of that commit vouches for the pair and the kept DIR file: the kept file takes
  // the DIR file's place, the IMG file is cut back to its length before, and the record
  // goes. One level: afterwards nothing is left to undo. A dry pair only checks. Raises the
  // failure of a step.
  TUndoOutcome Undo();
  // Removes what the last commit kept for an undo: a rebuild leaves nothing to undo.
  void DropUndo();
  // Writes a new IMG file and a new DIR file beside the pair under a mark of intent, makes
  // them durable, commits by turning the mark into a commit mark and swaps both in back to
  // back; on a failure (an interrupt included) before the commit, the pair is as it was and
  // nothing is left beside it.
  void CommitRebuild(const std::function<void(os::TFileStream&)>& writeImg,
                     const std::function<void(os::TFileStream&)>& writeDir);
  // Closes and removes both files of a pair this object created, where they are still the
  // files it made, and syncs their folder: a create that commits nothing leaves no pair.
  // Nothing of the pair may be used afterwards.
  void RemoveCreated();

 private:
  enum class TMarkFinding {
    None,       // no mark
    Nothing,    // a mark that holds nothing: a cut kept its content from the disk
    Foreign,    // not a whole mark of this tool's, or one for other files than this pair's
    Intent,     // this pair's rebuild, writing its files, not committed
    Committed,  // this pair's rebuild, committed, its files where the mark says
  };
  struct TMarkReading {
    TMarkFinding Finding = TMarkFinding::None;
    std::string Reason;  // why a Foreign mark is not taken
  };
  // What the mark beside the pair says, checked against the files as they are now.
  TMarkReading ReadMark() const;
  TMarkReading ReadMarkFile() const;  // ReadMark once a mark stands, raising what fails
  TMarkedFile Marked(const os::TFileStream& file) const { return {file.Identity(), file.Size()}; }
  // Completes or undoes what a cut or an interrupt left of this pair's rebuild; anything
  // else beside the pair is left alone, with a notice.
  void Recover();
  // A reader's way in: completes a committed rebuild where it can take the pair for
  // writing without waiting, else reads the rebuilt files.
  void OpenForReading();
  // Lets go of the pair held for reading and holds it for writing instead; false, with
  // the pair held for reading again, when that cannot be done at once.
  bool TakeForWriting();
  // Puts the rebuilt files (either may be null: already in place) in the places of the
  // pair's, back to back, with interrupts waiting; the pair then holds the new files.
  void SwapIn(std::unique_ptr<os::TFileStream> newImg, std::unique_ptr<os::TFileStream> newDir);
  // Lets go of `held` (Windows cannot replace a file that is open) and puts the file `from`
  // in the place of `to`; the caller then holds `to` again, whichever file it now is.
  os::TStatus Replace(const std::string& from, const std::string& to,
                      std::unique_ptr<os::TFileStream>& held);
  void Hold(std::unique_ptr<os::TFileStream>& held, const std::string& path);
  void RemoveIfThere(const std::string& path);
  void SyncFolder(const std::string& path);
  enum class TUndoFinding {
    None,      // no record
    Foreign,   // nothing this pair's last change vouches for
    Ready,     // the pair as the change left it, the kept file as recorded
    HalfDone,  // an undo (or a commit) cut off after the kept file took the DIR's place
  };
  struct TUndoReading {
    TUndoFinding Finding = TUndoFinding::None;
    TUndoRecord Record;
    std::string Path;  // the file a Foreign finding concerns
    std::string Reason;
  };
  // What the record beside the pair says of the pair as it is now; `whole` reads both DIR
  // files through to check their checksums, which only an undo needs.
  TUndoReading ReadUndo(bool whole) const;
  TUndoReading ReadUndoFile(bool whole) const;  // ReadUndo once a record stands
  // The DIR file as a record names it: identity, size and the checksum of its content.
  static TRecordedDir Recorded(os::TFileStream& file, bool withChecksum);
  // Keeps the DIR file under its second name and writes `record`; false, with nothing of
  // it left, where that fails. Raises only an interrupt.
  bool KeepForUndo(const TUndoRecord& record);
  // Completes an undo that a cut or a kill stopped after the kept file took the DIR
  // file's place (the same state a commit cut off after writing its record leaves).
  void FinishUndo();
  // Best effort: removes the record, then the kept file.
  void RemoveUndoFiles();
  // Notes the rebuilt files and the mark that stand beside the pair in `into`, with `reason`.
  void NoteRebuildFiles(std::vector<TPairNotice>& into, const std::string& reason);
  // Whether what `reading` found is nothing this pair's rebuild left, and is left alone,
  // each file with a notice.
  bool LeftAlone(const TMarkReading& reading);

  os::TSystem& system_;
  const bool dry_;
  const bool created_;  // made by this object, not opened
  // Both files where they really lie (links resolved), and the names their replacements
  // are written under beside them until they take their place.
  std::string imgPath_;
  std::string dirPath_;
  std::string rebuiltImgPath_;
  std::string rebuiltDirPath_;
  std::string rebuildMarkPath_;  // exists only while a rebuild runs or is left to complete
  // What the last commit kept for an undo: its record, and the DIR file it replaced.
  std::string undoRecordPath_;
  std::string undoDirPath_;
  // Opening completed an undo that a cut had stopped short (FinishUndo).
  bool undoFinished_ = false;
  // The IMG file's length when the DIR file last matched the table: what a failed commit
  // cuts it back to.
  std::int64_t committedImgLength_ = 0;
  // The pair's own files, held (locked) for the archive's life.
  std::unique_ptr<os::TFileStream> imgStream_;
  std::unique_ptr<os::TFileStream> dirStream_;
  // A reader's view of a rebuild committed but not yet swapped in.
  std::unique_ptr<os::TFileStream> rebuiltImg_;
  std::unique_ptr<os::TFileStream> rebuiltDir_;
  std::vector<TPairNotice> noticesMet_;
  std::vector<TPairNotice> leftForWriters_;
};

}  // namespace archive
