// The list mode through the built binary.
#include <algorithm>
#include <utility>

#include "EndToEnd.h"

namespace {

using test::Record;

// Runs the built binary's list mode on small pairs laid down by MakePair and compares what it
// prints with text built here. A test states the entry lines and closes them with a Summary line;
// ListRun puts the mode line in front and hands the whole to OpenedRun. Entry lines are spelled
// out in full, so their column widths are part of what is tested.
class ListCommandTest : public EndToEndTest {
 protected:
  // The summary is not added here: the caller passes it as the last line, after any entry lines
  // and errors.
  static std::vector<std::string> ListRun(const std::vector<std::string>& lines) {
    std::vector<std::string> middle = {"SUCCESS: List Mode Selected"};
    middle.insert(middle.end(), lines.begin(), lines.end());
    return test::OpenedRun(middle);
  }
  static std::string Summary(int listed, int referenced, int unreferenced) {
    return "SUCCESS: Listed " + std::to_string(listed) + " Entries, " + std::to_string(referenced) +
           " Sectors Referenced, " + std::to_string(unreferenced) + " Sectors Unreferenced";
  }
};

TEST_F(ListCommandTest, ShowsEveryEntryInDirectoryOrderAndLeavesThePairAlone) {
  // Three whole sectors and 100 bytes of a fourth; a DIR remainder of 5 bytes.
  const std::string img = test::Pattern(3 * 2048 + 100, 31);
  // The names try the edges of the 24-byte field: one fills it with no terminator, one is empty,
  // one loses its outer blanks, and one ends at its NUL, which the explicit length 8 keeps in the
  // string. The last five bytes are too few for a 32-byte record and must not show as a seventh
  // entry.
  const std::string dir = Record(0, 1, "my file.bin") + Record(1, 2, "caf\xe9 \xff.bin") +
                          Record(3, 1, "abcdefghijklmnopqrstuvwx") + Record(2, 0, "") +
                          Record(4294967295u, 4294967295u, "  padded \t") +
                          Record(0, 1, std::string("cut\0junk", 8)) + "12345";
  MakePair(img, dir);
  // The first three entries cover sectors 0, 1 to 2 and 3, so 4 are referenced. The others add
  // nothing: one has size 0, one starts far past the end, and one shares sector 0.
  ExpectRun(Run({"pack.img", "/l"}), ListRun({
                                         "         0          1  my file.bin",
                                         "         1          2  caf\xe9 \xff.bin",
                                         "         3          1  abcdefghijklmnopqrstuvwx",
                                         "         2          0  ",
                                         "4294967295 4294967295  padded",
                                         "         0          1  cut",
                                         Summary(6, 4, 0),
                                     }));
  EXPECT_TRUE(test::SameBytes(Img(), img));
  EXPECT_TRUE(test::SameBytes(Dir(), dir));
}

// A stored name's control bytes show as `?`: a line feed or a carriage return in a name can
// neither end its line nor start a line of its own, and the text shown, typed back as a
// pattern, finds the entry it came from and no other.
TEST_F(ListCommandTest, ControlBytesInNamesShowAsMarksThatFindTheirEntry) {
  struct TCase {
    std::string stored;
    std::string line;
  };
  const std::vector<TCase> cases = {
      {"line\nfeed.bin", "         0          1  line?feed.bin"},
      {"car\rreturn.bin", "         1          1  car?return.bin"},
      {"tab\there.bin", "         2          1  tab?here.bin"},
      {"del\x7f.bin", "         3          1  del?.bin"},
      {"in\x01\x1fner\n\r.bin", "         4          1  in??ner??.bin"},
      {"plain.bin", "         5          1  plain.bin"},
  };
  std::string dir;
  std::vector<std::string> all;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The index is the record's first sector, so a case's place in the table must agree with the
    // first number in its line.
    dir += Record(static_cast<std::uint32_t>(i), 1, cases[i].stored);
    all.push_back(cases[i].line);
  }
  MakePair(test::Pattern(cases.size() * 2048, 7), dir);
  all.push_back(Summary(6, 6, 0));
  ExpectRun(Run({"pack.img", "/l"}), ListRun(all));
  for (const TCase& c : cases) {
    // Two ten-column numbers, the space between them and two spaces before the name make 23
    // characters; the rest is the name as shown.
    const std::string shown = c.line.substr(23);
    SCOPED_TRACE(shown);
    // As a pattern, `?` matches the one byte it replaced. The sector count stays at 6 although one
    // entry is listed.
    ExpectRun(Run({"pack.img", "/l", shown}), ListRun({c.line, Summary(1, 6, 0)}));
  }
  EXPECT_EQ(Dir(), dir);
}

