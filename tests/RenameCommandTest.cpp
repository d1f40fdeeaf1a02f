// The rename command through the built binary: pairs applied one after another to the table
// the earlier ones left, add's rules for the new names, one commit, the data in place.
#include <filesystem>

#include "EndToEnd.h"

namespace {

using test::Concat;
using test::OpenedRun;
using test::Record;

class RenameCommandTest : public EndToEndTest {
 protected:
  const std::string img_ = test::Pattern(5 * 2048, 7);
  const std::string a_ = Record(0, 1, "a.bin");
  const std::string b_ = Record(1, 2, "b.bin");
  const std::string c_ = Record(3, 1, "c.bin");
  // Bytes after the name's first zero, which a rename replaces with zeros.
  const std::string tail_ = Record(4, 1, std::string("tail.bin\0old", 12));

  std::vector<std::string> Renamed(const std::vector<std::string>& lines) {
    return OpenedRun(Concat({{"SUCCESS: Rename Mode Selected"}, lines}));
  }
};

TEST_F(RenameCommandTest, PairsApplyInTurnToTheTableTheEarlierOnesLeft) {
  struct TCase {
    const char* title;
    std::vector<std::string> names;
    std::vector<std::string> lines;
    std::string dirAfter;
    std::vector<std::string> why = {};
  };
  const std::string ok = "SUCCESS: Renamed In Archive: ";
  const std::string refused = "ERROR: Cannot Rename Entry: ";
  const std::vector<TCase> cases = {
      {"one entry",
       {"a.bin", "texture.bin"},
       {ok + "a.bin -> texture.bin"},
       Record(0, 1, "texture.bin") + b_ + c_ + tail_},
      {"a chain ends with the last name",
       {"a.bin", "x.bin", "x.bin", "y.bin"},
       {ok + "a.bin -> x.bin", ok + "x.bin -> y.bin"},
       Record(0, 1, "y.bin") + b_ + c_ + tail_},
      {"a swap through a free name",
       {"a.bin", "tmp", "b.bin", "a.bin", "tmp", "b.bin"},
       {ok + "a.bin -> tmp", ok + "b.bin -> a.bin", ok + "tmp -> b.bin"},
       Record(0, 1, "b.bin") + Record(1, 2, "a.bin") + c_ + tail_},
      {"the same entry in other letter case, found in any",
       {"A.BIN", "A.Bin"},
       {ok + "A.BIN -> A.Bin"},
       Record(0, 1, "A.Bin") + b_ + c_ + tail_},
      {"a name another entry holds",
       {"a.bin", "C.BIN"},
       {refused + "a.bin -> C.BIN"},
       a_ + b_ + c_ + tail_,
       {"Kestovar: C.BIN: Name is held by another entry"}},
      {"a name an earlier pair gave away, and one it freed",
       {"a.bin", "z.bin", "b.bin", "z.bin", "b.bin", "a.bin"},
       {ok + "a.bin -> z.bin", refused + "b.bin -> z.bin", ok + "b.bin -> a.bin"},
       Record(0, 1, "z.bin") + Record(1, 2, "a.bin") + c_ + tail_,
       {"Kestovar: z.bin: Name is held by another entry"}},
      {"a name no entry has, then one an earlier pair renamed away",
       {"nothing.bin", "n.bin", "c.bin", "d.bin", "c.bin", "e.bin"},
       {"ERROR: Not Found In Archive: nothing.bin", ok + "c.bin -> d.bin",
        "ERROR: Not Found In Archive: c.bin"},
       a_ + b_ + Record(3, 1, "d.bin") + tail_},
      {"OLD's folder part is dropped as by the other modes; the bytes after a name's end go",
       {"sub/tail.bin", "t.bin"},
       {ok + "tail.bin -> t.bin"},
       a_ + b_ + c_ + Record(4, 1, "t.bin")},
      {"an OLD that is a pattern's spelling is only a name",
       {"*", "all.bin"},
       {"ERROR: Not Found In Archive: *"},
       a_ + b_ + c_ + tail_},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.title);
    MakePair(img_, a_ + b_ + c_ + tail_);
    std::vector<std::string> arguments = {"pack.img", "/m"};
    arguments.insert(arguments.end(), c.names.begin(), c.names.end());
    ExpectRun(Run(arguments), Renamed(c.lines), c.why);
    EXPECT_TRUE(test::SameBytes(Dir(), c.dirAfter));
    EXPECT_TRUE(test::SameBytes(Img(), img_));
  }
}

