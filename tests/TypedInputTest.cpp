// What a user types never does more than was asked: a pattern matches whole, a name that
// would not read back the same is refused, the held pair is never a source, extraction
// stays inside its folder, and the exit status and standard error say what was not done.
#include <filesystem>
#include <set>
#include <thread>

#include "EndToEnd.h"

namespace {

namespace fs = std::filesystem;
using test::OpenedRun;
using test::Record;
using test::TOn;

class TypedInputTest : public EndToEndTest {
 protected:
  // Everything in the test's folder, below it included, as paths relative to it.
  std::set<std::string> FolderContents() const {
    std::set<std::string> found;
    for (const fs::directory_entry& item : fs::recursive_directory_iterator(dir_.Path()))
      found.insert(fs::relative(item.path(), dir_.Path()).generic_string());
    return found;
  }
};

// The folder part of a pattern is part of what it matches: `textures/*` once removed every
// entry, since only `*` was left of it.
TEST_F(TypedInputTest, PatternIsMatchedWholeWithItsFolderPart) {
  const std::string dir = Record(0, 1, "tex.bin") + Record(1, 1, "model.bin") +
                          Record(2, 1, "textures/a.bin") + Record(3, 1, "textures\\b.bin");
  fs::create_directory(dir_.Path() / "out");
  struct TCase {
    std::string mode;
    std::string pattern;
    std::vector<std::string> lines;  // after the mode line
    TOn on = TOn::Both;
  };
  const std::vector<TCase> cases = test::RowsHere<TCase>({
      {"/d", "textures/*", {"SUCCESS: Removed From Archive: textures/a.bin"}},
      {"/d", "textures\\*", {"SUCCESS: Removed From Archive: textures\\b.bin"}},
      {"/d", "mods/*.bin", {"ERROR: Not Found In Archive: mods/*.bin"}},
      {"/d", "mods\\*.bin", {"ERROR: Not Found In Archive: mods\\*.bin"}},
      {"/d", "C:*", {"ERROR: Not Found In Archive: C:*"}},
      {"/l",
       "out/t*",
       {"ERROR: Not Found In Archive: out/t*",
        "SUCCESS: Listed 0 Entries, 4 Sectors Referenced, 0 Sectors Unreferenced"}},
      {"/x", "mods/*", {"ERROR: Not Found In Archive: mods/*"}},
  });
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mode + " " + c.pattern);
    MakePair(test::Pattern(4 * 2048, 1), dir);
    std::vector<std::string> arguments = {"pack.img", c.mode};
    if (c.mode == "/x")
      arguments.push_back("out");
    arguments.push_back(c.pattern);
    const std::string modeLine = c.mode == "/d"   ? "SUCCESS: Delete Mode Selected"
                                 : c.mode == "/l" ? "SUCCESS: List Mode Selected"
                                                  : "SUCCESS: Extract Mode Selected";
    ExpectRun(Run(arguments), OpenedRun(test::Concat({{modeLine}, c.lines})));
    if (c.lines[0].compare(0, 7, "ERROR: ") == 0) {
      EXPECT_EQ(Dir(), dir);
    }
  }
  EXPECT_TRUE(fs::is_empty(dir_.Path() / "out"));
}

// A stored name is the file's name cut to 24 bytes and trimmed; a name that would not read
// back the same is refused before anything is stored for it, so two long names that share
// their first 24 bytes no longer replace each other.
TEST_F(TypedInputTest, AddRefusesANameThatWouldNotReadBackTheSame) {
  struct TCase {
    std::string name;
    bool stored;
    TOn on = TOn::Both;
  };
  const std::vector<TCase> cases = test::RowsHere<TCase>({
      {"very_long_texture_name_v1_final.bin", false},
      {"abcdefghijklmnopqrstuvwxy", false},  // 25 bytes
      {"abcdefghijklmnopqrstuvwx", true},    // 24 bytes: stored whole
      {" lead.bin", false},
      {"trail.bin ", false, TOn::Posix},  // Windows drops a trailing blank itself
      {"cr.bin\r", false, TOn::Posix},
      {"\ttab.bin", false, TOn::Posix},
      {"inner blank.bin", true},
  });
  for (const TCase& c : cases) {
    SCOPED_TRACE("[" + c.name + "]");
    MakePair("", Record(0, 0, "keep.bin"));
    test::WriteFile(dir_ / c.name, "data");
    const std::vector<std::string> lines = {
        "SUCCESS: Add Mode Selected",
        (c.stored ? "SUCCESS: Added To Archive: " : "ERROR: Cannot Add File: ") +
            test::Shown(c.name)};
    ExpectRun(Run({"pack.img", "/a", c.name}), OpenedRun(lines),
              c.stored ? std::vector<std::string>() : std::vector<std::string>{"Kestovar: "});
    EXPECT_EQ(Dir(), Record(0, 0, "keep.bin") + (c.stored ? Record(0, 1, c.name) : ""));
    EXPECT_EQ(Img(), c.stored ? "data" + std::string(2044, '\0') : "");
    fs::remove(dir_ / c.name);
  }
}

