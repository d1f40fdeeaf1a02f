// The real binary interrupted as a user interrupts it: Ctrl-C, a `kill`, a closed terminal,
// at moments spread over a whole rebuild, add or extraction, and while it waits for a pair
// another run holds. Read raw afterwards, without
// the tool's help (as a game or a copy would read it), the pair is the last commit: the one
// before the run, or the run's own, never a mix, and nothing of the run is left beside it
// or in the target folder. The program ends as the signal ends a program, so a shell or a
// script sees that it was interrupted.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <thread>

#include "ArchiveState.h"
#include "EndToEnd.h"
#include "ProcessControl.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using TInterrupt = os::TRunningChild::TInterrupt;

class InterruptTest : public EndToEndTest {
 protected:
  struct TScenario {
    const char* Title;
    std::vector<std::string> Arguments;
    test::TPairBytes Before;
    std::map<std::string, std::string> OutBefore;  // out/ before the run
  };

  // Lays the scenario's pair and folders out afresh.
  void Lay(const TScenario& s) {
    fs::remove_all(dir_.Path() / "out");
    fs::create_directory(dir_.Path() / "out");
    for (const auto& [name, bytes] : s.OutBefore)
      test::WriteFile(dir_ / ("out/" + name), bytes);
    MakePair(s.Before.Img, s.Before.Dir);
    for (const char* kept : {"pack.img.kestovar-undo", "pack.dir.kestovar-undo"})
      fs::remove(dir_.Path() / kept);
  }

  std::map<std::string, std::string> Out() const {
    std::map<std::string, std::string> files;
    for (const auto& item : fs::directory_iterator(dir_.Path() / "out"))
      files[item.path().filename().string()] = test::ReadFile(item.path().string());
    return files;
  }

  // Whatever the moment, the pair and out/ are as before the run or as after it, and no
  // file of the tool's own is left anywhere but what a commit made keeps for an undo.
  void Check(const TScenario& s, const test::TPairBytes& after,
             const std::map<std::string, std::string>& outAfter) {
    const test::TPairBytes pair = test::ReadPair(dir_ / "pack.img", dir_ / "pack.dir");
    EXPECT_TRUE(pair == s.Before || pair == after)
        << "a pair of " << pair.Img.size() << " and " << pair.Dir.size() << " bytes";
    const auto out = Out();
    ASSERT_EQ(out.size(), outAfter.size());
    for (const auto& [name, bytes] : out) {
      const auto old = s.OutBefore.find(name);
      EXPECT_TRUE(bytes == outAfter.at(name) || (old != s.OutBefore.end() && bytes == old->second))
          << name << " is neither the old file nor the new one";
    }
    for (const auto& item : fs::recursive_directory_iterator(dir_.Path())) {
      const std::string name = item.path().filename().string();
      const bool keptForUndo = name == "pack.img.kestovar-undo" || name == "pack.dir.kestovar-undo";
      EXPECT_TRUE(name.find(".kestovar-") == std::string::npos ||
                  (keptForUndo && pair == after && !(after == s.Before)))
          << item.path() << " was left behind";
    }
  }

  void Interrupt(const TScenario& s, int trials) {
    // One run to its end: how long it takes, and what it leaves.
    Lay(s);
    const auto start = Clock::now();
    const os::TChildResult whole = Run(s.Arguments);
    const auto runTime = Clock::now() - start;
    ASSERT_EQ(whole.ExitCode, 0) << whole.Stderr;
    const test::TPairBytes after = test::ReadPair(dir_ / "pack.img", dir_ / "pack.dir");
    const auto outAfter = Out();
    ASSERT_FALSE(after == s.Before && outAfter == s.OutBefore) << "the run changed nothing";

    const unsigned seed = std::random_device{}();
    std::mt19937_64 random(seed);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(runTime).count();
    int interrupted = 0, finished = 0;
    for (int trial = 0; trial < trials && !HasFailure(); ++trial) {
      const TInterrupt kind = static_cast<TInterrupt>(trial % 3);
      SCOPED_TRACE(std::string(s.Title) + ", trial " + std::to_string(trial) + ", seed " +
                   std::to_string(seed));
      Lay(s);
      os::TRunningChild child(test::KestovarBinary(), s.Arguments, dir_.Path().string(), false);
      std::this_thread::sleep_for(std::chrono::microseconds(random() % (span + 1)));
      child.Interrupt(kind);
      const int status = child.Wait();
      // Ended by the very signal, or done before it came.
      EXPECT_TRUE(child.EndedBy(kind) || status == 0) << "status " << status;
      (child.EndedBy(kind) ? interrupted : finished)++;
      Check(s, after, outAfter);
    }
    std::cout << "  " << s.Title << ": " << interrupted << " interrupted, " << finished
              << " done before the interrupt\n";
  }
};

