// The delete command through the built binary.
#include "EndToEnd.h"

namespace {

using test::OpenedRun;
using test::Record;

class DeleteCommandTest : public EndToEndTest {
 protected:
  // a_ and c_ are the same name once letter case and outer spaces are ignored, so one request for
  // either spelling must remove both.
  const std::string a_ = Record(0, 1, "file.txt");
  // The explicit length 9 keeps the bytes after the NUL, which a plain literal would lose. The
  // entry must still answer to "keep", so the name ends at the NUL.
  const std::string b_ = Record(1, 1, std::string("keep\0tail", 9));
  const std::string c_ = Record(2, 1, " FILE.TXT ");
  const std::string d_ = Record(3, 1, "");
  const std::string img_ = test::Pattern(4 * 2048, 21);
};

TEST_F(DeleteCommandTest, RemovesEveryMatchingEntryAndReportsEachNameOnce) {
  struct TCase {
    std::vector<std::string> names;
    std::vector<std::string> lines;
    std::string dirAfter;
    test::TOn on = test::TOn::Both;
  };
  const std::vector<TCase> cases = test::RowsHere<TCase>({
      {{"file.txt"}, {"SUCCESS: Removed From Archive: file.txt"}, b_ + d_},
      {{"FILE.TXT"}, {"SUCCESS: Removed From Archive: FILE.TXT"}, b_ + d_},
      {{"sub/file.txt"}, {"SUCCESS: Removed From Archive: file.txt"}, b_ + d_},
      {{"C:/x/keep"}, {"SUCCESS: Removed From Archive: keep"}, a_ + c_ + d_},
      // On POSIX `\` and `:` are characters of the name, which no entry has.
      {{"C:\\x\\keep"},
       {"ERROR: Not Found In Archive: C:\\x\\keep"},
       a_ + b_ + c_ + d_,
       test::TOn::Posix},
      {{"file.txt", "file.txt"},
       {"SUCCESS: Removed From Archive: file.txt", "ERROR: Not Found In Archive: file.txt"},
       b_ + d_},
      // A name ending in a separator asks for the empty name.
      {{"dir/"}, {"SUCCESS: Removed From Archive: "}, a_ + b_ + c_},
      // Compared as it would be stored: trimmed, so it finds both spellings.
      {{" file.txt"}, {"SUCCESS: Removed From Archive:  file.txt"}, b_ + d_},
      // An ERROR line keeps its place among the lines gathered around it.
      {{"keep", "nothing", "file.txt"},
       {"SUCCESS: Removed From Archive: keep", "ERROR: Not Found In Archive: nothing",
        "SUCCESS: Removed From Archive: file.txt"},
       d_},
      {{"keep", "file.txt", "dir/", "nothing"},
       {"SUCCESS: Removed From Archive: keep", "SUCCESS: Removed From Archive: file.txt",
        "SUCCESS: Removed From Archive: ", "ERROR: Not Found In Archive: nothing"},
       ""},
  });
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.names));
    // Each case starts from a fresh pair because the run before it changed the table. The eight
    // bytes of "trailing" are too few for a record, and no dirAfter holds them.
    MakePair(img_, a_ + b_ + c_ + d_ + "trailing");
    std::vector<std::string> arguments = {"pack.img", "/d"};
    for (const std::string& name : c.names)
      arguments.push_back(test::NativeSeparators(name));
    std::vector<std::string> middle = {"SUCCESS: Delete Mode Selected"};
    middle.insert(middle.end(), c.lines.begin(), c.lines.end());
    ExpectRun(Run(arguments), OpenedRun(middle));
    EXPECT_TRUE(test::SameBytes(Dir(), c.dirAfter));
    // Deleting edits only the table: the removed entries' data stays in the IMG file byte for
    // byte.
    EXPECT_TRUE(test::SameBytes(Img(), img_));
  }
}

