// What extraction may do to a file that already stands at its target: never touch the
// archive's own pair, never a read-only file, never write through a link (symbolic or
// hard), which a new file replaces, and keep a replaced file's permission bits; and which
// names it never writes: the tool's own, and the pair's in the pair's folder.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "ArchiveState.h"
#include "EndToEnd.h"

namespace {

namespace fs = std::filesystem;
using test::OpenedRun;
using test::TOn;

// One entry a sector, each named after the target its row extracts to.
const std::vector<std::string> kEntryNames = {
    "pack.img", "pack.dir",   "link.img",   "hard.img",   "ro.bin",
    "link.bin", "dead.bin",   "a.bin",      "mode.bin",   "PACK.IMG",
    "loop.bin", "folder.bin", "rolink.bin", "victim.bin", "victim2.bin"};

struct TTargetCase {
  std::string label;
  TOn on;
  std::string folder;  // the extraction folder argument
  std::string name;    // the requested name
  bool extracted;
  // Where refused, the target path that standard error names: the folder as typed, a
  // separator where it had none, and the name; that is the path the user has to look at.
  std::string refused;
  // Prepares what stands at the target before the run, in the test's folder.
  std::function<void(const fs::path&)> prepare;
  // Checks it afterwards; `data` is the entry's data.
  std::function<void(const fs::path&, const std::string& data)> check;
  // What is typed in place of the name where it differs: a pattern that matches it.
  std::string typed = "";
};

void PrintTo(const TTargetCase& c, std::ostream* out) {
  *out << c.label;
}

class ExtractTargetTest : public EndToEndTest, public testing::WithParamInterface<TTargetCase> {
 protected:
  void SetUp() override {
    img_ = test::Pattern(kEntryNames.size() * 2048, 7);
    for (std::size_t i = 0; i < kEntryNames.size(); ++i)
      dirBytes_ += test::Record(static_cast<std::uint32_t>(i), 1, kEntryNames[i]);
    MakePair(img_, dirBytes_);
    fs::create_directory(dir_.Path() / "out");
  }
  // The data of the last entry whose name matches `name` in any letter case.
  std::string DataOf(const std::string& name) const {
    std::size_t found = 0;
    for (std::size_t i = 0; i < kEntryNames.size(); ++i) {
      if (test::SameNameText(kEntryNames[i], name))
        found = i;
    }
    return img_.substr(found * 2048, 2048);
  }