// Entries of 16 to 240 KiB with every third one's sectors dead: a rebuild copies most of
// the file and swaps both halves of the pair.
TEST_F(InterruptTest, Rebuild) {
  TScenario s{"rebuild", {"pack.img", "/r"}, {}, {}};
  for (int i = 0; i < 90; ++i) {
    const std::string data = test::Pattern(16384 * (1 + i % 15), static_cast<unsigned>(i));
    if (i % 3 != 1)
      s.Before.Dir +=
          test::Record(static_cast<std::uint32_t>(s.Before.Img.size() / 2048),
                       static_cast<std::uint32_t>(data.size() / 2048), "part-" + std::to_string(i));
    s.Before.Img += data;
  }
  Interrupt(s, 45);
}

// Two hundred files, every fourth replacing an entry: appended one by one, committed once.
TEST_F(InterruptTest, Add) {
  TScenario s{"add", {"pack.img", "/a"}, {}, {}};
  for (int i = 0; i < 100; ++i) {
    const std::string data = test::Pattern(3000 + 97 * i, static_cast<unsigned>(i));
    s.Before.Dir += test::Record(static_cast<std::uint32_t>(s.Before.Img.size() / 2048),
                                 static_cast<std::uint32_t>((data.size() + 2047) / 2048),
                                 "entry-" + std::to_string(i) + ".bin");
    s.Before.Img += test::Padded(data);
  }
  fs::create_directory(dir_.Path() / "src");
  for (int i = 0; i < 200; ++i) {
    const std::string name = i % 4 == 0 ? "entry-" + std::to_string(i / 2) + ".bin"
                                        : "new-" + std::to_string(i) + ".bin";
    test::WriteFile(dir_ / ("src/" + name), test::Pattern(20000 + 311 * i, 500u + i));
    s.Arguments.push_back("src/" + name);
  }
  Interrupt(s, 45);
}

// Forty entries of 256 KiB, each replacing a file the user has in out/.
TEST_F(InterruptTest, Extract) {
  TScenario s{"extract", {"pack.img", "/x", "out"}, {}, {}};
  for (int i = 0; i < 40; ++i) {
    const std::string name = "big-" + std::to_string(i) + ".bin";
    s.Before.Dir += test::Record(static_cast<std::uint32_t>(s.Before.Img.size() / 2048), 128, name);
    s.Before.Img += test::Pattern(128 * 2048, static_cast<unsigned>(i));
    s.OutBefore[name] = "the user's own file";
    s.Arguments.push_back(name);
  }
  Interrupt(s, 45);
}

// A run that waits for a pair another run holds is still ended by an interrupt at once,
// and its wait sleeps between tries rather than spinning: a second and a half of waiting
// costs next to no processor time. The pair is untouched.
TEST_F(InterruptTest, WaitForAHeldPair) {
  MakePair(test::Padded("old"), test::Record(0, 1, "a.bin"));
  const test::TPairBytes before = test::ReadPair(dir_ / "pack.img", dir_ / "pack.dir");
  {
    const test::THeldPair held(dir_ / "pack.img");
    ASSERT_TRUE(held.Holding());
    for (const TInterrupt kind : {TInterrupt::CtrlC, TInterrupt::Terminate, TInterrupt::Hangup}) {
      SCOPED_TRACE(static_cast<int>(kind));
      os::TRunningChild child(test::KestovarBinary(), {"--wait", "pack.img", "/d", "a.bin"},
                              dir_.Path().string(), false);
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      const auto sent = Clock::now();
      child.Interrupt(kind);
      child.Wait();
      EXPECT_TRUE(child.EndedBy(kind));
      EXPECT_LT(Clock::now() - sent, std::chrono::seconds(1));
      EXPECT_LT(child.CpuSeconds(), 0.3);
    }
  }
  EXPECT_TRUE(test::ReadPair(dir_ / "pack.img", dir_ / "pack.dir") == before);
}

}  // namespace