// Two files whose names share their first 24 bytes once both said SUCCESS and left one
// entry holding the second file's data.
TEST_F(TypedInputTest, LongNamesSharingTheirStartNeverReplaceEachOther) {
  MakePair("", "");
  const std::string v1 = "very_long_texture_name_v1_final.bin",
                    v2 = "very_long_texture_name_v2_final.bin";
  test::WriteFile(dir_ / v1, "one");
  test::WriteFile(dir_ / v2, "two");
  ExpectRun(Run({"pack.img", "/a", v1, v2}),
            OpenedRun({"SUCCESS: Add Mode Selected", "ERROR: Cannot Add File: " + v1,
                       "ERROR: Cannot Add File: " + v2}),
            {"Kestovar: " + v1 + ": ", "Kestovar: " + v2 + ": "});
  EXPECT_EQ(Dir(), "");
  EXPECT_EQ(Img(), "");
}

// Entries that other tools stored under cut or blank-edged names are still found by the
// names they were added under, and extracted under those names.
TEST_F(TypedInputTest, StoredCutNamesAreStillFoundByTheirLongName) {
  const std::string longName = "abcdefghijklmnopqrstuvwxyz1234";
  const std::string dir = Record(0, 1, longName.substr(0, 24)) + Record(1, 1, " lead.bin");
  MakePair(test::Pattern(2 * 2048, 2), dir);
  fs::create_directory(dir_.Path() / "out");
  ExpectRun(
      Run({"pack.img", "/x", "out", longName, " lead.bin"}),
      OpenedRun({"SUCCESS: Extract Mode Selected", "SUCCESS: Extracted From Archive: " + longName,
                 "SUCCESS: Extracted From Archive:  lead.bin"}));
  EXPECT_EQ(test::ReadFile(dir_ / ("out/" + longName)), test::Pattern(2 * 2048, 2).substr(0, 2048));
  EXPECT_EQ(test::ReadFile(dir_ / "out/lead.bin"), test::Pattern(2 * 2048, 2).substr(2048));
  ExpectRun(
      Run({"pack.img", "/d", longName, " lead.bin"}),
      OpenedRun({"SUCCESS: Delete Mode Selected", "SUCCESS: Removed From Archive: " + longName,
                 "SUCCESS: Removed From Archive:  lead.bin"}));
  EXPECT_EQ(Dir(), "");
}

// `/a game.img` once appended the archive to itself. However the argument reaches a file of
// the held pair, it is refused and nothing is added.
TEST_F(TypedInputTest, TheHeldPairIsNeverASource) {
  const std::string img = test::Pattern(2048, 3), dir = Record(0, 1, "old.bin");
  fs::create_directory(dir_.Path() / "sub");
  struct TCase {
    std::string argument;
    std::string name;  // as the line shows it
    TOn on = TOn::Both;
  };
  std::vector<TCase> cases = test::RowsHere<TCase>({
      {"pack.img", "pack.img"},
      {"pack.dir", "pack.dir"},
      {test::NativeSeparators("./pack.img"), "pack.img"},
      {test::NativeSeparators("sub/../pack.dir"), "pack.dir"},
      {"PACK.IMG", "PACK.IMG", TOn::Windows},
      {"hard.bin", "hard.bin"},
      {"soft.bin", "soft.bin", TOn::Posix},
  });
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.argument);
    MakePair(img, dir);
    fs::remove(dir_ / "hard.bin");
    fs::create_hard_link(dir_ / "pack.img", dir_ / "hard.bin");
    if (test::RunsHere(TOn::Posix) && !fs::is_symlink(dir_ / "soft.bin"))
      fs::create_symlink("pack.dir", dir_ / "soft.bin");
    ExpectRun(Run({"pack.img", "/a", c.argument}),
              OpenedRun({"SUCCESS: Add Mode Selected", "ERROR: Cannot Add File: " + c.name}),
              {"Kestovar: " + c.argument + ": "});
    EXPECT_TRUE(test::SameBytes(Img(), img));
    EXPECT_EQ(Dir(), dir);
  }
  // A new pair is held from its creation on: it cannot be a source of its own create.
  ExpectRun(Run({"new.img", "/n", "new.img"}),
            test::Concat(
                {test::BannerLines(),
                 test::StatusLines(),
                 {"SUCCESS: Archive Created Successfully", "SUCCESS: Create Mode Selected",
                  "ERROR: Cannot Add File: new.img", "SUCCESS: Archive Closed Successfully", ""}}),
            {"Kestovar: new.img: "});
  EXPECT_EQ(test::ReadFile(dir_ / "new.img"), "");
  EXPECT_EQ(test::ReadFile(dir_ / "new.dir"), "");
}

