// The real binary under the two things no in-process test can show: a SIGKILL at any
// moment of a bulk run or of an undo, and a second run on a pair that a first run still holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "ArchiveState.h"
#include "EndToEnd.h"
#include "Exceptions.h"
#include "ProcessControl.h"
#include "VyxArchive.h"

namespace {

using Clock = std::chrono::steady_clock;

class KillTest : public EndToEndTest {
 protected:
  static constexpr int kEntries = 300;
  static constexpr int kSources = 300;
  static constexpr int kReplacements = 60;  // sources named like an existing entry
  static constexpr int kDeletes = 250;

  void SetUp() override {
    std::mt19937 random(7);
    std::string img, dir;
    for (int i = 0; i < kEntries; ++i) {
      const std::string data = test::Pattern(1 + random() % 6000, static_cast<unsigned>(i));
      dir += test::Record(static_cast<std::uint32_t>(img.size() / 2048),
                          static_cast<std::uint32_t>((data.size() + 2047) / 2048),
                          "entry-" + std::to_string(i) + ".bin");
      img += test::Padded(data);
    }
    original_ = {img, dir};
    std::filesystem::create_directory(dir_.Path() / "src");
    for (int i = 0; i < kSources; ++i) {
      // Every fifth source replaces an entry; the rest are new names.
      const std::string name =
          i % 5 == 0 ? "ENTRY-" + std::to_string(i) + ".BIN" : "new-" + std::to_string(i) + ".bin";
      sources_[name] = test::Pattern(random() % 9000, 1000u + static_cast<unsigned>(i));
      test::WriteFile(dir_ / ("src/" + name), sources_[name]);
      addArguments_.push_back("src/" + name);
    }
    for (int i = 0; i < kDeletes; ++i) {
      // Most names match an entry, in scattered order; a few match nothing.
      deleteArguments_.push_back(i % 10 == 9
                                     ? "gone-" + std::to_string(i)
                                     : "Entry-" + std::to_string((i * 7) % kEntries) + ".bin");
    }
  }

  enum TRun { Deleting, Adding, Rebuilding, Undoing };

  // A rebuild starts from the pair with every third record gone: dead sectors all through.
  // An undo undoes the bulk add, made whole first.
  void Lay(TRun run) {
    for (const char* kept : {"pack.img.kestovar-undo", "pack.dir.kestovar-undo"})
      std::filesystem::remove(dir_ / kept);
    if (run == Undoing) {
      MakePair(original_.Img, original_.Dir);
      ASSERT_EQ(Run(Arguments(Adding)).ExitCode, 0);
      added_ = test::ReadPair(dir_ / "pack.img", dir_ / "pack.dir");
      return;
    }
    if (run != Rebuilding) {
      MakePair(original_.Img, original_.Dir);
      return;
    }
    std::string dir;
    for (std::size_t at = 0; at < original_.Dir.size(); at += 32) {
      if (at / 32 % 3 != 1)
        dir += original_.Dir.substr(at, 32);
    }
    MakePair(original_.Img, dir);
  }

  std::vector<std::string> Arguments(TRun run) const {
    if (run == Rebuilding)
      return {"pack.img", "/r"};
    if (run == Undoing)
      return {"pack.img", "/u"};
    std::vector<std::string> arguments = {"pack.img", run == Adding ? "/a" : "/d"};
    const auto& names = run == Adding ? addArguments_ : deleteArguments_;
    arguments.insert(arguments.end(), names.begin(), names.end());
    return arguments;
  }

  // The pair opens for writing, which completes or undoes whatever a cut left half done.
  void ExpectReopensForWriting() {
    try {
      archive::TVYX3Archive reopened(os::PlatformSystem(), dir_ / "pack.img",
                                     archive::TArchiveAccess::Write);
    } catch (const os::Exception& failure) {
      ADD_FAILURE() << "the pair no longer opens: " << failure.Message();
    }
  }

