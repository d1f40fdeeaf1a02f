// Where extraction writes and what it leaves alone: a missing folder is made with its
// parents, but only for an entry that is written, and never through a link that leads
// nowhere or over a file; --keep never replaces anything that stands at a target; a dry
// run prints what the run would print and changes nothing.
#include <filesystem>
#include <functional>
#include <map>

#include "EndToEnd.h"

namespace {

namespace fs = std::filesystem;
using test::OpenedRun;
using test::TOn;

class ExtractFolderTest : public EndToEndTest {
 protected:
  // a.bin of one sector, b.bin of two, and `beyond`, whose sectors run past the IMG file.
  void SetUp() override {
    img_ = test::Pattern(3 * 2048, 5);
    dirBytes_ =
        test::Record(0, 1, "a.bin") + test::Record(1, 2, "b.bin") + test::Record(2, 9, "beyond");
    MakePair(img_, dirBytes_);
  }
  void TearDown() override {
    EXPECT_TRUE(test::SameBytes(Img(), img_));
    EXPECT_TRUE(test::SameBytes(Dir(), dirBytes_));
  }
  std::string A() const { return img_.substr(0, 2048); }
  std::string B() const { return img_.substr(2048, 4096); }

  // Every path under the test's folder with what it is: a file's bytes, a link's target, or
  // a folder's mark.
  std::map<std::string, std::string> Listing() const {
    std::map<std::string, std::string> listing;
    for (auto it = fs::recursive_directory_iterator(dir_.Path());
         it != fs::recursive_directory_iterator(); ++it) {
      const fs::path& path = it->path();
      const std::string relative = path.lexically_relative(dir_.Path()).generic_string();
      // Never what a link leads to: it may lead nowhere, or round in a loop.
      const fs::file_type type = it->symlink_status().type();
      if (type == fs::file_type::symlink)
        listing[relative] = "link to " + fs::read_symlink(path).generic_string();
      else if (type == fs::file_type::directory)
        listing[relative] = "folder";
      else
        listing[relative] = test::ReadFile(path.string());
    }
    return listing;
  }