TEST_F(DeleteCommandTest, UnmatchedNameStillDropsTheTrailingRemainder) {
  MakePair(img_, a_ + b_ + "123456");
  ExpectRun(Run({"pack.img", "/d", "zzz"}),
            OpenedRun({"SUCCESS: Delete Mode Selected", "ERROR: Not Found In Archive: zzz"}));
  EXPECT_TRUE(test::SameBytes(Dir(), a_ + b_));
}

TEST_F(DeleteCommandTest, ArchiveWithoutEntriesIsNotTouched) {
  // Twenty bytes are less than one record, so the table has no entries. Unlike the case above,
  // where two records precede the remainder, the remainder stays here.
  MakePair(img_, "remainder of 20 byte");
  ExpectRun(Run({"pack.img", "/d", "a", "b"}),
            OpenedRun({"SUCCESS: Delete Mode Selected", "ERROR: Not Found In Archive: a",
                       "ERROR: Not Found In Archive: b"}));
  EXPECT_EQ(Dir(), "remainder of 20 byte");
}

// Many names in one run: each is looked up in the table as the earlier names left it. The
// names are short, longer than eight bytes, and as long as a field, in the other case.
struct TBulkCase {
  const char* label;
  // Maps an index to its entry name; the same index must give the same name each time, since the
  // test calls it again to build the arguments.
  std::string (*entryName)(int);
};

std::string ShortName(int i) {
  return "n" + std::to_string(i);
}

std::string LongName(int i) {
  return "entry-" + std::to_string(i) + ".dat";
}

std::string FieldLongName(int i) {
  std::string name = "mixedCase" + std::to_string(i) + "-name.txt";
  // Pads to exactly 24 bytes: index 7 gives 19 characters and five z's. The subtraction is
  // unsigned, so the name must not already exceed 24, which holds for indexes of up to six digits.
  return name + std::string(24 - name.size(), 'z');
}

// Flips ASCII letters and leaves other bytes alone, so "n7" becomes "N7" and a match by exact
// bytes would fail.
std::string OtherCase(std::string name) {
  for (char& c : name)
    c = static_cast<char>(c >= 'a' && c <= 'z'   ? c - 'a' + 'A'
                          : c >= 'A' && c <= 'Z' ? c - 'A' + 'a'
                                                 : c);
  return name;
}

class BulkDeleteTest : public EndToEndTest, public testing::WithParamInterface<TBulkCase> {};

// The 3000 records carry 1000 names three times over, so deleting name 7 must remove records 7,
// 1007 and 2007. Names 500 to 999 survive, which leaves 1500 records in their old order.
TEST_P(BulkDeleteTest, MatchesTheOneByOneResult) {
  std::string dir, expected;
  std::vector<std::string> arguments = {"pack.img", "/d"};
  std::vector<std::string> middle = {"SUCCESS: Delete Mode Selected"};
  for (int i = 0; i < 3000; ++i) {
    // The running index makes records of the same name differ in their bytes, so the final
    // comparison also notices a wrong order.
    const std::string record =
        Record(static_cast<std::uint32_t>(i), 1, GetParam().entryName(i % 1000));
    dir += record;
    if (i % 1000 >= 500)
      expected += record;
  }
  for (int i = 0; i < 500; ++i) {
    const std::string name = OtherCase(GetParam().entryName(i));
    arguments.push_back(name);
    middle.push_back("SUCCESS: Removed From Archive: " + name);
  }
  // Name 7 is already gone, removed under its other spelling, so asking for it in its stored case
  // must fail.
  arguments.push_back(GetParam().entryName(7));
  middle.push_back("ERROR: Not Found In Archive: " + GetParam().entryName(7));
  MakePair("", dir);
  ExpectRun(Run(arguments), OpenedRun(middle));
  EXPECT_TRUE(test::SameBytes(Dir(), expected));
}

// The label becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Names, BulkDeleteTest,
                         testing::Values(TBulkCase{"Short", ShortName}, TBulkCase{"Long", LongName},
                                         TBulkCase{"FieldLong", FieldLongName}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
