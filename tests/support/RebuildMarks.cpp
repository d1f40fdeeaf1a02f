/*
 * Builds a rebuild mark by looking up each named file's identity and size on the real system, then
 * encodes it; the files must therefore be in place before the call.
 */
#include "RebuildMarks.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace test {

std::string MarkOf(const std::string& folder, archive::TRebuildMark::TState state,
                   const std::string& oldImg, const std::string& oldDir, const std::string& newImg,
                   const std::string& newDir) {
  const auto marked = [&](const std::string& name) {
    archive::TMarkedFile file;
    // Stands for a file that is gone, and is overwritten below when a name is given.
    file.Identity = {~0ull, ~0ull};
    if (name.empty())
      return file;
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    os::TTargetFacts facts;
    // A failed lookup is recorded as a test failure with the path, without ending the function.
    EXPECT_TRUE(os::PlatformSystem().InspectTarget(path.string(), facts).Ok()) << path;
    file.Identity = facts.Identity;
    file.Size = static_cast<std::int64_t>(std::filesystem::file_size(path));
    return file;
  };
  archive::TRebuildMark mark;
  mark.State = state;
  mark.OldImg = marked(oldImg);
  mark.OldDir = marked(oldDir);
  // In any other state the new names are ignored and those roles keep their defaults.
  if (state == archive::TRebuildMark::TState::Committed) {
    mark.NewImg = marked(newImg);
    mark.NewDir = marked(newDir);
  }
  return archive::EncodeMark(mark);
}

}  // namespace test
