// Runs that only read a pair (list, extract) share it with one another and keep writers
// out; runs that write keep everyone out. A reader sees the pair as the last commit left
// it; it writes nothing but to complete a committed rebuild, and only where it can take the
// pair for writing at once, so it also works on a pair its user may not change. Every run
// is the built tool in a process of its own.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "AccessRights.h"
#include "ArchiveState.h"
#include "EndToEnd.h"
#include "FileLock.h"
#include "RebuildMarks.h"

namespace {

namespace fs = std::filesystem;
using test::ListLine;
using test::OpenedRun;
using test::Padded;
using test::Record;
using test::RefusedRun;
using TFiles = std::map<std::string, std::string>;  // name -> bytes

std::string InUse(const std::string& path) {
  return "Kestovar: " + path + ": File is in use by another process";
}

// What `folder` holds: each file's bytes by name, a folder as "<folder>".
TFiles FolderBytes(const fs::path& folder) {
  TFiles files;
  for (const auto& item : fs::directory_iterator(folder)) {
    const std::string name = item.path().filename().string();
    files[name] = item.is_directory() ? "<folder>" : test::ReadFile(item.path().string());
  }
  return files;
}

// Names the files that are missing, new or changed rather than printing their bytes.
testing::AssertionResult SameFiles(const TFiles& actual, const TFiles& expected) {
  std::string differences;
  for (const auto& [name, bytes] : expected) {
    const auto found = actual.find(name);
    if (found == actual.end())
      differences += "\n  missing: " + name;
    else if (found->second != bytes)
      differences +=
          "\n  changed: " + name + ": " + test::SameBytes(found->second, bytes).message();
  }
  for (const auto& [name, bytes] : actual) {
    if (!expected.count(name))
      differences += "\n  not expected: " + name;
  }
  if (differences.empty())
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the files differ:" << differences;
}

// Paths made read-only for as long as it lives, so that the temporary folder can go again.
class TReadOnlyPaths {
 public:
  explicit TReadOnlyPaths(std::vector<std::string> paths) : paths_(std::move(paths)) {
    for (const std::string& path : paths_)
      done_ = os::SetReadOnly(path, true) && done_;
  }
  ~TReadOnlyPaths() {
    for (auto path = paths_.rbegin(); path != paths_.rend(); ++path)
      os::SetReadOnly(*path, false);
  }
  TReadOnlyPaths(const TReadOnlyPaths&) = delete;
  TReadOnlyPaths& operator=(const TReadOnlyPaths&) = delete;
  bool Done() const { return done_; }

 private:
  std::vector<std::string> paths_;
  bool done_ = true;
};

class ReadersShareTest : public EndToEndTest {};

// Six lists started together, as a script's parallel jobs start them: none is turned away,
// and each prints the whole archive.
TEST_F(ReadersShareTest, SixListsAtOnceEachPrintTheWholeArchive) {
  constexpr int kEntries = 100000;
  constexpr int kLists = 6;
  std::string dir;
  std::vector<std::string> middle = {"SUCCESS: List Mode Selected"};
  for (int i = 0; i < kEntries; ++i) {
    const std::string name = "entry-" + std::to_string(i) + ".bin";
    dir += Record(static_cast<std::uint32_t>(i), 0, name);
    middle.push_back(ListLine(static_cast<std::uint32_t>(i), 0, name));
  }
  middle.push_back("SUCCESS: Listed " + std::to_string(kEntries) +
                   " Entries, 0 Sectors Referenced, 0 Sectors Unreferenced");
  std::string expected;
  for (const std::string& line : OpenedRun(middle))
    expected += line + os::LineEnd();
  MakePair("", dir);

  std::vector<os::TChildResult> results(kLists);
  std::atomic<bool> go{false};
  std::vector<std::thread> lists;
  for (int i = 0; i < kLists; ++i) {
    lists.emplace_back([&, i] {
      while (!go)
        std::this_thread::yield();
      results[static_cast<std::size_t>(i)] = Run({"pack.img", "/l"});
    });
  }
  go = true;
  for (std::thread& list : lists)
    list.join();
  for (int i = 0; i < kLists; ++i) {
    SCOPED_TRACE("list " + std::to_string(i));
    const os::TChildResult& result = results[static_cast<std::size_t>(i)];
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Stderr, "");
    EXPECT_TRUE(test::SameBytes(result.Stdout, expected));
  }
}

