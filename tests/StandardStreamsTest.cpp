// `-` on the command line: as extraction's folder, the entries' bytes on standard output
// and every line on standard error; as a file of add or create, standard input stored
// under --as's name. Both byte for byte, on Windows too, where nothing may turn LF into
// CR LF or stop at a Ctrl+Z.
#include <filesystem>

#include "EndToEnd.h"

namespace {

namespace fs = std::filesystem;
using test::Concat;
using test::OpenedRun;

// Bytes that a text mode would change: CR LF, a lone LF, Ctrl+Z, NUL and bytes above 127.
std::string Awkward(std::size_t count, unsigned seed) {
  static const char kAwkward[] = "line\r\nnext\n\x1a\0\xff\xfe end";
  std::string bytes(kAwkward, sizeof kAwkward - 1);
  bytes += test::Pattern(count > bytes.size() ? count - bytes.size() : 0, seed);
  return bytes.substr(0, count);
}

class StandardStreamsTest : public EndToEndTest {
 protected:
  // first.bin of one sector, second.bin of two, both full of bytes a text mode would
  // change; `beyond` runs past the end of the IMG file; `empty` has no sectors.
  void SetUp() override {
    img_ = Awkward(3 * 2048, 21);
    dirBytes_ = test::Record(0, 1, "first.bin") + test::Record(1, 2, "second.bin") +
                test::Record(2, 5, "beyond") + test::Record(900, 0, "empty");
    MakePair(img_, dirBytes_);
  }
  std::string First() const { return img_.substr(0, 2048); }
  std::string Second() const { return img_.substr(2048, 4096); }

