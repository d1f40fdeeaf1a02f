// What only the Windows build does: the command line split by its own rule and taken as
// UTF-16, drive letters as target directories, the DIR file found whatever its letter
// case, and the forward slash as a separator.
#include <algorithm>
#include <filesystem>
#include <random>
#include <vector>

#include "EndToEnd.h"

namespace {

using test::OpenedRun;

class WindowsTest : public EndToEndTest {
 protected:
  // `name` (UTF-8) in the test's folder, joined as text: the C++ library's paths would take
  // its bytes for the code page's.
  std::string Utf8Path(const std::string& name) const { return dir_.Path().string() + "\\" + name; }
};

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
      {"\"a\tb\"", {"a\tb"}},    // but not between quotes; the line shows the tab as `?`
      {"a\\\"b c\"", {"b c"}},   // no escape: the backslash stays and separates the name
      {"\"open x", {"open x"}},  // an unclosed quote runs to the end
      {"*.txt", {"*.txt"}},      // no wildcard expansion
  };
  for (const TSplitCase& c : cases) {
    SCOPED_TRACE(c.commandLinePart);
    std::vector<std::string> lines = {"SUCCESS: Delete Mode Selected"};
    for (const std::string& name : c.names)
      lines.push_back("ERROR: Not Found In Archive: " + test::Shown(name));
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
  // A missing folder is made with its parents, up from the root of the drive.
  std::filesystem::remove_all(folder);
  ExpectRun(
      Run({"pack.img", "/x", folder + "\\new", name}),
      OpenedRun({"SUCCESS: Extract Mode Selected", "SUCCESS: Extracted From Archive: " + name}));
  EXPECT_EQ(test::ReadFile(folder + "\\new\\" + name), test::Pattern(2048, 3));
  std::filesystem::remove_all(folder);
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

// Thai letters are in none of the code pages the suite runs in.
const std::string kThai = "\xe0\xb8\xa0\xe0\xb8\xb2\xe0\xb8\x9e";  // three letters

// A character that the ANSI code page cannot hold exactly is never turned into another in a
// name: a `?` in its place once made a pattern of a name and deleted three entries, and a
// best-fit letter (an accented one without its accent) named a different entry. Such a
// name is refused for its step, whichever code page the run is in; a path may hold it.
TEST_F(WindowsTest, NamesTheCodePageCannotHoldAreRefused) {
  const std::string dir = test::Record(0, 0, "texture1.bin") + test::Record(0, 0, "model_01.bin") +
                          test::Record(0, 0, "abcdefgh.bin") + test::Record(0, 0, "tex.bin") +
                          test::Record(0, 0, "cafe.bin");
  std::filesystem::create_directories(dir_.Path() / "out");
  std::filesystem::create_directories(dir_.Path() / "mods");
  ASSERT_TRUE(os::WriteWholeFile(Utf8Path("mods\\" + kThai + ".bin"), "x"));
  struct TCase {
    std::vector<std::string> arguments;
    std::vector<std::string> lines;  // after the mode line
    std::vector<std::string> why;
  };
  const std::string notInCodePage = "Holds characters that the ANSI code page cannot hold";
  const std::vector<TCase> cases = {
      {{"pack.img", "/d", kThai + "1.bin"},
       {"SUCCESS: Delete Mode Selected", "ERROR: Not Found In Archive: ???1.bin"},
       {"Kestovar: ???1.bin: " + notInCodePage}},
      {{"pack.img", "/x", "out", "*", kThai},
       {"SUCCESS: Extract Mode Selected", "SUCCESS: Extracted From Archive: texture1.bin",
        "SUCCESS: Extracted From Archive: model_01.bin",
        "SUCCESS: Extracted From Archive: abcdefgh.bin", "SUCCESS: Extracted From Archive: tex.bin",
        "SUCCESS: Extracted From Archive: cafe.bin", "ERROR: Not Found In Archive: ???"},
       {"Kestovar: ???: " + notInCodePage}},
      {{"pack.img", "/a", "mods\\" + kThai + ".bin"},
       {"SUCCESS: Add Mode Selected", "ERROR: Cannot Add File: ???.bin"},
       {"Kestovar: mods\\???.bin: " + notInCodePage}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    MakePair("", dir);
    ExpectRun(RunTyped(c.arguments), OpenedRun(c.lines), c.why);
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

// A folder or file named in characters the code page lacks works for the archive, its DIR
// file, the source files, the extraction folder and the files extracted: the system takes
// every path in UTF-16. Such a path once could not be opened at all.
TEST_F(WindowsTest, AnyPathWorks) {
  const std::string folder = Utf8Path(kThai);
  ASSERT_TRUE(os::MakeFolder(folder));
  ASSERT_TRUE(os::MakeFolder(folder + "\\out " + kThai));
  ASSERT_TRUE(os::WriteWholeFile(folder + "\\texture.bin", "data"));
  const std::string img = folder + "\\" + kThai + ".img";
  const std::vector<std::string> created = {
      "SUCCESS: Archive Created Successfully", "SUCCESS: Create Mode Selected",
      "SUCCESS: Added To Archive: texture.bin", "SUCCESS: Archive Closed Successfully", ""};
  ExpectRun(RunTyped({img, "/n", folder + "\\texture.bin"}),
            test::Concat({test::BannerLines(), test::StatusLines(), created}));
  ExpectRun(RunTyped({img, "/a", folder + "/texture.bin"}),
            OpenedRun({"SUCCESS: Add Mode Selected", "SUCCESS: Added To Archive: texture.bin"}));
  ExpectRun(RunTyped({img, "/x", folder + "\\out " + kThai, "texture.bin"}),
            OpenedRun({"SUCCESS: Extract Mode Selected",
                       "SUCCESS: Extracted From Archive: texture.bin"}));
  std::string bytes;
  ASSERT_TRUE(os::ReadWholeFile(folder + "\\out " + kThai + "\\texture.bin", bytes));
  EXPECT_EQ(bytes, "data" + std::string(2044, '\0'));
  ASSERT_TRUE(os::ReadWholeFile(folder + "\\" + kThai + ".dir", bytes));
  EXPECT_EQ(bytes, test::Record(1, 1, "texture.bin"));
}

// Every path the tool opens or creates works past 260 characters, the temporary files
// beside the pair included: a pair created there once could never be changed again.
TEST_F(WindowsTest, LongPathsWorkForEveryStep) {
  std::string folder = dir_.Path().string();
  while (folder.size() < 270) {
    folder += "\\" + std::string(60, 'f');
    ASSERT_TRUE(os::MakeFolder(folder)) << folder.size();
  }
  ASSERT_TRUE(os::MakeFolder(folder + "\\out"));
  ASSERT_TRUE(os::WriteWholeFile(folder + "\\texture.bin", "data"));
  const std::string img = folder + "\\game.img";
  ExpectRun(Run({img, "/n"}),
            test::Concat({test::BannerLines(),
                          test::StatusLines(),
                          {"SUCCESS: Archive Created Successfully", "SUCCESS: Create Mode Selected",
                           "SUCCESS: Archive Closed Successfully", ""}}));
  for (int i = 0; i < 2; ++i) {
    ExpectRun(Run({img, "/a", folder + "\\texture.bin"}),
              OpenedRun({"SUCCESS: Add Mode Selected", "SUCCESS: Added To Archive: texture.bin"}));
  }
  ExpectRun(Run({img, "/x", folder + "\\out", "texture.bin"}),
            OpenedRun({"SUCCESS: Extract Mode Selected",
                       "SUCCESS: Extracted From Archive: texture.bin"}));
  ExpectRun(Run({img, "/r"}), OpenedRun({"SUCCESS: Rebuild Mode Selected",
                                         "SUCCESS: Archive Rebuilt: 1 Sectors Freed"}));
  ExpectRun(Run({img, "/l"}),
            OpenedRun({"SUCCESS: List Mode Selected", "         0          1  texture.bin",
                       "SUCCESS: Listed 1 Entries, 1 Sectors Referenced, 0 Sectors Unreferenced"}));
  std::string bytes;
  ASSERT_TRUE(os::ReadWholeFile(folder + "\\out\\texture.bin", bytes));
  EXPECT_EQ(bytes, "data" + std::string(2044, '\0'));
}

// In a double-byte code page the second byte of a character may have the value of `\`:
// such a name is a plain file name there, extracted by a pattern and typed alike. In a
// single-byte code page the same bytes do hold a `\`, and a pattern refuses the name.
TEST_F(WindowsTest, DoubleByteNamesWhoseSecondByteIsABackslash) {
  // "so" and "table" in Shift-JIS, each a lead byte and 0x5C.
  const std::string so = "\x83\x5c.bin", table = "\x95\x5c.bin";
  std::filesystem::create_directories(dir_.Path() / "out");
  MakePair(test::Pattern(2 * 2048, 8), test::Record(0, 1, so) + test::Record(1, 1, table));
  if (!os::DoubleByteCodePage()) {
    ExpectRun(Run({"pack.img", "/x", "out", "*"}),
              OpenedRun({"SUCCESS: Extract Mode Selected", "ERROR: Unsafe Name In Archive: " + so,
                         "ERROR: Unsafe Name In Archive: " + table}));
    return;
  }
  ExpectRun(Run({"pack.img", "/x", "out", "*", table}),
            OpenedRun({"SUCCESS: Extract Mode Selected", "SUCCESS: Extracted From Archive: " + so,
                       "SUCCESS: Extracted From Archive: " + table,
                       "SUCCESS: Extracted From Archive: " + table}));
  // The files bear the characters' names: read back through UTF-8.
  std::string bytes;
  ASSERT_TRUE(os::ReadWholeFile(Utf8Path("out\\\xe3\x82\xbd.bin"), bytes));
  EXPECT_EQ(bytes, test::Pattern(2 * 2048, 8).substr(0, 2048));
  ASSERT_TRUE(os::ReadWholeFile(Utf8Path("out\\\xe8\xa1\xa8.bin"), bytes));
  EXPECT_EQ(bytes, test::Pattern(2 * 2048, 8).substr(2048));
  ExpectRun(Run({"pack.img", "/l", table}),
            OpenedRun({"SUCCESS: List Mode Selected", "         1          1  " + table,
                       "SUCCESS: Listed 1 Entries, 2 Sectors Referenced, 0 Sectors Unreferenced"}));
}

// Cyrillic names in the Cyrillic code page: typed, matched and written as themselves.
TEST_F(WindowsTest, CyrillicNamesInTheCyrillicCodePage) {
  if (os::AnsiCodePage() != 1251)
    GTEST_SKIP() << "runs in code page 1251";
  const std::string text = "\xd1\x82\xd0\xb5\xd0\xba\xd1\x81\xd1\x82.bin";  // in UTF-8
  const std::string name = "\xf2\xe5\xea\xf1\xf2.bin";                      // in 1251
  std::filesystem::create_directories(dir_.Path() / "out");
  MakePair(test::Pattern(2048, 9), test::Record(0, 1, name));
  ExpectRun(
      RunTyped({"pack.img", "/x", "out", text}),
      OpenedRun({"SUCCESS: Extract Mode Selected", "SUCCESS: Extracted From Archive: " + name}));
  std::string bytes;
  ASSERT_TRUE(os::ReadWholeFile(Utf8Path("out\\" + text), bytes));
  EXPECT_EQ(bytes, test::Pattern(2048, 9));
  // A name list names the entry as well: in UTF-16 with its byte-order mark, as PowerShell
  // writes one, and in the code page without one, as cmd's redirections write.
  // U+0442 U+0435 U+043A U+0441 U+0442 ".bin", each unit low byte first.
  const std::string utf16(
      "\xff\xfe"
      "B\x04"
      "5\x04"
      ":\x04"
      "A\x04"
      "B\x04"
      ".\0b\0i\0n\0",
      20);
  test::WriteFile(dir_ / "utf16.lst", utf16);
  test::WriteFile(dir_ / "ansi.lst", name + "\r\n");
  ExpectRun(Run({"pack.img", "/l", "@utf16.lst", "@ansi.lst"}),
            OpenedRun({"SUCCESS: List Mode Selected", "         0          1  " + name,
                       "SUCCESS: Listed 1 Entries, 1 Sectors Referenced, 0 Sectors Unreferenced"}));
  ExpectRun(RunTyped({"pack.img", "/d", "\xd1\x82*"}),
            OpenedRun({"SUCCESS: Delete Mode Selected", "SUCCESS: Removed From Archive: " + name}));
  EXPECT_EQ(Dir(), "");
}

// A Windows folder ignores letter case beyond ASCII, so two entries whose names differ only
// in the case of such letters are one file there. The first entry written keeps it; the
// second gets an error, whether a pattern or typed names ask for both. The same entry asked
// for once more is written once more. Both used to report success, leaving the second's
// data under the first's name.
TEST_F(WindowsTest, TwoEntriesThatFoldToOneFileAreNotBothWritten) {
  struct TNames {
    unsigned codePage;
    std::string lower, upper;  // in the code page
  };
  const std::vector<TNames> names = {
      {1252, "caf\xe9.bin", "CAF\xc9.BIN"},
      {1251, "\xf2\xe5\xea\xf1\xf2\xf3\xf0\xe0.bin", "\xd2\xc5\xca\xd1\xd2\xd3\xd0\xc0.BIN"},
      {932, "\x82\x94\x82\x85\x82\x98.bin", "\x82\x73\x82\x64\x82\x77.bin"},  // fullwidth
  };
  const auto here = std::find_if(names.begin(), names.end(),
                                 [](const TNames& n) { return n.codePage == os::AnsiCodePage(); });
  if (here == names.end())
    GTEST_SKIP() << "runs in code page 1252, 1251 or 932";
  const std::string img = test::Pattern(2 * 2048, 13);
  MakePair(img, test::Record(0, 1, here->lower) + test::Record(1, 1, here->upper));
  const std::filesystem::path out = dir_.Path() / "out";
  struct TCase {
    std::vector<std::string> requested;
    std::vector<std::string> lines;
    std::size_t refused;  // lines refused, each with its reason
  };
  const std::string ok = "SUCCESS: Extracted From Archive: ";
  const std::string refused = "ERROR: Cannot Extract File: ";
  const std::vector<TCase> cases = {
      {{"*"}, {ok + here->lower, refused + here->upper}, 1},
      {{here->lower, here->upper, here->lower},
       {ok + here->lower, refused + here->upper, ok + here->lower},
       1},
      {{here->upper, here->lower}, {ok + here->upper, refused + here->lower}, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.requested));
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    std::vector<std::string> arguments = {"pack.img", "/x", "out"};
    arguments.insert(arguments.end(), c.requested.begin(), c.requested.end());
    std::vector<std::string> lines = {"SUCCESS: Extract Mode Selected"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    // Only the folder part of the path is compared: the name refused differs by case.
    ExpectRun(Run(arguments), OpenedRun(lines),
              std::vector<std::string>(c.refused, "Kestovar: out\\"));
    // One file, holding the entry written first.
    std::vector<std::filesystem::path> files;
    for (const auto& item : std::filesystem::directory_iterator(out))
      files.push_back(item.path());
    ASSERT_EQ(files.size(), 1u);
    const bool upperFirst = c.requested[0] == here->upper;
    std::string bytes;
    ASSERT_TRUE(os::ReadWholeFile(files[0].u8string(), bytes));
    EXPECT_TRUE(test::SameBytes(bytes, img.substr(upperFirst ? 2048 : 0, 2048)));
  }
}

// The command prompt hands `*` and `?` over as typed, so the tool expands them in the file
// arguments of add and create: each regular file they match in that folder, in name order
// with letter case ignored; `*.*` matches every name, as it does for the command prompt,
// but the tool's own files, such as what a change keeps for an undo beside a pair.
TEST_F(WindowsTest, WildcardsInFileArgumentsAreExpanded) {
  std::filesystem::create_directories(dir_.Path() / "mods" / "folder.bin");
  for (const char* name : {"b.bin", "A.bin", "c.txt", "noext", "ab.bin", "old.img.kestovar-undo",
                           "old.dir.kestovar-undo"})
    test::WriteFile(dir_ / ("mods\\" + std::string(name)), name);
  struct TCase {
    std::string argument;
    std::vector<std::string> added;  // empty: nothing matches
  };
  const std::vector<TCase> cases = {
      {"mods\\*.bin", {"A.bin", "ab.bin", "b.bin"}},
      {"mods/?.bin", {"A.bin", "b.bin"}},
      {"mods\\*.*", {"A.bin", "ab.bin", "b.bin", "c.txt", "noext"}},
      {"mods\\*", {"A.bin", "ab.bin", "b.bin", "c.txt", "noext"}},
      {"mods\\*.zip", {}},
      {"none\\*.bin", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.argument);
    MakePair("", "");
    std::vector<std::string> lines = {"SUCCESS: Add Mode Selected"};
    std::string dir;
    std::uint32_t at = 0;
    for (const std::string& name : c.added) {
      lines.push_back("SUCCESS: Added To Archive: " + name);
      dir += test::Record(at++, 1, name);
    }
    if (c.added.empty())
      lines.push_back("ERROR: File Not Found: " + c.argument);
    ExpectRun(Run({"pack.img", "/a", c.argument}), OpenedRun(lines));
    EXPECT_EQ(Dir(), dir);
  }
}

// What a user types into cmd: the wildcard reaches the tool untouched and adds the folder.
TEST_F(WindowsTest, AFolderIsAddedThroughAWildcardFromCmd) {
  MakePair("", "");
  std::filesystem::create_directories(dir_.Path() / "mods");
  test::WriteFile(dir_ / "mods\\texture.bin", "t");
  test::WriteFile(dir_ / "mods\\model.bin", "m");
  std::string tool = test::KestovarBinary();
  std::replace(tool.begin(), tool.end(), '/', '\\');
  const os::TChildResult result =
      os::RunChild("C:\\windows\\system32\\cmd.exe", {"/c", tool, "pack.img", "/a", "mods\\*.bin"},
                   dir_.Path().string());
  ExpectRun(result, OpenedRun({"SUCCESS: Add Mode Selected", "SUCCESS: Added To Archive: model.bin",
                               "SUCCESS: Added To Archive: texture.bin"}));
  EXPECT_EQ(Dir(), test::Record(0, 1, "model.bin") + test::Record(1, 1, "texture.bin"));
}

// `*.*` in the archive's own folder means the other files there: a wildcard never matches
// a file of the held pair, which it knows by identity, so another name of the same file
// (a hard link) is passed over too. A create never takes in the pair it has just made.
// A typed name of the pair is still refused.
TEST_F(WindowsTest, WildcardsPassOverTheHeldPair) {
  MakePair("", "");
  test::WriteFile(dir_ / "a.bin", "a");
  test::WriteFile(dir_ / "b.txt", "b");
  std::filesystem::create_hard_link(dir_.Path() / "pack.dir", dir_.Path() / "link.bin");
  const std::vector<std::string> added = {"SUCCESS: Add Mode Selected",
                                          "SUCCESS: Added To Archive: a.bin",
                                          "SUCCESS: Added To Archive: b.txt"};
  ExpectRun(Run({"pack.img", "/a", "*.*"}), OpenedRun(added));
  EXPECT_EQ(Dir(), test::Record(0, 1, "a.bin") + test::Record(1, 1, "b.txt"));
  ExpectRun(Run({"PACK.IMG", "/a", "pack.*"}),
            OpenedRun({"SUCCESS: Add Mode Selected", "ERROR: File Not Found: pack.*"}));
  ExpectRun(Run({"pack.img", "/a", "PACK.DIR"}),
            OpenedRun({"SUCCESS: Add Mode Selected", "ERROR: Cannot Add File: PACK.DIR"}),
            {"Kestovar: PACK.DIR: File belongs to the open archive"});
  EXPECT_EQ(Dir(), test::Record(0, 1, "a.bin") + test::Record(1, 1, "b.txt"));
  // The new pair, not the old one, is the held pair of a create.
  std::filesystem::remove(dir_.Path() / "link.bin");
  ExpectRun(
      Run({"new.img", "/n", "*.*"}),
      test::Concat({test::BannerLines(),
                    test::StatusLines(),
                    {"SUCCESS: Archive Created Successfully", "SUCCESS: Create Mode Selected",
                     "SUCCESS: Added To Archive: a.bin", "SUCCESS: Added To Archive: b.txt",
                     "SUCCESS: Added To Archive: pack.dir", "SUCCESS: Added To Archive: pack.img"},
                    {"SUCCESS: Archive Closed Successfully", ""}}));
  EXPECT_EQ(test::ReadFile(dir_ / "new.dir"),
            test::Record(0, 1, "a.bin") + test::Record(1, 1, "b.txt") +
                test::Record(2, 1, "pack.dir") + test::Record(3, 2, "pack.img"));
}

// Notepad leaves a blank at the end of a line unseen; no stored name may have one, so the
// lines of a text list lose the blanks around them.
TEST_F(WindowsTest, ListLinesLoseTheBlanksAroundThem) {
  MakePair(test::Pattern(2 * 2048, 4),
           test::Record(0, 1, "texture.bin") + test::Record(1, 1, "model bin"));
  test::WriteFile(dir_ / "names.txt", "texture.bin \r\n\t model bin\t\r\n  \r\n");
  ExpectRun(
      Run({"pack.img", "/d", "@names.txt"}),
      OpenedRun({"SUCCESS: Delete Mode Selected", "SUCCESS: Removed From Archive: texture.bin",
                 "SUCCESS: Removed From Archive: model bin"}));
  EXPECT_EQ(Dir(), "");
}

// `> log 2>&1` puts both streams in one file: a name reads the same in the line on standard
// output and in its reason on standard error, both in the ANSI code page.
TEST_F(WindowsTest, RedirectedOutputAndErrorShareTheAnsiCodePage) {
  if (os::AnsiCodePage() != 1251)
    GTEST_SKIP() << "runs in code page 1251";
  MakePair("", "");
  const std::string text = "\xd1\x82\xd0\xb5\xd0\xba\xd1\x81\xd1\x82.lst";  // in UTF-8
  const std::string name = "\xf2\xe5\xea\xf1\xf2.lst";                      // in 1251
  ExpectRun(RunTyped({"pack.img", "/d", "@" + text}),
            OpenedRun({"SUCCESS: Delete Mode Selected", "ERROR: File Not Found: @" + name}),
            {"Kestovar: " + name + ": "});
}

// A character the code page lacks shows as `?` on both redirected streams. Standard error
// once put a best-fit letter in its place: `café.bin` read `caf?.bin` in the ERROR line and
// `cafe.bin`, another entry's name, in its reason. U+015C (S circumflex) and U+00E9 (e
// acute): no code page the suite runs in holds both, and each has a best-fit letter in one.
TEST_F(WindowsTest, RedirectedErrorShowsALackingCharacterAsOutputDoes) {
  MakePair("", test::Record(0, 0, "Se.bin"));
  const os::TChildResult result = RunTyped({"pack.img", "/d", "\xc5\x9c\xc3\xa9.bin"});
  const std::vector<std::string> lines = test::Lines(result.Stdout);
  const std::string error = "ERROR: Not Found In Archive: ";
  ASSERT_GE(lines.size(), 11u) << result.Stdout;
  ASSERT_EQ(lines[10].compare(0, error.size(), error), 0) << result.Stdout;
  const std::string shown = lines[10].substr(error.size());
  EXPECT_NE(shown.find('?'), std::string::npos) << shown;
  EXPECT_EQ(
      test::Lines(result.Stderr),
      std::vector<std::string>({"Kestovar: " + shown +
                                ": Holds characters that the ANSI code page cannot hold exactly"}));
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_EQ(Dir(), test::Record(0, 0, "Se.bin"));
}

// A stored name whose bytes the code page cannot read as characters shows `?` for each
// such byte and keeps the rest: in a double-byte code page 0xE9 begins a character that `.`
// cannot end, and converted whole the two became one stand-in character, `.` and all.
// Elsewhere 0xE9 is a letter, and redirected output gives the stored bytes back.
TEST_F(WindowsTest, NameTheCodePageCannotReadShowsMarksAndKeepsTheRest) {
  MakePair(test::Pattern(2048, 7), test::Record(0, 1, "caf\xe9.bin"));
  const os::TChildResult result = RunTyped({"--names", "pack.img", "/l"});
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(test::Lines(result.Stdout),
            std::vector<std::string>{os::DoubleByteCodePage() ? "caf?.bin" : "caf\xe9.bin"});
}

// A command prompt shares its console with the program: an archive typed alone shows the
// usage and the run ends at once, without waiting for a key.
TEST_F(WindowsTest, AnArchiveAloneFromCmdShowsTheUsage) {
  MakePair("", "");
  std::string tool = test::KestovarBinary();
  std::replace(tool.begin(), tool.end(), '/', '\\');
  const os::TChildResult result = os::RunChild("C:\\windows\\system32\\cmd.exe",
                                               {"/c", tool, "pack.img"}, dir_.Path().string());
  EXPECT_EQ(test::Lines(result.Stdout), test::Concat({test::BannerLines(), test::UsageLines()}));
  EXPECT_EQ(result.Stderr, "");
  EXPECT_EQ(result.ExitCode, 2);
}

}  // namespace
