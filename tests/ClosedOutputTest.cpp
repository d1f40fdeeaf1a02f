// Standard output that nobody reads any more, as `| head` leaves it once head has gone: the
// run ends quietly, nothing on standard error and status 1, and a run that writes the pair
// leaves it as the last commit left it: the old pair or the whole new one, never a part.
#include <filesystem>
#include <optional>

#include "ArchiveState.h"
#include "EndToEnd.h"

namespace {

namespace fs = std::filesystem;
using test::Record;

class ClosedOutputTest : public EndToEndTest {
 protected:
  // The pair at `stem`.img and .dir; nothing when neither file is there.
  std::optional<test::TPairBytes> PairAt(const std::string& stem) const {
    const std::string img = dir_ / (stem + ".img"), dir = dir_ / (stem + ".dir");
    if (!fs::exists(img) && !fs::exists(dir))
      return std::nullopt;
    return test::ReadPair(img, dir);
  }

  // `count` files of 100 bytes each, and the list files.lst naming them.
  std::vector<std::string> MakeFiles(int count) {
    std::vector<std::string> names;
    std::string list;
    for (int i = 0; i < count; ++i) {
      names.push_back("texture_" + std::to_string(100000 + i) + "_a.bin");
      test::WriteFile(dir_ / names.back(), test::Pattern(100, static_cast<unsigned>(i)));
      list += names.back() + "\n";
    }
    test::WriteFile(dir_ / "files.lst", list);
    return names;
  }
};

// The pipe is closed before the run starts, so the first write finds no reader: for a
// run that only shows the usage, for --version (whose banner is held back until the very
// end) and for every command.
TEST_F(ClosedOutputTest, EveryRunEndsQuietlyWithStatusOneAndThePairOldOrWholeNew) {
  MakeFiles(40);
  fs::create_directory(dir_.Path() / "out");
  // Three entries with a gap before the last, so that a rebuild has something to do.
  const std::string img = test::Pattern(5 * 2048, 3);
  const std::string dir =
      Record(0, 1, "model.bin") + Record(1, 2, "texture.bin") + Record(4, 1, "sound.wav");
  struct TCase {
    const char* label;
    std::vector<std::string> arguments;
    std::string stem;  // the pair the run works on
  };
  const std::vector<TCase> cases = {
      {"Usage", {}, "pack"},
      {"Version", {"--version"}, "pack"},
      {"List", {"pack.img", "/l"}, "pack"},
      {"Add", {"pack.img", "/a", "@files.lst"}, "pack"},
      {"Delete", {"pack.img", "/d", "*"}, "pack"},
      {"Extract", {"pack.img", "/x", "out", "*"}, "pack"},
      {"Rebuild", {"pack.img", "/r"}, "pack"},
      {"Create", {"new.img", "/n", "@files.lst"}, "new"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    const auto layOut = [&] {
      MakePair(img, dir);
      fs::remove(dir_ / "new.img");
      fs::remove(dir_ / "new.dir");
    };
    // What the run makes of the pair when its output is read.
    layOut();
    const std::optional<test::TPairBytes> old = PairAt(c.stem);
    ASSERT_EQ(Run(c.arguments).Stderr, "");
    const std::optional<test::TPairBytes> whole = PairAt(c.stem);

    layOut();
    const os::TChildResult result = Run(c.arguments, os::TChildStdout::ClosedPipe);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Stderr, "");
    const std::optional<test::TPairBytes> after = PairAt(c.stem);
    EXPECT_TRUE(after == old || after == whole);
  }
}

// Through a real shell, where the reader goes in the middle of the output: `| head -1`
// after the first line of a long list, and a reader that stops at the first line about an
// added file, which the add prints only once its change is committed, so the pair must be
// the whole new one then.
TEST_F(ClosedOutputTest, APipelineThatStopsReadingEndsTheRunQuietly) {
  if (!test::RunsHere(test::TOn::Posix))
    GTEST_SKIP() << "needs a POSIX shell";
  // Each case's output is far longer than a pipe and its reader hold together, so the tool
  // is still writing when the reader goes.
  std::string listDir;
  for (std::uint32_t i = 0; i < 20000; ++i)
    listDir += Record(i, 1, "entry_" + std::to_string(i) + ".bin");
  test::WriteFile(dir_ / "list.img", "");
  test::WriteFile(dir_ / "list.dir", listDir);
  const std::vector<std::string> names = MakeFiles(6000);
  MakePair("", "");
  std::string newImg, newDir;
  for (std::size_t i = 0; i < names.size(); ++i) {
    newImg += test::Padded(test::Pattern(100, static_cast<unsigned>(i)));
    newDir += Record(static_cast<std::uint32_t>(i), 1, names[i]);
  }

  struct TCase {
    const char* label;
    std::string pipeline;  // $0 is the tool
    std::string read;      // what the reader kept
  };
  const std::vector<TCase> cases = {
      {"HeadOfAList", "{ \"$0\" list.img /l 2>err; echo $? >status; } | head -1 >read", "\n"},
      {"StopAtTheFirstAdded",
       "{ \"$0\" pack.img /a @files.lst 2>err; echo $? >status; } | grep -m1 Added >read",
       "SUCCESS: Added To Archive: " + names[0] + "\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    const os::TChildResult shell =
        os::RunChild("/bin/sh", {"-c", c.pipeline, test::KestovarBinary()}, dir_.Path().string());
    ASSERT_EQ(shell.ExitCode, 0) << shell.Stderr;
    EXPECT_EQ(test::ReadFile(dir_ / "status"), "1\n");
    EXPECT_EQ(test::ReadFile(dir_ / "err"), "");
    EXPECT_EQ(test::ReadFile(dir_ / "read"), c.read);
  }
  EXPECT_EQ(test::ReadFile(dir_ / "list.dir"), listDir);
  EXPECT_TRUE(test::SameBytes(Dir(), newDir));
  EXPECT_TRUE(test::SameBytes(Img(), newImg));
}

}  // namespace
