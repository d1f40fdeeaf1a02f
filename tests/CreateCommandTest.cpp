// The create mode through the built binary.
#include <filesystem>
#include <functional>
#include <map>

#include "ArchiveState.h"
#include "EndToEnd.h"

namespace {

namespace fs = std::filesystem;
using test::Concat;
using test::Record;

class CreateCommandTest : public EndToEndTest {
 protected:
  static std::vector<std::string> CreatedRun(const std::vector<std::string>& lines) {
    return Concat({test::BannerLines(),
                   test::StatusLines(),
                   {"SUCCESS: Archive Created Successfully", "SUCCESS: Create Mode Selected"},
                   lines,
                   {"SUCCESS: Archive Closed Successfully", ""}});
  }
  static std::vector<std::string> RefusedRun(const std::string& path) {
    return Concat({test::BannerLines(),
                   test::StatusLines(),
                   {"ERROR: Cannot Create Archive: " + path, ""},
                   test::UsageLines()});
  }
  // Everything in the test folder: a file's bytes, "<folder>" or where a link leads, so a
  // file made, changed or left behind shows up.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> found;
    for (const auto& item : fs::recursive_directory_iterator(dir_.Path())) {
      const std::string name = fs::relative(item.path(), dir_.Path()).generic_string();
      if (item.is_symlink())
        found[name] = "<link to " + fs::read_symlink(item.path()).string() + ">";
      else if (item.is_directory())
        found[name] = "<folder>";
      else
        found[name] = test::ReadFile(item.path().string());
    }
    return found;
  }
};

TEST_F(CreateCommandTest, EveryFormMakesAnEmptyPair) {
  int made = 0;
  for (std::string mode : {"/n", "-n", "/N", "-N"}) {
    SCOPED_TRACE(mode);
    const std::string stem = "new" + std::to_string(++made);
    ExpectRun(Run({stem + ".img", mode}), CreatedRun({}));
    EXPECT_EQ(test::ReadFile(dir_ / (stem + ".img")), "");
    EXPECT_EQ(test::ReadFile(dir_ / (stem + ".dir")), "");
  }
  // An IMG path without an extension gets ".dir" appended for its DIR file.
  ExpectRun(Run({"plain", "/n"}), CreatedRun({}));
  EXPECT_TRUE(fs::is_regular_file(dir_.Path() / "plain.dir"));
}

// The files are added by the add mode's own rules: the same lines, the same pair.
TEST_F(CreateCommandTest, FilesAreAddedAsTheAddModeAddsThem) {
  const std::string texture = test::Pattern(3000, 41), model = test::Pattern(100, 42);
  test::WriteFile(dir_ / "texture.bin", texture);
  fs::create_directory(dir_.Path() / "sub");
  test::WriteFile(dir_ / "sub/model.bin", model);
  fs::create_directory(dir_.Path() / "folder");
  const std::vector<std::string> files = {"texture.bin", test::NativeSeparators("sub/model.bin"),
                                          "missing.bin", "folder", "texture.bin"};
  const std::vector<std::string> lines = {
      "SUCCESS: Added To Archive: texture.bin", "SUCCESS: Added To Archive: model.bin",
      "ERROR: File Not Found: missing.bin", "ERROR: File Not Found: folder",
      "SUCCESS: Added To Archive: texture.bin"};

  std::vector<std::string> arguments = {"new.img", "/n"};
  arguments.insert(arguments.end(), files.begin(), files.end());
  ExpectRun(Run(arguments), CreatedRun(lines));
  // The second texture.bin replaced the first; its data stays in the IMG file.
  const std::string img = test::Padded(texture) + test::Padded(model) + test::Padded(texture);
  const std::string dir = Record(2, 1, "model.bin") + Record(3, 2, "texture.bin");
  EXPECT_TRUE(test::SameBytes(test::ReadFile(dir_ / "new.img"), img));
  EXPECT_TRUE(test::SameBytes(test::ReadFile(dir_ / "new.dir"), dir));

  MakePair("", "");
  arguments = {"pack.img", "/a"};
  arguments.insert(arguments.end(), files.begin(), files.end());
  std::vector<std::string> addLines = {"SUCCESS: Add Mode Selected"};
  addLines.insert(addLines.end(), lines.begin(), lines.end());
  ExpectRun(Run(arguments), test::OpenedRun(addLines));
  EXPECT_TRUE(test::SameBytes(Img(), img));
  EXPECT_TRUE(test::SameBytes(Dir(), dir));
}

// A create never opens, empties or replaces anything: with either file of the pair there,
// or no folder for it, it is refused before any file argument is looked at.
TEST_F(CreateCommandTest, RefusedWhereAFileOfThePairExistsOrCannotBeMade) {
  test::WriteFile(dir_ / "texture.bin", "data");
  struct TCase {
    const char* label;
    std::string path;
    std::string refused;  // the file the system would not make, as standard error names it
    std::function<void()> setUp;
    test::TOn on = test::TOn::Both;
  };
  const std::vector<TCase> cases = test::RowsHere<TCase>({
      {"ImgExists", "img.img", "img.img", [&] { test::WriteFile(dir_ / "img.img", "old img"); }},
      {"EmptyImgExists", "empty.img", "empty.img",
       [&] { test::WriteFile(dir_ / "empty.img", ""); }},
      {"DirExists", "dir.img", "dir.dir", [&] { test::WriteFile(dir_ / "dir.dir", "old dir"); }},
      {"BothExist", "pack.img", "pack.img", [&] { MakePair("old img", Record(0, 0, "old")); }},
      {"ImgIsAFolder", "folder.img", "folder.img",
       [&] { fs::create_directory(dir_.Path() / "folder.img"); }},
      {"DirIsAFolder", "dfolder.img", "dfolder.dir",
       [&] { fs::create_directory(dir_.Path() / "dfolder.dir"); }},
      {"DanglingLinkAtDir", "link.img", "link.dir",
       [&] { fs::create_symlink("nowhere", dir_.Path() / "link.dir"); }, test::TOn::Posix},
      {"MissingFolder", test::NativeSeparators("nowhere/new.img"),
       test::NativeSeparators("nowhere/new.img"), [] {}},
      // The DIR path is the IMG path itself: the IMG file made first goes again.
      {"DirPathIsTheImgPath", "self.dir", "self.dir", [] {}},
      // The DIR file's name is one byte longer than a name may be; the IMG file's fits.
      {"DirNameTooLong", std::string(252, 'n'), std::string(252, 'n') + ".dir", [] {},
       test::TOn::Posix},
  });
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    c.setUp();
    const std::map<std::string, std::string> before = Snapshot();
    ExpectRun(Run({c.path, "/n", "texture.bin"}), RefusedRun(c.path),
              {"Kestovar: " + c.refused + ": "});
    EXPECT_EQ(Snapshot(), before);
  }
}

// A name holding `*` or `?` could be stored but never named alone: any pattern that
// names it may name others. `/d '*star.dat'` once removed superstar.dat along with it.
TEST_F(CreateCommandTest, NameHoldingAWildcardIsRefusedSoItsPatternTakesOnlyWhatItMatches) {
  if (!test::RunsHere(test::TOn::Posix))
    GTEST_SKIP() << "no Windows file name holds * or ?";
  test::WriteFile(dir_ / "*star.dat", "star");
  test::WriteFile(dir_ / "superstar.dat", "super");
  ExpectRun(
      Run({"game.img", "/n", "./*star.dat", "superstar.dat"}),
      CreatedRun({"ERROR: Cannot Add File: *star.dat", "SUCCESS: Added To Archive: superstar.dat"}),
      {"Kestovar: ./*star.dat: Name holds a wildcard (* or ?)"});
  EXPECT_TRUE(test::SameBytes(test::ReadFile(dir_ / "game.dir"), Record(0, 1, "superstar.dat")));
  ExpectRun(Run({"game.img", "/d", "*star.dat"}),
            test::OpenedRun(
                {"SUCCESS: Delete Mode Selected", "SUCCESS: Removed From Archive: superstar.dat"}));
  EXPECT_EQ(test::ReadFile(dir_ / "game.dir"), "");
}

}  // namespace
