#include "ArchivePair.h"

#include <tuple>

#include "DirPath.h"
#include "Exceptions.h"

namespace {

// What is written beside the pair carries its file's name and one of these endings.
constexpr const char* kNewDirSuffix = ".kestovar-new";           // a commit's DIR file
constexpr const char* kRebuiltSuffix = ".kestovar-rebuilt";      // a rebuild's files
constexpr const char* kRebuildMarkSuffix = ".kestovar-rebuild";  // a rebuild's commit mark

std::string RealPathOf(os::TSystem& system, const std::string& path) {
  os::TTargetFacts facts;
  if (const os::TStatus status = system.InspectTarget(path, facts); !status.Ok())
    RaiseFailure(status);
  return facts.RealPath;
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

TFileStream::TMode ModeFor(TArchiveAccess access) {
  switch (access) {
    case TArchiveAccess::Read:
      return TFileStream::TMode::OpenReadLocked;
    case TArchiveAccess::Write:
      break;
    case TArchiveAccess::Create:
      return TFileStream::TMode::CreateExclusive;
  }
  return TFileStream::TMode::OpenExclusive;
}

}  // namespace

TArchivePair::TArchivePair(os::TSystem& system, const std::string& imgPath, TArchiveAccess access)
    : System(system) {
  const bool create = access == TArchiveAccess::Create;
  // The IMG file first: it is the one whose lock a script takes to hold the archive.
  ImgStream = std::make_unique<TFileStream>(System, imgPath, ModeFor(access));
  const std::string derived = DirPathFor(imgPath);
  try {
    DirStream = std::make_unique<TFileStream>(
        System, create ? derived : LocateDirFile(System, derived), ModeFor(access));
  } catch (const Exception&) {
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
  NewDirPath = DirPath + kNewDirSuffix;
  RebuiltImgPath = ImgPath + kRebuiltSuffix;
  RebuiltDirPath = DirPath + kRebuiltSuffix;
  RebuildMarkPath = ImgPath + kRebuildMarkSuffix;
  if (create)
    SyncFolder(DirPath);  // the new pair's names are as durable as what goes into it
  if (access == TArchiveAccess::Read)
    OpenCommittedRebuild();
  else
    Recover();
  CommittedImgLength = Img().Size();
}

bool TArchivePair::Holds(const os::TFileIdentity& identity) const {
  return identity == ImgStream->Identity() || identity == DirStream->Identity();
}

void TArchivePair::OpenCommittedRebuild() {
  // The locks on the pair's own files keep writers out, so nothing here can change while
  // it is read. A rebuilt file that is gone has already taken its place.
  if (!System.Exists(RebuildMarkPath))
    return;
  if (System.IsFile(RebuiltImgPath))
    RebuiltImg =
        std::make_unique<TFileStream>(System, RebuiltImgPath, TFileStream::TMode::OpenReadShared);
  if (System.IsFile(RebuiltDirPath))
    RebuiltDir =
        std::make_unique<TFileStream>(System, RebuiltDirPath, TFileStream::TMode::OpenReadShared);
}

void TArchivePair::RemoveIfThere(const std::string& path) {
  if (!System.Exists(path))
    return;
  if (const os::TStatus removed = System.Remove(path); !removed.Ok())
    RaiseFailure(removed);
}

void TArchivePair::SyncFolder(const std::string& path) {
  if (const os::TStatus synced = System.SyncFolderOf(path); !synced.Ok())
    RaiseFailure(synced);
}

os::TStatus TArchivePair::Replace(const std::string& from, const std::string& to,
                                  std::unique_ptr<TFileStream>& held) {
  // The other file of the pair stays held meanwhile, so no other run can get in between.
  held.reset();
  return System.Rename(from, to);
}

void TArchivePair::Hold(std::unique_ptr<TFileStream>& held, const std::string& path) {
  held = std::make_unique<TFileStream>(System, path, TFileStream::TMode::OpenExclusive);
}

void TArchivePair::Recover() {
  // Everything here runs under the pair's lock: no other run can be writing these files.
  const bool anything = System.Exists(NewDirPath) || System.Exists(RebuiltImgPath) ||
                        System.Exists(RebuiltDirPath) || System.Exists(RebuildMarkPath);
  if (!anything)
    return;
  if (System.Exists(RebuildMarkPath)) {
    for (auto [rebuilt, path, held] : {std::tuple(&RebuiltImgPath, &ImgPath, &ImgStream),
                                       std::tuple(&RebuiltDirPath, &DirPath, &DirStream)}) {
      if (!System.Exists(*rebuilt))
        continue;
      const os::TStatus replaced = Replace(*rebuilt, *path, *held);
      Hold(*held, *path);
      if (!replaced.Ok())
        RaiseFailure(replaced);
    }
    SyncFolder(ImgPath);
  }
  RemoveIfThere(RebuiltImgPath);
  RemoveIfThere(RebuiltDirPath);
  RemoveIfThere(NewDirPath);
  SyncFolder(DirPath);
  // The mark goes last, once nothing it vouches for is left to do.
  RemoveIfThere(RebuildMarkPath);
  SyncFolder(ImgPath);
}

void TArchivePair::CutImgBackTo(std::int64_t length) {
  try {
    if (ImgStream->Size() != length)
      ImgStream->SetSize(length);
  } catch (const Exception&) {
  }
}

void TArchivePair::CommitTable(const std::function<void(TFileStream&)>& writeTable,
                               const std::function<void()>& committed) {
  std::int64_t imgLength = 0;
  try {
    // The data first: no record may reach the disk before the sectors it points at.
    imgLength = ImgStream->Size();
    ImgStream->Sync();
    TFileStream next(System, NewDirPath, TFileStream::TMode::CreateExclusive);
    try {
      next.CopyAccessRightsOf(DirPath);
      writeTable(next);
      next.Sync();
    } catch (const Exception&) {
      next.Close();
      System.Remove(NewDirPath);
      throw;
    }
  } catch (const Exception&) {
    // The DIR file is still the old one, which points at none of the data appended since:
    // that data goes again.
    DropUncommittedData();
    throw;
  }
  const os::TStatus replaced = Replace(NewDirPath, DirPath, DirStream);
  if (!replaced.Ok()) {
    System.Remove(NewDirPath);
    DropUncommittedData();
    Hold(DirStream, DirPath);  // the old DIR file, still the pair's
    RaiseFailure(replaced);
  }
  // Once the new DIR file is in place, whatever fails after, the data it points at is
  // committed: nothing may cut it off any more.
  CommittedImgLength = imgLength;
  committed();
  Hold(DirStream, DirPath);
  SyncFolder(DirPath);
}

void TArchivePair::CommitRebuild(const std::function<void(TFileStream&)>& writeImg,
                                 const std::function<void(TFileStream&)>& writeDir) {
  try {
    // Both new files whole and durable before anything is committed.
    {
      TFileStream img(System, RebuiltImgPath, TFileStream::TMode::CreateExclusive);
      img.CopyAccessRightsOf(ImgPath);
      writeImg(img);
      img.Sync();
    }
    {
      TFileStream dir(System, RebuiltDirPath, TFileStream::TMode::CreateExclusive);
      dir.CopyAccessRightsOf(DirPath);
      writeDir(dir);
      dir.Sync();
    }
    SyncFolder(RebuiltImgPath);
    // The commit: once the mark is durable, the next open completes what is left.
    { TFileStream mark(System, RebuildMarkPath, TFileStream::TMode::CreateExclusive); }
    SyncFolder(RebuildMarkPath);
  } catch (const Exception&) {
    // Nothing was committed; what was written beside the pair goes again.
    System.Remove(RebuiltImgPath);
    System.Remove(RebuiltDirPath);
    System.Remove(RebuildMarkPath);
    throw;
  }
  Recover();  // swaps both files in, then removes the mark
  CommittedImgLength = ImgStream->Size();
}
