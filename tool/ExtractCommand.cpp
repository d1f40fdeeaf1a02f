// Copies named entries into files of the same name in a target directory.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "ArchiveFormat.h"
#include "Commands.h"
#include "DirPath.h"
#include "EntryNames.h"
#include "FileNames.h"
#include "Requests.h"
#include "StandardStreams.h"
#include "TargetFolder.h"
#include "TargetNames.h"

namespace tool {

namespace {

// What standard output is handed at once: the size of the copies between files.
constexpr std::size_t kOutputPiece = 61440;

// --keep's refusal: anything at all that stands at the target, a dangling link too.
[[noreturn]] void RaiseExists(const std::string& targetPath) {
  os::RaiseFailure(
      os::TStatus(os::TOperation::Create, targetPath, "File exists", 0, os::TErrorKind::Exists));
}

[[noreturn]] void RaiseHeldByAnother(const std::string& targetPath) {
  os::RaiseFailure(os::TStatus(os::TOperation::Replace, targetPath,
                               "File already holds another entry extracted in this run", 0,
                               os::TErrorKind::Exists));
}

// An existing target is replaced only where the user could have written it: never a file
// of the pair, nor a link to one (it may be how another run reaches the pair), never a file
// nobody may write, never a folder or a device. Anything else that is a link is replaced,
// not written through, so what it leads to matters no further.
void CheckExistingTarget(const archive::TVYX3Archive& archive, const os::TTargetFacts& target,
                         const std::string& targetPath) {
  const char* refusal = nullptr;
  if (!target.IsLink && !target.IsRegular)
    refusal = "Not a regular file";
  else if (!target.Dangling && archive.IsPairFile(target.Identity))
    refusal = "File belongs to the open archive";
  else if (!target.IsLink && (target.ReadOnly || !target.Writable))
    refusal = "File is read-only";
  if (refusal != nullptr)
    os::RaiseFailure(
        os::TStatus(os::TOperation::Replace, targetPath, refusal, 0, os::TErrorKind::Invalid));
}

// One extraction run: its target folder, the names nothing may be written under there, and
// the files the run has written so far.
class TExtraction {
 public:
  // Into `directory` (which ends in a separator), made as `folder` says before the first
  // file is written there.
  TExtraction(TCommandContext& context, std::string directory, TTargetFolder folder)
      : TExtraction(context) {
    directory_ = std::move(directory);
    folder_ = std::move(folder);
    const std::string& imgPath = context.Archive.ImgPath();
    // A folder yet to be made is a new one, unless `..` may lead it back to an old one.
    pairFolder_ = folder_.Missing.empty() ? IsPairFolder(context.System, directory_, imgPath)
                                          : folder_.MayLeadBack;
    imgName_ = FileNamePart(imgPath);
    dirName_ = FileNamePart(archive::DirPathFor(imgPath));
  }
  // To standard output, where no name lands anywhere.
  explicit TExtraction(TCommandContext& context)
      : context_(context),
        keep_(context.Options.Has(TOption::Keep)),
        dryRun_(context.Options.Has(TOption::DryRun)) {}

  bool ToStandardOutput() const { return directory_.empty(); }

  // Reports `shown` as refused and returns true when `fileName` is a name the tool keeps for
  // itself: a name of its own files anywhere, and in the pair's folder every name the pair's
  // lookup could take for the IMG or the DIR file, which the lookup finds in any ASCII
  // letter case. A file planted there would be read as the pair by the next run.
  bool Refuses(const std::string& fileName, const std::string& shown) {
    if (ToStandardOutput())
      return false;
    const char* reason = KeptNameReason(fileName, pairFolder_, imgName_, dirName_);
    if (reason == nullptr)
      return false;
    context_.Out.WriteFailure("ERROR: Cannot Extract File: " + shown,
                              {directory_ + fileName, reason});
    return true;
  }

  // Writes `entry` to the file `fileName` in the target folder and reports it as `shown`.
  void Extract(const archive::TArchiveEntry& entry, const std::string& fileName,
               const std::string& shown) {
    if (folderFailed_)
      return;
    const std::string targetPath = directory_ + fileName;
    const std::optional<TFailureCause> failure =
        ToStandardOutput() ? WriteToStandardOutput(entry)
                           : GuardedStep(targetPath, [&] { WriteEntry(entry, targetPath); });
    if (folderFailed_) {
      // No entry can be written where the folder cannot be made: the run reports that once,
      // as it does a folder it finds unusable before the first entry, and writes no more.
      context_.Out.WriteFailure("ERROR: Cannot Find Directory: " + directory_, *failure);
      return;
    }
    if (failure)
      context_.Out.WriteFailure("ERROR: Cannot Extract File: " + shown, *failure);
    else
      context_.Out.WriteLine("SUCCESS: Extracted From Archive: " + shown);
    context_.Out.Advance(1, archive::SectorsToBytes(entry.Size));
  }

