// Name patterns in the extract and delete modes through the built binary, and what the
// extract mode makes of names that the archive, not the user, chose.
#include <filesystem>
#include <map>
#include <set>

#include "EndToEnd.h"

namespace {

namespace fs = std::filesystem;
using test::Record;

std::vector<std::string> WithModeLine(const std::string& modeLine,
                                      const std::vector<std::string>& lines) {
  std::vector<std::string> middle = {modeLine};
  middle.insert(middle.end(), lines.begin(), lines.end());
  return test::OpenedRun(middle);
}

// Every path under `root`, relative to it, so that a file made anywhere shows up.
std::set<std::string> Tree(const fs::path& root) {
  std::set<std::string> found;
  for (const auto& item : fs::recursive_directory_iterator(root))
    found.insert(fs::relative(item.path(), root).generic_string());
  return found;
}

class ExtractPatternTest : public EndToEndTest {
 protected:
  void SetUp() override {
    img_ = test::Pattern(6 * 2048, 51);
    dirBytes_ = Record(0, 1, "texture.bin") + Record(1, 1, "model.bin") + Record(2, 1, "readme") +
                Record(3, 1, "MODEL.BIN") + Record(4, 1, "x") + Record(5, 1, "  spaced.txt ");
    MakePair(img_, dirBytes_);
  }
  void TearDown() override {
    EXPECT_TRUE(test::SameBytes(Img(), img_));
    EXPECT_TRUE(test::SameBytes(Dir(), dirBytes_));
  }
  // The files in out/, each with the sector of the IMG file it must hold.
  void ExpectOut(const std::map<std::string, std::size_t>& files) const {
    std::map<std::string, std::string> expected, actual;
    for (const auto& [name, sector] : files)
      expected[name] = img_.substr(sector * 2048, 2048);
    for (const auto& item : fs::directory_iterator(dir_.Path() / "out"))
      actual[item.path().filename().string()] = test::ReadFile(item.path().string());
    EXPECT_EQ(actual.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
      SCOPED_TRACE(name);
      ASSERT_EQ(actual.count(name), 1u);
      EXPECT_TRUE(test::SameBytes(actual[name], bytes));
    }
  }

  std::string img_, dirBytes_;
};

// Each distinct name once, in the order names first appear; the file bears the name text
// of the entry written, the last of that name.
TEST_F(ExtractPatternTest, ExtractsEachMatchingNameOnceUnderItsNameText) {
  const std::string ok = "SUCCESS: Extracted From Archive: ";
  struct TCase {
    std::vector<std::string> names;
    std::vector<std::string> lines;
    std::map<std::string, std::size_t> files;
    test::TOn on = test::TOn::Both;
  };
  const std::vector<TCase> cases = test::RowsHere<TCase>({
      {{"*"},
       {ok + "texture.bin", ok + "MODEL.BIN", ok + "readme", ok + "x", ok + "spaced.txt"},
       {{"texture.bin", 0}, {"MODEL.BIN", 3}, {"readme", 2}, {"x", 4}, {"spaced.txt", 5}}},
      {{"*.*"},
       {ok + "texture.bin", ok + "MODEL.BIN", ok + "spaced.txt"},
       {{"texture.bin", 0}, {"MODEL.BIN", 3}, {"spaced.txt", 5}},
       test::TOn::Posix},
      // The command prompt's `*.*` is every name, one without a dot included.
      {{"*.*"},
       {ok + "texture.bin", ok + "MODEL.BIN", ok + "readme", ok + "x", ok + "spaced.txt"},
       {{"texture.bin", 0}, {"MODEL.BIN", 3}, {"readme", 2}, {"x", 4}, {"spaced.txt", 5}},
       test::TOn::Windows},
      {{"?"}, {ok + "x"}, {{"x", 4}}},
      {{"*.BIN"}, {ok + "texture.bin", ok + "MODEL.BIN"}, {{"texture.bin", 0}, {"MODEL.BIN", 3}}},
      {{"Model.*"}, {ok + "MODEL.BIN"}, {{"MODEL.BIN", 3}}},
      {{"nothing*"}, {"ERROR: Not Found In Archive: nothing*"}, {}},
      // A pattern is matched whole, its folder part included, and shown whole: no name here
      // has a folder part, so not even texture.bin is found.
      {{"sub/t?xture.bin", "sub/zz?"},
       {"ERROR: Not Found In Archive: " + test::NativeSeparators("sub/t?xture.bin"),
        "ERROR: Not Found In Archive: " + test::NativeSeparators("sub/zz?")},
       {}},
      // Patterns and typed names in one run, each in its turn; a typed name keeps its case.
      {{"readme", "*.txt", "Model.bin"},
       {ok + "readme", ok + "spaced.txt", ok + "Model.bin"},
       {{"readme", 2}, {"spaced.txt", 5}, {"Model.bin", 3}}},
  });
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.names));
    fs::remove_all(dir_.Path() / "out");
    fs::create_directory(dir_.Path() / "out");
    std::vector<std::string> arguments = {"pack.img", "/x", "out"};
    for (const std::string& name : c.names)
      arguments.push_back(test::NativeSeparators(name));
    ExpectRun(Run(arguments), WithModeLine("SUCCESS: Extract Mode Selected", c.lines));
    ExpectOut(c.files);
  }
}

