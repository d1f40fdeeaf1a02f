// Archive paths that are not plain files: a directory, a FIFO and symbolic links. None of
// them may hang the run or change what they point at, except through a link to a pair.
#include "ArchiveState.h"
#include "EndToEnd.h"

namespace {

class FileKindsTest : public EndToEndTest {
 protected:
  std::vector<std::string> NoArchive(const std::string& path) {
    std::vector<std::string> lines = test::BannerLines();
    for (const auto& l : test::StatusLines())
      lines.push_back(l);
    lines.push_back("ERROR: Cannot Find Archive: " + path);
    lines.push_back("");
    for (const auto& l : test::UsageLines())
      lines.push_back(l);
    return lines;
  }
  std::vector<std::string> CannotOpen(const std::string& path) {
    std::vector<std::string> lines = NoArchive(path);
    lines[8] = "ERROR: Cannot Open Archive: " + path;
    return lines;
  }
};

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
  for (const std::string path : {"folder.img", "fifo.img", "dangling.img"}) {
    SCOPED_TRACE(path);
    ExpectRun(Run({path, "/d", "a"}), NoArchive(path));
  }
  ExpectRun(Run({"fifodir.img", "/a", "pack.img"}), CannotOpen("fifodir.img"));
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