 private:
  using TKey = std::pair<std::uint64_t, std::uint64_t>;
  static TKey Key(const os::TFileIdentity& identity) { return {identity.Volume, identity.File}; }

  // The entry is first written whole to a fresh file in the target folder, which then takes
  // the target's name: a failed read of the archive leaves whatever was there as it was, and
  // a link that stands there is replaced by the file, so whatever it led to, in the folder
  // or outside it, stays as it was.
  void WriteEntry(const archive::TArchiveEntry& entry, const std::string& targetPath) {
    os::TSystem& system = context_.System;
    os::TTargetFacts target;
    if (const os::TStatus status = system.InspectTarget(targetPath, target); !status.Ok())
      os::RaiseFailure(status);
    // A dry run writes nothing, so it remembers by name what the run would have written.
    if (dryRun_) {
      if (const auto earlier = wouldWrite_.find(targetPath); earlier != wouldWrite_.end()) {
        if (keep_)
          RaiseExists(targetPath);
        if (earlier->second != entry.Index)
          RaiseHeldByAnother(targetPath);
        return;
      }
    }
    if (target.Exists) {
      if (keep_)
        RaiseExists(targetPath);
      CheckExistingTarget(context_.Archive, target, targetPath);
      // Two names of one file, as a folder that ignores letter case makes of café.bin and
      // CAFÉ.BIN: the second entry would overwrite the first and both report success.
      const auto earlier = written_.find(Key(target.OwnIdentity));
      if (earlier != written_.end() && earlier->second != entry.Index)
        RaiseHeldByAnother(targetPath);
    }
    // An entry that cannot be read whole is known before anything is made for it.
    context_.Archive.CheckEntryData(entry);
    if (dryRun_) {
      wouldWrite_[targetPath] = entry.Index;
      return;
    }
    folderFailed_ = true;
    MakeTargetFolder(system, folder_);
    folderFailed_ = false;
    std::unique_ptr<os::TFileStream> temporary =
        os::TFileStream::CreateTemporary(system, directory_);
    const std::string temporaryPath = temporary->FileName();
    try {
      // Only the user's own plain file passes its access rights on: a link's would be those
      // of whatever it leads to, and a file with other links may be anybody's.
      if (target.Exists && !target.IsLink && target.LinkCount <= 1)
        temporary->CopyAccessRightsOf(targetPath);
      context_.Archive.ExtractEntry(entry, *temporary);
      // A file that replaces a good one is on disk before it takes that one's place, so a
      // power cut leaves the old file or the new one, never an empty one.
      if (target.Exists)
        temporary->Sync();
      temporary->Close();
      // With --keep the rename itself refuses a name that stands, so a file that appeared
      // since the look above is kept too.
      const os::TStatus status = keep_ ? system.RenameNew(temporaryPath, targetPath)
                                       : system.Rename(temporaryPath, targetPath);
      if (keep_ && status.Kind() == os::TErrorKind::Exists)
        RaiseExists(targetPath);
      if (!status.Ok())
        os::RaiseFailure(status);
    } catch (...) {
      temporary->Close();
      system.Remove(temporaryPath);
      throw;
    }
    if (target.Exists)
      written_.erase(Key(target.OwnIdentity));
    // Asked after the rename, as the next target will be: some file systems (FAT on Windows)
    // number a file by its folder entry, which a rename moves. Should the system not tell,
    // the file is written all the same, only not remembered.
    os::TTargetFacts written;
    if (system.InspectTarget(targetPath, written).Ok() && written.Exists)
      written_[Key(written.OwnIdentity)] = entry.Index;
  }

  // The entry's sectors, in pieces, to standard output; nothing of an entry that reaches
  // past the end of the IMG file, since bytes that went out cannot be taken back. A failed
  // read is the entry's failure, a failed write to standard output the run's, as for report
  // lines.
  std::optional<TFailureCause> WriteToStandardOutput(const archive::TArchiveEntry& entry) {
    archive::TVYX3Archive& archive = context_.Archive;
    const std::string& imgPath = archive.ImgPath();
    std::optional<TFailureCause> failure =
        GuardedStep(imgPath, [&] { archive.CheckEntryData(entry); });
    const std::int64_t total = dryRun_ ? 0 : archive::SectorsToBytes(entry.Size);
    if (total > 0)
      buffer_.resize(kOutputPiece);
    for (std::int64_t done = 0; !failure && done < total;) {
      const std::size_t piece =
          static_cast<std::size_t>(std::min<std::int64_t>(kOutputPiece, total - done));
      failure =
          GuardedStep(imgPath, [&] { archive.ReadEntryData(entry, done, &buffer_[0], piece); });
      if (failure)
        break;
      if (const os::TStatus status = context_.System.WriteStdoutBytes(buffer_.data(), piece);
          !status.Ok())
        os::RaiseFailure(status);
      done += static_cast<std::int64_t>(piece);
    }
    return failure;
  }