  std::string img_, dirBytes_;
};

TEST_F(StandardStreamsTest, ExtractionToStandardOutputWritesTheEntriesInTheOrderAsked) {
  const os::TChildResult result =
      Run({"pack.img", "/x", "-", "second.bin", "missing", "beyond", "empty", "f*", "second.bin"});
  EXPECT_TRUE(test::SameBytes(result.Stdout, Second() + First() + Second()));
  EXPECT_EQ(
      test::Lines(result.Stderr),
      OpenedRun({"SUCCESS: Extract Mode Selected", "SUCCESS: Extracted From Archive: second.bin",
                 "ERROR: Not Found In Archive: missing", "ERROR: Cannot Extract File: beyond",
                 "Kestovar: pack.img: The file ends before the data asked for",
                 "SUCCESS: Extracted From Archive: empty",
                 "SUCCESS: Extracted From Archive: first.bin",
                 "SUCCESS: Extracted From Archive: second.bin"}));
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_TRUE(test::SameBytes(Img(), img_));
  EXPECT_TRUE(test::SameBytes(Dir(), dirBytes_));
  // Nothing was written anywhere else, not even a folder named `-`.
  EXPECT_FALSE(fs::exists(dir_.Path() / "-"));
}

// Standard output takes nothing but data, from the first line on: a run that goes wrong
// before it extracts anything says so on standard error too.
TEST_F(StandardStreamsTest, EveryLineOfARunForStandardOutputGoesToStandardError) {
  struct TCase {
    std::vector<std::string> arguments;
    std::vector<std::string> lines;
  };
  for (const TCase& c : {
           TCase{{"pack.img", "/x", "-"},
                 Concat({OpenedRun({"SUCCESS: Extract Mode Selected",
                                    "ERROR: Not Enough Parameters Specified"}),
                         test::UsageLines()})},
           TCase{{"missing.img", "/x", "-", "first.bin"},
                 test::RefusedRun("ERROR: Cannot Find Archive: missing.img")},
           TCase{{"--as=x.bin", "pack.img", "/x", "-", "first.bin"},
                 Concat({test::BannerLines(),
                         {"ERROR: Option Not Valid In This Mode: --as", ""},
                         test::UsageLines()})},
       }) {
    SCOPED_TRACE(c.arguments[c.arguments.size() - 3]);
    const os::TChildResult result = Run(c.arguments);
    EXPECT_EQ(result.Stdout, "");
    EXPECT_EQ(test::Lines(result.Stderr), c.lines);
    EXPECT_EQ(result.ExitCode, 2);
  }
}

// `./-` is a folder named `-`, with the report on standard output as for any folder.
TEST_F(StandardStreamsTest, DotSlashDashIsAFolderNamedDash) {
  ExpectRun(
      Run({"pack.img", "/x", test::NativeSeparators("./-"), "first.bin"}),
      OpenedRun({"SUCCESS: Extract Mode Selected", "SUCCESS: Extracted From Archive: first.bin"}));
  EXPECT_TRUE(test::SameBytes(test::ReadFile(dir_ / "-/first.bin"), First()));
}

// Only extraction writes to standard output: the folder `-` of a comparison is a folder of
// that name, and its report stays on standard output.
TEST_F(StandardStreamsTest, CompareFolderDashIsAFolderNamedDash) {
  fs::create_directory(dir_ / "-");
  test::WriteFile(dir_ / "-/first.bin", First());
  ExpectRun(Run({"pack.img", "/c", "-", "first.bin", "second.bin"}),
            OpenedRun({"SUCCESS: Compare Mode Selected", "SUCCESS: Same In Folder: first.bin",
                       "ERROR: Not Found In Folder: second.bin"}));
}

// A reader that has gone, or a full device, ends the run as for report lines: quietly, or
// with the failure report, and status 1 either way.
TEST_F(StandardStreamsTest, StandardOutputThatFailsEndsTheRun) {
  const os::TChildResult gone =
      Run({"pack.img", "/x", "-", "first.bin"}, os::TChildStdout::ClosedPipe);
  EXPECT_EQ(gone.ExitCode, 1);
  EXPECT_EQ(test::Lines(gone.Stderr),
            Concat({test::BannerLines(),
                    test::StatusLines(),
                    {"SUCCESS: Archive Opened Successfully", "SUCCESS: Extract Mode Selected"}}));
  const os::TChildResult full = Run({"pack.img", "/x", "-", "first.bin"}, os::TChildStdout::Full);
  EXPECT_EQ(full.ExitCode, 1);
  EXPECT_NE(full.Stderr.find("Exception EInOutError"), std::string::npos) << full.Stderr;
  EXPECT_TRUE(test::SameBytes(Img(), img_));
}

class StandardInputTest : public EndToEndTest {
 protected:
  // The entries of the DIR file, each with its data as extraction gives it.
  std::vector<std::pair<std::string, std::string>> Entries() const {
    const std::string dir = Dir(), img = Img();
    std::vector<std::pair<std::string, std::string>> entries;
    for (std::size_t at = 0; at + 32 <= dir.size(); at += 32) {
      const auto word = [&](std::size_t from) {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
          value = value << 8 | static_cast<unsigned char>(dir[at + from + i]);
        return static_cast<std::size_t>(value);
      };
      const std::string name = dir.substr(at + 8, 24);
      entries.emplace_back(name.substr(0, name.find('\0')),
                           img.substr(word(0) * 2048, word(4) * 2048));
    }
    return entries;
  }
  static std::string Padded(const std::string& bytes) {
    return bytes + std::string((2048 - bytes.size() % 2048) % 2048, '\0');
  }
};

TEST_F(StandardInputTest, AddStoresStandardInputUnderItsNameInTheOrderTyped) {
  MakePair(test::Pattern(2048, 1), test::Record(0, 1, "piped.bin"));
  test::WriteFile(dir_ / "before.bin", "before");
  test::WriteFile(dir_ / "after.bin", "after");
  // More than the tool reads at once, so that it is stored in pieces.
  const std::string input = Awkward(600001, 22);
  ExpectRun(
      RunFed({"--as=piped.bin", "pack.img", "/a", "before.bin", "-", "after.bin"}, input),
      OpenedRun({"SUCCESS: Add Mode Selected", "SUCCESS: Added To Archive: before.bin",
                 "SUCCESS: Added To Archive: piped.bin", "SUCCESS: Added To Archive: after.bin"}));
  // The old entry of that name is replaced.
  EXPECT_EQ(Entries(),
            (std::vector<std::pair<std::string, std::string>>{{"before.bin", Padded("before")},
                                                              {"piped.bin", Padded(input)},
                                                              {"after.bin", Padded("after")}}));
}

TEST_F(StandardInputTest, CreateStoresStandardInputAndAnEmptyOneIsAnEmptyEntry) {
  for (const std::string& input : {Awkward(5000, 23), std::string()}) {
    SCOPED_TRACE(input.size());
    ExpectRun(RunFed({"--as=made.bin", "new.img", "/n", "-"}, input),
              Concat({test::BannerLines(),
                      test::StatusLines(),
                      {"SUCCESS: Archive Created Successfully", "SUCCESS: Create Mode Selected",
                       "SUCCESS: Added To Archive: made.bin",
                       "SUCCESS: Archive Closed Successfully", ""}}));
    EXPECT_EQ(test::ReadFile(dir_ / "new.dir"), test::Record(0, input.empty() ? 0 : 3, "made.bin"));
    EXPECT_TRUE(
        test::SameBytes(test::ReadFile(dir_ / "new.img"), input.empty() ? "" : Padded(input)));
    fs::remove(dir_.Path() / "new.img");
    fs::remove(dir_.Path() / "new.dir");
  }
}

// Only a `-` typed on the command line is standard input: a list's line `-`, like `./-`,
// is a file named `-`. The lists around a typed `-` keep their places.
TEST_F(StandardInputTest, ListLineDashIsAFileNamedDash) {
  MakePair("", "");
  test::WriteFile(dir_ / "-", "a file named dash");
  test::WriteFile(dir_ / "one.bin", "one");
  test::WriteFile(dir_ / "two.bin", "two");
  test::WriteFile(dir_ / "before.txt", "one.bin\n-\n");
  test::WriteFile(dir_ / "after.txt", "two.bin\n");
  ExpectRun(RunFed({"--as=typed.bin", "pack.img", "/a", "@before.txt", "-", "@after.txt",
                    test::NativeSeparators("./-")},
                   "from the pipe"),
            OpenedRun({"SUCCESS: Add Mode Selected", "SUCCESS: Added To Archive: one.bin",
                       "SUCCESS: Added To Archive: -", "SUCCESS: Added To Archive: typed.bin",
                       "SUCCESS: Added To Archive: two.bin", "SUCCESS: Added To Archive: -"}));
  EXPECT_EQ(Entries(), (std::vector<std::pair<std::string, std::string>>{
                           {"one.bin", Padded("one")},
                           {"typed.bin", Padded("from the pipe")},
                           {"two.bin", Padded("two")},
                           {"-", Padded("a file named dash")}}));
}

// A command line that asks for standard input wrongly is a usage error, refused before the
// pair is looked at; a name that no entry may bear is refused like a file's, and the run
// goes on.
TEST_F(StandardInputTest, WrongUseOfStandardInputIsRefused) {
  struct TCase {
    std::string label;
    std::vector<std::string> arguments;
    std::vector<std::string> lines;
    std::vector<std::string> why = {};
  };
  const auto usage = [](const std::string& line) {
    return Concat({test::BannerLines(), {line, ""}, test::UsageLines()});
  };
  const std::string pair = test::Pattern(2048, 4);
  test::WriteFile(dir_ / "other.bin", "other");
  for (const TCase& c : {
           TCase{"NoName",
                 {"pack.img", "/a", "-"},
                 usage("ERROR: Cannot Add File: -"),
                 {"Kestovar: -: Standard input needs a name: --as=NAME"}},
           TCase{"Twice",
                 {"--as=x.bin", "pack.img", "/a", "-", "other.bin", "-"},
                 usage("ERROR: Cannot Add File: -"),
                 {"Kestovar: -: Standard input can be read only once"}},
           TCase{"NameWithoutDash",
                 {"--as=x.bin", "pack.img", "/a", "other.bin"},
                 usage("ERROR: Option Not Valid Without -: --as")},
           TCase{"NameForAnotherMode",
                 {"--as=x.bin", "pack.img", "/x", "out", "-"},
                 usage("ERROR: Option Not Valid In This Mode: --as")},
           TCase{"NameThatIsAPattern",
                 {"--as=x*.bin", "pack.img", "/a", "-", "other.bin"},
                 OpenedRun({"SUCCESS: Add Mode Selected", "ERROR: Cannot Add File: x*.bin",
                            "SUCCESS: Added To Archive: other.bin"}),
                 {"Kestovar: --as=x*.bin: Name holds a wildcard (* or ?)"}},
           TCase{"NameThatIsTooLong",
                 {"--as=" + std::string(25, 'n'), "pack.img", "/a", "-", "other.bin"},
                 OpenedRun({"SUCCESS: Add Mode Selected",
                            "ERROR: Cannot Add File: " + std::string(25, 'n'),
                            "SUCCESS: Added To Archive: other.bin"}),
                 {"Kestovar: --as=" + std::string(25, 'n') + ": Name is longer than 24 bytes"}},
           TCase{
               "NameWithAFolder",
               {"--as=" + test::NativeSeparators("sub/x.bin"), "pack.img", "/a", "-", "other.bin"},
               OpenedRun({"SUCCESS: Add Mode Selected",
                          "ERROR: Cannot Add File: " + test::NativeSeparators("sub/x.bin"),
                          "SUCCESS: Added To Archive: other.bin"}),
               {"Kestovar: --as=" + test::NativeSeparators("sub/x.bin") +
                ": Name holds a path separator"}},
       }) {
    SCOPED_TRACE(c.label);
    MakePair(pair, "");
    ExpectRun(RunFed(c.arguments, "never stored"), c.lines, c.why);
    // Nothing of standard input is ever stored: at most the other file.
    const auto entries = Entries();
    EXPECT_LE(entries.size(), 1u);
    for (const auto& [name, data] : entries)
      EXPECT_EQ(name, "other.bin");
    EXPECT_TRUE(test::SameBytes(Img().substr(0, 2048), pair));
  }
}

}  // namespace
