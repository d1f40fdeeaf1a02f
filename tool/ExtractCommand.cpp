// Copies named entries into files of the same name in a target directory.
#include <unordered_map>

#include "Commands.h"
#include "EntryNames.h"
#include "FileNames.h"
#include "NameText.h"
#include "Requests.h"

namespace {

// An existing target is replaced only where the user could have written it: never a file
// of the pair, nor a link to one (it may be how another run reaches the pair), never a file
// nobody may write, never a folder or a device. Anything else that is a link is replaced,
// not written through, so what it leads to matters no further.
void CheckExistingTarget(const TVYX3Archive& archive, const os::TTargetFacts& target,
                         const std::string& targetPath) {
  const char* refusal = nullptr;
  if (!target.IsLink && !target.IsRegular)
    refusal = "Not a regular file";
  else if (!target.Dangling && archive.IsPairFile(target.Identity))
    refusal = "File belongs to the open archive";
  else if (!target.IsLink && (target.ReadOnly || !target.Writable))
    refusal = "File is read-only";
  if (refusal != nullptr)
    RaiseFailure(os::TStatus("replace", targetPath, refusal, 0));
}

// The entry is first written whole to a fresh file in the target folder, which then takes
// the target's name: a failed read of the archive leaves whatever was there as it was, and
// a link that stands there is replaced by the file, so whatever it led to, in the folder
// or outside it, stays as it was.
void ExtractToFile(os::TSystem& system, TVYX3Archive& archive, const TArchiveEntry& entry,
                   const std::string& directory, const std::string& targetPath) {
  os::TTargetFacts target;
  if (const os::TStatus status = system.InspectTarget(targetPath, target); !status.Ok())
    RaiseFailure(status);
  if (target.Exists)
    CheckExistingTarget(archive, target, targetPath);
  std::unique_ptr<TFileStream> temporary = TFileStream::CreateTemporary(system, directory);
  const std::string temporaryPath = temporary->FileName();
  try {
    // Only the user's own plain file passes its access rights on: a link's would be those
    // of whatever it leads to, and a file with other links may be anybody's.
    if (target.Exists && !target.IsLink && target.LinkCount <= 1)
      temporary->CopyAccessRightsOf(targetPath);
    archive.ExtractEntry(entry, *temporary);
    // A file that replaces a good one is on disk before it takes that one's place, so a
    // power cut leaves the old file or the new one, never an empty one.
    if (target.Exists)
      temporary->Sync();
    temporary->Close();
    if (const os::TStatus status = system.Rename(temporaryPath, targetPath); !status.Ok())
      RaiseFailure(status);
  } catch (...) {
    temporary->Close();
    system.Remove(temporaryPath);
    throw;
  }
}

// A pattern extracts every name it matches, once per name (names that fold alike are one),
// into a file bearing the name text of the entry written: the last of that name, as for a
// typed name. The archive chose these names, so one that could land anywhere but in the
// target folder is refused.
void ExtractMatches(TCommandContext& context, const std::string& directory,
                    const std::string& pattern, const std::vector<TArchiveEntry>& matches) {
  TVYX3Archive& archive = context.Archive;
  if (matches.empty()) {
    context.Out.WriteLine("ERROR: Not Found In Archive: " + pattern);
    return;
  }
  // Indexes into `matches`, the last of each name, in order of each name's first appearance.
  std::vector<std::size_t> lastOfName;
  std::unordered_map<std::string, std::size_t> nameAt;
  for (std::size_t k = 0; k < matches.size(); ++k) {
    const auto [name, isNew] =
        nameAt.emplace(FoldedName(EntryNameText(matches[k].Name)), lastOfName.size());
    if (isNew)
      lastOfName.push_back(k);
    else
      lastOfName[name->second] = k;
  }
  std::string scratch;
  for (std::size_t k : lastOfName) {
    const TArchiveEntry& entry = matches[k];
    // The name as a file name and for the report is its text: on Windows the code page's
    // characters, so that a second byte of a double-byte character is never taken for
    // the `\` it may equal.
    const std::string name(os::TextFromName(EntryNameView(entry.Name), scratch));
    if (!IsSafeFileName(name)) {
      context.Out.WriteLine("ERROR: Unsafe Name In Archive: " + name);
      continue;
    }
    const std::optional<TFailureCause> failure = GuardedStep(directory + name, [&] {
      ExtractToFile(context.System, archive, entry, directory, directory + name);
    });
    if (failure)
      context.Out.WriteFailure("ERROR: Cannot Extract File: " + name, *failure);
    else
      context.Out.WriteLine("SUCCESS: Extracted From Archive: " + name);
  }
}

}  // namespace

void RunExtractCommand(TCommandContext& context) {
  const std::vector<os::TArgument>& arguments = context.Arguments;
  const std::string directory = DirectoryPathWithSeparator(arguments[2].Text);
  if (context.TypedCount == 3) {
    context.Out.WriteLine("ERROR: Not Enough Parameters Specified");
    return;
  }
  context.ShowUsage = false;
  if (!arguments[2].Exact) {
    context.Out.WriteFailure("ERROR: Cannot Find Directory: " + directory,
                             {arguments[2].Text, kNotWholeText});
    return;
  }
  if (!context.System.IsDirectory(directory)) {
    context.Out.WriteLine("ERROR: Cannot Find Directory: " + directory);
    return;
  }
  const TRequests requests = RequestedNames(arguments, 3);
  const std::vector<TRequest>& requested = requests.Items;
  const std::vector<std::vector<TArchiveEntry>> found = FindRequested(context.Archive, requested);
  for (std::size_t i = 0; i < requested.size(); ++i) {
    const std::string name(requested[i].Shown);
    if (!requested[i].Exact) {
      context.Out.WriteFailure("ERROR: Not Found In Archive: " + name, {name, kNotInCodePage});
      continue;
    }
    if (requested[i].Pattern) {
      ExtractMatches(context, directory, name, found[i]);
      continue;
    }
    // The file written is the name's trimmed file-name part inside the target folder, and
    // nothing else: a name that leaves no plain file name there writes nothing at all.
    const std::string fileName(TrimmedFileName(name));
    if (!IsPlainFileName(fileName)) {
      // The reason names the argument as typed: its name part may be empty.
      context.Out.WriteFailure("ERROR: Cannot Extract File: " + name,
                               {arguments[3 + i].Text, "Not a file name inside the target folder"});
      continue;
    }
    const std::vector<TArchiveEntry>& entries = found[i];
    if (entries.empty()) {
      context.Out.WriteLine("ERROR: Not Found In Archive: " + name);
      continue;
    }
    // The last matching entry in the directory wins.
    const std::optional<TFailureCause> failure = GuardedStep(directory + fileName, [&] {
      ExtractToFile(context.System, context.Archive, entries.back(), directory,
                    directory + fileName);
    });
    if (failure)
      context.Out.WriteFailure("ERROR: Cannot Extract File: " + name, *failure);
    else
      context.Out.WriteLine("SUCCESS: Extracted From Archive: " + name);
  }
}
