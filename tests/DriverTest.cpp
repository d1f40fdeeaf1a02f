// The run as a whole: banner, argument checks, opening and closing, mode selection, usage,
// exit status and the report of a failure nobody guards.
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "EndToEnd.h"
#include "VyxArchive.h"

namespace {

using test::BannerLines;
using test::Concat;
using test::OpenedRun;
using test::RefusedRun;
using test::UsageLines;

const std::string kTwoRecordsAndRemainder =
    test::Record(0, 1, "a.txt") + test::Record(1, 1, "b.txt") + std::string(6, 'r');

class DriverTest : public EndToEndTest {};

// The lines are the same with no argument and with too few; the status tells a script
// that asked for something that nothing was done.
TEST_F(DriverTest, FewerThanThreeArgumentsPrintBannerAndUsageOnly) {
  MakePair(test::Pattern(4096, 1), kTwoRecordsAndRemainder);
  struct TCase {
    std::vector<std::string> arguments;
    int status;
  };
  const std::vector<TCase> cases = {
      {{}, 0},
      {{"pack.img"}, 2},
      {{"pack.img", "/a"}, 2},
      {{"", "pack.img", "", "/d", ""}, 2},
      // Extract's folder alone opens the archive, but not before it is typed.
      {{"pack.img", "/x"}, 2}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const os::TChildResult result = Run(c.arguments);
    EXPECT_EQ(test::Lines(result.Stdout), Concat({BannerLines(), UsageLines()}));
    EXPECT_EQ(result.Stderr, "");
    EXPECT_EQ(result.ExitCode, c.status);
  }
  EXPECT_EQ(Dir(), kTwoRecordsAndRemainder);
}

// Help is the usage block and what a script writer needs besides: lists, wildcards, exit
// statuses.
bool IsHelp(const std::vector<std::string>& lines) {
  const std::vector<std::string> usage = Concat({BannerLines(), UsageLines()});
  if (lines.size() <= usage.size() || !std::equal(usage.begin(), usage.end(), lines.begin()))
    return false;
  for (const char* title : {"  Name Lists:", "  Wildcards:", "  Exit Status:"}) {
    if (std::find(lines.begin(), lines.end(), title) == lines.end())
      return false;
  }
  return true;
}

// --help and --version are options: among the options, whatever follows, they are what the
// run was for. The short spellings of help count only alone; in any other company, or in
// another spelling, such an argument is one of too few or a wrong mode, as before.
TEST_F(DriverTest, HelpAndVersionAreAnsweredWithStatusZero) {
  MakePair("", "");
  const std::vector<std::string> usage = Concat({BannerLines(), UsageLines()});
  const std::vector<std::string> help = {"help"};
  struct TCase {
    std::vector<std::string> arguments;
    std::vector<std::string> lines;  // {"help"}: the help
    int status;
  };
  const std::vector<TCase> cases = {
      {{"--help"}, help, 0},
      {{"-h"}, help, 0},
      {{"/?"}, help, 0},
      {{"-?"}, help, 0},
      {{"--help", "pack.img"}, help, 0},
      {{"--keep", "--help", "pack.img", "/d", "a.txt"}, help, 0},
      {{"--version"}, BannerLines(), 0},
      {{"", "--version", ""}, BannerLines(), 0},
      {{"--version", "-h"}, BannerLines(), 0},
      {{"-H"}, usage, 2},
      {{"-version"}, usage, 2},
      {{"--", "--help"}, usage, 2},
      {{"pack.img", "-h", "x"},
       Concat({OpenedRun({"ERROR: Invalid Mode Specified"}), UsageLines()}),
       2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const os::TChildResult result = Run(c.arguments);
    if (c.lines == help)
      EXPECT_TRUE(IsHelp(test::Lines(result.Stdout))) << result.Stdout;
    else
      EXPECT_EQ(test::Lines(result.Stdout), c.lines);
    EXPECT_EQ(result.Stderr, "");
    EXPECT_EQ(result.ExitCode, c.status);
  }
}

// An option that is unknown, misspelt in its value, or means nothing to the mode is a usage
// error, reported before the pair is looked at; `--` ends the options, so a pair whose name
// begins with two hyphens can still be named.
TEST_F(DriverTest, OptionsAreCheckedBeforeThePairIsTouched) {
  MakePair(test::Pattern(2048, 1), test::Record(0, 1, "a.txt"));
  const std::string dir = test::Record(0, 1, "a.txt");
  struct TCase {
    std::vector<std::string> arguments;
    std::string error;
  };
  const std::vector<TCase> cases = {
      {{"--bogus", "pack.img", "/d", "a.txt"}, "ERROR: Unknown Option: --bogus"},
      {{"--Keep", "pack.img", "/x", "out", "a.txt"}, "ERROR: Unknown Option: --Keep"},
      {{"--keep=yes", "pack.img", "/x", "out", "a.txt"}, "ERROR: Invalid Option Value: --keep=yes"},
      {{"--wait=soon", "pack.img", "/d", "a.txt"}, "ERROR: Invalid Option Value: --wait=soon"},
      {{"--wait=-1", "pack.img", "/d", "a.txt"}, "ERROR: Invalid Option Value: --wait=-1"},
      {{"--wait=1e3", "pack.img", "/d", "a.txt"}, "ERROR: Invalid Option Value: --wait=1e3"},
      {{"--as=", "pack.img", "/a", "-"}, "ERROR: Invalid Option Value: --as="},
      {{"--as=b.bin", "--as=c.bin", "pack.img", "/a", "-"},
       "ERROR: Invalid Option Value: --as=c.bin"},
      {{"--wait", "--wait=5", "pack.img", "/d", "a.txt"}, "ERROR: Invalid Option Value: --wait=5"},
      {{"--keep", "pack.img", "/d", "a.txt"}, "ERROR: Option Not Valid In This Mode: --keep"},
      {{"--names", "pack.img", "/d", "a.txt"}, "ERROR: Option Not Valid In This Mode: --names"},
      {{"--dry-run", "pack.img", "/l"}, "ERROR: Option Not Valid In This Mode: --dry-run"},
      {{"--all-or-nothing", "pack.img", "/r"},
       "ERROR: Option Not Valid In This Mode: --all-or-nothing"},
      {{"--as=x.bin", "pack.img", "/x", "out", "a.txt"},
       "ERROR: Option Not Valid In This Mode: --as"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const os::TChildResult result = Run(c.arguments);
    EXPECT_EQ(test::Lines(result.Stdout), Concat({BannerLines(), {c.error, ""}, UsageLines()}));
    EXPECT_EQ(result.ExitCode, 2);
  }
  EXPECT_EQ(Dir(), dir);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "out"));

  // After `--`, an argument that looks like an option is the IMG path.
  ExpectRun(Run({"--", "--pack.img", "/l"}), RefusedRun("ERROR: Cannot Find Archive: --pack.img"));
}

TEST_F(DriverTest, EmptyArgumentsAreDroppedAndNotCounted) {
  MakePair("", "");
  ExpectRun(Run({"", "pack.img", "", "/D", "", "name"}),
            OpenedRun({"SUCCESS: Delete Mode Selected", "ERROR: Not Found In Archive: name"}));
}

// A path that names no plain file is not found; a plain file whose pair cannot be held is
// not opened. Either way the line bears the path as typed and nothing changes. (A FIFO
// named as the archive is among the file kinds of FileKindsPosixTest.)
TEST_F(DriverTest, ArchiveThatCannotBeFoundOrOpenedIsReportedWithThePathAsTyped) {
  std::filesystem::create_directory(dir_.Path() / "folder.img");
  test::WriteFile(dir_ / "lonely.img", "img bytes");
  test::WriteFile(dir_ / "self.dir", test::Record(0, 0, "x"));  // its own DIR file
  test::WriteFile(dir_ / "folderdir.img", "");
  std::filesystem::create_directory(dir_.Path() / "folderdir.dir");
  struct TCase {
    std::string path;
    std::vector<std::string> rest;  // the arguments after the path
    std::string error;              // the error line, up to the path
    std::string refused = "";       // the file standard error names; empty: no such line
  };
  const std::string notFound = "ERROR: Cannot Find Archive: ";
  const std::string notOpened = "ERROR: Cannot Open Archive: ";
  const std::vector<TCase> cases = {
      {"missing.img", {"/x", "out"}, notFound},
      {"folder.img", {"/x", "out"}, notFound},
      {"./nowhere/x.img", {"/x", "out"}, notFound},
      {"folder.img\\", {"/x", "out"}, notFound},
      {"lonely.img", {"/a", "lonely.img"}, notOpened, "lonely.dir"},
      {"self.dir", {"/a", "lonely.img"}, notOpened, "self.dir"},
      {"folderdir.img", {"/a", "lonely.img"}, notOpened, "folderdir.dir"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<std::string> arguments = {c.path};
    arguments.insert(arguments.end(), c.rest.begin(), c.rest.end());
    ExpectRun(Run(arguments), RefusedRun(c.error + c.path),
              c.refused.empty() ? std::vector<std::string>()
                                : std::vector<std::string>{"Kestovar: " + c.refused + ": "});
  }
  EXPECT_EQ(test::ReadFile(dir_ / "lonely.img"), "img bytes");
  EXPECT_EQ(test::ReadFile(dir_ / "self.dir"), test::Record(0, 0, "x"));
  EXPECT_EQ(test::ReadFile(dir_ / "folderdir.img"), "");
}

// While the pair is held, by this process or by another, a run on it is refused and changes
// nothing; once the holder lets go, the pair opens again.
TEST_F(DriverTest, HeldPairIsRefusedUntilItIsLetGo) {
  struct THolder {
    const char* label;
    // Holds the pair until the result is dropped; null when it could not be held.
    std::function<std::shared_ptr<void>(const std::string& imgPath)> hold;
  };
  const THolder holders[] = {
      {"this process",
       [](const std::string& imgPath) -> std::shared_ptr<void> {
         return std::make_shared<archive::TVYX3Archive>(os::PlatformSystem(), imgPath,
                                                        archive::TArchiveAccess::Write);
       }},
      {"another process",
       [](const std::string& imgPath) -> std::shared_ptr<void> {
         auto held = std::make_shared<test::THeldPair>(imgPath);
         return held->Holding() ? held : nullptr;
       }},
  };
  for (const THolder& h : holders) {
    SCOPED_TRACE(h.label);
    MakePair("", test::Record(0, 0, "a"));
    {
      const std::shared_ptr<void> holder = h.hold(dir_ / "pack.img");
      ASSERT_NE(holder, nullptr) << "the pair was never held";
      ExpectRun(Run({"pack.img", "/d", "a"}), RefusedRun("ERROR: Cannot Open Archive: pack.img"),
                {"Kestovar: pack.img: "});
    }
    // Read once the holder is gone: where share modes exist it keeps this process out too.
    EXPECT_EQ(Dir(), test::Record(0, 0, "a"));
    ExpectRun(Run({"pack.img", "/d", "a"}),
              OpenedRun({"SUCCESS: Delete Mode Selected", "SUCCESS: Removed From Archive: a"}));
  }
}

TEST_F(DriverTest, DirFileIsFoundUnderOtherLetterCaseWhenItIsTheOnlyOne) {
  test::WriteFile(dir_ / "GAME.IMG", "");
  test::WriteFile(dir_ / "GAME.DIR", test::Record(0, 0, "x"));
  ExpectRun(Run({"GAME.IMG", "/d", "x"}),
            OpenedRun({"SUCCESS: Delete Mode Selected", "SUCCESS: Removed From Archive: x"}));
  EXPECT_EQ(test::ReadFile(dir_ / "GAME.DIR"), "");

  // Where letter case counts, two candidates and none at the derived path leave unclear
  // which one is meant. Windows itself matches names without regard to case and the
  // derived path finds the file.
  if (test::RunsHere(test::TOn::Posix)) {
    test::WriteFile(dir_ / "TWO.IMG", "");
    test::WriteFile(dir_ / "TWO.DIR", "");
    test::WriteFile(dir_ / "two.DIR", "");
    // Standard error names the derived path, the one file that would have been unambiguous.
    ExpectRun(Run({"TWO.IMG", "/d", "x"}), RefusedRun("ERROR: Cannot Open Archive: TWO.IMG"),
              {"Kestovar: TWO.dir: "});
  }
}

TEST_F(DriverTest, InvalidModesCloseTheArchiveUntouchedAndShowUsage) {
  MakePair(test::Pattern(4096, 2), kTwoRecordsAndRemainder);
  for (std::string mode : {"/add", "a", "x", "--d", "/", " /a", "/a ", "/e", "\xc1"}) {
    SCOPED_TRACE(mode);
    ExpectRun(Run({"pack.img", mode, "a.txt"}),
              Concat({OpenedRun({"ERROR: Invalid Mode Specified"}), UsageLines()}));
  }
  EXPECT_EQ(Img(), test::Pattern(4096, 2));
  EXPECT_EQ(Dir(), kTwoRecordsAndRemainder);
}

TEST_F(DriverTest, EveryModeFormSelectsItsCommand) {
  MakePair("", "");
  std::filesystem::create_directory(dir_.Path() / "out");
  struct TModeCase {
    std::string mode;
    std::string line;
    std::string commandLine;
  };
  const std::vector<TModeCase> cases = {
      {"/a", "SUCCESS: Add Mode Selected", "ERROR: File Not Found: n"},
      {"-a", "SUCCESS: Add Mode Selected", "ERROR: File Not Found: n"},
      {"/A", "SUCCESS: Add Mode Selected", "ERROR: File Not Found: n"},
      {"-A", "SUCCESS: Add Mode Selected", "ERROR: File Not Found: n"},
      {"/x", "SUCCESS: Extract Mode Selected", "ERROR: Not Found In Archive: n"},
      {"-x", "SUCCESS: Extract Mode Selected", "ERROR: Not Found In Archive: n"},
      {"/X", "SUCCESS: Extract Mode Selected", "ERROR: Not Found In Archive: n"},
      {"-X", "SUCCESS: Extract Mode Selected", "ERROR: Not Found In Archive: n"},
      {"/d", "SUCCESS: Delete Mode Selected", "ERROR: Not Found In Archive: n"},
      {"-d", "SUCCESS: Delete Mode Selected", "ERROR: Not Found In Archive: n"},
      {"/D", "SUCCESS: Delete Mode Selected", "ERROR: Not Found In Archive: n"},
      {"-D", "SUCCESS: Delete Mode Selected", "ERROR: Not Found In Archive: n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    std::vector<std::string> arguments = {"pack.img", c.mode};
    if (c.line.find("Extract") != std::string::npos)
      arguments.push_back("out");
    arguments.push_back("n");
    ExpectRun(Run(arguments), OpenedRun({c.line, c.commandLine}));
  }
}

// Every byte but a control byte, which shows as `?` so that no value can end its line.
TEST_F(DriverTest, ValuesArePrintedByteForByteButControlBytes) {
  MakePair("", "");
  // A Windows command line cannot carry a double quote or a control character inside an
  // argument: quotes group and are removed, control characters split.
  const bool windows = test::RunsHere(test::TOn::Windows);
  const std::string name = windows ? std::string("caf\xe9 %s\xff\x80") : "caf\xe9 \"q\" %s\x01";
  const std::string shown = windows ? name : "caf\xe9 \"q\" %s?";
  ExpectRun(Run({"pack.img", "/d", name}),
            OpenedRun({"SUCCESS: Delete Mode Selected", "ERROR: Not Found In Archive: " + shown}));
}

// A path with a control byte shows it as `?` in its ERROR line and in the reason on
// standard error alike. Windows allows no control character in a file name.
TEST_F(DriverTest, PathsWithControlBytesShowMarksOnBothStreams) {
  if (!test::RunsHere(test::TOn::Posix))
    GTEST_SKIP() << "no control character in a Windows file name";
  test::WriteFile(dir_ / "lone\x02ly.img", "");
  struct TCase {
    std::vector<std::string> arguments;
    std::vector<std::string> lines;
    std::vector<std::string> why;
  };
  const std::vector<TCase> cases = {
      {{"mis\nsing.img", "/l"}, RefusedRun("ERROR: Cannot Find Archive: mis?sing.img"), {}},
      {{"lone\x02ly.img", "/l"},
       RefusedRun("ERROR: Cannot Open Archive: lone?ly.img"),
       {"Kestovar: lone?ly.dir: "}},
      {{"pack.img", "/a", "to\rolong_a_name_for_an_entry.bin"},
       OpenedRun({"SUCCESS: Add Mode Selected",
                  "ERROR: Cannot Add File: to?olong_a_name_for_an_entry.bin"}),
       {"Kestovar: to?olong_a_name_for_an_entry.bin: Name is longer than 24 bytes"}},
  };
  MakePair("", "");
  test::WriteFile(dir_ / "to\rolong_a_name_for_an_entry.bin", "data");
  for (const TCase& c : cases) {
    SCOPED_TRACE(test::Shown(c.arguments[0]));
    ExpectRun(Run(c.arguments), c.lines, c.why);
  }
  EXPECT_EQ(Dir(), "");
}

// A write to standard output that fails ends the run with the report and status 1.
TEST_F(DriverTest, FailedOutputIsReportedOnStandardErrorWithStatusOne) {
  MakePair("", "");
  const std::string module = test::RunsHere(test::TOn::Windows) ? "Kestovar.exe" : "Kestovar";
  struct TOutputCase {
    os::TChildStdout kind;
    std::string message;
  };
  for (const TOutputCase& c : {TOutputCase{os::TChildStdout::Full, "Disk full."},
                               TOutputCase{os::TChildStdout::Closed, "I/O error 105."}}) {
    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{}, {"pack.img", "/d", "x"}}) {
      os::TChildResult result = Run(arguments, c.kind);
      EXPECT_EQ(result.ExitCode, 1);
      const std::string lineEnd = os::LineEnd();
      EXPECT_EQ(result.Stderr, "Exception EInOutError in module " + module + " at 00000000." +
                                   lineEnd + c.message + lineEnd + lineEnd);
    }
  }
  EXPECT_EQ(Dir(), "");
}

}  // namespace
