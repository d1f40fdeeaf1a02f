// Files beside a pair that look like a rebuild's own (a mark, rebuilt IMG and DIR files)
// are taken in only when the mark proves they are this pair's: it names the identities of
// the pair's files and of the rebuilt ones, which the system gave out and nobody can plant.
// Anything else, whoever put it there (extracted from an archive, unpacked from a mod), is
// left alone with a notice, by readers and writers alike, and the pair stays the pair.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "ArchiveState.h"
#include "EndToEnd.h"
#include "RebuildMarks.h"

namespace {

namespace fs = std::filesystem;
using test::ListLine;
using test::OpenedRun;
using test::Record;
using TState = archive::TRebuildMark::TState;

class PlantedFilesTest : public EndToEndTest {};

TEST_F(PlantedFilesTest, ARebuildNotOfThisPairIsNeverTakenIn) {
  const std::string a = test::Padded(test::Pattern(2048, 1)),
                    b = test::Padded(test::Pattern(900, 2));
  const std::string img = a + b, dir = Record(0, 1, "a.bin") + Record(1, 1, "b.bin");
  const std::string plantedImg = test::Padded("planted data");
  const std::string plantedDir = Record(0, 1, "evil.bin");
  const std::string mark = "pack.img.kestovar-rebuild";
  const std::string rebuiltImg = "pack.img.kestovar-rebuilt";
  const std::string rebuiltDir = "pack.dir.kestovar-rebuilt";
  const std::string folder = dir_.Path().string();
  // Another pair, as the one a planted mark was made beside.
  const auto otherPair = [&] {
    fs::create_directory(dir_.Path() / "other");
    test::WriteFile(dir_ / "other/x.img", img);
    test::WriteFile(dir_ / "other/x.dir", dir);
  };
  struct TCase {
    const char* title;
    // Writes the mark, if any, once the pair and the planted rebuilt files are in place.
    std::function<void()> plant;
  };
  const TCase cases[] = {
      {"rebuilt files and no mark", [] {}},
      {"an empty mark, as older versions wrote it", [&] { test::WriteFile(dir_ / mark, ""); }},
      {"a mark of somebody else's making",
       [&] { test::WriteFile(dir_ / mark, std::string(128, 'k')); }},
      {"a committed mark made beside another pair",
       [&] {
         otherPair();
         test::WriteFile(dir_ / mark, test::MarkOf(folder, TState::Committed, "other/x.img",
                                                   "other/x.dir", rebuiltImg, rebuiltDir));
       }},
      {"a mark of intent made beside another pair, whose files a writer must not remove",
       [&] {
         otherPair();
         test::WriteFile(dir_ / mark,
                         test::MarkOf(folder, TState::Intent, "other/x.img", "other/x.dir"));
       }},
      {"a committed mark of this pair whose rebuilt IMG file was put in place afterwards",
       [&] {
         test::WriteFile(dir_ / mark, test::MarkOf(folder, TState::Committed, "pack.img",
                                                   "pack.dir", rebuiltImg, rebuiltDir));
         // The same bytes in another file, which takes the rebuilt file's place.
         test::WriteFile(dir_ / "copy", plantedImg);
         fs::rename(dir_.Path() / "copy", dir_.Path() / rebuiltImg);
       }},
      {"a folder where the mark would be", [&] { fs::create_directory(dir_.Path() / mark); }},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.title);
    fs::remove_all(dir_.Path() / "other");
    fs::remove_all(dir_.Path() / mark);
    MakePair(img, dir);
    test::WriteFile(dir_ / rebuiltImg, plantedImg);
    test::WriteFile(dir_ / rebuiltDir, plantedDir);
    k.plant();
    const bool marked = fs::exists(dir_.Path() / mark);
    const bool folder = fs::is_directory(dir_.Path() / mark);
    const std::string markBytes = marked && !folder ? test::ReadFile(dir_ / mark) : "";
    // A folder cannot be read as a mark: the system's reason stands for ours.
    const std::string why = folder ? "" : "Not written by a rebuild of this pair; left alone";
    std::vector<std::string> notices;
    for (const std::string& name : {mark, rebuiltImg, rebuiltDir}) {
      if (name != mark || marked)
        notices.push_back("Kestovar: " + name + ": " + why);
    }

    ExpectRun(
        Run({"pack.img", "/l"}),
        OpenedRun({"SUCCESS: List Mode Selected", ListLine(0, 1, "a.bin"), ListLine(1, 1, "b.bin"),
                   "SUCCESS: Listed 2 Entries, 2 Sectors Referenced, 0 Sectors Unreferenced"}),
        notices);
    ExpectRun(Run({"pack.img", "/d", "a.bin"}),
              OpenedRun({"SUCCESS: Delete Mode Selected", "SUCCESS: Removed From Archive: a.bin"}),
              notices);
    // A rebuild cannot write its own files past them, and says so.
    const os::TChildResult rebuild = Run({"pack.img", "/r"});
    const std::string refused =
        "ERROR: Cannot Rebuild Archive: Cannot create \"" + (marked ? mark : rebuiltImg) + "\".";
    ASSERT_GE(test::Lines(rebuild.Stdout).size(), 11u);
    EXPECT_EQ(test::Lines(rebuild.Stdout)[10].rfind(refused, 0), 0u) << rebuild.Stdout;
    EXPECT_TRUE(test::LinesStartWith(rebuild.Stderr, notices));
    EXPECT_EQ(rebuild.ExitCode, 2);
    EXPECT_TRUE(test::ReadPair(dir_ / "pack.img", dir_ / "pack.dir") ==
                (test::TPairBytes{img, Record(1, 1, "b.bin")}));
    EXPECT_EQ(test::ReadFile(dir_ / rebuiltImg), plantedImg);
    EXPECT_EQ(test::ReadFile(dir_ / rebuiltDir), plantedDir);
    if (folder) {
      EXPECT_TRUE(fs::is_directory(dir_.Path() / mark));
    } else if (marked) {
      EXPECT_EQ(test::ReadFile(dir_ / mark), markBytes);
    }
  }
}

}  // namespace
