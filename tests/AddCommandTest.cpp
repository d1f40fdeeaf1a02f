// The add command through the built binary.
#include <filesystem>

#include "EndToEnd.h"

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

}  // namespace
