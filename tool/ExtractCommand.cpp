// Copies named entries into files of the same name in a target directory.
#include "Commands.h"
#include "NameIndex.h"
#include "NameRules.h"
#include "Os.h"

namespace {

// The entry is written to a fresh file beside the target and renamed over it only when
// complete: a failed extraction leaves no partial file and whatever was at the target
// path stays as it was.
void ExtractToFile(TVYX3Archive& archive, std::int32_t position, const std::string& directory,
                   const std::string& targetPath) {
  std::unique_ptr<TFileStream> temporary = TFileStream::CreateTemporary(directory);
  const std::string temporaryPath = temporary->FileName();
  try {
    archive.ExtractEntry(position, *temporary);
    temporary->Close();
    int error = os::RenameReplacing(temporaryPath, targetPath);
    if (error != 0) {
      throw EFCreateError("Cannot create file \"" + targetPath + "\". " + os::ErrorText(error));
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
