// The rebuild mode through the built binary: the IMG file packed to the sectors entries
// cover, every entry's data as it was, records in their order with only Offset changed.
#include <filesystem>

#include "ArchiveState.h"
#include "EndToEnd.h"

namespace {

using test::OpenedRun;
using test::Record;

struct TLayout {
  // Names the test case as well as labelling failures, so it must be unique and made of letters
  // and digits, as gtest requires.
  const char* label;
  std::size_t imgBytes;
  std::string dir;
  std::int64_t freed;         // -1: refused
  std::size_t imgBytesAfter;  // when rebuilt
};

class RebuildLayoutTest : public EndToEndTest, public testing::WithParamInterface<TLayout> {};

// gtest calls this to show the parameter in its output; without it the whole struct, DIR bytes
// included, could be dumped.
void PrintTo(const TLayout& layout, std::ostream* out) {
  *out << layout.label;
}

// What each record's extraction gives: its whole sectors, as far as the IMG file holds them.
std::vector<std::string> DataOfEach(const test::TPairBytes& pair) {
  // Each record is resolved through its own Offset, so the results before and after a rebuild
  // compare equal by position even though the sectors moved.
  std::vector<std::string> data;
  for (const auto& r : test::Records(pair.Dir))
    data.push_back(test::EntryData(pair.Img, r));
  return data;
}

// Runs one layout through the tool and checks the pair against its bytes from before. A layout
// that frees something is then rebuilt again and listed, which shows that the first run left
// nothing to pack.
TEST_P(RebuildLayoutTest, PacksTheImgFileAndKeepsEveryEntrysData) {
  const TLayout& c = GetParam();
  const test::TPairBytes before{test::Pattern(c.imgBytes, 17), c.dir};
  MakePair(before.Img, before.Dir);
  // The refusal names the entry that reaches past the IMG file, so a layout with freed at -1 must
  // call that entry "far".
  const std::string line =
      c.freed < 0 ? "ERROR: Cannot Rebuild Archive: far"
                  : "SUCCESS: Archive Rebuilt: " + std::to_string(c.freed) + " Sectors Freed";
  ExpectRun(Run({"pack.img", "/r"}), OpenedRun({"SUCCESS: Rebuild Mode Selected", line}));
  const test::TPairBytes after{Img(), Dir()};
  // Refused (-1) and already packed (0) both have to leave the two files byte for byte as they
  // were.
  if (c.freed <= 0) {
    EXPECT_TRUE(after == before) << "a refused or packed archive was written";
  } else {
    EXPECT_EQ(after.Img.size(), c.imgBytesAfter);
    EXPECT_EQ(DataOfEach(after), DataOfEach(before));
    const auto old = test::Records(before.Dir), now = test::Records(after.Dir);
    // Stops here on a mismatch, since the loop below indexes both lists by the old count.
    ASSERT_EQ(now.size(), old.size()) << "the remainder goes, no record does";
    for (std::size_t i = 0; i < old.size(); ++i) {
      // The first four bytes of a record are its Offset, the one field a rebuild may change.
      EXPECT_EQ(now[i].Raw.substr(4), old[i].Raw.substr(4)) << "record " << i;
      // Widened to 64 bits so that the sum and the byte count cannot wrap. Entries of size zero
      // are held to this too: one stored at 4000000000 must come out with an offset inside the
      // packed file.
      EXPECT_LE((now[i].Offset + std::uint64_t{now[i].Size}) * 2048, after.Img.size());
    }
  }
  // Nothing is left beside the pair.
  for (const auto& item : std::filesystem::directory_iterator(dir_.Path())) {
    const std::string name = item.path().filename().string();
    EXPECT_TRUE(name == "pack.img" || name == "pack.dir") << name;
  }
  // A rebuilt archive is packed: a second rebuild frees nothing and writes nothing.
  if (c.freed > 0) {
    ExpectRun(Run({"pack.img", "/r"}), OpenedRun({"SUCCESS: Rebuild Mode Selected",
                                                  "SUCCESS: Archive Rebuilt: 0 Sectors Freed"}));
    EXPECT_TRUE(test::SameBytes(Img(), after.Img));
    EXPECT_TRUE(test::SameBytes(Dir(), after.Dir));
    // And the list finds nothing left to free.
    const std::vector<std::string> listed = test::Lines(Run({"pack.img", "/l"}).Stdout);
    // The summary is read third from the end, and with fewer lines that index would wrap around.
    ASSERT_GE(listed.size(), 3u);
    const std::string summary = listed[listed.size() - 3];
    EXPECT_EQ(summary.substr(summary.rfind(", ") + 2), "0 Sectors Unreferenced") << summary;
  }
}

// Freed counts the sectors no entry covers, a partial last one included. In SharedAndOverlapping
// the entries cover sectors 2, 3, 4 and 6, so 3 of 7 go and 4 stay. UnalignedImg loses sector 0
// and the 100-byte tail, which makes 2. AllDead has only a 20-byte piece of a record, hence no
// entry to keep. In EntryPastTheEnd, far would end at sector 7 of 3.
INSTANTIATE_TEST_SUITE_P(
    Layouts, RebuildLayoutTest,
    testing::Values(
        TLayout{"NoEntries", 0, "", 0, 0},
        TLayout{"AllDead", 3 * 2048, Record(1, 1, "gone.bin").substr(0, 20), 3, 0},
        TLayout{"AlreadyPacked", 3 * 2048, Record(0, 1, "a") + Record(1, 2, "b"), 0, 0},
        TLayout{"DeadAtTheFront", 3 * 2048, Record(2, 1, "a"), 2, 2048},
        TLayout{"DeadInTheMiddle", 4 * 2048, Record(0, 1, "a") + Record(3, 1, "b"), 2, 2 * 2048},
        TLayout{"DeadAtTheEnd", 4 * 2048, Record(0, 2, "a"), 2, 2 * 2048},
        // b overlaps a, c shares a's sectors exactly: the shared data is stored once.
        TLayout{"SharedAndOverlapping", 7 * 2048,
                Record(2, 2, "a") + Record(3, 2, "b") + Record(2, 2, "c") + Record(6, 1, "d"), 3,
                4 * 2048},
        TLayout{"SizeZeroEntries", 3 * 2048,
                Record(4000000000u, 0, "none") + Record(2, 1, "a") + Record(1, 0, "empty"), 2,
                2048},
        TLayout{"UnalignedImg", 2 * 2048 + 100, Record(1, 1, "a"), 2, 2048},
        TLayout{"DirRemainder", 3 * 2048, Record(2, 1, "a") + "remainder", 2, 2048},
        TLayout{"EntryPastTheEnd", 3 * 2048, Record(2, 1, "a") + Record(2, 5, "far"), -1, 0},
        TLayout{"EntryPastAnUnalignedEnd", 2 * 2048 + 100, Record(2, 1, "far"), -1, 0}),
    [](const auto& info) { return info.param.label; });

TEST(RebuildArgumentsTest, FurtherArgumentsChangeNothing) {
  test::TTempDir dir;
  // Sectors 0 and 1 are dead, so a rebuild that ran despite the extra argument would change both
  // files.
  const std::string img = test::Pattern(3 * 2048, 5), records = Record(2, 1, "a");
  test::WriteFile(dir / "pack.img", img);
  test::WriteFile(dir / "pack.dir", records);
  const os::TChildResult result = test::RunKestovar(dir.Path(), {"pack.img", "-R", "extra"});
  std::vector<std::string> lines =
      OpenedRun({"SUCCESS: Rebuild Mode Selected", "ERROR: Too Many Parameters Specified"});
  for (const auto& usage : test::UsageLines())
    lines.push_back(usage);
  EXPECT_EQ(test::Lines(result.Stdout), lines);
  EXPECT_EQ(result.Stderr, "");
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_EQ(test::ReadFile(dir / "pack.img"), img);
  EXPECT_EQ(test::ReadFile(dir / "pack.dir"), records);
}

}  // namespace
