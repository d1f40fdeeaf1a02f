// Opening a pair, the entry table, extraction and exclusive use.
#include <filesystem>
#include <fstream>

#include "ArchiveFixture.h"
#include "Exceptions.h"

namespace {

TEST_F(ArchiveTest, LoadsWholeRecordsAndIgnoresTheRemainder) {
  struct TCase {
    std::size_t dirBytes;
    std::int32_t entries;
  };
  for (TCase c : {TCase{0, 0}, TCase{31, 0}, TCase{32, 1}, TCase{70, 2}, TCase{95, 2}}) {
    SCOPED_TRACE(c.dirBytes);
    std::string dir = test::Record(7, 3, "first") + test::Record(0xFFFFFFFF, 1, "second");
    dir.resize(c.dirBytes, 'x');
    MakePair(test::Pattern(100, 1), dir);
    auto archive = Open();
    ASSERT_EQ(archive->EntryCount(), c.entries);
    for (std::int32_t i = 0; i < c.entries; ++i) {
      TArchiveEntry entry = EntryAt(*archive, i);
      EXPECT_EQ(entry.Index, i);
      EXPECT_EQ(entry.Deleted, 0);
      EXPECT_EQ(NameOf(entry), dir.substr(static_cast<std::size_t>(i) * 32 + 8, 24));
    }
    if (c.entries == 2) {
      EXPECT_EQ(EntryAt(*archive, 0).Offset, 7u);
      EXPECT_EQ(EntryAt(*archive, 0).Size, 3u);
      EXPECT_EQ(EntryAt(*archive, 1).Offset, 0xFFFFFFFFu);
    }
  }
}

TEST_F(ArchiveTest, GetEntryHandsOutCopies) {
  MakePair("", test::Record(1, 2, "keep"));
  auto archive = Open();
  TArchiveEntry copy = EntryAt(*archive, 0);
  copy.Offset = 99;
  copy.Name[0] = 'X';
  copy.Deleted = 1;
  EXPECT_NE(copy.Offset, EntryAt(*archive, 0).Offset);
  TArchiveEntry again = EntryAt(*archive, 0);
  EXPECT_EQ(again.Offset, 1u);
  EXPECT_EQ(again.Name[0], 'k');
  EXPECT_EQ(again.Deleted, 0);
}

TEST_F(ArchiveTest, PositionsOutsideTheTableRaiseListErrors) {
  MakePair(test::Pattern(2048, 1), test::Record(0, 1, "a") + test::Record(0, 1, "b"));
  auto archive = Open();
  auto target = Target();
  TArchiveEntry entry;
  for (std::int32_t index : {-1, 2, 1000}) {
    EXPECT_THROW(archive->GetEntry(index, entry), EListError);
    EXPECT_THROW(archive->ExtractEntry(index, *target), EListError);
    EXPECT_THROW(archive->MarkDeleted(index), EListError);
  }
  EXPECT_EQ(target->Size(), 0);
}

TEST_F(ArchiveTest, ExtractCopiesWholeSectorsFromTheEntryOffset) {
  const std::string img = test::Pattern(5 * 2048, 3);
  MakePair(img, test::Record(1, 3, "three") + test::Record(0xFFFFFFFF, 0, "none"));
  auto archive = Open();
  auto target = Target();
  archive->ExtractEntry(0, *target);
  target.reset();  // where share modes exist, nobody else reads it while it is open
  EXPECT_TRUE(test::SameBytes(test::ReadFile(dir_ / "target"), img.substr(2048, 3 * 2048)));
  // No data: nothing is read, however far past the end the offset lies.
  auto empty = Target("empty");
  archive->ExtractEntry(1, *empty);
  EXPECT_EQ(empty->Size(), 0);
}

// A piece is written only when it could be read in full.
TEST_F(ArchiveTest, ExtractPastTheEndKeepsOnlyTheWholePiecesBeforeIt) {
  struct TCase {
    std::size_t imgBytes;
    std::uint32_t sectors;
    std::int64_t written;
  };
  for (TCase c : {TCase{70000, 40, 61440}, TCase{40959, 20, 0}}) {
    SCOPED_TRACE(c.sectors);
    MakePair(test::Pattern(c.imgBytes, 4), test::Record(0, c.sectors, "long"));
    auto archive = Open();
    auto target = Target();
    EXPECT_THROW(archive->ExtractEntry(0, *target), EReadError);
    EXPECT_EQ(target->Size(), c.written);
    target.reset();
    EXPECT_TRUE(test::SameBytes(test::ReadFile(dir_ / "target"),
                                test::Pattern(c.imgBytes, 4).substr(0, c.written)));
    // The archive stays usable and unchanged.
    EXPECT_EQ(archive->EntryCount(), 1);
  }
}

TEST_F(ArchiveTest, MissingDirFileFailsAndReleasesTheImgFileUnchanged) {
  test::WriteFile(ImgPath(), "bytes");
  EXPECT_THROW(Open(), EFOpenError);
  EXPECT_TRUE(test::SameBytes(Img(), "bytes"));
  // Released: it can be held again, this time with its DIR file.
  test::WriteFile(dir_ / "pack.dir", "");
  EXPECT_NO_THROW(Open());
}

TEST_F(ArchiveTest, APairCanBeHeldOnlyOnceAtATime) {
  MakePair("", "");
  auto first = Open();
  EXPECT_THROW(Open(), EFOpenError);
  first.reset();
  EXPECT_NO_THROW(Open());
}

TEST_F(ArchiveTest, ImgPathWithDirExtensionCannotBeOpened) {
  test::WriteFile(dir_ / "self.dir", test::Record(0, 0, "x"));
  EXPECT_THROW(TVYX3Archive(dir_ / "self.dir", false), EFOpenError);
  EXPECT_TRUE(test::SameBytes(test::ReadFile(dir_ / "self.dir"), test::Record(0, 0, "x")));
}

TEST_F(ArchiveTest, CreateNewEmptiesOrCreatesBothFiles) {
  MakePair("old data", test::Record(0, 0, "old"));
  {
    TVYX3Archive archive(ImgPath(), true);
    EXPECT_EQ(archive.EntryCount(), 0);
  }
  EXPECT_TRUE(test::SameBytes(Img(), ""));
  EXPECT_TRUE(test::SameBytes(Dir(), ""));
  TVYX3Archive fresh(dir_ / "new.img", true);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "new.dir"));
  // While held, creating it again fails rather than emptying someone else's pair.
  EXPECT_THROW(TVYX3Archive(dir_ / "new.img", true), EFCreateError);
}

// Byte positions are 64-bit: an entry beyond 4 GiB reads from its real place.
TEST_F(ArchiveTest, ExtractsEntriesBeyondFourGibibytes) {
  const std::uint32_t offset = 2100000;  // 4,300,800,000 bytes in
  const std::string data = test::Pattern(2048, 5);
  MakePair("", test::Record(offset, 1, "far"));
  std::error_code error;
  std::filesystem::resize_file(ImgPath(), std::uintmax_t{offset + 1} * 2048, error);
  if (error)
    GTEST_SKIP() << "no sparse files here: " << error.message();
  {
    std::fstream img(ImgPath(), std::ios::in | std::ios::out | std::ios::binary);
    img.seekp(static_cast<std::streamoff>(offset) * 2048);
    img.write(data.data(), static_cast<std::streamsize>(data.size()));
  }
  auto archive = Open();
  auto target = Target();
  archive->ExtractEntry(0, *target);
  target.reset();
  EXPECT_TRUE(test::SameBytes(test::ReadFile(dir_ / "target"), data));
}

}  // namespace