// Referenced: the sectors of the IMG file that at least one entry covers, each once. The
// rest of the IMG file's sectors (its length rounded up) are unreferenced.
TEST_F(ListCommandTest, SummaryCountsEachSectorOnceAndOnlyWithinTheImgFile) {
  struct TCase {
    const char* label;
    std::size_t imgBytes;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;  // first sector, sectors
    int referenced;
    int unreferenced;
  };
  // Only the part of a run inside the IMG file counts: in PastTheEnd, {4, 10} gives sectors 4 and
  // 5 of the six and {20, 1} gives none. Overlapping covers 0 to 2 and 2 to 4, five sectors rather
  // than six. In the second run of LargestValues, first sector plus length does not fit in 32
  // bits, so a wrapped sum could spoil the count.
  const std::vector<TCase> cases = {
      {"Empty", 0, {}, 0, 0},
      {"UnalignedImgWithoutEntries", 100, {}, 0, 1},
      {"PartlyFilledLastSectorCounts", 2 * 2048 + 1, {{2, 1}}, 1, 2},
      {"Adjacent", 4 * 2048, {{0, 2}, {2, 2}}, 4, 0},
      {"Gaps", 6 * 2048, {{1, 1}, {4, 1}}, 2, 4},
      {"Overlapping", 6 * 2048, {{0, 3}, {2, 3}}, 5, 1},
      {"Shared", 6 * 2048, {{1, 2}, {1, 2}, {1, 2}}, 2, 4},
      {"Nested", 10 * 2048, {{2, 3}, {0, 10}}, 10, 0},
      {"OutOfOrder", 8 * 2048, {{5, 2}, {0, 2}, {1, 2}}, 5, 3},
      {"PastTheEnd", 6 * 2048, {{4, 10}, {20, 1}}, 2, 4},
      {"WhollyPastTheEndAfterAGap", 6 * 2048, {{1, 1}, {20, 1}}, 1, 5},
      {"WhollyPastTheEndOutOfOrder", 6 * 2048, {{20, 1}, {1, 1}, {7, 2}}, 1, 5},
      {"LargestValues", 3 * 2048, {{0, 4294967295u}, {4294967295u, 4294967295u}}, 3, 0},
      {"NoSectors", 2 * 2048, {{0, 0}, {1, 0}}, 0, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::string dir;
    for (std::size_t i = 0; i < c.runs.size(); ++i)
      dir += Record(c.runs[i].first, c.runs[i].second, "e" + std::to_string(i));
    MakePair(std::string(c.imgBytes, 'i'), dir);
    const std::vector<std::string> lines = test::Lines(Run({"pack.img", "-l"}).Stdout);
    const std::string summary =
        Summary(static_cast<int>(c.runs.size()), c.referenced, c.unreferenced);
    EXPECT_NE(std::find(lines.begin(), lines.end(), summary), lines.end()) << summary;
  }
}

TEST_F(ListCommandTest, NamesAndPatternsListEachMatchingEntryOnce) {
  // Sectors 0 to 3 are referenced and `note` has size 0, so sector 4 is the one unreferenced in
  // every summary below.
  MakePair(test::Pattern(5 * 2048, 32), Record(0, 1, "a.txt") + Record(1, 1, "B.TXT") +
                                            Record(2, 1, "c.bin") + Record(3, 1, "A.txt") +
                                            Record(4, 0, "note"));
  const std::string a = "         0          1  a.txt", b = "         1          1  B.TXT",
                    c = "         2          1  c.bin", a2 = "         3          1  A.txt",
                    note = "         4          0  note";
  struct TCase {
    std::vector<std::string> names;
    std::vector<std::string> lines;  // entry lines and errors; the summary follows
    int listed;
  };
  // Entry lines come first and errors after them: `sub/n*` is typed before `n*`, yet its error
  // follows the line for note. A name whose entry an earlier pattern already listed, such as
  // `c.bin` after `*.BIN`, gives neither a second line nor an error.
  const std::vector<TCase> cases = {
      {{"A.TXT"}, {a, a2}, 2},
      {{"*.txt", "a.txt"}, {a, b, a2}, 3},
      {{"*.BIN", "missing", "?", "c.bin"},
       {c, "ERROR: Not Found In Archive: missing", "ERROR: Not Found In Archive: ?"},
       1},
      // A typed name drops its folder part; a pattern is matched whole, folder part included.
      {{"sub/c.bin", "sub/n*", "n*"},
       {c, note, "ERROR: Not Found In Archive: " + test::NativeSeparators("sub/n*")},
       2},
      {{"zzz*"}, {"ERROR: Not Found In Archive: zzz*"}, 0},
      {{"*"}, {a, b, c, a2, note}, 5},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(testing::PrintToString(t.names));
    std::vector<std::string> arguments = {"pack.img", "/L"};
    for (const std::string& name : t.names)
      arguments.push_back(test::NativeSeparators(name));
    std::vector<std::string> lines = t.lines;
    // The sector counts describe the whole archive, whatever was listed.
    lines.push_back(Summary(t.listed, 4, 1));
    ExpectRun(Run(arguments), ListRun(lines));
  }
}

TEST_F(ListCommandTest, TwoArgumentsAreEnoughInEveryForm) {
  MakePair(std::string(2048, 'x'), Record(0, 1, "only.bin"));
  for (std::string mode : {"/l", "-l", "/L", "-L"}) {
    SCOPED_TRACE(mode);
    ExpectRun(Run({"pack.img", mode}),
              ListRun({"         0          1  only.bin", Summary(1, 1, 0)}));
  }
  // With no archive to open, the error and the usage text are expected in place of any list mode
  // line.
  std::vector<std::string> missing = test::BannerLines();
  for (const auto& part :
       {test::StatusLines(), std::vector<std::string>{"ERROR: Cannot Find Archive: none.img", ""},
        test::UsageLines()})
    missing.insert(missing.end(), part.begin(), part.end());
  ExpectRun(Run({"none.img", "/l"}), missing);
}

}  // namespace
