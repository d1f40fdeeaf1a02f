// Pairs and arguments that stray from the well-formed shape, end to end through the
// binary: each run reaches its end, prints the lines it should, says why on standard error
// where a line leaves that open, and loses nothing.
#include <iterator>
#include <map>

#include "ArchiveState.h"
#include "EndToEnd.h"

namespace {

using test::Padded;
using test::Pattern;
using test::Record;

// Runs the binary on pairs with stray records, sizes or names and on very many or very long
// arguments, and compares the output and the files left on disk with what a case expects. A
// TMalformedCase describes one run whole, from the pair before it to the pair and extracted files
// after it. Check empties the test folder and lays the case down afresh, so cases do not depend on
// their order. The first test walks a table; the second builds its cases in code, since their size
// differs by platform.
struct TMalformedCase {
  const char* Title;
  std::string Img;
  std::string Dir;
  std::vector<std::string> Arguments;  // after pack.img
  std::vector<std::string> Lines;      // between the open and close lines
  std::string ImgAfter;
  std::string DirAfter;
  // The key is the requested name, trimmed, rather than the stored one: `CAF\xe9.BIN` is expected
  // although the record says `caf\xe9.bin`.
  std::map<std::string, std::string> Extracted;  // files expected in out/
  std::vector<std::string> Why = {};             // starts of the standard error lines
};

class MalformedInputTest : public EndToEndTest {
 protected:
  // Both files of the pair are compared in full, even for runs that should change neither, so a
  // stray write shows. The ASSERT inside the last loop leaves only this method, so the caller goes
  // on to its next case.
  void Check(const TMalformedCase& c) {
    SCOPED_TRACE(c.Title);
    for (const auto& item : std::filesystem::directory_iterator(dir_.Path())) {
      std::filesystem::remove_all(item.path());
    }
    // The extracting cases name `out` as their target, so it has to exist before the run, and it
    // starts empty so that the count of files below is exact.
    std::filesystem::create_directory(dir_.Path() / "out");
    test::WriteFile(dir_ / "n.bin", kSource);
    MakePair(c.Img, c.Dir);
    std::vector<std::string> arguments = {"pack.img"};
    arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
    ExpectRun(Run(arguments), test::OpenedRun(c.Lines), c.Why);
    EXPECT_EQ(Img(), c.ImgAfter);
    EXPECT_EQ(Dir(), c.DirAfter);
    // Each expected file is looked up under the very bytes of its name, as the tool names
    // it (a listing would give the names in another encoding on Windows); with the count
    // equal, nothing else is there.
    const std::filesystem::directory_iterator listing(dir_.Path() / "out");
    EXPECT_EQ(static_cast<std::size_t>(std::distance(begin(listing), end(listing))),
              c.Extracted.size());
    for (const auto& [name, bytes] : c.Extracted) {
      const std::string path = dir_ / "out" + test::NativeSeparators("/") + name;
      ASSERT_TRUE(std::filesystem::is_regular_file(path)) << name;
      EXPECT_EQ(test::ReadFile(path), bytes) << name;
    }
  }

