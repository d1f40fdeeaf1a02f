// Standard output through the 128-byte buffer: a run of lines handed over at once leaves
// as the same bytes, cut at the same buffer boundaries, only in fewer writes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ForwardingSystem.h"
#include "LineBlock.h"
#include "LineEnd.h"
#include "TextOutput.h"

namespace {

// Keeps standard output in memory, as a redirection, and the length of every write.
class TWriteRecorder : public test::TForwardingSystem {
 public:
  TWriteRecorder() : TForwardingSystem(os::PlatformSystem()) {}
  bool StdoutIsConsole() override { return false; }
  os::TStatus WriteStdout(const char* data, std::size_t count) override {
    writes.push_back(count);
    stdout_.append(data, count);
    return os::TStatus();
  }
  const std::string& Stdout() const { return stdout_; }
  std::vector<std::size_t> writes;

 private:
  std::string stdout_;
};

std::string Line(std::size_t length, char c) {
  return std::string(length, c);
}

TEST(TextOutputTest, LinesWrittenTogetherLeaveAsTheSameBytesInWholeBuffers) {
  struct TCase {
    const char* label;
    std::size_t before;                // length of a line written alone first; 0 for none
    std::vector<std::size_t> lengths;  // the lines written together
  };
  for (const TCase& c : std::vector<TCase>{
           {"Nothing", 0, {}},
           {"LessThanABuffer", 0, {10, 20}},
           {"TopsUpAPartBuffer", 50, {70}},
           {"ExactlyOneBuffer", 0, {126}},
           {"ManyBuffersAfterAPartOne", 30, {300, 1000, 0, 5000}},
       }) {
    SCOPED_TRACE(c.label);
    TWriteRecorder together, oneByOne;
    os::TConsoleOutput togetherOut(together), oneByOneOut(oneByOne);
    std::string block;
    if (c.before > 0) {
      togetherOut.WriteLine(Line(c.before, 'b'));
      oneByOneOut.WriteLine(Line(c.before, 'b'));
    }
    for (std::size_t i = 0; i < c.lengths.size(); ++i) {
      const std::string line = Line(c.lengths[i], static_cast<char>('c' + i));
      block += line + os::LineEnd();
      oneByOneOut.WriteLine(line);
    }
    togetherOut.WriteLines(block);
    togetherOut.WriteLine("after");
    oneByOneOut.WriteLine("after");
    togetherOut.Flush();
    oneByOneOut.Flush();

    EXPECT_EQ(together.Stdout(), oneByOne.Stdout());
    EXPECT_LE(together.writes.size(), oneByOne.writes.size());
    // Every write but the final flush ends on a buffer boundary.
    std::size_t end = 0;
    for (std::size_t i = 0; i + 1 < together.writes.size(); ++i) {
      end += together.writes[i];
      EXPECT_EQ(end % 128, 0u) << "write " << i;
    }
    if (together.Stdout().size() > 2 * 128) {
      EXPECT_LT(together.writes.size(), oneByOne.writes.size());
    }
  }
}

// Lines gathered into blocks leave as the same bytes as line by line, however they fall
// across the blocks.
TEST(TextOutputTest, LineBlocksLeaveAsTheSameBytesAsLineByLine) {
  TWriteRecorder together, oneByOne;
  os::TConsoleOutput togetherOut(together), oneByOneOut(oneByOne);
  oneByOneOut.WriteLine("before");
  togetherOut.WriteLine("before");
  {
    constexpr std::size_t kLongest = 64;
    tool::TLineBlock lines(togetherOut, kLongest);
    for (std::size_t i = 0; i < 20000; ++i) {
      const std::string text = Line(i % (kLongest - 1), static_cast<char>('a' + i % 26));
      char* line = lines.Next();
      std::memcpy(line, text.data(), text.size());
      const std::string lineEnd = os::LineEnd();
      std::memcpy(line + text.size(), lineEnd.data(), lineEnd.size());
      lines.Done(line + text.size() + lineEnd.size());
      oneByOneOut.WriteLine(text);
    }
    lines.Flush();
  }
  togetherOut.WriteLine("after");
  oneByOneOut.WriteLine("after");
  togetherOut.Flush();
  oneByOneOut.Flush();
  EXPECT_EQ(together.Stdout(), oneByOne.Stdout());
  EXPECT_LT(together.writes.size() * 10, oneByOne.writes.size());
}

// A console is written a whole line at a time, in the text itself (the Windows build turns
// it into UTF-16 there, so every character shows as itself); anything else gets the bytes
// that other programs expect, on Windows the ANSI code page, cut into 128-byte writes.
TEST(TextOutputTest, AConsoleGetsWholeLinesOfTextAndARedirectionTheCodePage) {
  class TConsoleRecorder : public TWriteRecorder {
   public:
    explicit TConsoleRecorder(bool console) : console_(console) {}
    bool StdoutIsConsole() override { return console_; }

   private:
    bool console_;
  };
  // A line of 300 bytes with a Cyrillic word in UTF-8 at its end, past the first buffer.
  const std::string text = Line(290, 'x') + "\xd1\x82\xd0\xb5\xd0\xba\xd1\x81\xd1\x82";
  const bool windows = os::CurrentPlatform() == os::TPlatform::Windows;
  for (const bool console : {true, false}) {
    SCOPED_TRACE(console ? "console" : "redirected");
    TConsoleRecorder system(console);
    os::TConsoleOutput out(system);
    out.WriteLine(text);
    out.Flush();
    const std::string lineEnd = os::LineEnd();
    if (console) {
      EXPECT_EQ(system.writes, std::vector<std::size_t>{text.size() + lineEnd.size()});
      EXPECT_EQ(system.Stdout(), text + lineEnd);
    } else if (!windows) {
      EXPECT_EQ(system.Stdout(), text + lineEnd);
    } else {
      // Five letters, each one byte in the code page (or `?` where it lacks them).
      EXPECT_EQ(system.Stdout().size(), 290u + 5 + lineEnd.size());
      EXPECT_EQ(system.Stdout().compare(0, 290, Line(290, 'x')), 0);
    }
  }
}

}  // namespace
