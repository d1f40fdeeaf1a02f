// --wait: a run that finds the pair held waits for it, readers for writers and writers for
// readers, whoever holds it (another run, or a script's lock on either file), and fails as
// it always did once its limit is up. Every run is the built tool in a process of its own.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include "ArchiveState.h"
#include "EndToEnd.h"
#include "FileLock.h"

namespace {

using Clock = std::chrono::steady_clock;
using test::OpenedRun;
using test::Padded;
using test::Record;

class WaitTest : public EndToEndTest {
 protected:
  // The run's result once the pair has been let go: it is started while `holding` holds
  // the pair, which lets go `holdFor` later; how long the run took goes to `took`.
  os::TChildResult RunWhileHeld(std::shared_ptr<void> holding, std::chrono::milliseconds holdFor,
                                const std::vector<std::string>& arguments, Clock::duration& took) {
    const auto start = Clock::now();
    os::TChildResult result;
    std::thread run([&] { result = Run(arguments); });
    std::this_thread::sleep_for(holdFor);
    holding.reset();
    run.join();
    took = Clock::now() - start;
    return result;
  }
};

std::shared_ptr<void> HoldPair(const std::string& imgPath, test::THoldAs as) {
  auto held = std::make_shared<test::THeldPair>(imgPath, as);
  return held->Holding() ? held : nullptr;
}

std::shared_ptr<void> Lock(const std::string& path, os::TFileLock::TKind kind) {
  return std::make_shared<os::TFileLock>(path, kind);
}

// Whoever holds the pair, a run that cannot share it with the holder waits until it is let
// go and then does what it was asked.
TEST_F(WaitTest, HeldPairIsWaitedForUntilItIsLetGo) {
  struct THolding {
    const char* title;
    std::function<std::shared_ptr<void>(const std::string& folder)> hold;
    std::vector<std::string> arguments;
    std::vector<std::string> middle;
  };
  const std::string a = test::Pattern(2048, 1);
  const std::vector<std::string> list = {
      "SUCCESS: List Mode Selected", test::ListLine(0, 1, "a.bin"),
      "SUCCESS: Listed 1 Entries, 1 Sectors Referenced, 0 Sectors Unreferenced"};
  const std::vector<std::string> remove = {"SUCCESS: Delete Mode Selected",
                                           "SUCCESS: Removed From Archive: a.bin"};
  const std::vector<std::string> add = {"SUCCESS: Add Mode Selected",
                                        "SUCCESS: Added To Archive: b.bin"};
  const THolding holdings[] = {
      {"a reader waits for a run that writes",
       [](const std::string& f) { return HoldPair(f + "/pack.img", test::THoldAs::Writer); },
       {"--wait", "pack.img", "/l"},
       list},
      {"a writer waits for a run that reads",
       [](const std::string& f) { return HoldPair(f + "/pack.img", test::THoldAs::Reader); },
       {"--wait", "pack.img", "/d", "a.bin"},
       remove},
      {"a reader waits for an exclusive lock on the IMG file",
       [](const std::string& f) { return Lock(f + "/pack.img", os::TFileLock::TKind::Exclusive); },
       {"--wait=30", "pack.img", "/l"},
       list},
      {"a writer waits for a shared lock on the IMG file",
       [](const std::string& f) { return Lock(f + "/pack.img", os::TFileLock::TKind::Shared); },
       {"--wait", "pack.img", "/a", "b.bin"},
       add},
      {"a writer waits for an exclusive lock on the DIR file",
       [](const std::string& f) { return Lock(f + "/pack.dir", os::TFileLock::TKind::Exclusive); },
       {"--wait=30.5", "pack.img", "/d", "a.bin"},
       remove},
  };
  test::WriteFile(dir_ / "b.bin", "new data");
  for (const THolding& h : holdings) {
    SCOPED_TRACE(h.title);
    MakePair(Padded(a), Record(0, 1, "a.bin"));
    std::shared_ptr<void> held = h.hold(dir_.Path().string());
    ASSERT_NE(held, nullptr);
    Clock::duration took{};
    const os::TChildResult result =
        RunWhileHeld(std::move(held), std::chrono::milliseconds(1000), h.arguments, took);
    ExpectRun(result, OpenedRun(h.middle));
    EXPECT_GE(took, std::chrono::milliseconds(1000));
  }
}

// Four adds started at once on a pair that is held meet it and each other: each waits its
// turn, all four succeed, and the archive holds all four entries, each with its own data.
TEST_F(WaitTest, AddsRunAtOnceAllGetIn) {
  MakePair("", "");
  std::vector<std::string> data;
  for (int i = 0; i < 4; ++i) {
    data.push_back(test::Pattern(std::size_t{1} << 20, static_cast<unsigned>(i)));
    test::WriteFile(dir_ / ("file" + std::to_string(i) + ".bin"), data.back());
  }
  std::vector<os::TChildResult> results(4);
  auto held = std::make_unique<test::THeldPair>(dir_ / "pack.img");
  ASSERT_TRUE(held->Holding());
  std::vector<std::thread> runs;
  for (std::size_t i = 0; i < 4; ++i) {
    runs.emplace_back([&, i] {
      results[i] = Run({"--wait", "pack.img", "/a", "file" + std::to_string(i) + ".bin"});
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  held.reset();
  for (std::thread& run : runs)
    run.join();

  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ExpectRun(results[i],
              OpenedRun({"SUCCESS: Add Mode Selected",
                         "SUCCESS: Added To Archive: file" + std::to_string(i) + ".bin"}));
  }
  const test::TPairBytes pair = test::ReadPair(dir_ / "pack.img", dir_ / "pack.dir");
  std::set<std::string> names;
  for (const test::TRecordBytes& record : test::Records(pair.Dir)) {
    const std::string name = record.NameText();
    ASSERT_EQ(name.size(), 9u) << name;  // fileN.bin
    names.insert(name);
    EXPECT_TRUE(test::SameBytes(test::EntryData(pair.Img, record),
                                Padded(data[static_cast<std::size_t>(name[4] - '0')])))
        << name;
  }
  EXPECT_EQ(names, (std::set<std::string>{"file0.bin", "file1.bin", "file2.bin", "file3.bin"}));
}

// With a limit, a run waits that long and then fails exactly as a run without --wait
// fails at once: the same lines, the same reason, and nothing changed.
TEST_F(WaitTest, WaitEndsAtItsLimitWithTheFailureOfARunThatDoesNotWait) {
  const test::TPairBytes pair{Padded("old"), Record(0, 1, "a.bin")};
  MakePair(pair.Img, pair.Dir);
  // The holder lets go after a minute at the latest: a run that waited past its limit
  // would then succeed, and show it.
  auto held = std::make_unique<test::THeldPair>(dir_ / "pack.img");
  ASSERT_TRUE(held->Holding());
  const os::TChildResult atOnce = Run({"pack.img", "/d", "a.bin"});
  ExpectRun(atOnce, test::RefusedRun("ERROR: Cannot Open Archive: pack.img"),
            {"Kestovar: pack.img: File is in use by another process"});
  for (const char* wait : {"--wait=0.5", "--wait=.5"}) {
    SCOPED_TRACE(wait);
    const auto start = Clock::now();
    const os::TChildResult waited = Run({wait, "pack.img", "/d", "a.bin"});
    const auto took = Clock::now() - start;
    EXPECT_EQ(waited.Stdout, atOnce.Stdout);
    EXPECT_EQ(waited.Stderr, atOnce.Stderr);
    EXPECT_EQ(waited.ExitCode, atOnce.ExitCode);
    EXPECT_GE(took, std::chrono::milliseconds(500));
    EXPECT_LT(took, std::chrono::seconds(30));
  }
  held.reset();  // where share modes exist, the pair can be read only once it is let go
  EXPECT_TRUE(test::ReadPair(dir_ / "pack.img", dir_ / "pack.dir") == pair);
}

// An IMG path whose DIR path is the IMG file itself (its extension is already .dir, or the
// DIR file is found under another letter case) can never be held for writing: the run holds
// the one file already. Nobody else holds it, so --wait has nothing to wait for and the run
// fails at once, as without --wait.
TEST_F(WaitTest, PairThatIsOneFileIsNotWaitedFor) {
  for (const char* name : {"pack.dir", "PACK.DIR"}) {
    SCOPED_TRACE(name);
    std::filesystem::remove(dir_ / "pack.img");
    std::filesystem::remove(dir_ / "pack.dir");
    std::filesystem::remove(dir_ / "PACK.DIR");
    const std::string bytes = Record(0, 1, "a.bin");
    test::WriteFile(dir_ / name, bytes);
    const os::TChildResult atOnce = Run({name, "/d", "a.bin"});
    EXPECT_EQ(atOnce.ExitCode, 2);
    const auto start = Clock::now();
    const os::TChildResult waited = Run({"--wait=10", name, "/d", "a.bin"});
    const auto took = Clock::now() - start;
    EXPECT_EQ(waited.Stdout, atOnce.Stdout);
    EXPECT_EQ(waited.Stderr, atOnce.Stderr);
    EXPECT_EQ(waited.ExitCode, atOnce.ExitCode);
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_EQ(test::ReadFile(dir_ / name), bytes);
  }
}

}  // namespace
