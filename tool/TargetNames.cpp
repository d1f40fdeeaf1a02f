#include "TargetNames.h"

#include <cstddef>
#include <vector>

#include "DirPath.h"
#include "EntryNames.h"
#include "FileNames.h"
#include "NameIndex.h"
#include "Requests.h"
#include "ToolFileNames.h"

namespace tool {

namespace {

class TTargets {
 public:
  TTargets(TCommandContext& context, const std::string& directory, const std::string& refusedLine,
           const TTargetVisit& visit)
      : context_(context),
        directory_(directory),
        refusedLine_(refusedLine),
        visit_(visit),
        pairFolder_(IsPairFolder(context.System, directory, context.Archive.ImgPath())),
        imgName_(FileNamePart(context.Archive.ImgPath())),
        dirName_(FileNamePart(archive::DirPathFor(context.Archive.ImgPath()))) {}

  // Reports `shown` as refused and returns true when `fileName` is a name the tool keeps for
  // itself: a name of its own files anywhere, and in the pair's folder every name the pair's
  // lookup could take for the IMG or the DIR file, which the lookup finds in any ASCII
  // letter case. A file planted there would be read as the pair by the next run.
  bool Refuses(const std::string& fileName, const std::string& shown) {
    const char* reason = KeptNameReason(fileName, pairFolder_, imgName_, dirName_);
    if (reason == nullptr)
      return false;
    context_.Out.WriteFailure(refusedLine_ + shown, {directory_ + fileName, reason});
    return true;
  }

  // A pattern leads to every name it matches, once per name, into a file bearing the name
  // text of the entry: the last of that name, as for a typed name. The archive chose these
  // names, so one that could land anywhere but in the target folder is refused.
  // `chosen`: LastOfEachName(matches).
  void Matches(const std::vector<archive::TArchiveEntry>& matches,
               const std::vector<std::size_t>& chosen) {
    std::string scratch;
    for (std::size_t k : chosen) {
      const archive::TArchiveEntry& entry = matches[k];
      // The name as a file name and for the report is its text: on Windows the code page's
      // characters, so that a second byte of a double-byte character is never taken for
      // the `\` it may equal.
      const std::string name(EntryText(entry, scratch));
      if (!IsSafeFileName(name)) {
        context_.Out.WriteLine("ERROR: Unsafe Name In Archive: " + name);
        continue;
      }
      if (!Refuses(name, name))
        visit_(entry, name, name);
    }
  }

  void Requested() {
    const std::vector<os::TArgument>& arguments = context_.Arguments;
    const TRequests requests =
        RequestedNames(arguments, context_.Mode.FirstName, context_.Options.Has(TOption::Literal));
    const std::vector<TRequest>& requested = requests.Items;
    const std::vector<std::vector<archive::TArchiveEntry>> found =
        FindRequested(context_.Archive, requested);
    BeginTargetsProgress(context_, requested, found);
    for (std::size_t i = 0; i < requested.size(); ++i) {
      const std::string name(requested[i].Shown);
      if (!requested[i].Exact) {
        context_.Out.WriteFailure("ERROR: Not Found In Archive: " + name, {name, kNotInCodePage});
        continue;
      }
      if (requested[i].Pattern) {
        if (found[i].empty())
          context_.Out.WriteLine("ERROR: Not Found In Archive: " + name);
        else
          Matches(found[i], LastOfEachName(found[i]));
        continue;
      }
      // The file is the name's trimmed file-name part inside the target folder, and nothing
      // else: a name that leaves no plain file name there, or one the tool keeps for itself,
      // leads to no file at all.
      const std::string fileName(TrimmedFileName(name));
      if (!IsPlainFileName(fileName)) {
        // The reason names the argument as typed: its name part may be empty.
        context_.Out.WriteFailure(refusedLine_ + name,
                                  {arguments[context_.Mode.FirstName + i].Text,
                                   "Not a file name inside the target folder"});
        continue;
      }
      if (Refuses(fileName, name))
        continue;
      const std::vector<archive::TArchiveEntry>& entries = found[i];
      if (entries.empty()) {
        context_.Out.WriteLine("ERROR: Not Found In Archive: " + name);
        continue;
      }
      // The last matching entry in the directory wins.
      visit_(entries.back(), fileName, name);
    }
  }