  // After a killed rebuild the pair opens, and it is the old pair or the packed one: the
  // same records in the same order, each entry's data byte for byte as it was.
  void CheckAfterKilledRebuild(const test::TPairBytes& before) {
    ExpectReopensForWriting();
    const test::TPairBytes after = test::ReadPair(dir_ / "pack.img", dir_ / "pack.dir");
    const auto old = test::Records(before.Dir), now = test::Records(after.Dir);
    ASSERT_EQ(now.size(), old.size());
    for (std::size_t i = 0; i < old.size(); ++i) {
      ASSERT_EQ(now[i].Raw.substr(4), old[i].Raw.substr(4)) << "record " << i;
      ASSERT_EQ(test::EntryData(after.Img, now[i]), test::EntryData(before.Img, old[i]))
          << "the data of " << old[i].NameText();
    }
    EXPECT_TRUE(after.Img == before.Img || after.Img.size() < before.Img.size());
  }

  // After a killed undo the pair opens as the one before the add or, not undone yet, the one
  // after it; then the undo run again gives back the one before.
  void CheckAfterKilledUndo() {
    ExpectReopensForWriting();
    const test::TPairBytes after = test::ReadPair(dir_ / "pack.img", dir_ / "pack.dir");
    if (after == original_)
      return;
    ASSERT_TRUE(after == added_) << "neither the pair before the add nor the one after it";
    const os::TChildResult again = Run({"pack.img", "/u"});
    EXPECT_EQ(again.ExitCode, 0) << again.Stdout << again.Stderr;
    EXPECT_TRUE(test::ReadPair(dir_ / "pack.img", dir_ / "pack.dir") == original_);
  }

  void Check(TRun run, const test::TPairBytes& rebuildBefore) {
    if (run == Rebuilding)
      CheckAfterKilledRebuild(rebuildBefore);
    else if (run == Undoing)
      CheckAfterKilledUndo();
    else
      CheckAfterKill(run == Adding);
  }

  // What must hold after any kill: the pair opens, every entry that was not being deleted
  // or replaced is there byte for byte, every new entry is absent or complete, and no
  // record is anything but an old one or a new one.
  void CheckAfterKill(bool adding) {
    ExpectReopensForWriting();
    const test::TPairBytes after = test::ReadPair(dir_ / "pack.img", dir_ / "pack.dir");
    ASSERT_GE(after.Img.size(), original_.Img.size());
    ASSERT_EQ(after.Img.compare(0, original_.Img.size(), original_.Img), 0);
    const auto before = test::Records(original_.Dir);
    const auto now = test::Records(after.Dir);
    std::set<std::string> oldRecords, nowRecords, completeNewNames;
    for (const auto& r : before)
      oldRecords.insert(r.Raw);
    for (const auto& r : now) {
      nowRecords.insert(r.Raw);
      if (oldRecords.count(r.Raw))
        continue;
      auto source = sources_.find(r.NameText());
      ASSERT_TRUE(adding && source != sources_.end()) << "a record nobody wrote: " << r.NameText();
      ASSERT_EQ(test::EntryData(after.Img, r), test::Padded(source->second))
          << "a new entry is incomplete: " << r.NameText();
      completeNewNames.insert(test::FoldCase(r.NameText()));
    }
    for (const auto& r : before) {
      if (nowRecords.count(r.Raw))
        continue;
      const std::string folded = test::FoldCase(r.NameText());
      if (adding) {
        EXPECT_TRUE(completeNewNames.count(folded)) << r.NameText() << " lost without a successor";
      } else {
        const bool deleting =
            std::any_of(deleteArguments_.begin(), deleteArguments_.end(),
                        [&](const std::string& n) { return test::SameNameText(n, r.NameText()); });
        EXPECT_TRUE(deleting) << r.NameText() << " lost but not being deleted";
      }
    }
  }

