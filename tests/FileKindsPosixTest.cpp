// Archive paths that are not plain files: a directory, a FIFO and symbolic links. None of
// them may hang the run or change what they point at, except through a link to a pair.
#include "ArchiveState.h"
#include "EndToEnd.h"

namespace {

using FileKindsTest = EndToEndTest;

TEST_F(FileKindsTest, ArchivePathsThatAreNoPlainFile) {
  MakePair(test::Pattern(2048, 5), test::Record(0, 1, "a"));
  std::filesystem::create_directory(dir_.Path() / "folder.img");
  test::WriteFile(dir_ / "folder.dir", "");
  ASSERT_TRUE(os::MakeFifo(dir_ / "fifo.img"));
  test::WriteFile(dir_ / "fifo.dir", "");
  std::filesystem::create_symlink(dir_ / "nowhere.img", dir_.Path() / "dangling.img");
  // A plain IMG file whose DIR file is a FIFO: opening it must not wait for a writer.
  test::WriteFile(dir_ / "fifodir.img", "");
  ASSERT_TRUE(os::MakeFifo(dir_ / "fifodir.dir"));
  struct TCase {
    std::vector<std::string> arguments;
    std::string error;         // the error line, up to the path
    std::string refused = "";  // the file standard error names; empty: no such line
  };
  const std::vector<TCase> cases = {
      {{"folder.img", "/d", "a"}, "ERROR: Cannot Find Archive: "},
      {{"fifo.img", "/d", "a"}, "ERROR: Cannot Find Archive: "},
      {{"dangling.img", "/d", "a"}, "ERROR: Cannot Find Archive: "},
      {{"fifodir.img", "/a", "pack.img"}, "ERROR: Cannot Open Archive: ", "fifodir.dir"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    ExpectRun(Run(c.arguments), test::RefusedRun(c.error + c.arguments[0]),
              c.refused.empty() ? std::vector<std::string>()
                                : std::vector<std::string>{"Kestovar: " + c.refused + ": "});
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir_.Path() / "fifodir.dir"));
  EXPECT_EQ(Dir(), test::Record(0, 1, "a"));
}

TEST_F(FileKindsTest, LinkToAPairEditsThePairItPointsAt) {
  MakePair(test::Pattern(2048, 6), test::Record(0, 1, "a") + test::Record(0, 1, "b"));
  std::filesystem::create_symlink(dir_ / "pack.img", dir_.Path() / "link.img");
  std::filesystem::create_symlink(dir_ / "pack.dir", dir_.Path() / "link.dir");
  ExpectRun(Run({"link.img", "/d", "a"}),
            test::OpenedRun({"SUCCESS: Delete Mode Selected", "SUCCESS: Removed From Archive: a"}));
  EXPECT_EQ(Dir(), test::Record(0, 1, "b"));
  EXPECT_EQ(Img(), test::Pattern(2048, 6));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.Path() / "link.dir"));
}

}  // namespace
