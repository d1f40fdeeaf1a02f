// A long run seen from outside: on a terminal a progress line that comes after a second and
// is gone again before every report line and at the end; on a pipe the report lines going
// out at least once a second while the run goes on. The clock is faked, so nothing waits.
#include <filesystem>
#include <string>
#include <vector>

#include "ArchiveFixture.h"
#include "MemoryOutput.h"
#include "ProgramRun.h"
#include "Progress.h"

namespace {

using ProgressTest = ArchiveTest;

constexpr int kEntries = 8;

// The fixture's system with standard output and standard error on a terminal or not, on a
// clock that moves `step` milliseconds each time it is read.
class TWatchedSystem : public test::TForwardingSystem {
 public:
  TWatchedSystem(test::TFaultSystem& base, bool terminal, std::int64_t step)
      : TForwardingSystem(static_cast<os::TSystem&>(base)),
        base_(base),
        terminal_(terminal),
        step_(step) {}
  bool StdoutIsConsole() override { return terminal_; }
  bool StderrIsConsole() override { return terminal_; }
  std::int64_t MonotonicMilliseconds() override { return now_ += step_; }
  // A progress line is on the screen from its drawing until a write that ends in a CR
  // alone clears it; a report line written meanwhile would run into it.
  void WriteStderr(const std::string& text) override {
    progressShown_ = !text.empty() && text[0] == '\r' && text.back() != '\r';
    TForwardingSystem::WriteStderr(text);
  }
  os::TStatus WriteStdout(const char* data, std::size_t count) override {
    if (progressShown_)
      ++linesOverProgress;
    return TForwardingSystem::WriteStdout(data, count);
  }
  // What standard output had received when each entry's file was begun.
  os::TStatus CreateTemporary(const std::string& directory, os::THandle& handle,
                              std::string& path) override {
    stdoutAtEntry.push_back(base_.Stdout());
    return TForwardingSystem::CreateTemporary(directory, handle, path);
  }

  int linesOverProgress = 0;
  std::vector<std::string> stdoutAtEntry;

 private:
  test::TFaultSystem& base_;
  bool terminal_;
  std::int64_t step_;
  std::int64_t now_ = 0;
  bool progressShown_ = false;
};

std::string EntryName(int k) {
  return "entry" + std::to_string(k) + ".bin";
}

std::string Extracted(int k) {
  return "SUCCESS: Extracted From Archive: " + EntryName(k);
}

class ProgressRunTest : public ProgressTest {
 protected:
  // Eight entries of one sector each, each a sector apart when `spread`, which leaves a
  // rebuild eight runs to copy.
  void MakeEntries(bool spread = false) {
    const std::uint32_t step = spread ? 2 : 1;
    std::string dir;
    for (int k = 0; k < kEntries; ++k)
      dir += test::Record(static_cast<std::uint32_t>(k) * step, 1, EntryName(k));
    MakePair(test::Pattern(kEntries * step * 2048, 5), dir);
  }
  // Runs the program with these arguments after the IMG path, its standard output as the
  // program writes it.
  int Run(TWatchedSystem& system, const std::vector<std::string>& arguments) {
    os::TConsoleOutput out(system);
    std::vector<std::string> argv = {ImgPath()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return tool::RunProgram(system, argv, out, "Kestovar");
  }
  // Extracts every entry.
  int ExtractAll(TWatchedSystem& system) { return Run(system, {"/x", dir_ / "out", "*"}); }
  std::vector<std::string> ExtractedRun() const {
    std::vector<std::string> lines = {"SUCCESS: Extract Mode Selected"};
    for (int k = 0; k < kEntries; ++k)
      lines.push_back(Extracted(k));
    return test::OpenedRun(lines);
  }
};

// Each command that goes through the entries' data: extraction, comparison and the
// rebuild's copy.
TEST_F(ProgressRunTest, ProgressLineComesAfterASecondOnATerminalAndIsClearedAgain) {
  struct TRun {
    const char* label;
    bool spread;
    std::vector<std::string> arguments;
    std::vector<std::string> lines;
  };
  std::vector<std::string> same = {"SUCCESS: Compare Mode Selected"};
  for (int k = 0; k < kEntries; ++k)
    same.push_back("SUCCESS: Same In Folder: " + EntryName(k));
  const std::vector<TRun> runs = {
      {"extract", false, {"/x", dir_ / "out", "*"}, ExtractedRun()},
      {"compare", false, {"/c", dir_ / "out"}, test::OpenedRun(same)},
      {"rebuild",
       true,
       {"/r"},
       test::OpenedRun(
           {"SUCCESS: Rebuild Mode Selected", "SUCCESS: Archive Rebuilt: 8 Sectors Freed"})},
  };
  struct TCase {
    const char* label;
    bool terminal;
    std::int64_t step;  // the clock's move at each reading
    bool shown;
  };
  // Some twenty to forty readings of the clock in a run: at 300 ms each it works for
  // seconds, at 1 ms each for well under one.
  const std::vector<TCase> cases = {
      {"long run on a terminal", true, 300, true},
      {"short run on a terminal", true, 1, false},
      {"long run into a log", false, 300, false},
  };
  const std::string last = tool::ProgressText(kEntries, kEntries, kEntries * 2048, kEntries * 2048);
  for (const TRun& run : runs) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(run.label) + ", " + c.label);
      MakeEntries(run.spread);
      if (run.label == std::string("compare")) {
        TWatchedSystem quiet(system_, false, 0);
        ASSERT_EQ(ExtractAll(quiet), 0);
      }
      TWatchedSystem system(system_, c.terminal, c.step);
      const std::size_t stdoutBefore = system_.Stdout().size();
      const std::size_t stderrBefore = system_.Stderr().size();
      EXPECT_EQ(Run(system, run.arguments), 0);
      EXPECT_EQ(test::Lines(system_.Stdout().substr(stdoutBefore)), run.lines);
      const std::string progress = system_.Stderr().substr(stderrBefore);
      EXPECT_EQ(system.linesOverProgress, 0);
      std::filesystem::remove_all(dir_.Path() / "out");
      if (!c.shown) {
        EXPECT_EQ(progress, "");
        continue;
      }
      EXPECT_NE(progress.find("\r" + last), std::string::npos) << progress;
      // Blanks over the line, and back to its start: nothing of it stays.
      const std::string cleared = "\r" + std::string(last.size(), ' ') + "\r";
      ASSERT_GE(progress.size(), cleared.size());
      EXPECT_EQ(progress.substr(progress.size() - cleared.size()), cleared) << progress;
    }
  }
}