// With a pattern the archive picks the file, so an existing link there is never followed:
// it could lead anywhere. It is replaced, as it is for a typed name.
TEST_F(ExtractPatternTest, LinkInTheTargetFolderIsReplacedNotWrittenThrough) {
  if (!test::RunsHere(test::TOn::Posix))
    GTEST_SKIP() << "symbolic links are a POSIX case here";
  fs::create_directory(dir_.Path() / "out");
  test::WriteFile(dir_ / "outside.txt", "keep");
  fs::create_symlink("../outside.txt", dir_.Path() / "out/texture.bin");
  ExpectRun(Run({"pack.img", "/x", "out", "*.bin"}),
            WithModeLine("SUCCESS: Extract Mode Selected",
                         {"SUCCESS: Extracted From Archive: texture.bin",
                          "SUCCESS: Extracted From Archive: MODEL.BIN"}));
  EXPECT_EQ(test::ReadFile(dir_ / "outside.txt"), "keep");
  EXPECT_FALSE(fs::is_symlink(dir_.Path() / "out/texture.bin"));
  ExpectOut({{"texture.bin", 0}, {"MODEL.BIN", 3}});
}

// Names the archive holds that must never become a file: refused one by one, and nothing
// appears anywhere but in the target folder, not even through a link in it to a folder
// outside (out/sub leads to work/outside).
TEST(UnsafeNameTest, NamesThatCouldLeaveTheTargetFolderAreNeverWritten) {
  const std::vector<test::TSafeNameRow> cases = test::RowsHere(test::SafeNameRows());
  for (const test::TSafeNameRow& c : cases) {
    SCOPED_TRACE("'" + c.name + "'");
    test::TTempDir root;
    fs::create_directories(root.Path() / "work/out");
    fs::create_directories(root.Path() / "work/outside");
    if (test::RunsHere(test::TOn::Posix))
      fs::create_directory_symlink("../outside", root.Path() / "work/out/sub");
    const std::string data = test::Pattern(2048, 52);
    test::WriteFile(root / "work/pack.img", data);
    test::WriteFile(root / "work/pack.dir", Record(0, 1, c.name));
    const std::set<std::string> before = Tree(root.Path());
    const os::TChildResult result =
        test::RunKestovar(root.Path() / "work", {"pack.img", "/x", "out", "*"});
    EXPECT_EQ(test::Lines(result.Stdout),
              WithModeLine("SUCCESS: Extract Mode Selected",
                           {(c.safe ? "SUCCESS: Extracted From Archive: "
                                    : "ERROR: Unsafe Name In Archive: ") +
                            test::Shown(c.name)}));
    std::set<std::string> expected = before;
    if (c.safe) {
      expected.insert("work/out/" + c.name);
      EXPECT_EQ(test::ReadFile(root / ("work/out/" + c.name)), data);
    }
    EXPECT_EQ(Tree(root.Path()), expected);
  }
}

class DeletePatternTest : public EndToEndTest {};