  // 3000 bytes fill one sector and part of a second, so Padded brings the data to 4096 bytes and
  // the record of an added n.bin says 2 sectors.
  const std::string kSource = Pattern(3000, 99);
};

TEST_F(MalformedInputTest, StrayPairsAreHandledAndLoseNothing) {
  const std::string img = Pattern(3 * 2048, 1);
  const std::string sector0 = img.substr(0, 2048), sectors12 = img.substr(2048, 4096);
  const std::string twoAndRemainder = Record(0, 1, "a") + Record(1, 2, "b") + "1234567";
  // `far` starts inside the three-sector IMG but would need sectors 2 to 6, so its start alone
  // does not show that it cannot be read.
  const std::string past = Record(0, 1, "a") + Record(2, 5, "far");
  // Size 0 asks for no bytes, so the entry extracts as an empty file in spite of its offset. An
  // add still starts at sector 3, the end of the IMG, and not after the largest offset.
  const std::string zeroFar = Record(0xFFFFFFFFu, 0, "zero") + Record(0, 1, "a");
  const std::string hugeSize = Record(0, 0xFFFFFFFFu, "huge") + Record(1, 1, "b");
  const std::string full = Record(1, 1, "abcdefghijklmnopqrstuvwx");
  // Trimming takes control bytes as well as spaces off both ends, which leaves `ctl`. Letters
  // above 127 are not folded: `CAF\xe9.BIN` finds the second record but `CAF\xc9.BIN` does not.
  const std::string odd = Record(0, 1, std::string("\x01\x02 ctl\x1f", 7)) +
                          Record(1, 1, "caf\xe9.bin") + Record(2, 1, "x\x7f\xff");

  // In these cases a delete changes only the DIR, while an add also appends padded data to the
  // IMG. The 7-byte remainder goes with either, even when the delete matches nothing: the added
  // record takes byte 64, right after two whole records, where the remainder began. In the last
  // case the IMG is empty, so n.bin starts at sector 0, which the old record already names. Asking
  // for `ctl` twice prints two lines but leaves one file.
  const std::vector<TMalformedCase> cases = {
      {"DIR with a 7-byte remainder, extract",
       img,
       twoAndRemainder,
       {"/x", "out", "b"},
       {"SUCCESS: Extract Mode Selected", "SUCCESS: Extracted From Archive: b"},
       img,
       twoAndRemainder,
       {{"b", sectors12}}},
      {"DIR with a 7-byte remainder, delete drops the remainder",
       img,
       twoAndRemainder,
       {"/d", "zz"},
       {"SUCCESS: Delete Mode Selected", "ERROR: Not Found In Archive: zz"},
       img,
       Record(0, 1, "a") + Record(1, 2, "b"),
       {}},
      {"DIR with a 7-byte remainder, add puts the record where the loader expects it",
       img,
       twoAndRemainder,
       {"/a", "n.bin"},
       {"SUCCESS: Add Mode Selected", "SUCCESS: Added To Archive: n.bin"},
       img + Padded(kSource),
       Record(0, 1, "a") + Record(1, 2, "b") + Record(3, 2, "n.bin"),
       {}},
      {"record past the end of the IMG",
       img,
       past,
       {"/x", "out", "far", "a"},
       {"SUCCESS: Extract Mode Selected", "ERROR: Cannot Extract File: far",
        "SUCCESS: Extracted From Archive: a"},
       img,
       past,
       {{"a", sector0}},
       {"Kestovar: pack.img: "}},
      {"record past the end of the IMG, delete",
       img,
       past,
       {"/d", "far"},
       {"SUCCESS: Delete Mode Selected", "SUCCESS: Removed From Archive: far"},
       img,
       Record(0, 1, "a"),
       {}},
      {"Size 0 at Offset 4294967295",
       img,
       zeroFar,
       {"/x", "out", "zero", "a"},
       {"SUCCESS: Extract Mode Selected", "SUCCESS: Extracted From Archive: zero",
        "SUCCESS: Extracted From Archive: a"},
       img,
       zeroFar,
       {{"zero", ""}, {"a", sector0}}},
      {"Size 0 at Offset 4294967295, add after it",
       img,
       zeroFar,
       {"/a", "n.bin"},
       {"SUCCESS: Add Mode Selected", "SUCCESS: Added To Archive: n.bin"},
       img + Padded(kSource),
       zeroFar + Record(3, 2, "n.bin"),
       {}},
      {"Size 4294967295",
       img,
       hugeSize,
       {"/x", "out", "huge", "b"},
       {"SUCCESS: Extract Mode Selected", "ERROR: Cannot Extract File: huge",
        "SUCCESS: Extracted From Archive: b"},
       img,
       hugeSize,
       {{"b", img.substr(2048, 2048)}},
       {"Kestovar: pack.img: "}},
      {"Size 4294967295, delete",
       img,
       hugeSize,
       {"/d", "HUGE"},
       {"SUCCESS: Delete Mode Selected", "SUCCESS: Removed From Archive: HUGE"},
       img,
       Record(1, 1, "b"),
       {}},
      {"name of 24 bytes with no terminator",
       img,
       full,
       {"/x", "out", "ABCDEFGHIJKLMNOPQRSTUVWX", "abcdefghijklmnopqrstuvwxy"},
       {"SUCCESS: Extract Mode Selected",
        "SUCCESS: Extracted From Archive: ABCDEFGHIJKLMNOPQRSTUVWX",
        // A longer request is compared as the 24 bytes it would be stored as.
        "SUCCESS: Extracted From Archive: abcdefghijklmnopqrstuvwxy"},
       img,
       full,
       {{"ABCDEFGHIJKLMNOPQRSTUVWX", img.substr(2048, 2048)},
        {"abcdefghijklmnopqrstuvwxy", img.substr(2048, 2048)}}},
      {"control bytes and bytes above 127 in names",
       img,
       odd,
       {"/x", "out", "ctl", "  ctl", "CAF\xe9.BIN", "CAF\xc9.BIN", "X\x7f\xff"},
       {"SUCCESS: Extract Mode Selected", "SUCCESS: Extracted From Archive: ctl",
        // A request is trimmed as a stored name is, and so is the file it writes.
        "SUCCESS: Extracted From Archive:   ctl", "SUCCESS: Extracted From Archive: CAF\xe9.BIN",
        "ERROR: Not Found In Archive: CAF\xc9.BIN", "SUCCESS: Extracted From Archive: X?\xff"},
       img,
       odd,
       {{"ctl", sector0},
        {"CAF\xe9.BIN", img.substr(2048, 2048)},
        {"X\x7f\xff", img.substr(4096, 2048)}}},
      {"control bytes in names, delete",
       img,
       odd,
       {"/d", "ctl", "caf\xe9.bin"},
       {"SUCCESS: Delete Mode Selected", "SUCCESS: Removed From Archive: ctl",
        "SUCCESS: Removed From Archive: caf\xe9.bin"},
       img,
       Record(2, 1, "x\x7f\xff"),
       {}},
      {"0-byte IMG with records, extract",
       "",
       Record(0, 1, "a") + Record(7, 0, "e"),
       {"/x", "out", "a", "e"},
       {"SUCCESS: Extract Mode Selected", "ERROR: Cannot Extract File: a",
        "SUCCESS: Extracted From Archive: e"},
       "",
       Record(0, 1, "a") + Record(7, 0, "e"),
       {{"e", ""}},
       {"Kestovar: pack.img: "}},
      {"0-byte IMG with records, add",
       "",
       Record(0, 1, "a"),
       {"/a", "n.bin"},
       {"SUCCESS: Add Mode Selected", "SUCCESS: Added To Archive: n.bin"},
       Padded(kSource),
       Record(0, 1, "a") + Record(0, 2, "n.bin"),
       {}},
  };
  for (const TMalformedCase& c : cases)
    Check(c);
}

struct TArgumentSizes {
  test::TOn on;
  int names;                  // name arguments in one run
  std::size_t argumentBytes;  // the length of one long argument
};

TEST_F(MalformedInputTest, HugeArgumentListsAndArguments) {
  // RowsHere keeps the row for the platform at hand. On Windows, 4000 names of at most five
  // characters, each with a space, come to no more than 24,000 characters and fit the limit.
  const TArgumentSizes sizes =
      test::RowsHere<TArgumentSizes>(
          {
              {test::TOn::Posix, 10000, 100000},
              // A Windows command line holds at most 32,767 characters in all.
              {test::TOn::Windows, 4000, 30000},
          })
          .at(0);
  // Thousands of names against a hundred entries: each name gets its line, in order.
  std::string dir;
  for (int i = 0; i < 100; ++i)
    dir += Record(0, 0, "n" + std::to_string(i));
  TMalformedCase many{
      "thousands of names", "", dir, {"/d"}, {"SUCCESS: Delete Mode Selected"}, "", "", {}};
  for (int i = 0; i < sizes.names; ++i) {
    // Even positions ask for n0, n1, n2 and so on, odd ones for numbers beyond any entry. With
    // 4000 names, position 198 asks for n99, the last entry, position 200 for the missing n100,
    // and position 1 for n4001. No name comes twice, and all hundred records are gone by the end.
    const std::string name = "n" + std::to_string(i % 2 == 0 ? i / 2 : sizes.names + i);
    many.Arguments.push_back(name);
    many.Lines.push_back((i / 2 < 100 && i % 2 == 0 ? "SUCCESS: Removed From Archive: "
                                                    : "ERROR: Not Found In Archive: ") +
                         name);
  }
  Check(many);

  const std::string img = Pattern(2048, 3);
  const std::string one = Record(0, 1, "a");
  const std::string longArgument(sizes.argumentBytes, 'q');
  Check({"a long file argument",
         img,
         one,
         {"/a", longArgument},
         {"SUCCESS: Add Mode Selected", "ERROR: File Not Found: " + longArgument},
         img,
         one,
         {}});
  // The long name fails on its own: `a` after it is still removed, which leaves the DIR empty.
  Check({"a long name",
         img,
         one,
         {"/d", longArgument, "a"},
         {"SUCCESS: Delete Mode Selected", "ERROR: Not Found In Archive: " + longArgument,
          "SUCCESS: Removed From Archive: a"},
         img,
         "",
         {}});
  Check({"a long name to extract",
         img,
         one,
         {"/x", "out", longArgument},
         {"SUCCESS: Extract Mode Selected", "ERROR: Not Found In Archive: " + longArgument},
         img,
         one,
         {}});
  // A target folder that cannot be used ends the extraction with one error, so `a` gets no line.
  // The folder is printed with a separator at its end.
  Check({"a long target directory",
         img,
         one,
         {"/x", longArgument, "a"},
         {"SUCCESS: Extract Mode Selected",
          "ERROR: Cannot Find Directory: " + longArgument + test::NativeSeparators("/")},
         img,
         one,
         {},
         // No folder of that name can be there, nor be made.
         {"Kestovar: " + longArgument + ": "}});
}

}  // namespace