// A typed name becomes a file in the target folder by its file-name part trimmed of blanks
// and control characters; one that leaves nothing to name a plain file there is refused.
TEST_F(TypedInputTest, ExtractionWritesOnlyInsideItsTargetFolder) {
  MakePair(test::Pattern(2048, 4), Record(0, 1, "name.bin"));
  fs::create_directories(dir_.Path() / "work" / "out");
  struct TCase {
    std::string typed;
    std::string shown;    // the line shows the requested name untrimmed, control bytes as `?`
    std::string written;  // empty: refused
    TOn on = TOn::Both;
  };
  const std::vector<TCase> cases = test::RowsHere<TCase>({
      {"name.bin\r", "name.bin?", "name.bin"},
      {" name.bin", " name.bin", "name.bin"},
      {"   ", "   ", ""},
      {"..", "..", ""},
      {".", ".", ""},
      {test::NativeSeparators("sub/.."), "..", ""},
      {"\t\r", "??", ""},
      {"CON", "CON", "", TOn::Windows},
      {"nul.bin", "nul.bin", "", TOn::Windows},
  });
  const std::set<std::string> before = FolderContents();
  for (const TCase& c : cases) {
    SCOPED_TRACE("[" + c.typed + "]");
    const std::string line =
        c.written.empty() ? "ERROR: Cannot Extract File: " : "SUCCESS: Extracted From Archive: ";
    // The reason names the argument as typed, whose name part may be empty.
    ExpectRun(Run({"pack.img", "/x", test::NativeSeparators("work/out"), c.typed}),
              OpenedRun({"SUCCESS: Extract Mode Selected", line + c.shown}),
              c.written.empty()
                  ? std::vector<std::string>{"Kestovar: " + test::Shown(c.typed) + ": "}
                  : std::vector<std::string>());
    std::set<std::string> expected = before;
    if (!c.written.empty())
      expected.insert("work/out/" + c.written);
    EXPECT_EQ(FolderContents(), expected);
    fs::remove(dir_.Path() / "work" / "out" / "name.bin");
  }
}

// On POSIX only `/` separates: `\` and `:` are characters of a file name like any other,
// so these files are found and their names taken whole, names that add then refuses to
// store, since Windows could not extract them.
TEST_F(TypedInputTest, OnPosixOnlyTheSlashSeparates) {
  if (!test::RunsHere(TOn::Posix))
    GTEST_SKIP() << "Windows separates at `\\`, `/` and `:`";
  MakePair("", "");
  fs::create_directory(dir_.Path() / "sub");
  test::WriteFile(dir_ / "sub/a:b.txt", "colon");
  test::WriteFile(dir_ / "c\\d.txt", "backslash");
  const std::string separator = "Name holds a path separator (/, \\ or :)";
  ExpectRun(Run({"pack.img", "/a", "sub/a:b.txt", "c\\d.txt"}),
            OpenedRun({"SUCCESS: Add Mode Selected", "ERROR: Cannot Add File: a:b.txt",
                       "ERROR: Cannot Add File: c\\d.txt"}),
            {"Kestovar: sub/a:b.txt: " + separator, "Kestovar: c\\d.txt: " + separator});
  EXPECT_EQ(Dir(), "");
  // The DIR file of an IMG path is found after the last `/` only.
  fs::create_directory(dir_.Path() / "data.old");
  ExpectRun(Run({"data.old/pack", "/n"}),
            test::Concat({test::BannerLines(),
                          test::StatusLines(),
                          {"SUCCESS: Archive Created Successfully", "SUCCESS: Create Mode Selected",
                           "SUCCESS: Archive Closed Successfully", ""}}));
  EXPECT_TRUE(fs::exists(dir_.Path() / "data.old" / "pack.dir"));
}

