// The two files of an archive pair on disk: held open for the archive's whole life, and the
// protocol that keeps them whole across a cut. A reader holds both shared with other
// readers and never writes; a writer holds both alone, completes or undoes what a cut left
// behind, commits a new table and swaps in a rebuilt pair.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "FileStream.h"
#include "System.h"

enum class TArchiveAccess {
  Read,    // an existing pair, only read: other readers may hold it too, no writer
  Write,   // an existing pair, read and changed, held against every other run
  Create,  // a new pair (neither file may exist yet), held as a writer
};

class TArchivePair {
 public:
  // Opens (or creates) the IMG file and its DIR file. Raises the failure of the open; a
  // failed create leaves nothing behind.
  TArchivePair(os::TSystem& system, const std::string& imgPath, TArchiveAccess access);
  TArchivePair(const TArchivePair&) = delete;
  TArchivePair& operator=(const TArchivePair&) = delete;

  // The files as the last commit left them. A reader that finds a rebuild committed but not
  // yet swapped in reads the rebuilt files, without touching anything.
  TFileStream& Img() const { return RebuiltImg ? *RebuiltImg : *ImgStream; }
  TFileStream& Dir() const { return RebuiltDir ? *RebuiltDir : *DirStream; }
  // Whether `identity` is the IMG or the DIR file this pair holds.
  bool Holds(const os::TFileIdentity& identity) const;

  // Cuts the IMG file back to `length`, undoing an append. Best effort: it runs where a
  // failure is already on its way to the caller.
  void CutImgBackTo(std::int64_t length);
  // Cuts off the IMG data appended since the last commit, which no record points at.
  void DropUncommittedData() { CutImgBackTo(CommittedImgLength); }
  // Makes the table that `writeTable` writes the DIR file: syncs the IMG data, writes the
  // new DIR file beside the old one, syncs it and puts it in the old one's place. A cut at
  // any moment leaves the old DIR file or the new one, each whole. `committed` runs as soon
  // as the new file has taken the old one's place, even when a later step fails; a failure
  // before that drops the IMG data appended since the last commit.
  void CommitTable(const std::function<void(TFileStream&)>& writeTable,
                   const std::function<void()>& committed);
  // Writes a new IMG file and a new DIR file beside the pair, makes them durable, commits
  // with a mark and swaps both in; on a failure before the mark, the pair is as it was.
  void CommitRebuild(const std::function<void(TFileStream&)>& writeImg,
                     const std::function<void(TFileStream&)>& writeDir);

 private:
  // Completes or undoes what a cut interrupted: a rebuild whose commit mark stands is
  // swapped in, anything else written beside the pair was never committed and goes.
  void Recover();
  // Reads the pair as the last commit left it, where a rebuild's mark stands.
  void OpenCommittedRebuild();
  // Lets go of `held` (Windows cannot replace a file that is open) and puts the file `from`
  // in the place of `to`; the caller then holds `to` again, whichever file it now is.
  os::TStatus Replace(const std::string& from, const std::string& to,
                      std::unique_ptr<TFileStream>& held);
  void Hold(std::unique_ptr<TFileStream>& held, const std::string& path);
  void RemoveIfThere(const std::string& path);
  void SyncFolder(const std::string& path);

  os::TSystem& System;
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
  // The pair's own files, held (locked) for the archive's life.
  std::unique_ptr<TFileStream> ImgStream;
  std::unique_ptr<TFileStream> DirStream;
  // A reader's view of a rebuild committed but not yet swapped in.
  std::unique_ptr<TFileStream> RebuiltImg;
  std::unique_ptr<TFileStream> RebuiltDir;
};