// A new name is held to add's rules, with add's reasons, and taken whole: a separator is
// refused, not dropped.
TEST_F(RenameCommandTest, NewNamesFollowAddsRules) {
  struct TCase {
    std::string name;
    std::string reason;
  };
  const std::vector<TCase> cases = {
      {"twenty-five-bytes-long.bin", "Name is longer than 24 bytes"},
      {" lead.bin", "Name begins or ends with a blank or a control character"},
      {"wild*.bin", "Name holds a wildcard (* or ?)"},
      {"sub/x.bin", "Name holds a path separator (/, \\ or :)"},
      {"aux.bin", "Name is a Windows device name"},
      {"trail.", "Name ends in a dot or a blank"},
      {"x.kestovar-tmp", "Name is kept for the tool's own files"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    MakePair(img_, a_ + b_);
    ExpectRun(Run({"pack.img", "/m", "a.bin", c.name, "b.bin", "ok.bin"}),
              Renamed({"ERROR: Cannot Rename Entry: a.bin -> " + c.name,
                       "SUCCESS: Renamed In Archive: b.bin -> ok.bin"}),
              {"Kestovar: " + c.name + ": " + c.reason});
    EXPECT_TRUE(test::SameBytes(Dir(), a_ + Record(1, 2, "ok.bin")));
  }
}

// An entry that another tool stored under a name add refuses is reached by that name and can
// be given one that every platform extracts.
TEST_F(RenameCommandTest, EntryUnderARefusedNameCanBeGivenAGoodOne) {
  MakePair(img_, Record(0, 1, "aux.bin") + Record(1, 1, "a*b"));
  ExpectRun(Run({"pack.img", "/m", "aux.bin", "aux_.bin", "a*b", "ab.bin"}),
            Renamed({"SUCCESS: Renamed In Archive: aux.bin -> aux_.bin",
                     "SUCCESS: Renamed In Archive: a*b -> ab.bin"}));
  EXPECT_TRUE(test::SameBytes(Dir(), Record(0, 1, "aux_.bin") + Record(1, 1, "ab.bin")));
}

TEST_F(RenameCommandTest, NameHeldByTwoEntriesIsNotRenamed) {
  const std::string dir = a_ + Record(2, 1, "A.BIN") + "remainder";
  MakePair(img_, dir);
  ExpectRun(Run({"pack.img", "/m", "a.bin", "x.bin"}),
            Renamed({"ERROR: Cannot Rename Entry: a.bin -> x.bin"}),
            {"Kestovar: a.bin: Name is held by 2 entries"});
  // Nothing renamed, nothing committed: not even the remainder is dropped.
  EXPECT_EQ(Dir(), dir);
}

TEST_F(RenameCommandTest, RenamingDropsTheTrailingRemainderAsEveryWriterDoes) {
  MakePair(img_, a_ + b_ + "12345");
  ExpectRun(Run({"pack.img", "/m", "b.bin", "d.bin"}),
            Renamed({"SUCCESS: Renamed In Archive: b.bin -> d.bin"}));
  EXPECT_TRUE(test::SameBytes(Dir(), a_ + Record(1, 2, "d.bin")));
}

// The pairs may come from lists, a name a line; whether they pair up is judged once the
// lists are read, and an odd count renames nothing.
TEST_F(RenameCommandTest, ListsGivePairsAndAnOddCountIsAUsageError) {
  test::WriteFile(dir_ / "pairs.txt", "a.bin\nx.bin\nb.bin\n");
  struct TCase {
    std::vector<std::string> names;
    std::vector<std::string> lines;
    std::string dirAfter;
  };
  const std::vector<TCase> cases = {
      {{"@pairs.txt", "y.bin"},
       Renamed({"SUCCESS: Renamed In Archive: a.bin -> x.bin",
                "SUCCESS: Renamed In Archive: b.bin -> y.bin"}),
       Record(0, 1, "x.bin") + Record(1, 2, "y.bin")},
      {{"@pairs.txt"},
       Concat({Renamed({"ERROR: Unpaired Name Specified: b.bin"}), test::UsageLines()}),
       a_ + b_},
      {{"a.bin", "x.bin", "b.bin"},
       Concat({Renamed({"ERROR: Unpaired Name Specified: b.bin"}), test::UsageLines()}),
       a_ + b_},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.names));
    MakePair(img_, a_ + b_);
    std::vector<std::string> arguments = {"pack.img", "/m"};
    arguments.insert(arguments.end(), c.names.begin(), c.names.end());
    ExpectRun(Run(arguments), c.lines);
    EXPECT_TRUE(test::SameBytes(Dir(), c.dirAfter));
  }
}

// OLD is never a pattern, so --literal would mean nothing: it is refused as every option a
// mode cannot honour is, before the pair is looked at.
TEST_F(RenameCommandTest, LiteralIsRefused) {
  MakePair(img_, a_);
  ExpectRun(Run({"--literal", "pack.img", "/m", "a.bin", "b.bin"}),
            Concat({test::BannerLines(),
                    {"ERROR: Option Not Valid In This Mode: --literal", ""},
                    test::UsageLines()}));
  EXPECT_EQ(Dir(), a_);
}

}  // namespace