// 0 when everything asked was done, 2 when something was not or the arguments were
// incomplete or wrong; a script tells them apart without reading the lines.
TEST_F(TypedInputTest, ExitStatusSaysWhetherEverythingWasDone) {
  test::WriteFile(dir_ / "file.bin", "x");
  struct TCase {
    std::vector<std::string> arguments;
    int status;
  };
  const std::vector<TCase> cases = {
      {{}, 0},
      {{"pack.img"}, 2},
      {{"pack.img", "/a"}, 2},
      {{"missing.img", "/l"}, 2},
      {{"pack.img", "/q", "x"}, 2},
      {{"pack.img", "/x", "out"}, 2},
      {{"pack.img", "/a", "file.bin"}, 0},
      {{"pack.img", "/a", "file.bin", "missing.bin"}, 2},
      {{"pack.img", "/d", "file.bin"}, 0},
      {{"pack.img", "/d", "file.bin"}, 2},  // already gone
      {{"pack.img", "/l"}, 0},
      {{"pack.img", "/l", "nothing*"}, 2},
  };
  MakePair("", "");
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    EXPECT_EQ(Run(c.arguments).ExitCode, c.status);
  }
}

// A failed step says why on standard error, with the path the system would not open; the
// standard output lines stay as they were.
TEST_F(TypedInputTest, FailedOpenSaysWhyOnStandardError) {
  test::WriteFile(dir_ / "lonely.img", "");
  ExpectRun(Run({"lonely.img", "/l"}), test::RefusedRun("ERROR: Cannot Open Archive: lonely.img"),
            {"Kestovar: lonely.dir: "});
  MakePair("", "");
  test::THeldPair held(dir_ / "pack.img");
  ASSERT_TRUE(held.Holding());
  const os::TChildResult result = Run({"pack.img", "/l"});
  ExpectRun(result, test::RefusedRun("ERROR: Cannot Open Archive: pack.img"),
            {"Kestovar: pack.img: "});
  // The reason says the pair is in use, not merely that it could not be opened.
  EXPECT_NE(result.Stderr.find("in use"), std::string::npos) << result.Stderr;
}

// Runs started side by side (as `xargs -P` starts them) never lose a file silently: a run
// that found the pair held ends with status 2, and every file it reported added is there.
TEST_F(TypedInputTest, ParallelRunsThatFindThePairHeldSayItWithTheirStatus) {
  MakePair("", "");
  constexpr int kRuns = 8;
  std::vector<os::TChildResult> results(kRuns);
  std::vector<std::thread> runs;
  for (int i = 0; i < kRuns; ++i) {
    const std::string name = "f" + std::to_string(i) + ".bin";
    test::WriteFile(dir_ / name, test::Pattern(100000, static_cast<unsigned>(i)));
    runs.emplace_back([&, i, name] {
      results[static_cast<std::size_t>(i)] = Run({"pack.img", "/a", name});
    });
  }
  for (std::thread& run : runs)
    run.join();
  std::string expectedDir;
  for (int i = 0; i < kRuns; ++i) {
    const os::TChildResult& result = results[static_cast<std::size_t>(i)];
    const bool added =
        result.Stdout.find("SUCCESS: Added To Archive: f" + std::to_string(i)) != std::string::npos;
    SCOPED_TRACE(result.Stdout + result.Stderr);
    EXPECT_EQ(result.ExitCode, added ? 0 : 2);
    EXPECT_EQ(result.Stderr.empty(), added);
    if (added) {
      EXPECT_NE(Dir().find(Record(0, 0, "f" + std::to_string(i) + ".bin").substr(8)),
                std::string::npos);
    }
  }
}

// `*.*` reads as the command prompt reads it on Windows, every name; on POSIX it is a
// pattern like any other, and needs a dot.
TEST_F(TypedInputTest, StarDotStarMatchesEveryNameOnWindowsOnly) {
  MakePair("", Record(0, 0, "noext") + Record(0, 0, "a.bin"));
  std::vector<std::string> lines = {"SUCCESS: List Mode Selected"};
  if (test::RunsHere(TOn::Windows))
    lines.push_back("         0          0  noext");
  lines.push_back("         0          0  a.bin");
  lines.push_back("SUCCESS: Listed " + std::to_string(lines.size() - 1) +
                  " Entries, 0 Sectors Referenced, 0 Sectors Unreferenced");
  ExpectRun(Run({"pack.img", "/l", "*.*"}), OpenedRun(lines));
}

}  // namespace
