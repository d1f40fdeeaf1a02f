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
    ASSERT_EQ(archive->Table().EntryCount(), c.entries);
    for (std::int32_t i = 0; i < c.entries; ++i) {
      archive::TArchiveEntry entry = EntryAt(*archive, i);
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

TEST_F(ArchiveTest, TheTableHandsOutCopies) {
  MakePair("", test::Record(1, 2, "keep"));
  auto archive = Open();
  archive::TArchiveEntry copy = EntryAt(*archive, 0);
  copy.Offset = 99;
  copy.Name[0] = 'X';
  copy.Deleted = 1;
  EXPECT_NE(copy.Offset, EntryAt(*archive, 0).Offset);
  archive::TArchiveEntry again = EntryAt(*archive, 0);
  EXPECT_EQ(again.Offset, 1u);
  EXPECT_EQ(again.Name[0], 'k');
  EXPECT_EQ(again.Deleted, 0);
}

TEST_F(ArchiveTest, PositionsOutsideTheTableRaiseListErrors) {
  MakePair(test::Pattern(2048, 1), test::Record(0, 1, "a") + test::Record(0, 1, "b"));
  auto archive = Open();
  auto target = Target();
  archive::TArchiveEntry entry;
  for (std::int32_t index : {-1, 2, 1000}) {
    EXPECT_THROW(archive->Table().Entry(index), os::EListError);
    EXPECT_THROW(archive->MarkDeleted(index), os::EListError);
  }
  EXPECT_EQ(target->Size(), 0);
}

TEST_F(ArchiveTest, ExtractCopiesWholeSectorsFromTheEntryOffset) {
  const std::string img = test::Pattern(5 * 2048, 3);
  MakePair(img, test::Record(1, 3, "three") + test::Record(0xFFFFFFFF, 0, "none"));
  auto archive = Open();
  auto target = Target();
  archive->ExtractEntry(EntryAt(*archive, 0), *target);
  target.reset();  // where share modes exist, nobody else reads it while it is open
  EXPECT_TRUE(test::SameBytes(test::ReadFile(dir_ / "target"), img.substr(2048, 3 * 2048)));
  // No data: nothing is read, however far past the end the offset lies.
  auto empty = Target("empty");
  archive->ExtractEntry(EntryAt(*archive, 1), *empty);
  EXPECT_EQ(empty->Size(), 0);
}

// A piece is written only when it could be read in full.
// An entry that runs past the end of the IMG file cannot be read in full: the extraction
// fails (its caller then throws the target away) and never writes anything but the data.
TEST_F(ArchiveTest, ExtractPastTheEndFailsWithAReadError) {
  for (std::size_t imgBytes : {std::size_t{70000}, std::size_t{40959}, std::size_t{0}}) {
    SCOPED_TRACE(imgBytes);
    const std::string img = test::Pattern(imgBytes, 4);
    MakePair(img, test::Record(0, 40, "long") + test::Record(0, 1, "short"));
    auto archive = Open();
    auto target = Target();
    EXPECT_THROW(archive->ExtractEntry(EntryAt(*archive, 0), *target), os::EReadError);
    const std::int64_t written = target->Size();
    target.reset();
    EXPECT_TRUE(test::SameBytes(test::ReadFile(dir_ / "target"),
                                img.substr(0, static_cast<std::size_t>(written))));
    std::filesystem::remove(dir_ / "target");
    // The archive stays usable and unchanged.
    EXPECT_EQ(archive->Table().EntryCount(), 2);
    if (imgBytes >= 2048) {
      auto other = Target();
      archive->ExtractEntry(EntryAt(*archive, 1), *other);
      EXPECT_EQ(other->Size(), 2048);
      other.reset();
      std::filesystem::remove(dir_ / "target");
    }
    archive.reset();
    EXPECT_TRUE(test::SameBytes(Img(), img));
  }
}

TEST_F(ArchiveTest, MissingDirFileFailsAndReleasesTheImgFileUnchanged) {
  test::WriteFile(ImgPath(), "bytes");
  EXPECT_THROW(Open(), os::EFOpenError);
  EXPECT_TRUE(test::SameBytes(Img(), "bytes"));
  // Released: it can be held again, this time with its DIR file.
  test::WriteFile(dir_ / "pack.dir", "");
  EXPECT_NO_THROW(Open());
}

TEST_F(ArchiveTest, APairCanBeHeldOnlyOnceAtATime) {
  MakePair("", "");
  auto first = Open();
  EXPECT_THROW(Open(), os::EFOpenError);
  first.reset();
  EXPECT_NO_THROW(Open());
}

TEST_F(ArchiveTest, ImgPathWithDirExtensionCannotBeOpened) {
  test::WriteFile(dir_ / "self.dir", test::Record(0, 0, "x"));
  EXPECT_THROW(archive::TVYX3Archive(system_, dir_ / "self.dir", archive::TArchiveAccess::Write),
               os::EFOpenError);
  EXPECT_TRUE(test::SameBytes(test::ReadFile(dir_ / "self.dir"), test::Record(0, 0, "x")));
}

TEST_F(ArchiveTest, CreateNewMakesBothFilesAndNeverTouchesExistingOnes) {
  MakePair("old data", test::Record(0, 0, "old"));
  EXPECT_THROW(archive::TVYX3Archive(system_, ImgPath(), archive::TArchiveAccess::Create),
               os::EFCreateError);
  EXPECT_TRUE(test::SameBytes(Img(), "old data"));
  EXPECT_TRUE(test::SameBytes(Dir(), test::Record(0, 0, "old")));

  // A DIR file already there: the IMG file made first goes again.
  test::WriteFile(dir_ / "other.dir", "keep");
  EXPECT_THROW(archive::TVYX3Archive(system_, dir_ / "other.img", archive::TArchiveAccess::Create),
               os::EFCreateError);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "other.img"));
  EXPECT_EQ(test::ReadFile(dir_ / "other.dir"), "keep");

  {
    archive::TVYX3Archive fresh(system_, dir_ / "new.img", archive::TArchiveAccess::Create);
    EXPECT_EQ(fresh.Table().EntryCount(), 0);
    // Held from the start, like a pair that was opened.
    EXPECT_THROW(archive::TVYX3Archive(system_, dir_ / "new.img", archive::TArchiveAccess::Write),
                 os::EFOpenError);
  }
  // Read once the archive is gone: where share modes exist it keeps this process out too.
  EXPECT_EQ(test::ReadFile(dir_ / "new.img"), "");
  EXPECT_EQ(test::ReadFile(dir_ / "new.dir"), "");
}

// A create that is to leave no pair removes the files it made and still holds, and no
// other: where the system lets a file be renamed over a held one (POSIX), the file put in
// place of the new DIR file is somebody else's and stays. An opened pair is never removed.
TEST_F(ArchiveTest, RemovingACreatedPairRemovesOnlyTheFilesItMade) {
  {
    archive::TVYX3Archive fresh(system_, dir_ / "new.img", archive::TArchiveAccess::Create);
    fresh.AddEntry("a.bin", *Source("data"));
    fresh.RemoveCreated();
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "new.img"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "new.dir"));

  MakePair("old data", test::Record(0, 1, "old"));
  {
    archive::TVYX3Archive opened(system_, ImgPath(), archive::TArchiveAccess::Write);
    opened.RemoveCreated();
  }
  EXPECT_TRUE(test::SameBytes(Img(), "old data"));
  EXPECT_TRUE(test::SameBytes(Dir(), test::Record(0, 1, "old")));

  if (!os::ReplacesOpenFiles())
    return;
  {
    archive::TVYX3Archive fresh(system_, dir_ / "new.img", archive::TArchiveAccess::Create);
    test::WriteFile(dir_ / "theirs", "their bytes");
    std::filesystem::rename(dir_ / "theirs", dir_ / "new.dir");
    fresh.RemoveCreated();
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "new.img"));
  EXPECT_EQ(test::ReadFile(dir_ / "new.dir"), "their bytes");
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
  archive->ExtractEntry(EntryAt(*archive, 0), *target);
  target.reset();
  EXPECT_TRUE(test::SameBytes(test::ReadFile(dir_ / "target"), data));
}

}  // namespace