// Every matching entry goes; one line per distinct name text removed, in directory order.
TEST_F(DeletePatternTest, RemovesEveryMatchAndReportsEachNameText) {
  const std::string a = Record(0, 1, "a.txt"), upperA = Record(1, 1, "A.TXT"),
                    b = Record(2, 1, "b.txt"), keep = Record(3, 1, "keep.bin"),
                    a2 = Record(4, 1, "a.txt"), empty = Record(5, 0, "");
  const std::string img = test::Pattern(5 * 2048, 53);
  const std::string removed = "SUCCESS: Removed From Archive: ";
  struct TCase {
    std::vector<std::string> names;
    std::vector<std::string> lines;
    std::string dirAfter;
  };
  const std::vector<TCase> cases = {
      {{"*.txt"}, {removed + "a.txt", removed + "A.TXT", removed + "b.txt"}, keep + empty},
      {{"A.*"}, {removed + "a.txt", removed + "A.TXT"}, b + keep + empty},
      {{"*"},
       {removed + "a.txt", removed + "A.TXT", removed + "b.txt", removed + "keep.bin", removed},
       ""},
      {{"?.txt"}, {removed + "a.txt", removed + "A.TXT", removed + "b.txt"}, keep + empty},
      // The folder part is part of the pattern, and no name has one.
      {{"sub/k*"},
       {"ERROR: Not Found In Archive: " + test::NativeSeparators("sub/k*")},
       a + upperA + b + keep + a2 + empty},
      {{"zzz*"}, {"ERROR: Not Found In Archive: zzz*"}, a + upperA + b + keep + a2 + empty},
      // Each name or pattern finds what the earlier ones left.
      {{"b.txt", "*.txt"}, {removed + "b.txt", removed + "a.txt", removed + "A.TXT"}, keep + empty},
      {{"*.txt", "b.txt"},
       {removed + "a.txt", removed + "A.TXT", removed + "b.txt",
        "ERROR: Not Found In Archive: b.txt"},
       keep + empty},
      {{"*.bin", "*.BIN"},
       {removed + "keep.bin", "ERROR: Not Found In Archive: *.BIN"},
       a + upperA + b + a2 + empty},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.names));
    MakePair(img, a + upperA + b + keep + a2 + empty);
    std::vector<std::string> arguments = {"pack.img", "/d"};
    for (const std::string& name : c.names)
      arguments.push_back(test::NativeSeparators(name));
    ExpectRun(Run(arguments), WithModeLine("SUCCESS: Delete Mode Selected", c.lines));
    EXPECT_TRUE(test::SameBytes(Dir(), c.dirAfter));
    EXPECT_TRUE(test::SameBytes(Img(), img));
  }
}

// `?` is one character of the code page the names are stored in, and `*` takes whole
// characters: in Shift-JIS (932) a kanji or a katakana is one character of two bytes, its
// second byte neither an ASCII letter nor `\`. Where every character is one byte, in the
// single-byte code pages and on POSIX, the same bytes are that many characters. The
// patterns are typed in the code page's bytes.
class CodePagePatternTest : public EndToEndTest {
 protected:
  // In Shift-JIS the kanji "table" and "paper", the katakana "a" (whose second byte is the
  // value of `A`) and "so" (whose second byte is the value of `\`).
  const std::string tablePaper_ = "\x95\x5c\x8e\x86.bin", a_ = "\x83\x41.bin", so_ = "\x83\x5c.bin";
  const std::vector<std::string> names_ = {"car1.bin", "tex1.bin", tablePaper_, a_, so_};
  std::string DirOf(const std::vector<std::string>& names) const {
    std::string dir;
    for (const std::string& name : names)
      dir += Record(0, 0, name);
    return dir;
  }
};

TEST_F(CodePagePatternTest, QuestionMarkIsOneCharacterOfTheCodePage) {
  const bool doubleByte = os::DoubleByteCodePage();
  struct TCase {
    std::string pattern;
    std::vector<std::string> doubleByte;  // what the pattern lists in Shift-JIS
    std::vector<std::string> singleByte;  // and where a byte is a character
  };
  const std::vector<TCase> cases = {
      {"\x95\x5c?.bin", {tablePaper_}, {}},
      {"????.bin", {"car1.bin", "tex1.bin"}, {"car1.bin", "tex1.bin", tablePaper_}},
      {"??.bin", {tablePaper_}, {a_, so_}},
      {"?.bin", {a_, so_}, {}},
      {"*a.bin", {}, {a_}},
      {"*\\.bin", {}, {so_}},
  };
  MakePair("", DirOf(names_));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    std::vector<std::string> lines = {"SUCCESS: List Mode Selected"};
    const std::vector<std::string>& listed = doubleByte ? c.doubleByte : c.singleByte;
    for (const std::string& name : listed)
      lines.push_back("         0          0  " + name);
    if (listed.empty())
      lines.push_back("ERROR: Not Found In Archive: " + c.pattern);
    lines.push_back("SUCCESS: Listed " + std::to_string(listed.size()) +
                    " Entries, 0 Sectors Referenced, 0 Sectors Unreferenced");
    ExpectRun(Run({"pack.img", "/l", c.pattern}), test::OpenedRun(lines));
  }
  // A delete takes what the list showed, and no more.
  const std::vector<std::string> removed =
      doubleByte ? std::vector<std::string>{"car1.bin", "tex1.bin"}
                 : std::vector<std::string>{"car1.bin", "tex1.bin", tablePaper_};
  std::vector<std::string> lines = {"SUCCESS: Delete Mode Selected"};
  for (const std::string& name : removed)
    lines.push_back("SUCCESS: Removed From Archive: " + name);
  ExpectRun(Run({"pack.img", "/d", "????.bin"}), test::OpenedRun(lines));
  EXPECT_TRUE(
      test::SameBytes(Dir(), doubleByte ? DirOf({tablePaper_, a_, so_}) : DirOf({a_, so_})));
}

}  // namespace
