// Compares entries with the files of a folder, each file where extraction would have
// written its entry (TargetNames.h). The pair and the files are only read.
//
// A file is the same as its entry when adding it would store exactly the entry's sectors:
// it ends in the entry's last sector, its bytes are the entry's, and the rest of that
// sector is zero, as an add pads it. So both the file a user added and the whole sectors
// that extraction wrote are the same, while a file with one byte more, or a whole sector
// less, is not.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Commands.h"
#include "FileNames.h"
#include "TargetNames.h"

namespace tool {

namespace {

// Read from each side at a time: large enough that a read costs little beside the
// comparison, small enough that both pieces stay in the processor's cache while they are
// compared.
constexpr std::size_t kPiece = std::size_t{1} << 16;

class TComparison {
 public:
  TComparison(TCommandContext& context, std::string directory)
      : context_(context), directory_(std::move(directory)), entry_(kPiece), file_(kPiece) {}

  // Compares `entry` with the file `fileName` in the folder and reports it as `shown`.
  void operator()(const archive::TArchiveEntry& entry, const std::string& fileName,
                  const std::string& shown) {
    Compare(entry, fileName, shown);
    context_.Out.Advance(1, archive::SectorsToBytes(entry.Size));
  }

 private:
  void Compare(const archive::TArchiveEntry& entry, const std::string& fileName,
               const std::string& shown) {
    const std::string path = directory_ + fileName;
    if (!context_.System.IsFile(path)) {
      context_.Out.WriteLine("ERROR: Not Found In Folder: " + shown);
      return;
    }
    std::optional<std::string> difference;
    const std::optional<TFailureCause> failure = GuardedStep(path, [&] {
      os::TFileStream file(context_.System, path, os::TFileStream::TMode::OpenReadShared);
      difference = Difference(entry, file);
    });
    if (failure)
      context_.Out.WriteFailure("ERROR: Cannot Compare File: " + shown, *failure);
    else if (difference)
      context_.Out.WriteFailure("ERROR: Differs In Folder: " + shown, {path, *difference});
    else
      context_.Out.WriteLine("SUCCESS: Same In Folder: " + shown);
  }

  // How `file` differs from what `entry` holds, or nothing when it is the same.
  std::optional<std::string> Difference(const archive::TArchiveEntry& entry,
                                        os::TFileStream& file) {
    const std::int64_t entryBytes = archive::SectorsToBytes(entry.Size);
    const std::int64_t fileBytes = file.Size();
    if (fileBytes > entryBytes || fileBytes + archive::SectorSize <= entryBytes)
      return "File has " + std::to_string(fileBytes) + " bytes; the entry's sectors hold " +
             std::to_string(entryBytes);
    for (std::int64_t at = 0; at < fileBytes;) {
      const std::size_t count = static_cast<std::size_t>(
          std::min<std::int64_t>(static_cast<std::int64_t>(kPiece), fileBytes - at));
      file.ReadBuffer(file_.data(), count);
      context_.Archive.ReadEntryData(entry, at, entry_.data(), count);
      if (std::memcmp(file_.data(), entry_.data(), count) != 0) {
        const auto end = file_.begin() + static_cast<std::ptrdiff_t>(count);
        const auto differs = std::mismatch(file_.begin(), end, entry_.begin()).first;
        return "First difference at byte offset " + std::to_string(at + (differs - file_.begin()));
      }
      at += static_cast<std::int64_t>(count);
    }
    // The rest of the last sector.
    const auto rest = static_cast<std::ptrdiff_t>(entryBytes - fileBytes);
    if (rest == 0)
      return std::nullopt;
    context_.Archive.ReadEntryData(entry, fileBytes, entry_.data(), static_cast<std::size_t>(rest));
    const auto end = entry_.begin() + rest;
    const auto nonZero = std::find_if(entry_.begin(), end, [](char c) { return c != 0; });
    if (nonZero != end)
      return "The entry goes on past the file's end: byte offset " +
             std::to_string(fileBytes + (nonZero - entry_.begin())) + " is not zero";
    return std::nullopt;
  }

  TCommandContext& context_;
  std::string directory_;
  std::vector<char> entry_;
  std::vector<char> file_;
};

}  // namespace

void RunCompareCommand(TCommandContext& context) {
  TComparison comparison(context, DirectoryPathWithSeparator(context.Folder().Text));
  ForEachTarget(context, "ERROR: Cannot Compare File: ", std::ref(comparison));
}

}  // namespace tool
