// What only the Windows build does: the command line split by its own rule and taken as
// UTF-16, drive letters as target directories, the DIR file found whatever its letter
// case, and the forward slash as a separator.
#include <filesystem>
#include <random>
#include <vector>

#include "EndToEnd.h"

namespace {

using test::OpenedRun;

class WindowsTest : public EndToEndTest {};

// Arguments holding a double quote go onto the command line exactly as written here.
TEST_F(WindowsTest, CommandLineIsSplitAtBlanksWithQuotesGrouping) {
  MakePair("", "");
  struct TSplitCase {
    std::string commandLinePart;
    std::vector<std::string> names;
  };
  const std::vector<TSplitCase> cases = {
      {"\"a b\"", {"a b"}},
      {"a\" \"b", {"a b"}},
      {"\"\" z", {"z"}},      // an empty argument is dropped
      {"\"\"\"\" z", {"z"}},  // two empty pairs make one empty argument
      {"\" \"", {" "}},       // a quoted blank is an argument
      {"a\tb\x01"
       "c\"\"",
       {"a", "b", "c"}},         // control characters split
      {"\"a\tb\"", {"a\tb"}},    // but not between quotes
      {"a\\\"b c\"", {"b c"}},   // no escape: the backslash stays and separates the name
      {"\"open x", {"open x"}},  // an unclosed quote runs to the end
      {"*.txt", {"*.txt"}},      // no wildcard expansion
  };
  for (const TSplitCase& c : cases) {
    SCOPED_TRACE(c.commandLinePart);
    std::vector<std::string> lines = {"SUCCESS: Delete Mode Selected"};
    for (const std::string& name : c.names)
      lines.push_back("ERROR: Not Found In Archive: " + name);
    ExpectRun(Run({"pack.img", "/d", c.commandLinePart}), OpenedRun(lines));
  }
}

TEST_F(WindowsTest, QuotedPathWithBlanksIsAddedUnderItsName) {
  MakePair("", "");
  test::WriteFile(dir_ / "my file.txt", "abc");
  ExpectRun(Run({"pack.img", "/a", "\"my file.txt\""}),
            OpenedRun({"SUCCESS: Add Mode Selected", "SUCCESS: Added To Archive: my file.txt"}));
  EXPECT_EQ(Dir(), test::Record(0, 1, "my file.txt"));
  EXPECT_EQ(Img(), "abc" + std::string(2045, '\0'));
}

TEST_F(WindowsTest, DriveLetterTargetDirectories) {
  const std::string id = std::to_string(std::random_device{}() % 1000000000u);
  const std::string name = "k" + id + ".bin";
  MakePair(test::Pattern(2048, 3), test::Record(0, 1, name));
  const std::string folder = "C:\\kestovar-" + id;
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  struct TTargetCase {
    std::string argument;
    std::string written;
  };
  const std::vector<TTargetCase> cases = {
      {folder, folder + "\\" + name},
      {folder + "\\", folder + "\\" + name},
      {"C:", "C:\\" + name},  // the root of the drive, not its current directory
  };
  for (const TTargetCase& c : cases) {
    SCOPED_TRACE(c.argument);
    ExpectRun(
        Run({"pack.img", "/x", c.argument, name}),
        OpenedRun({"SUCCESS: Extract Mode Selected", "SUCCESS: Extracted From Archive: " + name}));
    EXPECT_EQ(test::ReadFile(c.written), test::Pattern(2048, 3));
    std::filesystem::remove(c.written);
  }
  std::filesystem::remove_all(folder);
  ExpectRun(Run({"pack.img", "/x", folder, name}),
            OpenedRun({"SUCCESS: Extract Mode Selected",
                       "ERROR: Cannot Find Directory: " + folder + "\\"}));
}

TEST_F(WindowsTest, UpperCaseImgPathFindsItsDirFileInAnyCase) {
  test::WriteFile(dir_ / "pack.img", "");
  test::WriteFile(dir_ / "pack.DIR", test::Record(0, 0, "x") + test::Record(0, 0, "y"));
  ExpectRun(Run({"PACK.IMG", "/d", "x"}),
            OpenedRun({"SUCCESS: Delete Mode Selected", "SUCCESS: Removed From Archive: x"}));
  EXPECT_EQ(test::ReadFile(dir_ / "pack.DIR"), test::Record(0, 0, "y"));
}

// `/` separates as `\` does: `sub/file.txt` adds the entry file.txt, and extracting it by
// either spelling writes file.txt in the target folder.
TEST_F(WindowsTest, ForwardSlashSeparatesLikeABackslash) {
  MakePair("", "");
  std::filesystem::create_directories(dir_.Path() / "sub");
  std::filesystem::create_directories(dir_.Path() / "out");
  test::WriteFile(dir_ / "sub\\file.txt", "data");
  ExpectRun(Run({"pack.img", "/a", "sub/file.txt"}),
            OpenedRun({"SUCCESS: Add Mode Selected", "SUCCESS: Added To Archive: file.txt"}));
  EXPECT_EQ(Dir(), test::Record(0, 1, "file.txt"));
  ExpectRun(
      Run({"pack.img", "/x", "out/", "sub/file.txt", "sub\\file.txt"}),
      OpenedRun({"SUCCESS: Extract Mode Selected", "SUCCESS: Extracted From Archive: file.txt",
                 "SUCCESS: Extracted From Archive: file.txt"}));
  EXPECT_EQ(test::ReadFile(dir_ / "out\\file.txt"), "data" + std::string(2044, '\0'));
}

// The DIR file's extension is looked for after the last separator, `/` included:
// `data.old/pack` once paired with data.dir, another archive's DIR file, which a later
// rebuild then cut the IMG file down to.
TEST_F(WindowsTest, DirFileIsFoundAfterTheLastSlash) {
  std::filesystem::create_directories(dir_.Path() / "data.old");
  test::WriteFile(dir_ / "data.img", test::Pattern(2048, 7));
  test::WriteFile(dir_ / "data.dir", test::Record(0, 1, "other.bin"));
  test::WriteFile(dir_ / "p.bin", "p");
  ExpectRun(Run({"data.old/pack", "/n", "p.bin"}),
            test::Concat({test::BannerLines(),
                          test::StatusLines(),
                          {"SUCCESS: Archive Created Successfully", "SUCCESS: Create Mode Selected",
                           "SUCCESS: Added To Archive: p.bin",
                           "SUCCESS: Archive Closed Successfully", ""}}));
  EXPECT_EQ(test::ReadFile(dir_ / "data.old\\pack.dir"), test::Record(0, 1, "p.bin"));
  EXPECT_EQ(test::ReadFile(dir_ / "data.dir"), test::Record(0, 1, "other.bin"));
  EXPECT_EQ(test::ReadFile(dir_ / "data.img"), test::Pattern(2048, 7));
}

// A source given as `../mods/c.bin` is stored as c.bin, and extracting that name writes
// into the target folder: it once wrote back over the source, outside the folder.
TEST_F(WindowsTest, ARelativeSourceNeverLeadsExtractionOutOfItsFolder) {
  for (const char* folder : {"game", "mods", "out"})
    std::filesystem::create_directories(dir_.Path() / folder);
  test::WriteFile(dir_ / "game\\pack.img", "");
  test::WriteFile(dir_ / "game\\pack.dir", "");
  test::WriteFile(dir_ / "mods\\c.bin", "source");
  const std::filesystem::path game = dir_.Path() / "game";
  ExpectRun(test::RunKestovar(game, {"pack.img", "/a", "../mods/c.bin"}),
            OpenedRun({"SUCCESS: Add Mode Selected", "SUCCESS: Added To Archive: c.bin"}));
  EXPECT_EQ(test::ReadFile(dir_ / "game\\pack.dir"), test::Record(0, 1, "c.bin"));
  ExpectRun(
      test::RunKestovar(game, {"pack.img", "/x", "..\\out", "../mods/c.bin"}),
      OpenedRun({"SUCCESS: Extract Mode Selected", "SUCCESS: Extracted From Archive: c.bin"}));
  EXPECT_EQ(test::ReadFile(dir_ / "out\\c.bin"), "source" + std::string(2042, '\0'));
  EXPECT_EQ(test::ReadFile(dir_ / "mods\\c.bin"), "source");
}

// A character that the ANSI code page cannot hold exactly is never turned into another: a
// `?` in its place once made a pattern of a name and deleted three entries, and a best-fit
// letter (an accented one without its accent) named a different entry. Such an argument is
// refused for its step, whichever code page the run is in.
TEST_F(WindowsTest, ArgumentsTheCodePageCannotHoldAreRefused) {
  const std::string dir = test::Record(0, 0, "texture1.bin") + test::Record(0, 0, "model_01.bin") +
                          test::Record(0, 0, "abcdefgh.bin") + test::Record(0, 0, "tex.bin") +
                          test::Record(0, 0, "cafe.bin");
  std::filesystem::create_directories(dir_.Path() / "out");
  // Thai letters are in none of the code pages the suite runs in.
  const std::string thai = "\xe0\xb8\xa0\xe0\xb8\xb2\xe0\xb8\x9e";  // three letters
  struct TCase {
    std::vector<std::string> arguments;
    std::vector<std::string> lines;  // after the banner and the status header
    std::vector<std::string> why;
  };
  const std::vector<TCase> cases = {
      {{"pack.img", "/d", thai + "1.bin"},
       {"SUCCESS: Archive Opened Successfully", "SUCCESS: Delete Mode Selected",
        "ERROR: Not Found In Archive: ???1.bin", "SUCCESS: Archive Closed Successfully", ""},
       {"Kestovar: ???1.bin: "}},
      {{"pack.img", "/x", "out", "*", thai},
       {"SUCCESS: Archive Opened Successfully", "SUCCESS: Extract Mode Selected",
        "SUCCESS: Extracted From Archive: texture1.bin",
        "SUCCESS: Extracted From Archive: model_01.bin",
        "SUCCESS: Extracted From Archive: abcdefgh.bin", "SUCCESS: Extracted From Archive: tex.bin",
        "SUCCESS: Extracted From Archive: cafe.bin", "ERROR: Not Found In Archive: ???",
        "SUCCESS: Archive Closed Successfully", ""},
       {"Kestovar: ???: "}},
      {{"pack.img", "/x", thai, "tex.bin"},
       {"SUCCESS: Archive Opened Successfully", "SUCCESS: Extract Mode Selected",
        "ERROR: Cannot Find Directory: ???\\", "SUCCESS: Archive Closed Successfully", ""},
       {"Kestovar: ???: "}},
      {{"pack.img", "/a", "mods\\" + thai + ".bin"},
       {"SUCCESS: Archive Opened Successfully", "SUCCESS: Add Mode Selected",
        "ERROR: Cannot Add File: ???.bin", "SUCCESS: Archive Closed Successfully", ""},
       {"Kestovar: mods\\???.bin: "}},
      {{thai + ".img", "/l"}, {"ERROR: Cannot Find Archive: ???.img", ""}, {"Kestovar: ???.img: "}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    MakePair("", dir);
    std::vector<std::string> lines =
        test::Concat({test::BannerLines(), test::StatusLines(), c.lines});
    if (c.arguments[1] == "/l")
      lines = test::Concat({lines, test::UsageLines()});
    ExpectRun(RunTyped(c.arguments), lines, c.why);
    EXPECT_EQ(Dir(), dir);
  }
  // An accented letter that the code page lacks must not lose its accent on the way in.
  MakePair("", dir);
  const os::TChildResult result = RunTyped({"pack.img", "/d", "caf\xc3\xa9.bin"});
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_EQ(test::Lines(result.Stdout).at(10).compare(0, 32, "ERROR: Not Found In Archive: caf"), 0)
      << result.Stdout;
  EXPECT_EQ(Dir(), dir);
}

}  // namespace
