// The test command through the built binary: each kind of fault, crafted, gets its ERROR line
// naming the entry or file, with the details on standard error; a whole pair gets one
// SUCCESS line with its counts. The pair is never changed.
#include <filesystem>
#include <functional>

#include "ArchiveState.h"
#include "EndToEnd.h"
#include "RebuildMarks.h"
#include "SystemShared.h"

namespace {

using test::Concat;
using test::OpenedRun;
using test::Record;
using TState = archive::TRebuildMark::TState;

// A test here first lays out the pair, and whatever should lie beside it, then hands ExpectTest
// the lines it expects. The helpers add what every run prints, so a case lists only its findings.
class TestCommandTest : public EndToEndTest {
 protected:
  // The mode line goes in front of the findings, and OpenedRun then puts the lines of an opened
  // archive around both. An expectation that skips ExpectTest can still be built from this.
  std::vector<std::string> Tested(const std::vector<std::string>& lines) {
    return OpenedRun(Concat({{"SUCCESS: Test Mode Selected"}, lines}));
  }
  // Runs the test on the pair as it stands and checks that it stayed so.
  void ExpectTest(const std::vector<std::string>& lines, const std::vector<std::string>& why) {
    // Both files are read before the run, so the comparison holds for damaged pairs too: a run
    // that repaired a partial record or cut a tail would fail here even with the right report. A
    // test in which opening the pair is meant to change it must call ExpectRun itself.
    const std::string img = Img(), dir = Dir();
    ExpectRun(Run({"pack.img", "/t"}), Tested(lines), why);
    EXPECT_EQ(Img(), img);
    EXPECT_EQ(Dir(), dir);
  }
};

TEST_F(TestCommandTest, EachFaultOfTheTableGetsALineNamingItsEntry) {
  // Four sectors, 8192 bytes, so the valid sector numbers are 0 to 3. A case that needs another
  // length cuts this or passes its own.
  const std::string img = test::Pattern(4 * 2048, 3);
  struct TCase {
    const char* title;
    std::string img;
    std::string dir;
    // The findings in the order expected, without the mode line, which Tested adds.
    std::vector<std::string> lines;
    // The details for standard error, one for each ERROR line in this table; the whole pairs have
    // none.
    std::vector<std::string> why;
  };
  // In the whole pair, sector 0 and sectors 1 to 2 are referenced, which makes 3, and sector 3 is
  // left over. An entry of no sectors may start at 900, and a name ends at its first NUL whatever
  // follows. With 8000 bytes, part.bin ends at (3 + 1) * 2048 = 8192 and far.bin at (10 + 3) *
  // 2048 = 26624. In the overlap case outer.bin covers sectors 0 to 2, so all three others are
  // reported against it, same2.bin too, while next.bin at 3 only touches it. The refused names
  // have no sectors, so no overlap joins their lines.
  const std::vector<TCase> cases = {
      {"a whole pair: touching entries, an entry of no sectors anywhere, a dead sector",
       img,
       Record(0, 1, "a.bin") + Record(1, 2, "b.bin") + Record(900, 0, "empty.bin") +
           Record(4, 0, std::string("c.bin\0junk", 10)),
       {"SUCCESS: Archive Tested: 4 Entries, 3 Sectors Referenced, 1 Sectors Unreferenced"},
       {}},
      {"an empty pair",
       "",
       "",
       {"SUCCESS: Archive Tested: 0 Entries, 0 Sectors Referenced, 0 Sectors Unreferenced"},
       {}},
      {"part of a record at the end of the DIR file",
       img,
       Record(0, 1, "a.bin") + "abc",
       {"ERROR: Partial Record In Directory: pack.dir"},
       {"Kestovar: pack.dir: 3 bytes after the last whole record, which the next change drops"}},
      {"records past the end of the IMG file, one of them by part of a sector",
       img.substr(0, 8000),
       Record(0, 3, "in.bin") + Record(3, 1, "part.bin") + Record(10, 3, "far.bin"),
       {"ERROR: Entry Past End Of Archive: part.bin", "ERROR: Entry Past End Of Archive: far.bin"},
       {"Kestovar: part.bin: Record 1 ends at byte 8192; the IMG file has 8000",
        "Kestovar: far.bin: Record 2 ends at byte 26624; the IMG file has 8000"}},
      {"overlaps found whatever the table's order: inside, across, at the same start",
       img,
       Record(2, 1, "inner.bin") + Record(0, 3, "outer.bin") + Record(1, 1, "same1.bin") +
           Record(1, 1, "same2.bin") + Record(3, 1, "next.bin"),
       {"ERROR: Overlapping Entry In Archive: inner.bin",
        "ERROR: Overlapping Entry In Archive: same1.bin",
        "ERROR: Overlapping Entry In Archive: same2.bin"},
       {"Kestovar: inner.bin: Record 0 shares sectors 2 to 2 with record 1 (outer.bin)",
        "Kestovar: same1.bin: Record 2 shares sectors 1 to 1 with record 1 (outer.bin)",
        "Kestovar: same2.bin: Record 3 shares sectors 1 to 1 with record 1 (outer.bin)"}},
      {"names the name rule cannot tell apart",
       img,
       Record(0, 1, "a.bin") + Record(1, 1, " A.BIN") + Record(2, 1, "b.bin") +
           Record(3, 1, "a.bin"),
       {"ERROR: Duplicate Name In Archive: A.BIN", "ERROR: Duplicate Name In Archive: a.bin"},
       {"Kestovar: A.BIN: Record 1 has the name of record 0 (a.bin)",
        "Kestovar: a.bin: Record 3 has the name of record 0 (a.bin)"}},
      {"names extraction refuses on either platform",
       img,
       Record(0, 0, "aux.bin") + Record(0, 0, "up/down") + Record(0, 0, "x.kestovar-1") +
           Record(0, 0, "trail.") + Record(0, 0, "wild*") + Record(0, 0, ""),
       {"ERROR: Unsafe Name In Archive: aux.bin", "ERROR: Unsafe Name In Archive: up/down",
        "ERROR: Unsafe Name In Archive: x.kestovar-1", "ERROR: Unsafe Name In Archive: trail.",
        "ERROR: Unsafe Name In Archive: wild*", "ERROR: Unsafe Name In Archive: "},
       {"Kestovar: aux.bin: Record 0: Name is a Windows device name",
        "Kestovar: up/down: Record 1: Name holds a path separator (/, \\ or :)",
        "Kestovar: x.kestovar-1: Record 2: Name is kept for the tool's own files",
        "Kestovar: trail.: Record 3: Name ends in a dot or a blank",
        "Kestovar: wild*: Record 4: Name holds a wildcard (* or ?)",
        "Kestovar: : Record 5: Name is empty, . or .."}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.title);
    // Every case gets its own pair, since the tables and lengths differ from one to the next.
    MakePair(c.img, c.dir);
    ExpectTest(c.lines, c.why);
  }
}

// What a cut leaves beside the pair, whether the next writer deals with it or leaves it
// alone, is a fault of its own: the pair itself is whole, the files beside it are not.
TEST_F(TestCommandTest, WhatACutLeftBesideThePairIsReported) {
  // 3000 bytes padded to 4096, exactly the two sectors of a.bin, so the pair has no fault and each
  // line reported comes from the files beside it.
  const std::string img = test::Padded(test::Pattern(3000, 5));
  const std::string dir = Record(0, 2, "a.bin");
  // The mark is made with the folder as well as the names of the pair, so it has to be the folder
  // the test really runs in.
  const std::string folder = dir_.Path().string();
  const std::string mark = "pack.img.kestovar-rebuild";
  const std::string rebuiltImg = "pack.img.kestovar-rebuilt";
  const std::string rebuiltDir = "pack.dir.kestovar-rebuilt";
  // Shared by the two cases where a mark exists, whole or empty: the mark and the rebuilt file
  // beside it get the same explanation.
  const std::string cut =
      "Left by a rebuild that was cut off; the next run that writes the "
      "archive removes it";
  // Twelve characters between the prefix and `.tmp`. The look-alikes below differ by a `.bak` at
  // the end or by having only eleven, and neither may be reported.
  const std::string temporary = ".kestovar-0123456789ab.tmp";
  struct TCase {
    const char* title;
    // Called only after the folder is emptied and the pair made; run any earlier, its files would
    // be removed again.
    std::function<void()> leave;
    std::vector<std::string> lines;
    std::vector<std::string> why;
  };
  const std::vector<TCase> cases = {
      {"a commit's new DIR file, and files that only look like one",
       [&] {
         test::WriteFile(dir_ / temporary, dir);
         test::WriteFile(dir_ / ".kestovar-0123456789ab.tmp.bak", dir);
         test::WriteFile(dir_ / ".kestovar-0123456789a.tmp", dir);
       },
       {"ERROR: Left Beside Archive: " + temporary},
       {"Kestovar: " + temporary + ": A run of this tool was writing it when it was cut off"}},
      {"a rebuild of this pair cut before its commit",
       [&] {
         // An Intent mark naming this pair is what ties the half-written IMG file, one sector of
         // two, to a rebuild that was cut off.
         test::WriteFile(dir_ / mark, test::MarkOf(folder, TState::Intent, "pack.img", "pack.dir"));
         test::WriteFile(dir_ / rebuiltImg, img.substr(0, 2048));
       },
       {"ERROR: Left Beside Archive: " + mark, "ERROR: Left Beside Archive: " + rebuiltImg},
       {"Kestovar: " + mark + ": " + cut, "Kestovar: " + rebuiltImg + ": " + cut}},
      {"an empty mark, as a cut leaves one made just before",
       [&] { test::WriteFile(dir_ / mark, ""); },
       {"ERROR: Left Beside Archive: " + mark},
       {"Kestovar: " + mark + ": " + cut}},
      {"rebuilt files no mark vouches for, reported on opening",
       [&] {
         // Complete files this time, but without a mark: the mark decides the explanation, not how
         // whole the files look.
         test::WriteFile(dir_ / rebuiltImg, img);
         test::WriteFile(dir_ / rebuiltDir, dir);
       },
       {"ERROR: Left Beside Archive: " + rebuiltImg, "ERROR: Left Beside Archive: " + rebuiltDir},
       {"Kestovar: " + rebuiltImg + ": Not written by a rebuild of this pair; left alone",
        "Kestovar: " + rebuiltDir + ": Not written by a rebuild of this pair; left alone"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.title);
    // Files left by the case before would be reported again in this one. The removal is not
    // recursive, which is enough as the cases write plain files only.
    for (const std::filesystem::directory_entry& item :
         std::filesystem::directory_iterator(dir_.Path()))
      std::filesystem::remove(item.path());
    MakePair(img, dir);
    c.leave();
    ExpectTest(c.lines, c.why);
  }
}

// A reader completes a committed rebuild when it can take the pair for writing; while
// another reader holds the pair it reads the rebuilt files, and the test says that the swap
// is still to come, which other programs are waiting for.
TEST_F(TestCommandTest, ARebuildNotYetSwappedInIsReported) {
  // Three sectors, the last of them unreferenced filler. A rebuild drops it, so the length alone
  // tells the old IMG file (6144 bytes) from the packed one (4096).
  const std::string img = test::Padded(test::Pattern(3000, 5)) + std::string(2048, 'd');
  const std::string dir = Record(0, 2, "a.bin");
  const std::string folder = dir_.Path().string();
  MakePair(img, dir);
  const std::string pending =
      "A rebuild was committed but not swapped in; the next run that "
      "writes the archive completes it";
  {
    // Held first: a reader that opened the pair after the commit would complete it.
    const test::THeldPair reader((dir_ / "pack.img"), test::THoldAs::Reader);
    // Without the hold the run below would complete the swap, and the expectations after it would
    // mean nothing, so the test stops here.
    ASSERT_TRUE(reader.Holding());
    test::WriteFile(dir_ / "pack.img.kestovar-rebuilt", img.substr(0, 4096));
    test::WriteFile(dir_ / "pack.dir.kestovar-rebuilt", dir);
    test::WriteFile(dir_ / "pack.img.kestovar-rebuild",
                    test::MarkOf(folder, TState::Committed, "pack.img", "pack.dir",
                                 "pack.img.kestovar-rebuilt", "pack.dir.kestovar-rebuilt"));
    // ExpectTest also shows that the swap did not happen: the IMG file must still have its 6144
    // bytes after the run.
    ExpectTest({"ERROR: Left Beside Archive: pack.img.kestovar-rebuild",
                "ERROR: Left Beside Archive: pack.img.kestovar-rebuilt",
                "ERROR: Left Beside Archive: pack.dir.kestovar-rebuilt"},
               {"Kestovar: pack.img.kestovar-rebuild: " + pending,
                "Kestovar: pack.img.kestovar-rebuilt: " + pending,
                "Kestovar: pack.dir.kestovar-rebuilt: " + pending});
  }
  // Alone, the test completes it on opening, and finds the packed pair whole.
  ExpectRun(Run({"pack.img", "/t"}),
            Tested({"SUCCESS: Archive Tested: 1 Entries, 2 Sectors Referenced, 0 Sectors "
                    "Unreferenced"}));
  // The filler sector is gone, so the rebuilt file has taken the place of the old one. As the pair
  // changes in this run, ExpectTest could not be used for it.
  EXPECT_EQ(Img(), img.substr(0, 4096));
}

// The maker of temporary names and the check that recognises them must agree, or a file left by a
// cut would go unreported.
TEST(TemporaryFileNameTest, EveryNameGivenIsKnownAgain) {
  for (std::uint64_t process = 0; process < 50; ++process) {
    const std::string name = os::TemporaryFileName("", process);
    EXPECT_TRUE(os::IsTemporaryFileName(name)) << name;
    // One more character at either end must be refused: the whole name has to match, not just a
    // part of it.
    EXPECT_FALSE(os::IsTemporaryFileName(name + "x")) << name;
    EXPECT_FALSE(os::IsTemporaryFileName("x" + name)) << name;
  }
}

}  // namespace
