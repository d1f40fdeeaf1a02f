#include "ArchivePair.h"

#include <algorithm>
#include <array>
#include <utility>

#include "ArchiveFormat.h"
#include "DirPath.h"
#include "Exceptions.h"
#include "Interrupts.h"
#include "PathRules.h"
#include "SystemShared.h"
#include "ToolFileNames.h"

namespace archive {

namespace {

// A rebuild's files beside the pair carry their file's name and one of these endings.
const std::string kRebuiltSuffix = std::string(kToolFileMark) + "rebuilt";
const std::string kRebuildMarkSuffix = std::string(kToolFileMark) + "rebuild";
// The record of the last change beside the IMG file, the DIR file it replaced beside the
// DIR file.
const std::string kUndoSuffix = std::string(kToolFileMark) + "undo";

constexpr const char* kNoChangeToUndo = "No change of this archive to undo";
constexpr const char* kNotThisPairsChange = "Not written by a change of this pair; left alone";
constexpr const char* kChangedSince =
    "The archive is not as the change this file records left it; left alone";
constexpr const char* kNotTheKeptDir =
    "Not the directory file that the last change kept; left alone";

constexpr const char* kNotThisPairs = "Not written by a rebuild of this pair; left alone";
constexpr const char* kCutRebuild =
    "Left by a rebuild that was cut off; the next run that writes the archive removes it";
constexpr const char* kRebuildToSwapIn =
    "A rebuild was committed but not swapped in; the next run that writes the archive "
    "completes it";

std::string RealPathOf(os::TSystem& system, const std::string& path) {
  os::TTargetFacts facts;
  if (const os::TStatus status = system.InspectTarget(path, facts); !status.Ok())
    os::RaiseFailure(status);
  return facts.RealPath;
}

std::string FolderOf(const std::string& path) {
  const std::size_t last = os::FindLastOf(path, os::FolderSeparators());
  return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

// On a file system that tells letter case apart, GAME.IMG must still find GAME.DIR, as it
// does on Windows: the derived path first, then the one file whose name differs only in
// ASCII letter case.
std::string LocateDirFile(os::TSystem& system, const std::string& derived) {
  if (system.Exists(derived))
    return derived;
  std::string other = system.FindIgnoringCase(derived);
  return other.empty() ? derived : other;
}

os::TFileStream::TMode ModeFor(TArchiveAccess access) {
  switch (access) {
    case TArchiveAccess::Read:
      return os::TFileStream::TMode::OpenReadLocked;
    case TArchiveAccess::Write:
      break;
    case TArchiveAccess::Create:
      return os::TFileStream::TMode::CreateExclusive;
  }
  return os::TFileStream::TMode::OpenExclusive;
}

void WriteMark(os::TFileStream& file, const TRebuildMark& mark) {
  const std::string bytes = EncodeMark(mark);
  file.Seek(0);
  file.WriteBuffer(bytes.data(), bytes.size());
  file.Sync();
}

}  // namespace

TArchivePair::TArchivePair(os::TSystem& system, const std::string& imgPath, TArchiveAccess access,
                           bool dry)
    : system_(system), dry_(dry), created_(access == TArchiveAccess::Create && !dry) {
  const bool create = access == TArchiveAccess::Create;
  if (create && dry_) {
    // Nothing is made: the folder is asked what a create would meet there.
    if (const os::TStatus probed = system_.ProbeCreate(imgPath); !probed.Ok())
      os::RaiseFailure(probed);
    imgPath_ = imgPath;
    dirPath_ = DirPathFor(imgPath);
    return;
  }
  // The IMG file first: it is the one whose lock a script takes to hold the archive.
  imgStream_ = std::make_unique<os::TFileStream>(system_, imgPath, ModeFor(access));
  const std::string derived = DirPathFor(imgPath);
  const std::string dirPath = create ? derived : LocateDirFile(system_, derived);
  try {
    dirStream_ = std::make_unique<os::TFileStream>(system_, dirPath, ModeFor(access));
  } catch (const os::Exception& failure) {
    // A failed create leaves nothing behind: the IMG file it made goes again.
    if (create) {
      imgStream_.reset();
      system_.Remove(imgPath);
      throw;
    }
    // A DIR path that leads to the IMG file itself (an IMG path that ends in .dir) is held
    // by this very run: no other run holds it, so nothing a wait could outlast.
    const os::TStatus& cause = failure.Cause();
    os::TTargetFacts facts;
    if (cause.Kind() == os::TErrorKind::InUse && system_.InspectTarget(dirPath, facts).Ok() &&
        facts.Exists && facts.Identity == imgStream_->Identity())
      os::RaiseFailure(os::TStatus(cause.Operation(), cause.Path(), "Is the IMG file itself",
                                   cause.Code(), os::TErrorKind::Invalid));
    throw;
  }
  // Files reached through links are replaced where they really lie, so the links stay.
  imgPath_ = RealPathOf(system_, imgStream_->FileName());
  dirPath_ = RealPathOf(system_, dirStream_->FileName());
  rebuiltImgPath_ = imgPath_ + kRebuiltSuffix;
  rebuiltDirPath_ = dirPath_ + kRebuiltSuffix;
  rebuildMarkPath_ = imgPath_ + kRebuildMarkSuffix;
  undoRecordPath_ = imgPath_ + kUndoSuffix;
  undoDirPath_ = dirPath_ + kUndoSuffix;
  if (create)
    SyncFolder(dirPath_);  // the new pair's names are as durable as what goes into it
  // A dry run sees the pair as a reader does, and never completes or undoes anything.
  if (access == TArchiveAccess::Read || dry_) {
    OpenForReading();
  } else {
    Recover();
    if (!create)
      FinishUndo();
  }
  committedImgLength_ = Img().Size();
}

bool TArchivePair::Holds(const os::TFileIdentity& identity) const {
  return (imgStream_ && identity == imgStream_->Identity()) ||
         (dirStream_ && identity == dirStream_->Identity());
}

void TArchivePair::NoteRebuildFiles(std::vector<TPairNotice>& into, const std::string& reason) {
  for (const std::string* path : {&rebuildMarkPath_, &rebuiltImgPath_, &rebuiltDirPath_}) {
    if (system_.Exists(*path))
      into.push_back({*path, reason});
  }
}

bool TArchivePair::LeftAlone(const TMarkReading& reading) {
  const bool rebuilt = system_.Exists(rebuiltImgPath_) || system_.Exists(rebuiltDirPath_);
  switch (reading.Finding) {
    case TMarkFinding::None:
      // Rebuilt files without a mark are nobody's this tool knows: a rebuild writes its mark
      // of intent, durably, before any of them.
    case TMarkFinding::Nothing:
      // A mark of intent that a cut kept empty was made before any rebuilt file; beside
      // rebuilt files, an empty mark is nothing this tool wrote.
      if (!rebuilt)
        return false;
      NoteRebuildFiles(noticesMet_, kNotThisPairs);
      return true;
    case TMarkFinding::Foreign:
      NoteRebuildFiles(noticesMet_, reading.Reason);
      return true;
    case TMarkFinding::Intent:
    case TMarkFinding::Committed:
      break;
  }
  return false;
}

TArchivePair::TMarkReading TArchivePair::ReadMark() const {
  if (!system_.Exists(rebuildMarkPath_))
    return TMarkReading();
  try {
    return ReadMarkFile();
  } catch (const os::EInterrupted&) {
    throw;
  } catch (const os::Exception& failure) {
    // A mark or a rebuilt file that cannot be read (a folder, a device, a file this user
    // may not read) vouches for nothing; the pair itself opens all the same.
    TMarkReading reading;
    reading.Finding = TMarkFinding::Foreign;
    reading.Reason = failure.Cause().Ok() ? failure.Message() : failure.Cause().Message();
    return reading;
  }
}

TArchivePair::TMarkReading TArchivePair::ReadMarkFile() const {
  TMarkReading reading;
  std::string bytes;
  {
    os::TFileStream mark(system_, rebuildMarkPath_, os::TFileStream::TMode::OpenReadShared);
    const std::int64_t size = mark.Size();
    if (size > static_cast<std::int64_t>(kRebuildMarkSize)) {
      reading.Finding = TMarkFinding::Foreign;
      reading.Reason = kNotThisPairs;
      return reading;
    }
    bytes.resize(static_cast<std::size_t>(size));
    mark.ReadBuffer(bytes.data(), bytes.size());
  }
  if (HoldsNothing(bytes)) {
    reading.Finding = TMarkFinding::Nothing;
    return reading;
  }
  reading.Finding = TMarkFinding::Foreign;
  reading.Reason = kNotThisPairs;
  const std::optional<TRebuildMark> mark = DecodeMark(bytes);
  if (!mark)
    return reading;
  const TMarkedFile img = Marked(*imgStream_), dir = Marked(*dirStream_);
  if (mark->State == TRebuildMark::TState::Intent) {
    if (img == mark->OldImg && dir == mark->OldDir)
      reading.Finding = TMarkFinding::Intent;
    return reading;
  }
  // Committed: each of the pair's files is the old one, with its rebuilt file waiting
  // beside it, or already the new one.
  const std::array<std::tuple<TMarkedFile, TMarkedFile, TMarkedFile, const std::string*>, 2> files =
      {std::tuple(img, mark->OldImg, mark->NewImg, &rebuiltImgPath_),
       std::tuple(dir, mark->OldDir, mark->NewDir, &rebuiltDirPath_)};
  for (const auto& [now, old, rebuilt, rebuiltPath] : files) {
    const bool waiting = system_.Exists(*rebuiltPath);
    if (now == rebuilt && !waiting)
      continue;
    if (now != old || !waiting)
      return reading;
    const os::TFileStream file(system_, *rebuiltPath, os::TFileStream::TMode::OpenReadShared);
    if (Marked(file) != rebuilt)
      return reading;
  }
  reading.Finding = TMarkFinding::Committed;
  return reading;
}

void TArchivePair::OpenForReading() {
  TMarkReading reading = ReadMark();
  if (reading.Finding == TMarkFinding::Committed && !dry_) {
    if (TakeForWriting()) {
      Recover();
      return;
    }
    // The pair was let go for a moment: a writer may have completed the rebuild meanwhile.
    reading = ReadMark();
  }
  if (reading.Finding != TMarkFinding::Committed) {
    // What this pair's rebuild wrote before a cut stopped it short of its commit.
    if (!LeftAlone(reading) && reading.Finding != TMarkFinding::None)
      NoteRebuildFiles(leftForWriters_, kCutRebuild);
    return;
  }
  // The locks on the pair's own files keep writers out, so nothing here can change while
  // it is read. A rebuilt file that is gone has already taken its place.
  if (system_.Exists(rebuiltImgPath_))
    rebuiltImg_ = std::make_unique<os::TFileStream>(system_, rebuiltImgPath_,
                                                    os::TFileStream::TMode::OpenReadShared);
  if (system_.Exists(rebuiltDirPath_))
    rebuiltDir_ = std::make_unique<os::TFileStream>(system_, rebuiltDirPath_,
                                                    os::TFileStream::TMode::OpenReadShared);
  NoteRebuildFiles(leftForWriters_, kRebuildToSwapIn);
}

std::vector<std::string> TArchivePair::TemporaryFilesBeside() const {
  std::vector<std::string> folders = {FolderOf(dirPath_)};
  if (FolderOf(imgPath_) != folders.front())
    folders.push_back(FolderOf(imgPath_));
  std::vector<std::string> found;
  for (const std::string& folder : folders) {
    std::vector<std::string> names;
    if (const os::TStatus listed = system_.ListFiles(folder, names); !listed.Ok())
      os::RaiseFailure(listed);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      if (os::IsTemporaryFileName(name))
        found.push_back(folder + name);
    }
  }
  return found;
}

bool TArchivePair::TakeForWriting() {
  const std::string imgName = imgStream_->FileName(), dirName = dirStream_->FileName();
  imgStream_.reset();
  dirStream_.reset();
  try {
    imgStream_ =
        std::make_unique<os::TFileStream>(system_, imgName, os::TFileStream::TMode::OpenExclusive);
    dirStream_ =
        std::make_unique<os::TFileStream>(system_, dirName, os::TFileStream::TMode::OpenExclusive);
    return true;
  } catch (const os::EInterrupted&) {
    throw;
  } catch (const os::Exception&) {
    // Another run holds the pair, or this user may only read it.
  }
  imgStream_.reset();
  dirStream_.reset();
  imgStream_ =
      std::make_unique<os::TFileStream>(system_, imgName, os::TFileStream::TMode::OpenReadLocked);
  dirStream_ =
      std::make_unique<os::TFileStream>(system_, dirName, os::TFileStream::TMode::OpenReadLocked);
  return false;
}

void TArchivePair::RemoveIfThere(const std::string& path) {
  if (!system_.Exists(path))
    return;
  if (const os::TStatus removed = system_.Remove(path); !removed.Ok())
    os::RaiseFailure(removed);
}

void TArchivePair::SyncFolder(const std::string& path) {
  if (const os::TStatus synced = system_.SyncFolderOf(path); !synced.Ok())
    os::RaiseFailure(synced);
}

os::TStatus TArchivePair::Replace(const std::string& from, const std::string& to,
                                  std::unique_ptr<os::TFileStream>& held) {
  // The other file of the pair stays held meanwhile, so no other run can get in between.
  held.reset();
  return system_.Rename(from, to);
}

void TArchivePair::Hold(std::unique_ptr<os::TFileStream>& held, const std::string& path) {
  held = std::make_unique<os::TFileStream>(system_, path, os::TFileStream::TMode::OpenExclusive);
}

void TArchivePair::SwapIn(std::unique_ptr<os::TFileStream> newImg,
                          std::unique_ptr<os::TFileStream> newDir) {
  // The commit is made: from here to the end of the swap an interrupt waits.
  const os::TInterruptsDeferred deferred;
  // Where the system lets a held file be replaced, the old files stay open until both
  // renames are done, so that freeing their space comes after, and the new files are held
  // all along; elsewhere every file of the swap is let go first.
  const bool keepOpen = os::ReplacesOpenFiles();
  struct TSwap {
    std::unique_ptr<os::TFileStream>& Rebuilt;
    const std::string& From;
    const std::string& To;
    std::unique_ptr<os::TFileStream>& Held;
    std::unique_ptr<os::TFileStream> Old;
  };
  TSwap swaps[] = {{newImg, rebuiltImgPath_, imgPath_, imgStream_, nullptr},
                   {newDir, rebuiltDirPath_, dirPath_, dirStream_, nullptr}};
  for (TSwap& swap : swaps) {
    if (!swap.Rebuilt)
      continue;
    swap.Old = std::move(swap.Held);
    if (!keepOpen) {
      swap.Old.reset();
      swap.Rebuilt.reset();
    }
  }
  os::TStatus status;
  for (TSwap& swap : swaps) {
    if (!swap.Rebuilt && !swap.Old && swap.Held)
      continue;  // already in place
    if (status.Ok())
      status = system_.Rename(swap.From, swap.To);
    if (keepOpen) {
      // The file that now stands at the path is held already: the new one, or the old one
      // where its rename failed or never came.
      if (status.Ok()) {
        swap.Rebuilt->NowNamed(swap.To);
        swap.Held = std::move(swap.Rebuilt);
      } else {
        swap.Held = std::move(swap.Old);
      }
    }
  }
  // Where files had to be let go, the pair holds whichever file now stands at each path.
  if (!imgStream_)
    Hold(imgStream_, imgPath_);
  if (!dirStream_)
    Hold(dirStream_, dirPath_);
  for (TSwap& swap : swaps)
    swap.Old.reset();
  if (!status.Ok())
    os::RaiseFailure(status);
  SyncFolder(imgPath_);
}

void TArchivePair::Recover() {
  // Everything here runs under the pair's lock: no other run can be writing these files.
  const TMarkReading reading = ReadMark();
  if (LeftAlone(reading))
    return;
  switch (reading.Finding) {
    case TMarkFinding::None:
      return;
    case TMarkFinding::Nothing:
    case TMarkFinding::Foreign:
      break;  // an empty mark alone, which goes
    case TMarkFinding::Intent:
      RemoveIfThere(rebuiltImgPath_);
      RemoveIfThere(rebuiltDirPath_);
      SyncFolder(imgPath_);
      break;
    case TMarkFinding::Committed: {
      std::unique_ptr<os::TFileStream> newImg, newDir;
      if (system_.Exists(rebuiltImgPath_))
        Hold(newImg, rebuiltImgPath_);
      if (system_.Exists(rebuiltDirPath_))
        Hold(newDir, rebuiltDirPath_);
      SwapIn(std::move(newImg), std::move(newDir));
      break;
    }
  }
  // The mark goes last, once nothing it vouches for is left to do.
  const os::TInterruptsDeferred deferred;
  RemoveIfThere(rebuildMarkPath_);
  SyncFolder(imgPath_);
}

void TArchivePair::CutImgBackTo(std::int64_t length) {
  if (dry_ || !imgStream_)
    return;
  try {
    if (imgStream_->Size() != length)
      imgStream_->SetSize(length);
  } catch (const os::Exception&) {
  }
}

void TArchivePair::CommitTable(
    const std::function<void(os::TFileStream&, TDirChecksums&)>& writeTable,
    const std::function<void()>& committed) {
  if (dry_)
    return;
  std::int64_t imgLength = 0;
  std::unique_ptr<os::TFileStream> next;
  bool kept = false;
  try {
    // The data first: no record may reach the disk before the sectors it points at.
    imgLength = imgStream_->Size();
    imgStream_->Sync();
    // A fresh name, so that nothing found beside the pair can stand in the commit's way.
    next = os::TFileStream::CreateTemporary(system_, FolderOf(dirPath_));
    try {
      next->CopyAccessRightsOf(dirPath_);
      TDirChecksums checksums;
      writeTable(*next, checksums);
      next->Sync();
      if (!created_) {
        // A new pair has no state before it to go back to.
        TUndoRecord record;
        record.Img = imgStream_->Identity();
        record.ImgBefore = committedImgLength_;
        record.ImgAfter = imgLength;
        record.Dir = {next->Identity(), next->Size(), checksums.After.Value()};
        // The table copied the whole records; the old file's remainder is kept too.
        const std::int64_t dirLength = dirStream_->Size();
        const std::int64_t whole = dirLength / DirRecordSize * DirRecordSize;
        if (whole != dirLength) {
          std::string remainder(static_cast<std::size_t>(dirLength - whole), '\0');
          dirStream_->Seek(whole);
          dirStream_->ReadBuffer(remainder.data(), remainder.size());
          checksums.Before.Add(remainder.data(), remainder.size());
        }
        record.Kept = {dirStream_->Identity(), dirLength, checksums.Before.Value()};
        kept = KeepForUndo(record);
      }
    } catch (const os::Exception&) {
      next->Close();
      system_.Remove(next->FileName());
      throw;
    }
  } catch (const os::Exception&) {
    // The DIR file is still the old one, which points at none of the data appended since:
    // that data goes again.
    DropUncommittedData();
    throw;
  }
  next->Close();
  const os::TStatus replaced = Replace(next->FileName(), dirPath_, dirStream_);
  if (!replaced.Ok()) {
    const os::TInterruptsDeferred deferred;  // the way back must be taken whole
    system_.Remove(next->FileName());
    if (kept)
      RemoveUndoFiles();
    DropUncommittedData();
    Hold(dirStream_, dirPath_);  // the old DIR file, still the pair's
    os::RaiseFailure(replaced);
  }
  // Once the new DIR file is in place, whatever fails after, the data it points at is
  // committed: nothing may cut it off any more, and an interrupt waits.
  const os::TInterruptsDeferred deferred;
  committedImgLength_ = imgLength;
  committed();
  Hold(dirStream_, dirPath_);
  SyncFolder(dirPath_);
}

void TArchivePair::CommitRebuild(const std::function<void(os::TFileStream&)>& writeImg,
                                 const std::function<void(os::TFileStream&)>& writeDir) {
  if (dry_) {
    // The first of the rebuild's files that could not be created is the real run's
    // failure. What a rebuild of this pair left, the real run clears before it gets here;
    // only what opening left alone stands in its way.
    for (const std::string* path : {&rebuildMarkPath_, &rebuiltImgPath_, &rebuiltDirPath_}) {
      if (noticesMet_.empty() && system_.Exists(*path))
        continue;
      if (const os::TStatus probed = system_.ProbeCreate(*path); !probed.Ok())
        os::RaiseFailure(probed);
    }
    return;
  }
  TRebuildMark mark;
  mark.OldImg = Marked(*imgStream_);
  mark.OldDir = Marked(*dirStream_);
  std::unique_ptr<os::TFileStream> markFile, img, dir;
  try {
    // The mark of intent is durable before any rebuilt file exists, so whatever a cut
    // leaves of them is known to be this rebuild's and goes again.
    markFile = std::make_unique<os::TFileStream>(system_, rebuildMarkPath_,
                                                 os::TFileStream::TMode::CreateExclusive);
    WriteMark(*markFile, mark);
    SyncFolder(rebuildMarkPath_);
    img = std::make_unique<os::TFileStream>(system_, rebuiltImgPath_,
                                            os::TFileStream::TMode::CreateExclusive);
    img->CopyAccessRightsOf(imgPath_);
    writeImg(*img);
    img->Sync();
    dir = std::make_unique<os::TFileStream>(system_, rebuiltDirPath_,
                                            os::TFileStream::TMode::CreateExclusive);
    dir->CopyAccessRightsOf(dirPath_);
    writeDir(*dir);
    dir->Sync();
    SyncFolder(rebuiltImgPath_);
    // The commit: once the mark says so durably, the next open completes the swap.
    mark.State = TRebuildMark::TState::Committed;
    mark.NewImg = Marked(*img);
    mark.NewDir = Marked(*dir);
    WriteMark(*markFile, mark);
  } catch (const os::Exception&) {
    // Nothing was committed; what this rebuild wrote beside the pair goes again, and
    // nothing it did not write.
    const os::TInterruptsDeferred deferred;
    const bool marked = markFile != nullptr;
    for (auto [stream, path] :
         {std::pair(&img, &rebuiltImgPath_), std::pair(&dir, &rebuiltDirPath_),
          std::pair(&markFile, &rebuildMarkPath_)}) {
      if (*stream) {
        stream->reset();
        system_.Remove(*path);
      }
    }
    if (marked)
      system_.SyncFolderOf(rebuildMarkPath_);
    throw;
  }
  markFile.reset();
  SwapIn(std::move(img), std::move(dir));
  const os::TInterruptsDeferred deferred;
  RemoveIfThere(rebuildMarkPath_);
  SyncFolder(imgPath_);
  committedImgLength_ = imgStream_->Size();
}

void TArchivePair::RemoveCreated() {
  if (!created_)
    return;
  // Either file alone would be a pair nobody can open and a create would refuse: once
  // begun, the removal is taken whole.
  const os::TInterruptsDeferred deferred;
  os::TStatus removed;
  for (auto [stream, path] :
       {std::pair(&dirStream_, &dirPath_), std::pair(&imgStream_, &imgPath_)}) {
    if (!*stream)
      continue;
    // A file put in its place since it was made is somebody else's.
    os::TTargetFacts facts;
    const bool ours = system_.InspectTarget(*path, facts).Ok() && facts.Exists &&
                      facts.OwnIdentity == (*stream)->Identity();
    stream->reset();  // Windows removes no file that is open
    if (ours && removed.Ok())
      removed = system_.Remove(*path);
  }
  if (!removed.Ok())
    os::RaiseFailure(removed);
  SyncFolder(imgPath_);
}

TRecordedDir TArchivePair::Recorded(os::TFileStream& file, bool withChecksum) {
  TRecordedDir recorded{file.Identity(), file.Size(), 0};
  if (!withChecksum)
    return recorded;
  constexpr std::size_t kPiece = 1 << 20;
  std::vector<char> buffer(static_cast<std::size_t>(std::min<std::int64_t>(recorded.Size, kPiece)));
  TContentChecksum checksum;
  for (std::int64_t at = 0; at < recorded.Size;) {
    const std::size_t piece =
        static_cast<std::size_t>(std::min<std::int64_t>(recorded.Size - at, kPiece));
    file.Seek(at);
    file.ReadBuffer(buffer.data(), piece);
    checksum.Add(buffer.data(), piece);
    at += static_cast<std::int64_t>(piece);
  }
  file.Seek(0);
  recorded.Checksum = checksum.Value();
  return recorded;
}

TArchivePair::TUndoReading TArchivePair::ReadUndo(bool whole) const {
  if (!system_.Exists(undoRecordPath_))
    return TUndoReading();
  try {
    return ReadUndoFile(whole);
  } catch (const os::EInterrupted&) {
    throw;
  } catch (const os::Exception& failure) {
    // A record or a kept file that cannot be read vouches for nothing.
    TUndoReading reading;
    reading.Finding = TUndoFinding::Foreign;
    reading.Path = undoRecordPath_;
    reading.Reason = failure.Cause().Ok() ? failure.Message() : failure.Cause().Message();
    return reading;
  }
}

TArchivePair::TUndoReading TArchivePair::ReadUndoFile(bool whole) const {
  TUndoReading reading;
  reading.Finding = TUndoFinding::Foreign;
  reading.Path = undoRecordPath_;
  reading.Reason = kNotThisPairsChange;
  std::string bytes;
  {
    os::TFileStream file(system_, undoRecordPath_, os::TFileStream::TMode::OpenReadShared);
    if (file.Size() != static_cast<std::int64_t>(kUndoRecordSize))
      return reading;
    bytes.resize(kUndoRecordSize);
    file.ReadBuffer(bytes.data(), bytes.size());
  }
  const std::optional<TUndoRecord> record = DecodeUndoRecord(bytes);
  if (!record || !(record->Img == imgStream_->Identity()))
    return reading;
  reading.Record = *record;
  reading.Reason = kChangedSince;
  const TRecordedDir dir = Recorded(*dirStream_, false);
  const std::int64_t imgLength = imgStream_->Size();
  if (dir.Identity == record->Kept.Identity && dir.Size == record->Kept.Size) {
    // The kept file stands in the DIR file's place: an undo got that far, or a commit wrote
    // its record and was cut off before its own file took the place. Either way the pair's
    // table is the one before the change, and the IMG data past its length before belongs
    // to no record of it.
    if (imgLength >= record->ImgBefore && imgLength <= record->ImgAfter &&
        (!whole || Recorded(*dirStream_, true).Checksum == record->Kept.Checksum))
      reading.Finding = TUndoFinding::HalfDone;
    return reading;
  }
  if (!(dir.Identity == record->Dir.Identity) || dir.Size != record->Dir.Size ||
      imgLength != record->ImgAfter)
    return reading;
  if (!system_.Exists(undoDirPath_)) {
    reading.Path = undoDirPath_;
    reading.Reason = kNotTheKeptDir;
    return reading;
  }
  if (whole) {
    if (Recorded(*dirStream_, true).Checksum != record->Dir.Checksum)
      return reading;
    os::TFileStream kept(system_, undoDirPath_, os::TFileStream::TMode::OpenReadShared);
    if (!(Recorded(kept, true) == record->Kept)) {
      reading.Path = undoDirPath_;
      reading.Reason = kNotTheKeptDir;
      return reading;
    }
  }
  reading.Finding = TUndoFinding::Ready;
  return reading;
}

bool TArchivePair::KeepForUndo(const TUndoRecord& record) {
  // Windows neither gives a second name to a file held without sharing nor takes one of its
  // names away: the DIR file is let go meanwhile. The IMG file stays held, so no other run
  // gets in.
  if (!os::ReplacesOpenFiles())
    dirStream_.reset();
  std::unique_ptr<os::TFileStream> file;
  try {
    // The older record goes first, so that no record ever names a kept file half replaced.
    // What stands under these names is the tool's: no user's file may be named so.
    RemoveIfThere(undoRecordPath_);
    RemoveIfThere(undoDirPath_);
    if (const os::TStatus linked = system_.Link(dirPath_, undoDirPath_); !linked.Ok())
      os::RaiseFailure(linked);
    // Not synced: a cut may leave a record that is no record or names files that are not
    // there, and either vouches for nothing; the commit pays for no sync of its own.
    file = os::TFileStream::CreateTemporary(system_, FolderOf(imgPath_));
    const std::string bytes = EncodeUndoRecord(record);
    file->WriteBuffer(bytes.data(), bytes.size());
    file->Close();
    if (const os::TStatus renamed = system_.Rename(file->FileName(), undoRecordPath_);
        !renamed.Ok())
      os::RaiseFailure(renamed);
    file.reset();
    if (!dirStream_)
      Hold(dirStream_, dirPath_);
    return true;
  } catch (const os::Exception& failure) {
    const os::TInterruptsDeferred deferred;
    if (file) {
      file->Close();
      system_.Remove(file->FileName());
    }
    if (!os::ReplacesOpenFiles())
      dirStream_.reset();
    RemoveUndoFiles();
    if (!dirStream_)
      Hold(dirStream_, dirPath_);  // a failure here is the commit's
    if (dynamic_cast<const os::EInterrupted*>(&failure) != nullptr)
      throw;
    return false;
  }
}

void TArchivePair::RemoveUndoFiles() {
  for (const std::string* path : {&undoRecordPath_, &undoDirPath_}) {
    if (system_.Exists(*path))
      system_.Remove(*path);
  }
}

void TArchivePair::FinishUndo() {
  // Cheap for every open that writes: the DIR file is read through only when it is found to
  // be the kept one.
  const TUndoReading reading = ReadUndo(false);
  if (reading.Finding != TUndoFinding::HalfDone ||
      Recorded(*dirStream_, true).Checksum != reading.Record.Kept.Checksum)
    return;
  const os::TInterruptsDeferred deferred;
  if (imgStream_->Size() != reading.Record.ImgBefore) {
    imgStream_->SetSize(reading.Record.ImgBefore);
    imgStream_->Sync();
  }
  // The kept file's second name, where a commit was cut off before its own file took the
  // DIR file's place, is the DIR file itself: only the name goes.
  if (system_.Exists(undoDirPath_)) {
    os::TTargetFacts facts;
    if (system_.InspectTarget(undoDirPath_, facts).Ok() &&
        facts.OwnIdentity == dirStream_->Identity()) {
      if (!os::ReplacesOpenFiles())
        dirStream_.reset();  // Windows takes no name away from a file held without sharing
      system_.Remove(undoDirPath_);
      if (!dirStream_)
        Hold(dirStream_, dirPath_);
    }
  }
  RemoveIfThere(undoRecordPath_);
  SyncFolder(imgPath_);
  undoFinished_ = true;
}

TArchivePair::TUndoOutcome TArchivePair::Undo() {
  TUndoOutcome outcome;
  if (undoFinished_) {
    outcome.Undone = true;
    return outcome;
  }
  const TUndoReading reading = ReadUndo(true);
  switch (reading.Finding) {
    case TUndoFinding::None:
      outcome.Path = imgPath_;
      outcome.Reason = kNoChangeToUndo;
      return outcome;
    case TUndoFinding::Foreign:
      outcome.Path = reading.Path;
      outcome.Reason = reading.Reason;
      return outcome;
    case TUndoFinding::HalfDone:
      // Only a dry run gets here: opening completes it for a real one.
    case TUndoFinding::Ready:
      break;
  }
  outcome.Undone = true;
  if (dry_)
    return outcome;
  // The kept file takes the DIR file's place: that rename is the undo's commit, and from
  // it on an interrupt waits. Only once it is durable may the IMG file lose the data the
  // DIR file it replaced pointed at; a cut between the two leaves the table before the
  // change over an IMG file that still holds the data after it, which the next open that
  // writes (or the next undo) cuts back (FinishUndo). The record goes last.
  const os::TInterruptsDeferred deferred;
  const os::TStatus replaced = Replace(undoDirPath_, dirPath_, dirStream_);
  Hold(dirStream_, dirPath_);
  if (!replaced.Ok())
    os::RaiseFailure(replaced);
  SyncFolder(dirPath_);
  if (imgStream_->Size() != reading.Record.ImgBefore) {
    imgStream_->SetSize(reading.Record.ImgBefore);
    imgStream_->Sync();
  }
  RemoveIfThere(undoRecordPath_);
  SyncFolder(imgPath_);
  committedImgLength_ = reading.Record.ImgBefore;
  return outcome;
}

void TArchivePair::DropUndo() {
  if (dry_)
    return;
  if (!system_.Exists(undoRecordPath_) && !system_.Exists(undoDirPath_))
    return;
  RemoveIfThere(undoRecordPath_);
  RemoveIfThere(undoDirPath_);
  SyncFolder(imgPath_);
}

}  // namespace archive