// Standard output into a pipe goes through a buffer; a line waits there no longer than the
// next step of the run a second later. The clock that stands still shows what the test
// would see if lines waited for a full buffer.
TEST_F(ProgressRunTest, ReportLinesOnAPipeGoOutWhileTheRunGoesOn) {
  MakeEntries();
  for (const std::int64_t step : {1000, 0}) {
    SCOPED_TRACE(step);
    TWatchedSystem system(system_, false, step);
    const std::size_t stdoutBefore = system_.Stdout().size();
    EXPECT_EQ(ExtractAll(system), 0);
    ASSERT_EQ(system.stdoutAtEntry.size(), static_cast<std::size_t>(kEntries));
    // The lines before the command's work are out before its first step, however long
    // that step may take.
    EXPECT_NE(system.stdoutAtEntry[0].substr(stdoutBefore).find("SUCCESS: Extract Mode Selected"),
              std::string::npos);
    int held = 0;  // entries begun while the line of the one before was still held back
    for (int k = 1; k < kEntries; ++k) {
      const std::string seen =
          system.stdoutAtEntry[static_cast<std::size_t>(k)].substr(stdoutBefore);
      if (seen.find(Extracted(k - 1)) == std::string::npos)
        ++held;
    }
    if (step > 0)
      EXPECT_EQ(held, 0);
    else
      EXPECT_GT(held, 0);
    std::filesystem::remove_all(dir_.Path() / "out");
  }
}

TEST(ProgressTextTest, EntriesAndBytesInTheUnitOfTheTotal) {
  struct TCase {
    std::int64_t entries, totalEntries, bytes, totalBytes;
    const char* text;
  };
  const std::vector<TCase> cases = {
      {1234, 5000, 12897485, 41943040, "  1234/5000 entries, 12.3 MiB/40.0 MiB"},
      {0, 1, 0, 2048, "  0/1 entry, 0.0 KiB/2.0 KiB"},
      {2, 3, 500, 1000, "  2/3 entries, 500 B/1000 B"},
      {7, 9, 3221225472, -1, "  7/9 entries, 3.0 GiB"},  // the total not known
  };
  for (const TCase& c : cases)
    EXPECT_EQ(tool::ProgressText(c.entries, c.totalEntries, c.bytes, c.totalBytes), c.text);
}

}  // namespace
