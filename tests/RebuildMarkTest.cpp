// A rebuild's mark: read back exactly as written, and nothing else taken for one.
#include <gtest/gtest.h>

#include "RebuildMark.h"

namespace {

// The numbers all differ, so a field written or read in another's place shows up in the
// comparison. Some need more than 32 bits, which would expose a truncated one.
archive::TRebuildMark Committed() {
  archive::TRebuildMark mark;
  mark.State = archive::TRebuildMark::TState::Committed;
  mark.OldImg = {{0x0102030405060708ull, 0x1112131415161718ull}, 0x7fff000011112222};
  mark.OldDir = {{0x2122232425262728ull, 0x3132333435363738ull}, 96};
  mark.NewImg = {{0x4142434445464748ull, 0x5152535455565758ull}, 4096};
  mark.NewDir = {{0x6162636465666768ull, 0xf1f2f3f4f5f6f7f8ull}, 64};
  return mark;
}

TEST(RebuildMarkTest, ReadsBackEveryFieldOfBothStates) {
  for (const archive::TRebuildMark::TState state :
       {archive::TRebuildMark::TState::Intent, archive::TRebuildMark::TState::Committed}) {
    archive::TRebuildMark mark = Committed();
    // Only the state varies between the rounds; a mark of intent carries all four files through
    // just as a committed one does.
    mark.State = state;
    const std::string bytes = archive::EncodeMark(mark);
    // The length is the same for both states, which lets a reader reject a mark by size alone.
    ASSERT_EQ(bytes.size(), archive::kRebuildMarkSize);
    const std::optional<archive::TRebuildMark> back = archive::DecodeMark(bytes);
    // Must hold before back is dereferenced below.
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->State, state);
    EXPECT_EQ(back->OldImg, mark.OldImg);
    EXPECT_EQ(back->OldDir, mark.OldDir);
    EXPECT_EQ(back->NewImg, mark.NewImg);
    EXPECT_EQ(back->NewDir, mark.NewDir);
  }
}

// A torn or altered mark, one cut short or grown, and one of another state are no mark.
TEST(RebuildMarkTest, RefusesEveryChangedByteAndEveryOtherLength) {
  const std::string bytes = archive::EncodeMark(Committed());
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string changed = bytes;
    // Flipping one bit guarantees a different byte whatever was there: 0x00 becomes 0x20, and 0x20
    // becomes 0x00.
    changed[at] = static_cast<char>(changed[at] ^ 0x20);
    EXPECT_FALSE(archive::DecodeMark(changed).has_value()) << "byte " << at << " changed";
  }
  EXPECT_FALSE(archive::DecodeMark(bytes.substr(0, bytes.size() - 1)).has_value());
  // Appended as a char, because a "\0" literal would add nothing and leave the mark valid.
  EXPECT_FALSE(archive::DecodeMark(bytes + '\0').has_value());
  EXPECT_FALSE(archive::DecodeMark("").has_value());
}

TEST(RebuildMarkTest, HoldsNothingOnlyForZerosOrNoBytes) {
  EXPECT_TRUE(archive::HoldsNothing(""));
  EXPECT_TRUE(archive::HoldsNothing(std::string(archive::kRebuildMarkSize, '\0')));
  // A single nonzero byte at the very end is enough, so the check has to look at the whole
  // content.
  EXPECT_FALSE(archive::HoldsNothing(std::string(archive::kRebuildMarkSize - 1, '\0') + '\1'));
  EXPECT_FALSE(archive::HoldsNothing(archive::EncodeMark(Committed())));
}

}  // namespace