  test::TPairBytes original_;
  test::TPairBytes added_;  // after the bulk add that an undo undoes
  std::map<std::string, std::string> sources_;
  std::vector<std::string> addArguments_, deleteArguments_;
};

TEST_F(KillTest, KilledAtRandomMomentsLosesNothing) {
  constexpr int kTrials = 480;  // a quarter each adding, deleting, rebuilding and undoing
  // How long an uninterrupted run takes, so the kills spread over the whole of it.
  Clock::duration runTime[4];
  test::TPairBytes rebuildBefore;
  for (TRun run : {Deleting, Adding, Rebuilding, Undoing}) {
    Lay(run);
    if (run == Rebuilding)
      rebuildBefore = test::ReadPair(dir_ / "pack.img", dir_ / "pack.dir");
    const auto start = Clock::now();
    os::TChildResult result = Run(Arguments(run));
    runTime[run] = Clock::now() - start;
    // A few of the names to delete match nothing, which the status tells.
    ASSERT_EQ(result.ExitCode, run == Deleting ? 2 : 0) << result.Stderr;
    if (run == Undoing) {
      EXPECT_TRUE(test::ReadPair(dir_ / "pack.img", dir_ / "pack.dir") == original_);
    }
    Check(run, rebuildBefore);
  }
  const unsigned seed = std::random_device{}();
  std::mt19937_64 random(seed);
  int killed = 0, finished = 0;
  for (int trial = 0; trial < kTrials && !HasFailure(); ++trial) {
    const TRun run = static_cast<TRun>(trial % 4);
    SCOPED_TRACE("trial " + std::to_string(trial) + ", seed " + std::to_string(seed));
    Lay(run);
    const auto delay = std::chrono::microseconds(
        random() %
        (std::chrono::duration_cast<std::chrono::microseconds>(runTime[run]).count() + 1));
    os::TRunningChild child(test::KestovarBinary(), Arguments(run), dir_.Path().string(), false);
    std::this_thread::sleep_for(delay);
    child.Kill();
    (child.Wait() == -1 ? killed : finished)++;
    Check(run, rebuildBefore);
  }
  std::cout << "Kill trials: " << killed + finished << " (" << killed << " killed mid-run, "
            << finished << " had already finished)\n";
}

// While one run holds the pair, a second run on it is refused and changes nothing. The
// first run is held in the middle of its output: it prints more than a pipe holds, and its
// output is not read until the second run is over. Its add has committed by the time its
// first added line is out; the lines before go out before the add begins.
class LockTest : public EndToEndTest {};

TEST_F(LockTest, SecondRunOnAHeldPairCannotOpenItAndChangesNothing) {
  MakePair(test::Padded("old"), test::Record(0, 1, "a.bin"));
  test::WriteFile(dir_ / "b.bin", "new data");
  std::vector<std::string> first = {"pack.img", "/a", "b.bin"};
  for (int i = 0; i < 3000; ++i)
    first.push_back("missing/" + std::string(60, 'x') + std::to_string(i));
  os::TRunningChild holder(test::KestovarBinary(), first, dir_.Path().string(), true);
  std::string held = holder.ReadStdoutUntil("SUCCESS: Added To Archive: b.bin");
  ASSERT_NE(held.find("SUCCESS: Archive Opened Successfully"), std::string::npos);
  const test::TPairBytes whileHeld = test::ReadPair(dir_ / "pack.img", dir_ / "pack.dir");

  for (const std::vector<std::string>& second :
       {std::vector<std::string>{"pack.img", "/d", "a.bin"},
        std::vector<std::string>{"pack.img", "/a", "b.bin"},
        std::vector<std::string>{"pack.img", "/x", ".", "a.bin"}}) {
    ExpectRun(Run(second), test::RefusedRun("ERROR: Cannot Open Archive: pack.img"),
              {"Kestovar: pack.img: "});
    EXPECT_TRUE(test::ReadPair(dir_ / "pack.img", dir_ / "pack.dir") == whileHeld);
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "a.bin"));

  held += holder.ReadStdoutToEnd();
  // The missing files make the first run end with status 2; b.bin was added all the same.
  EXPECT_EQ(holder.Wait(), 2);
  EXPECT_NE(held.find(std::string("SUCCESS: Added To Archive: b.bin") + os::LineEnd()),
            std::string::npos);
  EXPECT_NE(held.find(std::string("SUCCESS: Archive Closed Successfully") + os::LineEnd()),
            std::string::npos);
  EXPECT_EQ(Dir(), test::Record(0, 1, "a.bin") + test::Record(1, 1, "b.bin"));
}

}  // namespace