 private:
  TCommandContext& context_;
  const std::string& directory_;
  const std::string& refusedLine_;
  const TTargetVisit& visit_;
  bool pairFolder_;
  std::string imgName_;
  std::string dirName_;
};

}  // namespace

const char* KeptNameReason(const std::string& fileName, bool pairFolder, const std::string& imgName,
                           const std::string& dirName) {
  if (archive::IsToolFileName(fileName))
    return "Name is kept for the tool's own files";
  if (pairFolder && (archive::SameName(fileName, imgName) || archive::SameName(fileName, dirName)))
    return "Name is kept for the open archive's files in this folder";
  return nullptr;
}

bool IsPairFolder(os::TSystem& system, const std::string& directory, const std::string& imgPath) {
  std::string imgFolder = imgPath.substr(0, FileNamePartStart(imgPath));
  if (imgFolder.empty())
    imgFolder = ".";
  os::TTargetFacts target, pair;
  if (!system.InspectTarget(directory, target).Ok() || !system.InspectTarget(imgFolder, pair).Ok())
    return true;
  if (!target.Exists || target.Dangling || !pair.Exists || pair.Dangling)
    return true;
  return target.Identity == pair.Identity;
}

std::vector<std::size_t> LastOfEachName(const std::vector<archive::TArchiveEntry>& matches) {
  // The index numbers names in the order they are first added, and keeps views of the
  // name fields of `matches`, which stay where they are.
  archive::TNameIndex names(matches.size());
  std::vector<std::size_t> lastOfName;
  for (std::size_t k = 0; k < matches.size(); ++k) {
    const std::size_t name = names.Add(archive::EntryNameView(matches[k].Name));
    if (name == lastOfName.size())
      lastOfName.push_back(k);
    else
      lastOfName[name] = k;
  }
  return lastOfName;
}

void ForEachTarget(TCommandContext& context, const std::string& refusedLine,
                   const TTargetVisit& visit) {
  context.ShowUsage = false;
  const std::string directory = DirectoryPathWithSeparator(context.Folder().Text);
  if (!context.Folder().Exact) {
    context.Out.WriteFailure("ERROR: Cannot Find Directory: " + directory,
                             {context.Folder().Text, kNotWholeText});
    return;
  }
  if (!context.System.IsDirectory(directory)) {
    context.Out.WriteLine("ERROR: Cannot Find Directory: " + directory);
    return;
  }
  TTargets targets(context, directory, refusedLine, visit);
  if (context.NamesTyped()) {
    targets.Requested();
    return;
  }
  std::vector<archive::TArchiveEntry> every;
  every.reserve(static_cast<std::size_t>(context.Archive.Table().EntryCount()));
  context.Archive.Table().ForEachEntry(
      [&](const archive::TArchiveEntry& entry) { every.push_back(entry); });
  const std::vector<std::size_t> chosen = LastOfEachName(every);
  std::int64_t bytes = 0;
  for (std::size_t k : chosen)
    bytes += archive::SectorsToBytes(every[k].Size);
  context.Out.BeginProgress(static_cast<std::int64_t>(chosen.size()), bytes);
  targets.Matches(every, chosen);
}

void BeginTargetsProgress(TCommandContext& context, const std::vector<TRequest>& requested,
                          const std::vector<std::vector<archive::TArchiveEntry>>& found) {
  std::int64_t entries = 0;
  std::int64_t bytes = 0;
  const auto count = [&](const archive::TArchiveEntry& entry) {
    ++entries;
    bytes += archive::SectorsToBytes(entry.Size);
  };
  for (std::size_t i = 0; i < requested.size(); ++i) {
    if (found[i].empty())
      continue;
    if (!requested[i].Pattern)
      count(found[i].back());
    else
      for (std::size_t k : LastOfEachName(found[i]))
        count(found[i][k]);
  }
  context.Out.BeginProgress(entries, bytes);
}

}  // namespace tool
