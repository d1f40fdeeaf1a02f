#include "ArchivePair.h"

#include <array>
#include <utility>

#include "DirPath.h"
#include "Exceptions.h"
#include "Interrupts.h"
#include "PathRules.h"
#include "ToolFileNames.h"

namespace archive {

namespace {

// A rebuild's files beside the pair carry their file's name and one of these endings.
const std::string kRebuiltSuffix = std::string(kToolFileMark) + "rebuilt";
const std::string kRebuildMarkSuffix = std::string(kToolFileMark) + "rebuild";

constexpr const char* kNotThisPairs = "Not written by a rebuild of this pair; left alone";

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

TArchivePair::TArchivePair(os::TSystem& system, const std::string& imgPath, TArchiveAccess access)
    : System(system) {
  const bool create = access == TArchiveAccess::Create;
  // The IMG file first: it is the one whose lock a script takes to hold the archive.
  ImgStream = std::make_unique<os::TFileStream>(System, imgPath, ModeFor(access));
  const std::string derived = DirPathFor(imgPath);
  try {
    DirStream = std::make_unique<os::TFileStream>(
        System, create ? derived : LocateDirFile(System, derived), ModeFor(access));
  } catch (const os::Exception&) {
    // A failed create leaves nothing behind: the IMG file it made goes again.
    if (create) {
      ImgStream.reset();
      System.Remove(imgPath);
    }
    throw;
  }
  // Files reached through links are replaced where they really lie, so the links stay.
  ImgPath = RealPathOf(System, ImgStream->FileName());
  DirPath = RealPathOf(System, DirStream->FileName());
  RebuiltImgPath = ImgPath + kRebuiltSuffix;
  RebuiltDirPath = DirPath + kRebuiltSuffix;
  RebuildMarkPath = ImgPath + kRebuildMarkSuffix;
  if (create)
    SyncFolder(DirPath);  // the new pair's names are as durable as what goes into it
  if (access == TArchiveAccess::Read)
    OpenForReading();
  else
    Recover();
  CommittedImgLength = Img().Size();
}

bool TArchivePair::Holds(const os::TFileIdentity& identity) const {
  return identity == ImgStream->Identity() || identity == DirStream->Identity();
}

void TArchivePair::LeaveRebuildAlone(const std::string& reason) {
  for (const std::string* path : {&RebuildMarkPath, &RebuiltImgPath, &RebuiltDirPath}) {
    if (System.Exists(*path))
      NoticesMet.push_back({*path, reason});
  }
}

bool TArchivePair::LeftAlone(const TMarkReading& reading) {
  const bool rebuilt = System.Exists(RebuiltImgPath) || System.Exists(RebuiltDirPath);
  switch (reading.Finding) {
    case TMarkFinding::None:
      // Rebuilt files without a mark are nobody's this tool knows: a rebuild writes its mark
      // of intent, durably, before any of them.
    case TMarkFinding::Nothing:
      // A mark of intent that a cut kept empty was made before any rebuilt file; beside
      // rebuilt files, an empty mark is nothing this tool wrote.
      if (!rebuilt)
        return false;
      LeaveRebuildAlone(kNotThisPairs);
      return true;
    case TMarkFinding::Foreign:
      LeaveRebuildAlone(reading.Reason);
      return true;
    case TMarkFinding::Intent:
    case TMarkFinding::Committed:
      break;
  }
  return false;
}

TArchivePair::TMarkReading TArchivePair::ReadMark() const {
  if (!System.Exists(RebuildMarkPath))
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
    os::TFileStream mark(System, RebuildMarkPath, os::TFileStream::TMode::OpenReadShared);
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
  const TMarkedFile img = Marked(*ImgStream), dir = Marked(*DirStream);
  if (mark->State == TRebuildMark::TState::Intent) {
    if (img == mark->OldImg && dir == mark->OldDir)
      reading.Finding = TMarkFinding::Intent;
    return reading;
  }
  // Committed: each of the pair's files is the old one, with its rebuilt file waiting
  // beside it, or already the new one.
  const std::array<std::tuple<TMarkedFile, TMarkedFile, TMarkedFile, const std::string*>, 2> files =
      {std::tuple(img, mark->OldImg, mark->NewImg, &RebuiltImgPath),
       std::tuple(dir, mark->OldDir, mark->NewDir, &RebuiltDirPath)};
  for (const auto& [now, old, rebuilt, rebuiltPath] : files) {
    const bool waiting = System.Exists(*rebuiltPath);
    if (now == rebuilt && !waiting)
      continue;
    if (now != old || !waiting)
      return reading;
    const os::TFileStream file(System, *rebuiltPath, os::TFileStream::TMode::OpenReadShared);
    if (Marked(file) != rebuilt)
      return reading;
  }
  reading.Finding = TMarkFinding::Committed;
  return reading;
}

void TArchivePair::OpenForReading() {
  TMarkReading reading = ReadMark();
  if (reading.Finding == TMarkFinding::Committed) {
    if (TakeForWriting()) {
      Recover();
      return;
    }
    // The pair was let go for a moment: a writer may have completed the rebuild meanwhile.
    reading = ReadMark();
  }
  if (reading.Finding != TMarkFinding::Committed) {
    LeftAlone(reading);
    return;
  }
  // The locks on the pair's own files keep writers out, so nothing here can change while
  // it is read. A rebuilt file that is gone has already taken its place.
  if (System.Exists(RebuiltImgPath))
    RebuiltImg = std::make_unique<os::TFileStream>(System, RebuiltImgPath,
                                                   os::TFileStream::TMode::OpenReadShared);
  if (System.Exists(RebuiltDirPath))
    RebuiltDir = std::make_unique<os::TFileStream>(System, RebuiltDirPath,
                                                   os::TFileStream::TMode::OpenReadShared);
}

bool TArchivePair::TakeForWriting() {
  const std::string imgName = ImgStream->FileName(), dirName = DirStream->FileName();
  ImgStream.reset();
  DirStream.reset();
  try {
    ImgStream =
        std::make_unique<os::TFileStream>(System, imgName, os::TFileStream::TMode::OpenExclusive);
    DirStream =
        std::make_unique<os::TFileStream>(System, dirName, os::TFileStream::TMode::OpenExclusive);
    return true;
  } catch (const os::EInterrupted&) {
    throw;
  } catch (const os::Exception&) {
    // Another run holds the pair, or this user may only read it.
  }
  ImgStream.reset();
  DirStream.reset();
  ImgStream =
      std::make_unique<os::TFileStream>(System, imgName, os::TFileStream::TMode::OpenReadLocked);
  DirStream =
      std::make_unique<os::TFileStream>(System, dirName, os::TFileStream::TMode::OpenReadLocked);
  return false;
}

void TArchivePair::RemoveIfThere(const std::string& path) {
  if (!System.Exists(path))
    return;
  if (const os::TStatus removed = System.Remove(path); !removed.Ok())
    os::RaiseFailure(removed);
}

void TArchivePair::SyncFolder(const std::string& path) {
  if (const os::TStatus synced = System.SyncFolderOf(path); !synced.Ok())
    os::RaiseFailure(synced);
}

os::TStatus TArchivePair::Replace(const std::string& from, const std::string& to,
                                  std::unique_ptr<os::TFileStream>& held) {
  // The other file of the pair stays held meanwhile, so no other run can get in between.
  held.reset();
  return System.Rename(from, to);
}

void TArchivePair::Hold(std::unique_ptr<os::TFileStream>& held, const std::string& path) {
  held = std::make_unique<os::TFileStream>(System, path, os::TFileStream::TMode::OpenExclusive);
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
  TSwap swaps[] = {{newImg, RebuiltImgPath, ImgPath, ImgStream, nullptr},
                   {newDir, RebuiltDirPath, DirPath, DirStream, nullptr}};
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
      status = System.Rename(swap.From, swap.To);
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
  if (!ImgStream)
    Hold(ImgStream, ImgPath);
  if (!DirStream)
    Hold(DirStream, DirPath);
  for (TSwap& swap : swaps)
    swap.Old.reset();
  if (!status.Ok())
    os::RaiseFailure(status);
  SyncFolder(ImgPath);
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
      RemoveIfThere(RebuiltImgPath);
      RemoveIfThere(RebuiltDirPath);
      SyncFolder(ImgPath);
      break;
    case TMarkFinding::Committed: {
      std::unique_ptr<os::TFileStream> newImg, newDir;
      if (System.Exists(RebuiltImgPath))
        Hold(newImg, RebuiltImgPath);
      if (System.Exists(RebuiltDirPath))
        Hold(newDir, RebuiltDirPath);
      SwapIn(std::move(newImg), std::move(newDir));
      break;
    }
  }
  // The mark goes last, once nothing it vouches for is left to do.
  const os::TInterruptsDeferred deferred;
  RemoveIfThere(RebuildMarkPath);
  SyncFolder(ImgPath);
}

void TArchivePair::CutImgBackTo(std::int64_t length) {
  try {
    if (ImgStream->Size() != length)
      ImgStream->SetSize(length);
  } catch (const os::Exception&) {
  }
}

void TArchivePair::CommitTable(const std::function<void(os::TFileStream&)>& writeTable,
                               const std::function<void()>& committed) {
  std::int64_t imgLength = 0;
  std::unique_ptr<os::TFileStream> next;
  try {
    // The data first: no record may reach the disk before the sectors it points at.
    imgLength = ImgStream->Size();
    ImgStream->Sync();
    // A fresh name, so that nothing found beside the pair can stand in the commit's way.
    next = os::TFileStream::CreateTemporary(System, FolderOf(DirPath));
    try {
      next->CopyAccessRightsOf(DirPath);
      writeTable(*next);
      next->Sync();
    } catch (const os::Exception&) {
      next->Close();
      System.Remove(next->FileName());
      throw;
    }
  } catch (const os::Exception&) {
    // The DIR file is still the old one, which points at none of the data appended since:
    // that data goes again.
    DropUncommittedData();
    throw;
  }
  next->Close();
  const os::TStatus replaced = Replace(next->FileName(), DirPath, DirStream);
  if (!replaced.Ok()) {
    const os::TInterruptsDeferred deferred;  // the way back must be taken whole
    System.Remove(next->FileName());
    DropUncommittedData();
    Hold(DirStream, DirPath);  // the old DIR file, still the pair's
    os::RaiseFailure(replaced);
  }
  // Once the new DIR file is in place, whatever fails after, the data it points at is
  // committed: nothing may cut it off any more, and an interrupt waits.
  const os::TInterruptsDeferred deferred;
  CommittedImgLength = imgLength;
  committed();
  Hold(DirStream, DirPath);
  SyncFolder(DirPath);
}

void TArchivePair::CommitRebuild(const std::function<void(os::TFileStream&)>& writeImg,
                                 const std::function<void(os::TFileStream&)>& writeDir) {
  TRebuildMark mark;
  mark.OldImg = Marked(*ImgStream);
  mark.OldDir = Marked(*DirStream);
  std::unique_ptr<os::TFileStream> markFile, img, dir;
  try {
    // The mark of intent is durable before any rebuilt file exists, so whatever a cut
    // leaves of them is known to be this rebuild's and goes again.
    markFile = std::make_unique<os::TFileStream>(System, RebuildMarkPath,
                                                 os::TFileStream::TMode::CreateExclusive);
    WriteMark(*markFile, mark);
    SyncFolder(RebuildMarkPath);
    img = std::make_unique<os::TFileStream>(System, RebuiltImgPath,
                                            os::TFileStream::TMode::CreateExclusive);
    img->CopyAccessRightsOf(ImgPath);
    writeImg(*img);
    img->Sync();
    dir = std::make_unique<os::TFileStream>(System, RebuiltDirPath,
                                            os::TFileStream::TMode::CreateExclusive);
    dir->CopyAccessRightsOf(DirPath);
    writeDir(*dir);
    dir->Sync();
    SyncFolder(RebuiltImgPath);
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
    for (auto [stream, path] : {std::pair(&img, &RebuiltImgPath), std::pair(&dir, &RebuiltDirPath),
                                std::pair(&markFile, &RebuildMarkPath)}) {
      if (*stream) {
        stream->reset();
        System.Remove(*path);
      }
    }
    if (marked)
      System.SyncFolderOf(RebuildMarkPath);
    throw;
  }
  markFile.reset();
  SwapIn(std::move(img), std::move(dir));
  const os::TInterruptsDeferred deferred;
  RemoveIfThere(RebuildMarkPath);
  SyncFolder(ImgPath);
  CommittedImgLength = ImgStream->Size();
}

}  // namespace archive