  std::string img_, dirBytes_;
};

TEST_F(ExtractFolderTest, MissingFolderIsMadeWithItsParentsForTheFirstEntryWritten) {
  struct TCase {
    std::string folder;  // as typed
    TOn on;
    std::string made;  // the outermost folder the run makes
    std::string file;  // where a.bin lands
  };
  for (const TCase& c : test::RowsHere<TCase>({
           {"new", TOn::Both, "new", "new/a.bin"},
           {"deep/er/est/", TOn::Both, "deep", "deep/er/est/a.bin"},
           {"have/new", TOn::Both, "have/new", "have/new/a.bin"},
           // A part that is a link to a folder is followed, as an existing folder's is.
           {"linked/new", TOn::Posix, "there/new", "there/new/a.bin"},
       })) {
    SCOPED_TRACE(c.folder);
    fs::create_directory(dir_.Path() / "have");
    fs::create_directory(dir_.Path() / "there");
    if (test::RunsHere(TOn::Posix))
      fs::create_directory_symlink("there", dir_.Path() / "linked");
    ExpectRun(Run({"pack.img", "/x", test::NativeSeparators(c.folder), "missing", "a.bin"}),
              OpenedRun({"SUCCESS: Extract Mode Selected", "ERROR: Not Found In Archive: missing",
                         "SUCCESS: Extracted From Archive: a.bin"}));
    EXPECT_TRUE(test::SameBytes(test::ReadFile(dir_ / c.file), A()));
    for (const std::string& folder :
         {c.made, std::string("have"), std::string("linked"), std::string("there")})
      fs::remove_all(dir_.Path() / folder);
  }
}

// A run that writes nothing, because no name is found or no entry can be read whole, makes
// no folder either.
TEST_F(ExtractFolderTest, RunThatWritesNothingMakesNoFolder) {
  ExpectRun(Run({"pack.img", "/x", test::NativeSeparators("new/sub"), "missing", "beyond"}),
            OpenedRun({"SUCCESS: Extract Mode Selected", "ERROR: Not Found In Archive: missing",
                       "ERROR: Cannot Extract File: beyond"}),
            {"Kestovar: pack.img: "});
  EXPECT_FALSE(fs::exists(dir_.Path() / "new"));
}

// What stands in the way of a folder is never replaced nor followed where it leads nowhere:
// the folder is refused before any name, with the part that is in the way.
TEST_F(ExtractFolderTest, FolderThatCannotBeHadIsRefusedBeforeAnyName) {
  struct TCase {
    std::string label;
    TOn on;
    std::string folder;  // as typed
    std::string inTheWay;
    std::string reason;
  };
  test::WriteFile(dir_ / "plain.txt", "a file");
  if (test::RunsHere(TOn::Posix)) {
    fs::create_symlink("nowhere", dir_.Path() / "dead");
    fs::create_symlink("loop", dir_.Path() / "loop");
  }
  const std::map<std::string, std::string> before = Listing();
  for (const TCase& c : test::RowsHere<TCase>({
           {"AFile", TOn::Both, "plain.txt", "plain.txt", "Not a folder"},
           {"AFileAsAParent", TOn::Both, "plain.txt/sub/", "plain.txt", "Not a folder"},
           {"ALinkThatLeadsNowhere", TOn::Posix, "dead", "dead", "Link leads nowhere"},
           {"ALinkThatLeadsNowhereAsAParent", TOn::Posix, "dead/sub", "dead", "Link leads nowhere"},
           {"ALinkToItself", TOn::Posix, "loop", "loop", "Link leads nowhere"},
       })) {
    SCOPED_TRACE(c.label);
    std::string shown = test::NativeSeparators(c.folder);
    if (shown.back() != test::NativeSeparators("/")[0])
      shown += test::NativeSeparators("/");
    ExpectRun(
        Run({"pack.img", "/x", test::NativeSeparators(c.folder), "a.bin"}),
        OpenedRun({"SUCCESS: Extract Mode Selected", "ERROR: Cannot Find Directory: " + shown}),
        {"Kestovar: " + c.inTheWay + ": " + c.reason});
    EXPECT_EQ(Listing(), before);
  }
}

// --keep: whatever stands at a target stays exactly as it was, the run goes on with the
// other names and ends with status 2.
TEST_F(ExtractFolderTest, KeepNeverReplacesAnythingThatStands) {
  struct TCase {
    std::string label;
    TOn on;
    std::function<void(const fs::path&)> prepare;  // what stands at out/a.bin
  };
  const std::vector<TCase> cases = test::RowsHere<TCase>({
      {"AFile", TOn::Both,
       [](const fs::path& d) { test::WriteFile((d / "out/a.bin").string(), "mine"); }},
      {"AnEmptyFile", TOn::Both,
       [](const fs::path& d) { test::WriteFile((d / "out/a.bin").string(), ""); }},
      {"AReadOnlyFile", TOn::Both,
       [](const fs::path& d) {
         test::WriteFile((d / "out/a.bin").string(), "mine");
         fs::permissions(d / "out/a.bin", fs::perms::owner_write, fs::perm_options::remove);
       }},
      {"AFolder", TOn::Both, [](const fs::path& d) { fs::create_directory(d / "out/a.bin"); }},
      {"ALinkToAFile", TOn::Posix,
       [](const fs::path& d) {
         test::WriteFile((d / "mine.bin").string(), "mine");
         fs::create_symlink("../mine.bin", d / "out/a.bin");
       }},
      // Replacing it would write no file of the user's, but it is the user's name.
      {"ALinkThatLeadsNowhere", TOn::Posix,
       [](const fs::path& d) { fs::create_symlink("../nowhere.bin", d / "out/a.bin"); }},
  });
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    fs::create_directory(dir_.Path() / "out");
    c.prepare(dir_.Path());
    const std::map<std::string, std::string> before = Listing();
    ExpectRun(Run({"--keep", "pack.img", "/x", "out", "a.bin", "b.bin"}),
              OpenedRun({"SUCCESS: Extract Mode Selected", "ERROR: Cannot Extract File: a.bin",
                         "SUCCESS: Extracted From Archive: b.bin"}),
              {"Kestovar: " + test::NativeSeparators("out/a.bin") + ": File exists"});
    std::map<std::string, std::string> after = Listing();
    EXPECT_TRUE(test::SameBytes(after["out/b.bin"], B()));
    after.erase("out/b.bin");
    EXPECT_EQ(after, before);
    if (fs::exists(dir_.Path() / "out/a.bin"))
      fs::permissions(dir_.Path() / "out/a.bin", fs::perms::owner_write, fs::perm_options::add);
    fs::remove_all(dir_.Path() / "out");
    fs::remove(dir_.Path() / "mine.bin");
  }
}

