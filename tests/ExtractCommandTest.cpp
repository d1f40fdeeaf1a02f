// The extract command through the built binary.
#include <filesystem>

#include "EndToEnd.h"

namespace {

namespace fs = std::filesystem;
using test::OpenedRun;

// Runs the built binary's extract mode against a small archive and checks the printed lines, the
// files written and the names left in the output folder. SetUp builds the pair and an empty `out`
// folder before each test, and the bytes it keeps serve as the expected data. Tests compare what
// the run wrote with slices of those bytes. TearDown then compares the pair on disk with the same
// copies, so a test of this fixture must not alter them after SetUp.
class ExtractCommandTest : public EndToEndTest {
 protected:
  // An IMG of four sectors and a directory naming them; extraction must change neither.
  void SetUp() override {
    img_ = test::Pattern(4 * 2048, 11);
    // Each record gives a start sector, a sector count and a name. `file.txt` and `FILE.TXT`
    // differ only in case and hold different sectors, so the data shows which was chosen. `beyond`
    // asks for sectors 3 to 7 of an image that ends after sector 3. `empty` starts far outside the
    // image but has no sectors to read.
    dir_bytes_ = test::Record(0, 1, "file.txt") + test::Record(1, 2, "other.bin") +
                 test::Record(3, 1, "FILE.TXT") + test::Record(4000000000u, 0, "empty") +
                 test::Record(3, 5, "beyond") + test::Record(0, 1, "") + test::Record(2, 1, "sub");
    MakePair(img_, dir_bytes_);
    fs::create_directory(dir_.Path() / "out");
  }
  void TearDown() override {
    EXPECT_TRUE(test::SameBytes(Img(), img_));
    EXPECT_TRUE(test::SameBytes(Dir(), dir_bytes_));
  }
  std::string Sectors(std::size_t first, std::size_t count) const {
    // Sectors(1, 2) is the 4096 bytes from offset 2048.
    return img_.substr(first * 2048, count * 2048);
  }
  std::string Out(const std::string& name) const { return test::ReadFile(dir_ / ("out/" + name)); }
  // The names in the output folder, so stray temporary files show up.
  std::vector<std::string> OutNames() const {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(dir_.Path() / "out")) {
      names.push_back(item.path().filename().string());
    }
    // Directory iteration has no specified order, so the names are sorted before being compared
    // with a literal list.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string img_, dir_bytes_;
};

TEST_F(ExtractCommandTest, WritesEachNamedEntryWithItsPadding) {
  ExpectRun(
      Run({"pack.img", "/x", "out", "other.bin", "empty"}),
      OpenedRun({"SUCCESS: Extract Mode Selected", "SUCCESS: Extracted From Archive: other.bin",
                 "SUCCESS: Extracted From Archive: empty"}));
  EXPECT_TRUE(test::SameBytes(Out("other.bin"), Sectors(1, 2)));
  EXPECT_EQ(Out("empty"), "");
  // The listing proves that a file was created for the entry without sectors; its empty contents
  // alone would say less.
  EXPECT_EQ(OutNames(), (std::vector<std::string>{"empty", "other.bin"}));
}

TEST_F(ExtractCommandTest, LastMatchingEntryWinsAndTheFileBearsTheRequestedCase) {
  ExpectRun(
      Run({"pack.img", "/x", "out", "File.Txt"}),
      OpenedRun({"SUCCESS: Extract Mode Selected", "SUCCESS: Extracted From Archive: File.Txt"}));
  EXPECT_EQ(OutNames(), (std::vector<std::string>{"File.Txt"}));
  // Both spellings match `File.Txt`; sector 3 belongs to the later record, sector 0 to the earlier
  // one.
  EXPECT_TRUE(test::SameBytes(Out("File.Txt"), Sectors(3, 1)));
}

TEST_F(ExtractCommandTest, DirectoryPartOfANameIsDropped) {
  ExpectRun(
      Run({"pack.img", "/x", "out", test::NativeSeparators("deep/sub/other.bin"),
           test::NativeSeparators("C:/x/other.bin")}),
      OpenedRun({"SUCCESS: Extract Mode Selected", "SUCCESS: Extracted From Archive: other.bin",
                 "SUCCESS: Extracted From Archive: other.bin"}));
  // Both names reduce to `other.bin`, so the second write lands on the first and one file remains.
  EXPECT_EQ(OutNames(), (std::vector<std::string>{"other.bin"}));
  // On POSIX `\` and `:` separate nothing: the whole text is the name, which no entry has.
  if (test::RunsHere(test::TOn::Posix)) {
    ExpectRun(Run({"pack.img", "/x", "out", "C:\\x\\other.bin", "sub\\other.bin"}),
              OpenedRun({"SUCCESS: Extract Mode Selected",
                         "ERROR: Not Found In Archive: C:\\x\\other.bin",
                         "ERROR: Not Found In Archive: sub\\other.bin"}));
    EXPECT_EQ(OutNames(), (std::vector<std::string>{"other.bin"}));
  }
}

TEST_F(ExtractCommandTest, ExistingFileIsReplacedAndTheSameNameTwiceWritesTwice) {
  test::WriteFile(dir_ / "out/other.bin", "previous contents that are longer than nothing");
  ExpectRun(
      Run({"pack.img", "-X", "out/", "other.bin", "OTHER.BIN"}),
      OpenedRun({"SUCCESS: Extract Mode Selected", "SUCCESS: Extracted From Archive: other.bin",
                 "SUCCESS: Extracted From Archive: OTHER.BIN"}));
  // The listing is left unchecked because `OTHER.BIN` is a second file where the file system tells
  // letter case apart, and the same file where it does not. The data is the same either way.
  EXPECT_TRUE(test::SameBytes(Out("other.bin"), Sectors(1, 2)));
}

// A failed extraction leaves what was at the target path as it was and no temporary file.
TEST_F(ExtractCommandTest, FailuresLeaveNoPartialFileAndTheRunGoesOn) {
  // Old contents at the target reveal a run that empties or replaces the file before it has read
  // the whole entry.
  test::WriteFile(dir_ / "out/beyond", "keep me");
  fs::create_directory(dir_.Path() / "out/sub");
  // Four names fail but only three reasons are expected, since a name that is not found gets just
  // its ERROR line. `other.bin` comes last to show that earlier failures do not stop the run.
  ExpectRun(
      Run({"pack.img", "/x", "out", "beyond", "sub", "missing", test::NativeSeparators("ends/"),
           "other.bin"}),
      OpenedRun({"SUCCESS: Extract Mode Selected", "ERROR: Cannot Extract File: beyond",
                 "ERROR: Cannot Extract File: sub", "ERROR: Not Found In Archive: missing",
                 "ERROR: Cannot Extract File: ", "SUCCESS: Extracted From Archive: other.bin"}),
      // The entry runs past the end of the IMG file; a folder is in the way; a name ending
      // in a separator leaves no file name to write.
      {"Kestovar: pack.img: ", "Kestovar: " + test::NativeSeparators("out/sub") + ": ",
       "Kestovar: " + test::NativeSeparators("ends/") + ": "});
  EXPECT_EQ(Out("beyond"), "keep me");
  EXPECT_EQ(OutNames(), (std::vector<std::string>{"beyond", "other.bin", "sub"}));
  // The blocking folder must stay empty, so the entry was not written inside it either.
  EXPECT_TRUE(fs::is_empty(dir_.Path() / "out/sub"));
}

TEST_F(ExtractCommandTest, ExactlyThreeArgumentsAskForANameEvenWithoutADirectory) {
  // An existing and a missing folder give the same output: the missing name is reported without
  // any complaint about the folder.
  for (std::string target : {"out", "missing"}) {
    std::vector<std::string> expected =
        OpenedRun({"SUCCESS: Extract Mode Selected", "ERROR: Not Enough Parameters Specified"});
    for (const auto& line : test::UsageLines())
      expected.push_back(line);
    ExpectRun(Run({"pack.img", "/x", target}), expected);
  }
}

TEST_F(ExtractCommandTest, TargetDirectoryArgumentIsNeverTakenAsAName) {
  // The folder bears the name of an entry, so taking the argument as a name too would add a result
  // line for `file.txt`.
  fs::create_directory(dir_.Path() / "file.txt");
  ExpectRun(
      Run({"pack.img", "/x", "file.txt", "other.bin"}),
      OpenedRun({"SUCCESS: Extract Mode Selected", "SUCCESS: Extracted From Archive: other.bin"}));
  EXPECT_TRUE(fs::is_regular_file(dir_.Path() / "file.txt/other.bin"));
}

// A fixture of its own, because the other one's SetUp and TearDown expect the four-sector pair.
class ExtractFromEmptyArchiveTest : public EndToEndTest {};

TEST_F(ExtractFromEmptyArchiveTest, EveryNameIsNotFound) {
  // Both files have zero bytes, which must still open as a valid archive with no entries.
  MakePair("", "");
  fs::create_directory(dir_.Path() / "out");
  ExpectRun(Run({"pack.img", "/x", "out", "a", "b"}),
            OpenedRun({"SUCCESS: Extract Mode Selected", "ERROR: Not Found In Archive: a",
                       "ERROR: Not Found In Archive: b"}));
}

}  // namespace