  std::string img_, dirBytes_;
};

const std::string kOld = "what the user had before";

void Unchanged(const fs::path& file) {
  EXPECT_EQ(test::ReadFile(file.string()), kOld);
}

TEST_P(ExtractTargetTest, RefusesOrWritesAsACarefulCopyWould) {
  const TTargetCase& c = GetParam();
  if (c.prepare)
    c.prepare(dir_.Path());
  const std::string line =
      (c.extracted ? "SUCCESS: Extracted From Archive: " : "ERROR: Cannot Extract File: ") + c.name;
  ExpectRun(
      Run({"pack.img", "/x", test::NativeSeparators(c.folder), c.typed.empty() ? c.name : c.typed}),
      OpenedRun({"SUCCESS: Extract Mode Selected", line}),
      c.extracted
          ? std::vector<std::string>()
          : std::vector<std::string>{"Kestovar: " + test::NativeSeparators(c.refused) + ": "});
  EXPECT_TRUE(test::SameBytes(Img(), img_));
  EXPECT_TRUE(test::SameBytes(Dir(), dirBytes_));
  if (c.check)
    c.check(dir_.Path(), DataOf(c.name));
  // No temporary file is ever left behind.
  for (const fs::path& folder : {dir_.Path(), dir_.Path() / "out"}) {
    for (const auto& item : fs::directory_iterator(folder))
      EXPECT_EQ(item.path().extension().string() == ".tmp", false) << item.path();
  }
}

void MakeOld(const fs::path& file) {
  test::WriteFile(file.string(), kOld);
}

// A link at the target is gone: a regular file of its own holds the entry.
void Replaced(const fs::path& file, const std::string& data) {
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_TRUE(test::SameBytes(test::ReadFile(file.string()), data));
  if (test::RunsHere(TOn::Posix)) {
    EXPECT_EQ(fs::hard_link_count(file), 1u);
  }
}

// A hard link in the target folder to a file outside it: the outside file keeps its data.
void HardLinkOut(const fs::path& d, const std::string& name) {
  fs::create_directory(d / "outside");
  MakeOld(d / "outside" / name);
  fs::create_hard_link(d / "outside" / name, d / "out" / name);
}

void OutsideUnchanged(const fs::path& d, const std::string& name, const std::string& data) {
  Replaced(d / "out" / name, data);
  Unchanged(d / "outside" / name);
  if (test::RunsHere(TOn::Posix)) {
    EXPECT_EQ(fs::hard_link_count(d / "outside" / name), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ExtractTargetTest,
    testing::ValuesIn(test::RowsHere(std::vector<TTargetCase>{
        {"HeldImgByPlainName", TOn::Both, ".", "pack.img", false, "./pack.img", nullptr, nullptr},
        {"HeldImgByDotSlashFolder", TOn::Both, "./", "pack.img", false, "./pack.img", nullptr,
         nullptr},
        {"HeldImgThroughTheFolderAndBack", TOn::Both, "out/..", "pack.img", false,
         "out/../pack.img", nullptr, nullptr},
        {"HeldDir", TOn::Both, ".", "pack.dir", false, "./pack.dir", nullptr, nullptr},
        // Windows finds a file whatever the letter case of its name.
        {"HeldImgInOtherCase", TOn::Windows, ".", "PACK.IMG", false, "./PACK.IMG", nullptr,
         nullptr},
        // Replacing this link would leave the pair as it is, but the link may be the name by
        // which another run opens the pair: it stays.
        {"HeldImgThroughSymbolicLink", TOn::Posix, "out", "link.img", false, "out/link.img",
         [](const fs::path& d) { fs::create_symlink("../pack.img", d / "out/link.img"); },
         [](const fs::path& d, const std::string&) {
           EXPECT_TRUE(fs::is_symlink(d / "out/link.img"));
         }},
        {"HeldImgThroughHardLink", TOn::Both, "out", "hard.img", false, "out/hard.img",
         [](const fs::path& d) { fs::create_hard_link(d / "pack.img", d / "out/hard.img"); },
         nullptr},
        {"ReadOnlyFile", TOn::Both, "out", "ro.bin", false, "out/ro.bin",
         [](const fs::path& d) {
           MakeOld(d / "out/ro.bin");
           fs::permissions(
               d / "out/ro.bin",
               fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
               fs::perm_options::remove);
         },
         [](const fs::path& d, const std::string&) {
           Unchanged(d / "out/ro.bin");
           // Made writable again so that the folder can be removed on every platform.
           fs::permissions(d / "out/ro.bin", fs::perms::owner_write, fs::perm_options::add);
         }},
        // A link is replaced whatever it leads to; the file it led to keeps its data and its
        // bits, and the new file takes none of them (a set-user-ID bit least of all).
        {"SymbolicLinkToAFile", TOn::Posix, "out", "link.bin", true, "",
         [](const fs::path& d) {
           MakeOld(d / "real.bin");
           fs::permissions(d / "real.bin", fs::perms::set_uid | fs::perms::owner_read |
                                               fs::perms::owner_write | fs::perms::group_read);
           fs::create_symlink("../real.bin", d / "out/link.bin");
         },
         [](const fs::path& d, const std::string& data) {
           Replaced(d / "out/link.bin", data);
           Unchanged(d / "real.bin");
           EXPECT_EQ(fs::status(d / "real.bin").permissions(),
                     fs::perms::set_uid | fs::perms::owner_read | fs::perms::owner_write |
                         fs::perms::group_read);
           EXPECT_EQ(fs::status(d / "out/link.bin").permissions() & fs::perms::set_uid,
                     fs::perms::none);
         }},
        {"DanglingLink", TOn::Posix, "out", "dead.bin", true, "",
         [](const fs::path& d) { fs::create_symlink("../nowhere.bin", d / "out/dead.bin"); },
         [](const fs::path& d, const std::string& data) {
           Replaced(d / "out/dead.bin", data);
           EXPECT_FALSE(fs::exists(d / "nowhere.bin"));
         }},
        {"LinkToItself", TOn::Posix, "out", "loop.bin", true, "",
         [](const fs::path& d) { fs::create_symlink("loop.bin", d / "out/loop.bin"); },
         [](const fs::path& d, const std::string& data) { Replaced(d / "out/loop.bin", data); }},
        {"SymbolicLinkToAFolder", TOn::Posix, "out", "folder.bin", true, "",
         [](const fs::path& d) {
           fs::create_directory(d / "folder");
           fs::create_symlink("../folder", d / "out/folder.bin");
         },
         [](const fs::path& d, const std::string& data) {
           Replaced(d / "out/folder.bin", data);
           EXPECT_TRUE(fs::is_empty(d / "folder"));
         }},
        // Read-only is the target's own state: a link to a read-only file is no such file.
        {"SymbolicLinkToAReadOnlyFile", TOn::Posix, "out", "rolink.bin", true, "",
         [](const fs::path& d) {
           MakeOld(d / "ro-outside.bin");
           fs::permissions(d / "ro-outside.bin", fs::perms::owner_read);
           fs::create_symlink("../ro-outside.bin", d / "out/rolink.bin");
         },
         [](const fs::path& d, const std::string& data) {
           Replaced(d / "out/rolink.bin", data);
           Unchanged(d / "ro-outside.bin");
         }},
        {"FileWithASecondHardLink", TOn::Both, "out", "a.bin", true, "",
         [](const fs::path& d) {
           MakeOld(d / "out/a.bin");
           fs::create_hard_link(d / "out/a.bin", d / "b.bin");
         },
         [](const fs::path& d, const std::string& data) {
           Replaced(d / "out/a.bin", data);
           Unchanged(d / "b.bin");
         }},
        {"HardLinkOutOfTheFolder", TOn::Both, "out", "victim.bin", true, "",
         [](const fs::path& d) { HardLinkOut(d, "victim.bin"); },
         [](const fs::path& d, const std::string& data) {
           OutsideUnchanged(d, "victim.bin", data);
         }},
        {"HardLinkOutOfTheFolderByPattern", TOn::Both, "out", "victim2.bin", true, "",
         [](const fs::path& d) { HardLinkOut(d, "victim2.bin"); },
         [](const fs::path& d, const std::string& data) {
           OutsideUnchanged(d, "victim2.bin", data);
         },
         "victim2*"},
        {"PermissionBitsKept", TOn::Posix, "out", "mode.bin", true, "",
         [](const fs::path& d) {
           MakeOld(d / "out/mode.bin");
           fs::permissions(d / "out/mode.bin", fs::perms::owner_read | fs::perms::owner_write);
         },
         [](const fs::path& d, const std::string& data) {
           EXPECT_TRUE(test::SameBytes(test::ReadFile((d / "out/mode.bin").string()), data));
           EXPECT_EQ(fs::status(d / "out/mode.bin").permissions(),
                     fs::perms::owner_read | fs::perms::owner_write);
         }},
    })),
    [](const auto& info) { return info.param.label; });

// The names the tool's own files go by (`.kestovar-` in any letter case) are never written,
// in any folder. In the pair's own folder, however it is spelled, neither is any name the
// pair's lookup could take for its IMG or its DIR file: the lookup takes the DIR file in any
// ASCII letter case and prefers the exact derived name, so a planted abc.dir beside
// abc.img and ABC.DIR would be read as the archive by the next run.
const std::vector<std::string> kToolNames = {"abc.img.kestovar-rebuild", "abc.img.kestovar-rebuilt",
                                             "abc.dir.kestovar-rebuilt", "ABC.DIR.Kestovar-New",
                                             ".KESTOVAR-0123.tmp"};
const std::vector<std::string> kPairNames = {"abc.dir", "Abc.Img"};

class ExtractReservedNameTest : public EndToEndTest {
 protected:
  void SetUp() override {
    for (const auto* names : {&kToolNames, &kPairNames})
      entries_.insert(entries_.end(), names->begin(), names->end());
    entries_.push_back("plain.bin");
    img_ = test::Pattern(entries_.size() * 2048, 12);
    for (std::size_t i = 0; i < entries_.size(); ++i)
      dirBytes_ += test::Record(static_cast<std::uint32_t>(i), 1, entries_[i]);
    test::WriteFile(dir_ / "abc.img", img_);
    test::WriteFile(dir_ / "ABC.DIR", dirBytes_);
    fs::create_directory(dir_.Path() / "out");
    if (test::RunsHere(TOn::Posix))
      fs::create_directory_symlink(".", dir_.Path() / "here");
  }
  // The names in `folder` of the test's folder, exactly as spelled.
  std::set<std::string> Names(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(dir_.Path() / folder))
      names.insert(item.path().filename().string());
    return names;
  }

  std::vector<std::string> entries_;
  std::string img_, dirBytes_;
};

TEST_F(ExtractReservedNameTest, ToolAndPairNamesAreNeverWritten) {
  struct TCase {
    std::string label;
    TOn on;
    std::string folder;  // as typed; relative to the test's folder
    bool pairFolder;     // whether that is the pair's folder
    bool pattern;        // `*`, else each entry's name typed, behind `prefix`
    std::string prefix = "";
  };
  const std::vector<TCase> cases = test::RowsHere<TCase>({
      {"PatternIntoThePairsFolder", TOn::Both, ".", true, true},
      {"PatternIntoThePairsFolderWithASeparator", TOn::Both, "./", true, true},
      {"PatternThroughASubfolderAndBack", TOn::Both, "out/..", true, true},
      {"PatternThroughALinkToThePairsFolder", TOn::Posix, "here", true, true},
      {"PatternByTheFullPath", TOn::Both, dir_.Path().string(), true, true},
      {"PatternIntoAnotherFolder", TOn::Both, "out", false, true},
      {"TypedIntoThePairsFolder", TOn::Both, ".", true, false},
      {"TypedWithAFolderPart", TOn::Both, ".", true, false, "elsewhere/"},
      {"TypedIntoAnotherFolder", TOn::Both, "out", false, false},
  });
  const std::set<std::string> before = Names("."), outBefore = Names("out");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> arguments = {"abc.img", "/x", test::NativeSeparators(c.folder)};
    std::vector<std::string> lines = {"SUCCESS: Extract Mode Selected"}, why;
    std::set<std::string> written;
    const std::string shownFolder =
        test::NativeSeparators(c.folder.back() == '/' ? c.folder : c.folder + "/");
    for (const std::string& name : entries_) {
      if (!c.pattern)
        arguments.push_back(test::NativeSeparators(c.prefix + name));
      const bool pairName =
          std::find(kPairNames.begin(), kPairNames.end(), name) != kPairNames.end();
      if (std::find(kToolNames.begin(), kToolNames.end(), name) != kToolNames.end() ||
          (pairName && c.pairFolder)) {
        lines.push_back("ERROR: Cannot Extract File: " + name);
        why.push_back("Kestovar: " + shownFolder + name + ": ");
      } else {
        lines.push_back("SUCCESS: Extracted From Archive: " + name);
        written.insert(name);
      }
    }
    if (c.pattern)
      arguments.push_back("*");
    ExpectRun(Run(arguments), test::OpenedRun(lines), why);
    EXPECT_TRUE(test::SameBytes(test::ReadFile(dir_ / "abc.img"), img_));
    EXPECT_TRUE(test::SameBytes(test::ReadFile(dir_ / "ABC.DIR"), dirBytes_));
    std::set<std::string> expected = c.pairFolder ? before : outBefore;
    expected.insert(written.begin(), written.end());
    const std::string folder = c.pairFolder ? "." : "out";
    EXPECT_EQ(Names(folder), expected);
    for (const std::string& name : written)
      fs::remove(dir_.Path() / folder / name);
  }
  // Nothing was planted: the next run still reads the pair's own records.
  ExpectRun(Run({"abc.img", "/l", "plain.bin"}),
            test::OpenedRun({"SUCCESS: List Mode Selected", "         7          1  plain.bin",
                             "SUCCESS: Listed 1 Entries, 8 Sectors Referenced, 0 Sectors "
                             "Unreferenced"}));
}

}  // namespace