// Where nothing stands, --keep writes as a run without it does: into a folder it makes,
// and a file it wrote itself stands like any other for a later name of the same run.
TEST_F(ExtractFolderTest, KeepWritesWhereNothingStands) {
  ExpectRun(
      Run({"--keep", "pack.img", "/x", test::NativeSeparators("new/out"), "a.bin", "b.bin",
           "a.bin"}),
      OpenedRun({"SUCCESS: Extract Mode Selected", "SUCCESS: Extracted From Archive: a.bin",
                 "SUCCESS: Extracted From Archive: b.bin", "ERROR: Cannot Extract File: a.bin"}),
      {"Kestovar: " + test::NativeSeparators("new/out/a.bin") + ": File exists"});
  EXPECT_TRUE(test::SameBytes(test::ReadFile(dir_ / "new/out/a.bin"), A()));
  EXPECT_TRUE(test::SameBytes(test::ReadFile(dir_ / "new/out/b.bin"), B()));
}

// A dry run prints exactly the lines, reasons and status of the run it stands for, and
// leaves every file and folder as it was; the run itself, made next, then has its effect.
TEST_F(ExtractFolderTest, DryRunPrintsWhatTheRunWouldAndChangesNothing) {
  struct TCase {
    std::string label;
    TOn on;
    std::vector<std::string> arguments;  // after the options
    std::vector<std::string> options = {};
    bool writes = true;  // whether the run itself writes a file
  };
  fs::create_directory(dir_.Path() / "out");
  test::WriteFile(dir_ / "out/a.bin", "mine");
  test::WriteFile(dir_ / "out/ro.bin", "mine");
  fs::permissions(dir_.Path() / "out/ro.bin", fs::perms::owner_write, fs::perm_options::remove);
  fs::create_directory(dir_.Path() / "out/b.bin");
  test::WriteFile(dir_ / "plain.txt", "a file");
  // An entry whose name is that of the read-only file.
  MakePair(img_, dirBytes_ + test::Record(0, 1, "ro.bin"));
  dirBytes_ += test::Record(0, 1, "ro.bin");
  const std::vector<TCase> cases = test::RowsHere<TCase>({
      {"IntoAFolderToBeMade",
       TOn::Both,
       {"pack.img", "/x", test::NativeSeparators("new/deeper"), "a.bin", "missing", "beyond",
        "b.bin", "a.bin"}},
      {"OverFilesThatStand", TOn::Both, {"pack.img", "/x", "out", "a.bin", "b.bin", "ro.bin", "*"}},
      {"KeepingFilesThatStand",
       TOn::Both,
       {"pack.img", "/x", "out", "a.bin", "ro.bin", "missing", "beyond", "*"},
       {"--keep"},
       false},
      {"KeepingWhatTheRunWrites",
       TOn::Both,
       {"pack.img", "/x", test::NativeSeparators("new"), "a.bin", "b.bin", "a.bin"},
       {"--keep"}},
      {"ThroughAFile",
       TOn::Both,
       {"pack.img", "/x", test::NativeSeparators("plain.txt/sub"), "a.bin"},
       {},
       false},
      {"ToStandardOutput",
       TOn::Both,
       {"pack.img", "/x", "-", "b.bin", "beyond", "a.bin"},
       {},
       false},
  });
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> dry = c.options;
    dry.push_back("--dry-run");
    dry.insert(dry.end(), c.arguments.begin(), c.arguments.end());
    std::vector<std::string> real = c.options;
    real.insert(real.end(), c.arguments.begin(), c.arguments.end());
    const std::map<std::string, std::string> before = Listing();
    const os::TChildResult dryRun = Run(dry);
    EXPECT_EQ(Listing(), before);
    const os::TChildResult realRun = Run(real);
    EXPECT_EQ(dryRun.Stderr, realRun.Stderr);
    EXPECT_EQ(dryRun.ExitCode, realRun.ExitCode);
    if (c.label == "ToStandardOutput") {
      EXPECT_EQ(dryRun.Stdout, "");
      EXPECT_TRUE(test::SameBytes(realRun.Stdout, B() + A()));
    } else {
      EXPECT_EQ(dryRun.Stdout, realRun.Stdout);
    }
    EXPECT_EQ(Listing() != before, c.writes);
    fs::remove_all(dir_.Path() / "new");
    test::WriteFile(dir_ / "out/a.bin", "mine");
  }
  fs::permissions(dir_.Path() / "out/ro.bin", fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace
