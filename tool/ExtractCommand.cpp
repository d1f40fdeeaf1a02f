// Copies named entries into files of the same name in a target directory.
#include "Commands.h"
#include "NameIndex.h"
#include "NameRules.h"
#include "Os.h"

namespace {

// An existing target is written only where the user could have written it: never one of
// the pair itself, never a file nobody may write, never through a link that leads nowhere.
void CheckExistingTarget(const TVYX3Archive& archive, const os::TTargetFacts& target,
                         const std::string& targetPath) {
  const char* refusal = nullptr;
  if (target.Dangling)
    refusal = "Link leads to no file";
  else if (!target.IsRegular)
    refusal = "Not a regular file";
  else if (archive.IsPairFile(target.Identity))
    refusal = "File belongs to the open archive";
  else if (target.ReadOnly || !target.Writable)
    refusal = "File is read-only";
  if (refusal != nullptr)
    throw EFCreateError("Cannot replace file \"" + targetPath + "\". " + refusal);
}

// The entry is first written whole to a fresh file, so a failed read of the archive leaves
// whatever was at the target as it was. A new or singly linked target then has that file
// renamed over it, with the old file's access rights; a file with other hard links is
// rewritten in place from it, so that every link keeps seeing the same file.
void ExtractToFile(TVYX3Archive& archive, std::int32_t position, const std::string& directory,
                   const std::string& targetPath) {
  os::TTargetFacts target;
  if (int error = os::InspectTarget(targetPath, target); error != 0)
    throw EFCreateError("Cannot inspect file \"" + targetPath + "\". " + os::ErrorText(error));
  if (target.Exists)
    CheckExistingTarget(archive, target, targetPath);
  // Through a symbolic link, the file it leads to is the one replaced.
  const bool throughLink = target.Exists && target.RealPath != targetPath;
  const std::string& finalPath = throughLink ? target.RealPath : targetPath;
  std::unique_ptr<TFileStream> temporary =
      TFileStream::CreateTemporary(throughLink ? target.RealDirectory : directory);
  const std::string temporaryPath = temporary->FileName();
  try {
    if (target.Exists && target.LinkCount <= 1)
      temporary->CopyAccessRightsOf(finalPath);
    archive.ExtractEntry(position, *temporary);
    if (target.LinkCount > 1) {
      TFileStream file(finalPath, TFileStream::TMode::OpenWriteShared);
      file.CopyFrom(*temporary, 0);
      file.SetSize(temporary->Size());
      temporary->Close();
      os::RemoveFile(temporaryPath);
      return;
    }
    temporary->Close();
    int error = os::RenameReplacing(temporaryPath, finalPath);
    if (error != 0) {
      throw EFCreateError("Cannot create file \"" + finalPath + "\". " + os::ErrorText(error));
    }
  } catch (...) {
    temporary->Close();
    os::RemoveFile(temporaryPath);
    throw;
  }
}

}  // namespace

void RunExtractCommand(TCommandContext& context) {
  const os::TArgumentList& arguments = context.Arguments;
  const std::string directory = DirectoryPathWithSeparator(arguments[2]);
  if (arguments.size() == 3) {
    context.Out.WriteLine("ERROR: Not Enough Parameters Specified");
    return;
  }
  context.ShowUsage = false;
  if (!os::IsDirectory(directory)) {
    context.Out.WriteLine("ERROR: Cannot Find Directory: " + directory);
    return;
  }
  TNameIndex index(context.Archive, arguments.size() - 3);
  for (std::size_t i = 3; i < arguments.size(); ++i) {
    const std::string requested = FileNamePart(arguments[i]);
    const std::vector<std::int32_t>& found = index.Find(requested);
    if (found.empty()) {
      context.Out.WriteLine("ERROR: Not Found In Archive: " + requested);
      continue;
    }
    // The last matching entry in the directory wins.
    bool extracted = GuardedStep(
        [&] { ExtractToFile(context.Archive, found.back(), directory, directory + requested); });
    context.Out.WriteLine(
        (extracted ? "SUCCESS: Extracted From Archive: " : "ERROR: Cannot Extract File: ") +
        requested);
  }
}
