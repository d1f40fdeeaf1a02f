// The add command through the built binary.
#include <filesystem>
#include <set>

#include "EndToEnd.h"
#include "StoredNameReasons.h"

namespace {

namespace fs = std::filesystem;
using test::OpenedRun;
using test::Record;

class AddCommandTest : public EndToEndTest {
 protected:
  std::vector<std::string> AddLines(const std::vector<std::string>& lines) {
    std::vector<std::string> middle = {"SUCCESS: Add Mode Selected"};
    middle.insert(middle.end(), lines.begin(), lines.end());
    return OpenedRun(middle);
  }
  static std::string Padded(const std::string& data) {
    return data + std::string((2048 - data.size() % 2048) % 2048, '\0');
  }
};

TEST_F(AddCommandTest, StoresFilesInWholeSectorsAtTheEnd) {
  struct TCase {
    std::size_t bytes;
    std::uint32_t sectors;
  };
  for (const std::string& img : {std::string(), test::Pattern(10240, 1)}) {
    for (TCase c : {TCase{100, 1}, TCase{2048, 1}, TCase{2049, 2}, TCase{0, 0}}) {
      SCOPED_TRACE(std::to_string(img.size()) + " + " + std::to_string(c.bytes));
      MakePair(img, "");
      const std::string data = test::Pattern(c.bytes, 2);
      test::WriteFile(dir_ / "data.bin", data);
      ExpectRun(Run({"pack.img", "/a", "data.bin"}),
                AddLines({"SUCCESS: Added To Archive: data.bin"}));
      EXPECT_TRUE(test::SameBytes(Img(), img + Padded(data)));
      EXPECT_TRUE(test::SameBytes(
          Dir(), Record(static_cast<std::uint32_t>(img.size() / 2048), c.sectors, "data.bin")));
    }
  }
}

TEST_F(AddCommandTest, ReplacesEntriesOfTheSameNameAndKeepsTheOldData) {
  const std::string old = test::Pattern(3 * 2048, 3);
  const std::string a = Record(0, 1, "file.txt"), b = Record(1, 1, "keep"),
                    c = Record(2, 1, " FILE.TXT");
  test::WriteFile(dir_ / "file.txt", "new");
  fs::create_directory(dir_.Path() / "sub");
  test::WriteFile(dir_ / "sub/FILE.TXT", "NEW");
  struct TCase {
    std::string path;
    std::string name;
    std::string data;
  };
  for (const TCase& t :
       {TCase{"file.txt", "file.txt", "new"}, TCase{"sub/FILE.TXT", "FILE.TXT", "NEW"},
        TCase{dir_ / "sub/FILE.TXT", "FILE.TXT", "NEW"}}) {
    SCOPED_TRACE(t.path);
    MakePair(old, a + b + c);
    ExpectRun(Run({"pack.img", "/A", test::NativeSeparators(t.path)}),
              AddLines({"SUCCESS: Added To Archive: " + t.name}));
    EXPECT_TRUE(test::SameBytes(Dir(), b + Record(3, 1, t.name)));
    EXPECT_TRUE(test::SameBytes(Img(), old + Padded(t.data)));
  }
}

TEST_F(AddCommandTest, SameFileTwiceLeavesOneEntryAndGrowsTheImgTwice) {
  MakePair("", Record(0, 0, "other"));
  test::WriteFile(dir_ / "twice", "1234");
  // Windows finds a file whatever the letter case of its name; POSIX does not.
  const bool anyCase = test::RunsHere(test::TOn::Windows);
  ExpectRun(
      Run({"pack.img", "-a", "twice", "TWICE"}),
      AddLines({"SUCCESS: Added To Archive: twice",
                anyCase ? "SUCCESS: Added To Archive: TWICE" : "ERROR: File Not Found: TWICE"}));
  ExpectRun(Run({"pack.img", "-a", "twice", test::NativeSeparators("./twice")}),
            AddLines({"SUCCESS: Added To Archive: twice", "SUCCESS: Added To Archive: twice"}));
  const std::uint32_t last = anyCase ? 3 : 2;
  EXPECT_TRUE(test::SameBytes(Dir(), Record(0, 0, "other") + Record(last, 1, "twice")));
  EXPECT_EQ(Img().size(), (last + 1) * 2048u);
}

TEST_F(AddCommandTest, AnythingButARegularFileIsNotFoundAndTouchesNothing) {
  MakePair(test::Pattern(2048, 4), Record(0, 1, "folder") + "rem");
  fs::create_directory(dir_.Path() / "folder");
  // Windows has no named pipes inside folders; there "fifo" is simply missing.
  if (test::RunsHere(test::TOn::Posix)) {
    ASSERT_TRUE(os::MakeFifo(dir_ / "fifo"));
  }
  const std::string subNone = test::NativeSeparators("sub/none");
  ExpectRun(Run({"pack.img", "/a", "missing.txt", "folder", "fifo", subNone}),
            AddLines({"ERROR: File Not Found: missing.txt", "ERROR: File Not Found: folder",
                      "ERROR: File Not Found: fifo", "ERROR: File Not Found: " + subNone}));
  EXPECT_TRUE(test::SameBytes(Img(), test::Pattern(2048, 4)));
  EXPECT_EQ(Dir(), Record(0, 1, "folder") + "rem");
}

TEST_F(AddCommandTest, RoundTripOfAFileOfSeveralPieces) {
  MakePair("", "");
  const std::string data = test::Pattern(3 * 61440 + 777, 6);
  test::WriteFile(dir_ / "big.bin", data);
  fs::create_directory(dir_.Path() / "out");
  ExpectRun(Run({"pack.img", "/a", "big.bin"}), AddLines({"SUCCESS: Added To Archive: big.bin"}));
  ExpectRun(
      Run({"pack.img", "/x", "out", "big.bin"}),
      OpenedRun({"SUCCESS: Extract Mode Selected", "SUCCESS: Extracted From Archive: big.bin"}));
  EXPECT_TRUE(test::SameBytes(test::ReadFile(dir_ / "out/big.bin"), Padded(data)));
}

// Many files in one run, a tenth of them replacements, end as one file at a time would.
TEST_F(AddCommandTest, BulkAddMatchesTheOneByOneResult) {
  std::string dir, expectedDir;
  for (int i = 0; i < 300; ++i) {
    const std::string record = Record(0, 0, "f" + std::to_string(i));
    dir += record;
    if (i % 10 != 0)
      expectedDir += record;
  }
  fs::create_directory(dir_.Path() / "in");
  std::vector<std::string> arguments = {"pack.img", "/a"};
  std::vector<std::string> lines;
  for (int i = 0; i < 300; i += 10) {
    const std::string name = "F" + std::to_string(i);
    test::WriteFile(dir_ / ("in/" + name), "");
    arguments.push_back(test::NativeSeparators("in/" + name));
    lines.push_back("SUCCESS: Added To Archive: " + name);
    expectedDir += Record(0, 0, name);
  }
  MakePair("", dir);
  ExpectRun(Run(arguments), AddLines(lines));
  EXPECT_TRUE(test::SameBytes(Dir(), expectedDir));
}

// A file's name as add meets it: the argument typed, the file it names on disk (the
// argument itself unless given), and why add refuses it, or nullptr when it is stored.
struct TAddedNameRow {
  std::string argument;
  const char* reason;
  test::TOn on = test::TOn::Both;
  std::string onDisk = {};
};

// Every name add stores must be one that a pattern can name alone and that extraction
// writes on either platform, whichever platform made the archive. POSIX file names can
// hold all of these; on Windows a trailing dot is dropped on the way to the file, so
// `texture.bin.` reaches texture.bin, and a device name reaches the device, which the
// system reports as a file (texture.bin is only written there, never read).
std::vector<TAddedNameRow> AddedNameRows() {
  using test::TOn;
  return test::RowsHere<TAddedNameRow>({
      {"*star.dat", test::kNameHasWildcard, TOn::Posix},
      {"what?.bin", test::kNameHasWildcard, TOn::Posix},
      {"tab\tin.bin", test::kNameHasControl, TOn::Posix},
      {"line\nfeed.bin", test::kNameHasControl, TOn::Posix},
      {"del\x7f.bin", test::kNameHasControl, TOn::Posix},
      {"back\\slash.bin", test::kNameHasSeparator, TOn::Posix},
      {"drive:x.bin", test::kNameHasSeparator, TOn::Posix},
      {"CON", test::kNameIsDevice, TOn::Posix},
      {"nul.txt", test::kNameIsDevice, TOn::Posix},
      {"Com1.log", test::kNameIsDevice, TOn::Posix},
      {"prn .txt", test::kNameIsDevice, TOn::Posix},
      {"conout$", test::kNameIsDevice, TOn::Posix},
      {"trail.", test::kNameEndsInDot, TOn::Posix},
      {"x.dir.kestovar-rebuilt", test::kNameIsTools},
      {".KESTOVAR-0123.tmp", test::kNameIsTools},
      {"texture.bin.", test::kNameEndsInDot, TOn::Windows, "texture.bin"},
      {"nul", test::kNameIsDevice, TOn::Windows, "texture.bin"},
      {"CON.bin", test::kNameIsDevice, TOn::Windows, "texture.bin"},
      {"my texture.bin", nullptr},
      {"tex.ture.v2.bin", nullptr},
      {"..x", nullptr},
      {"COM0", nullptr},
      {"console.bin", nullptr},
      {"caf\xc3\xa9.bin", nullptr, TOn::Posix},
  });
}

// Add and create alike refuse the name with its reason on standard error, and the next
// file goes on.
TEST_F(AddCommandTest, RefusesNamesThatNoPatternOrExtractionCouldTake) {
  test::WriteFile(dir_ / "ok.bin", "ok");
  for (const TAddedNameRow& row : AddedNameRows()) {
    SCOPED_TRACE(test::Shown(row.argument));
    test::WriteFile(dir_ / (row.onDisk.empty() ? row.argument : row.onDisk), "data");
    const std::string name = test::Shown(row.argument);
    const std::vector<std::string> lines = {
        row.reason ? "ERROR: Cannot Add File: " + name : "SUCCESS: Added To Archive: " + name,
        "SUCCESS: Added To Archive: ok.bin"};
    std::vector<std::string> why;
    if (row.reason)
      why.push_back("Kestovar: " + name + ": " + row.reason);
    const std::string stored = row.reason ? "" : Record(0, 1, row.argument);
    const std::string keep = Record(0, 0, "keep.bin");
    MakePair("", keep);
    ExpectRun(Run({"pack.img", "/a", row.argument, "ok.bin"}), AddLines(lines), why);
    EXPECT_TRUE(
        test::SameBytes(Dir(), keep + stored + Record(stored.empty() ? 0 : 1, 1, "ok.bin")));

    fs::remove(dir_.Path() / "new.img");
    fs::remove(dir_.Path() / "new.dir");
    ExpectRun(
        Run({"new.img", "/n", row.argument, "ok.bin"}),
        test::Concat({test::BannerLines(),
                      test::StatusLines(),
                      {"SUCCESS: Archive Created Successfully", "SUCCESS: Create Mode Selected"},
                      lines,
                      {"SUCCESS: Archive Closed Successfully", ""}}),
        why);
    EXPECT_TRUE(test::SameBytes(test::ReadFile(dir_ / "new.dir"),
                                stored + Record(stored.empty() ? 0 : 1, 1, "ok.bin")));
  }
}

// An archive that the tool itself built is extracted whole by `*`, every name it stored
// written under that name: extraction once refused names that add had stored, and ended
// with status 2.
TEST_F(AddCommandTest, EverythingAddStoresIsExtractedByPattern) {
  MakePair("", "");
  fs::create_directory(dir_.Path() / "out");
  std::vector<std::string> arguments = {"pack.img", "/a"};
  std::vector<std::string> extracted = {"SUCCESS: Extract Mode Selected"};
  std::set<std::string> files;
  for (const TAddedNameRow& row : AddedNameRows()) {
    test::WriteFile(dir_ / (row.onDisk.empty() ? row.argument : row.onDisk), row.argument);
    arguments.push_back(row.argument);
    if (!row.reason) {
      extracted.push_back("SUCCESS: Extracted From Archive: " + row.argument);
      files.insert(row.argument);
    }
  }
  const os::TChildResult added = Run(arguments);
  EXPECT_EQ(added.ExitCode, 2) << added.Stdout;
  ExpectRun(Run({"pack.img", "/x", "out", "*"}), OpenedRun(extracted));
  std::set<std::string> written;
  for (const auto& item : fs::directory_iterator(dir_.Path() / "out")) {
    written.insert(item.path().filename().string());
    EXPECT_EQ(test::ReadFile(item.path().string()), Padded(item.path().filename().string()));
  }
  EXPECT_EQ(written, files);
}

}  // namespace