// A pair its user may only read, in a folder where nothing may be created or removed: it is
// listed and extracted all the same, and left as it was.
TEST_F(ReadersShareTest, PairTheUserMayOnlyReadIsListedAndExtracted) {
  const std::string a = test::Pattern(2048, 1), b = test::Pattern(3000, 2);
  const fs::path pair = dir_.Path() / "pair", out = dir_.Path() / "out";
  fs::create_directory(pair);
  fs::create_directory(out);
  // The unprivileged user a run may become reaches both folders and writes in the second.
  fs::permissions(dir_.Path(), fs::perms(0755));
  fs::permissions(out, fs::perms::all);
  test::WriteFile((pair / "pack.img").string(), Padded(a) + Padded(b));
  test::WriteFile((pair / "pack.dir").string(), Record(0, 1, "a.bin") + Record(1, 2, "b.bin"));
  const TFiles before = FolderBytes(pair);
  const TReadOnlyPaths readOnly(
      {(pair / "pack.img").string(), (pair / "pack.dir").string(), pair.string()});
  ASSERT_TRUE(readOnly.Done());

  // A run that writes is refused first, which shows the pair really is out of its reach.
  const os::TChildResult writer =
      test::RunKestovarWithoutPrivileges(pair, {"pack.img", "/d", "a.bin"});
  if (writer.ExitCode == 0 && test::RunsHere(test::TOn::Windows)) {
    GTEST_SKIP() << "this user may write files marked read-only, as the superuser may under "
                    "Wine: nothing here could tell a run that reads from one that writes";
  }
  ExpectRun(writer, RefusedRun("ERROR: Cannot Open Archive: pack.img"), {"Kestovar: pack.img: "});
  ASSERT_TRUE(SameFiles(FolderBytes(pair), before));

  struct TCase {
    const char* title;
    std::vector<std::string> arguments;
    std::vector<std::string> middle;
    TFiles extracted;
  };
  const TCase cases[] = {
      {"list",
       {"pack.img", "/l"},
       {"SUCCESS: List Mode Selected", ListLine(0, 1, "a.bin"), ListLine(1, 2, "b.bin"),
        "SUCCESS: Listed 2 Entries, 3 Sectors Referenced, 0 Sectors Unreferenced"},
       {}},
      {"extract",
       {"pack.img", "/x", out.string(), "a.bin", "b.bin"},
       {"SUCCESS: Extract Mode Selected", "SUCCESS: Extracted From Archive: a.bin",
        "SUCCESS: Extracted From Archive: b.bin"},
       {{"a.bin", Padded(a)}, {"b.bin", Padded(b)}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.title);
    ExpectRun(test::RunKestovarWithoutPrivileges(pair, c.arguments), OpenedRun(c.middle));
    EXPECT_TRUE(SameFiles(FolderBytes(out), c.extracted));
    EXPECT_TRUE(SameFiles(FolderBytes(pair), before));
  }
}

enum class THolder { ToolReader, ToolWriter, SharedLock, ExclusiveLock };

// Holds `path` until the result is dropped; null when it could not be held.
std::shared_ptr<void> Hold(THolder holder, const std::string& path) {
  if (holder == THolder::ToolReader || holder == THolder::ToolWriter) {
    auto held = std::make_shared<test::THeldPair>(
        path, holder == THolder::ToolReader ? test::THoldAs::Reader : test::THoldAs::Writer);
    return held->Holding() ? held : nullptr;
  }
  try {
    return std::make_shared<os::TFileLock>(path, holder == THolder::SharedLock
                                                     ? os::TFileLock::TKind::Shared
                                                     : os::TFileLock::TKind::Exclusive);
  } catch (const std::runtime_error&) {
    return nullptr;
  }
}

// While something holds the pair, readers get in where the holder shares it (a run that
// reads, or a shared lock such as a script takes with flock(1)); anything else is refused,
// told that the pair is in use, and changes nothing.
TEST_F(ReadersShareTest, HeldPairLetsInOnlyWhatItsHolderShares) {
  struct THolding {
    const char* title;
    THolder holder;
    std::string file;  // the one held, which a refused run names
    bool readersEnter;
  };
  const THolding holdings[] = {
      {"a run that reads", THolder::ToolReader, "pack.img", true},
      {"a run that writes", THolder::ToolWriter, "pack.img", false},
      {"a shared lock on the IMG file", THolder::SharedLock, "pack.img", true},
      {"an exclusive lock on the IMG file", THolder::ExclusiveLock, "pack.img", false},
      {"a shared lock on the DIR file", THolder::SharedLock, "pack.dir", true},
      {"an exclusive lock on the DIR file", THolder::ExclusiveLock, "pack.dir", false},
  };
  const std::string out = dir_ / "out";
  struct TRun {
    std::vector<std::string> arguments;
    bool reads;
    std::vector<std::string> middle;  // what a reader that got in prints
  };
  const TRun runs[] = {
      {{"pack.img", "/l"},
       true,
       {"SUCCESS: List Mode Selected", ListLine(0, 1, "a.bin"),
        "SUCCESS: Listed 1 Entries, 1 Sectors Referenced, 1 Sectors Unreferenced"}},
      {{"pack.img", "/x", out, "a.bin"},
       true,
       {"SUCCESS: Extract Mode Selected", "SUCCESS: Extracted From Archive: a.bin"}},
      {{"pack.img", "/d", "a.bin"}, false, {}},
      {{"pack.img", "/a", "b.bin"}, false, {}},
      {{"pack.img", "/r"}, false, {}},  // the dead sector gives it something to do
  };
  const std::string a = test::Pattern(2048, 1);
  const test::TPairBytes pair{Padded(a) + Padded("dead"), Record(0, 1, "a.bin")};
  test::WriteFile(dir_ / "b.bin", "new data");
  fs::create_directory(out);
  for (const THolding& h : holdings) {
    SCOPED_TRACE(h.title);
    MakePair(pair.Img, pair.Dir);
    {
      const std::shared_ptr<void> held = Hold(h.holder, dir_ / h.file);
      if (held == nullptr) {
        ADD_FAILURE() << "the pair was never held";
        continue;
      }
      for (const TRun& r : runs) {
        SCOPED_TRACE(testing::PrintToString(r.arguments));
        if (r.reads && h.readersEnter) {
          ExpectRun(Run(r.arguments), OpenedRun(r.middle));
        } else {
          ExpectRun(Run(r.arguments), RefusedRun("ERROR: Cannot Open Archive: pack.img"),
                    {InUse(h.file)});
        }
      }
    }
    // Read once the holder is gone: where share modes exist it keeps this process out too.
    EXPECT_TRUE(test::ReadPair(dir_ / "pack.img", dir_ / "pack.dir") == pair);
    EXPECT_TRUE(
        SameFiles(FolderBytes(out), h.readersEnter ? TFiles{{"a.bin", Padded(a)}} : TFiles{}));
    fs::remove_all(out);
    fs::create_directory(out);
  }
}

// A cut or an interrupt leaves files beside the pair. A reader lists and extracts what the
// last commit holds: the old pair, or, once a rebuild's commit mark stands, the rebuilt one
// wherever its files are. It completes a committed rebuild when it can take the pair for
// writing at once, and otherwise reads the rebuilt files and changes nothing; anything
// that is not committed it leaves for the next writer. That writer then lists the same.
TEST_F(ReadersShareTest, ReaderOfWhatACutLeftSeesTheLastCommit) {
  const std::string a = Padded(test::Pattern(2048, 1)), b = Padded(test::Pattern(3000, 2));
  const std::string c = Padded(test::Pattern(500, 3)), dead = Padded(test::Pattern(100, 4));
  // Rebuilt, the pair loses the dead sector between a.bin and b.bin.
  const std::string oldImg = a + dead + b, oldDir = Record(0, 1, "a.bin") + Record(2, 2, "b.bin");
  const std::string newImg = a + b, newDir = Record(0, 1, "a.bin") + Record(1, 2, "b.bin");
  const auto listOld = [](int unreferenced) {
    return OpenedRun({"SUCCESS: List Mode Selected", ListLine(0, 1, "a.bin"),
                      ListLine(2, 2, "b.bin"),
                      "SUCCESS: Listed 2 Entries, 3 Sectors Referenced, " +
                          std::to_string(unreferenced) + " Sectors Unreferenced"});
  };
  const std::vector<std::string> listNew =
      OpenedRun({"SUCCESS: List Mode Selected", ListLine(0, 1, "a.bin"), ListLine(1, 2, "b.bin"),
                 "SUCCESS: Listed 2 Entries, 3 Sectors Referenced, 0 Sectors Unreferenced"});
  const std::string mark = "pack.img.kestovar-rebuild";
  const std::string rebuiltImg = "pack.img.kestovar-rebuilt",
                    rebuiltDir = "pack.dir.kestovar-rebuilt";
  using TState = archive::TRebuildMark::TState;
  const TFiles rebuiltPair = {{"pack.img", newImg}, {"pack.dir", newDir}};

  struct TCase {
    const char* title;
    TFiles files;
    // The mark, where one stands: its state and the files of its four roles.
    std::optional<TState> state;
    std::array<std::string, 4> roles;
    std::vector<std::string> listed;
    // What the folder holds once a reader that may write has been: the rebuilt pair alone
    // where it completed the rebuild, else what was there.
    bool completed;
  };
  const TCase cases[] = {
      {"an add's data and new DIR file, the old one still in place",
       {{"pack.img", oldImg + c},
        {"pack.dir", oldDir},
        {".kestovar-0123456789ab.tmp", oldDir + Record(4, 1, "c.bin")}},
       std::nullopt,
       {},
       listOld(2),
       false},
      {"a rebuild's files under its mark of intent, not committed",
       {{"pack.img", oldImg}, {"pack.dir", oldDir}, {rebuiltImg, newImg}, {rebuiltDir, newDir}},
       TState::Intent,
       {"pack.img", "pack.dir", "", ""},
       listOld(1),
       false},
      {"a rebuild committed, nothing swapped in",
       {{"pack.img", oldImg}, {"pack.dir", oldDir}, {rebuiltImg, newImg}, {rebuiltDir, newDir}},
       TState::Committed,
       {"pack.img", "pack.dir", rebuiltImg, rebuiltDir},
       listNew,
       true},
      {"a rebuild committed, its IMG file swapped in",
       {{"pack.img", newImg}, {"pack.dir", oldDir}, {rebuiltDir, newDir}},
       TState::Committed,
       {"", "pack.dir", "pack.img", rebuiltDir},
       listNew,
       true},
      {"a rebuild committed, both files swapped in",
       {{"pack.img", newImg}, {"pack.dir", newDir}},
       TState::Committed,
       {"", "", "pack.img", "pack.dir"},
       listNew,
       true},
  };
  const fs::path pair = dir_.Path() / "pair", out = dir_.Path() / "out";
  for (const TCase& k : cases) {
    // Once with another reader holding the pair, so that this one cannot take it for
    // writing and must read through, then alone.
    for (const bool shared : {true, false}) {
      SCOPED_TRACE(std::string(k.title) + (shared ? ", another reader holding the pair" : ""));
      for (const fs::path& folder : {pair, out}) {
        fs::remove_all(folder);
        fs::create_directory(folder);
      }
      TFiles files = k.files;
      for (const auto& [name, bytes] : files)
        test::WriteFile((pair / name).string(), bytes);
      if (k.state) {
        files[mark] =
            test::MarkOf(pair.string(), *k.state, k.roles[0], k.roles[1], k.roles[2], k.roles[3]);
        test::WriteFile((pair / mark).string(), files[mark]);
      }
      const TFiles after = k.completed && !shared ? rebuiltPair : files;
      {
        std::unique_ptr<os::TFileLock> reader;
        if (shared)
          reader = std::make_unique<os::TFileLock>((pair / "pack.img").string(),
                                                   os::TFileLock::TKind::Shared);
        const os::TChildResult list = test::RunKestovar(pair, {"pack.img", "/l"});
        ExpectRun(list, k.listed);
        ExpectRun(
            test::RunKestovar(pair, {"pack.img", "/x", out.string(), "a.bin", "b.bin"}),
            OpenedRun({"SUCCESS: Extract Mode Selected", "SUCCESS: Extracted From Archive: a.bin",
                       "SUCCESS: Extracted From Archive: b.bin"}));
        EXPECT_TRUE(SameFiles(FolderBytes(out), {{"a.bin", a}, {"b.bin", b}}));
        EXPECT_TRUE(SameFiles(FolderBytes(pair), after));
      }
      {
        const test::THeldPair writer((pair / "pack.img").string());
        ASSERT_TRUE(writer.Holding());
      }
      EXPECT_EQ(test::Lines(test::RunKestovar(pair, {"pack.img", "/l"}).Stdout), k.listed);
    }
  }
}

}  // namespace