  TCommandContext& context_;
  // Empty for standard output.
  std::string directory_;
  TTargetFolder folder_;
  bool keep_ = false;
  bool dryRun_ = false;
  bool pairFolder_ = true;
  // Making the target folder failed, which ends the writing of entries.
  bool folderFailed_ = false;
  std::string imgName_;
  std::string dirName_;
  // The files this run has written, by identity, each with the record number of the entry
  // it holds: the same entry asked for again is written again, another one is not.
  std::map<TKey, std::int32_t> written_;
  // A dry run's files, by path, each with the record number of the entry it would hold.
  std::map<std::string, std::int32_t> wouldWrite_;
  std::string buffer_;
};

// A pattern extracts every name it matches, once per name (names that fold alike are one),
// into a file bearing the name text of the entry written: the last of that name, as for a
// typed name. The archive chose these names, so one that could land anywhere but in the
// target folder is refused.
void ExtractMatches(TCommandContext& context, TExtraction& extraction, const std::string& pattern,
                    const std::vector<archive::TArchiveEntry>& matches) {
  if (matches.empty()) {
    context.Out.WriteLine("ERROR: Not Found In Archive: " + pattern);
    return;
  }
  std::string scratch;
  for (std::size_t k : LastOfEachName(matches)) {
    const archive::TArchiveEntry& entry = matches[k];
    // The name as a file name and for the report is its text: on Windows the code page's
    // characters, so that a second byte of a double-byte character is never taken for
    // the `\` it may equal.
    const std::string name(EntryText(entry, scratch));
    if (!extraction.ToStandardOutput() && !IsSafeFileName(name)) {
      context.Out.WriteLine("ERROR: Unsafe Name In Archive: " + name);
      continue;
    }
    if (!extraction.Refuses(name, name))
      extraction.Extract(entry, name, name);
  }
}

}  // namespace

void RunExtractCommand(TCommandContext& context) {
  const std::vector<os::TArgument>& arguments = context.Arguments;
  context.ShowUsage = false;
  std::optional<TExtraction> chosen;
  if (IsStandardStream(context.Folder())) {
    chosen.emplace(context);
  } else {
    const std::string directory = DirectoryPathWithSeparator(context.Folder().Text);
    if (!context.Folder().Exact) {
      context.Out.WriteFailure("ERROR: Cannot Find Directory: " + directory,
                               {context.Folder().Text, kNotWholeText});
      return;
    }
    // A missing folder is made, but only once an entry is written into it: a run that
    // writes nothing leaves nothing behind.
    TTargetFolder folder;
    if (const std::optional<TFailureCause> failure =
            PlanTargetFolder(context.System, directory, folder)) {
      context.Out.WriteFailure("ERROR: Cannot Find Directory: " + directory, *failure);
      return;
    }
    chosen.emplace(context, directory, std::move(folder));
  }
  TExtraction& extraction = *chosen;
  const TRequests requests =
      RequestedNames(arguments, context.Mode.FirstName, context.Options.Has(TOption::Literal));
  const std::vector<TRequest>& requested = requests.Items;
  const std::vector<std::vector<archive::TArchiveEntry>> found =
      FindRequested(context.Archive, requested);
  BeginTargetsProgress(context, requested, found);
  for (std::size_t i = 0; i < requested.size(); ++i) {
    const std::string name(requested[i].Shown);
    if (!requested[i].Exact) {
      context.Out.WriteFailure("ERROR: Not Found In Archive: " + name, {name, kNotInCodePage});
      continue;
    }
    if (requested[i].Pattern) {
      ExtractMatches(context, extraction, name, found[i]);
      continue;
    }
    // The file written is the name's trimmed file-name part inside the target folder, and
    // nothing else: a name that leaves no plain file name there, or one the tool keeps for
    // itself, writes nothing at all.
    const std::string fileName(TrimmedFileName(name));
    if (!extraction.ToStandardOutput() && !IsPlainFileName(fileName)) {
      // The reason names the argument as typed: its name part may be empty.
      context.Out.WriteFailure(
          "ERROR: Cannot Extract File: " + name,
          {arguments[context.Mode.FirstName + i].Text, "Not a file name inside the target folder"});
      continue;
    }
    if (extraction.Refuses(fileName, name))
      continue;
    const std::vector<archive::TArchiveEntry>& entries = found[i];
    if (entries.empty()) {
      context.Out.WriteLine("ERROR: Not Found In Archive: " + name);
      continue;
    }
    // The last matching entry in the directory wins.
    extraction.Extract(entries.back(), fileName, name);
  }
}

}  // namespace tool
