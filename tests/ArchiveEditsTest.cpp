// Appending, marking and purging entries, and an append that fails, both in the archive
// object and through the add command.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <set>

#include "ArchiveFixture.h"
#include "ArchiveState.h"
#include "EntryNames.h"
#include "Exceptions.h"
#include "MemoryOutput.h"
#include "ProgramRun.h"

namespace {

using ArchiveEditsTest = ArchiveTest;

TEST_F(ArchiveEditsTest, AppendsDataInWholeZeroPaddedSectors) {
  struct TCase {
    std::size_t sourceBytes;
    std::uint32_t sectors;
  };
  for (TCase c : {TCase{0, 0}, TCase{100, 1}, TCase{2048, 1}, TCase{2049, 2}, TCase{61441, 31}}) {
    SCOPED_TRACE(c.sourceBytes);
    const std::string img = test::Pattern(10240, 1);
    const std::string dir = test::Record(0, 5, "old");
    MakePair(img, dir);
    const std::string data = test::Pattern(c.sourceBytes, 2);
    {
      auto archive = Open();
      archive->AddEntry("new.bin", *Source(data));
      archive->PurgeDeleted();
      ASSERT_EQ(archive->Table().EntryCount(), 2);
      archive::TArchiveEntry entry = EntryAt(*archive, 1);
      EXPECT_EQ(entry.Offset, 5u);
      EXPECT_EQ(entry.Size, c.sectors);
      EXPECT_EQ(entry.Index, 1);
    }
    std::string padded = data + std::string(c.sectors * 2048 - data.size(), '\0');
    EXPECT_TRUE(test::SameBytes(Img(), img + padded));
    EXPECT_TRUE(test::SameBytes(Dir(), dir + test::Record(5, c.sectors, "new.bin")));
  }
}

TEST_F(ArchiveEditsTest, AppendsToAnEmptyPair) {
  MakePair("", "");
  auto archive = Open();
  archive->AddEntry("a", *Source("abc"));
  EXPECT_EQ(EntryAt(*archive, 0).Offset, 0u);
  EXPECT_EQ(EntryAt(*archive, 0).Index, 0);
  archive->PurgeDeleted();
  archive.reset();  // where share modes exist, the files can be read only once it lets go
  EXPECT_TRUE(test::SameBytes(Dir(), test::Record(0, 1, "a")));
}

TEST_F(ArchiveEditsTest, StoresAtMostTwentyFourNameBytesWithoutTerminator) {
  MakePair("", "");
  {
    auto archive = Open();
    archive->AddEntry("abcdefghijklmnopqrstuvwxyz1234", *Source("x"));
    archive->PurgeDeleted();
  }
  EXPECT_EQ(Dir().substr(8), "abcdefghijklmnopqrstuvwx");
}

// An IMG file that does not end on a sector boundary: the new data starts at the next one
// and nothing already in the file changes.
TEST_F(ArchiveEditsTest, AppendsToAnUnalignedImgAtTheNextSector) {
  const std::string img = test::Pattern(3000, 3);
  MakePair(img, "");
  {
    auto archive = Open();
    archive->AddEntry("empty", *Source(""));
    archive->AddEntry("data", *Source("payload"));
    archive->PurgeDeleted();
  }
  EXPECT_TRUE(test::SameBytes(Dir(), test::Record(2, 0, "empty") + test::Record(2, 1, "data")));
  EXPECT_TRUE(test::SameBytes(
      Img(), img + std::string(4096 - 3000, '\0') + "payload" + std::string(2041, '\0')));
}

TEST_F(ArchiveEditsTest, AppendsToADirWithARemainderWhereTheLoaderLooks) {
  const std::string records = test::Record(0, 0, "a") + test::Record(0, 0, "b");
  MakePair("", records + "remain");
  {
    auto archive = Open();
    archive->AddEntry("c", *Source(""));
    EXPECT_EQ(EntryAt(*archive, 2).Index, 2);
    archive->PurgeDeleted();
  }
  EXPECT_TRUE(test::SameBytes(Dir(), records + test::Record(0, 0, "c")));
  EXPECT_EQ(Open()->Table().EntryCount(), 3);
}

TEST_F(ArchiveEditsTest, AddingTheArchiveOwnFilesStoresTheirBytesBeforeTheStep) {
  const std::string img = test::Pattern(4096, 6);
  const std::string dir = test::Record(0, 2, "self");
  MakePair(img, dir);
  if (test::RunsHere(test::TOn::Windows)) {
    // The archive holds its files with no sharing, so not even it can open them again.
    auto archive = Open();
    EXPECT_THROW(os::TFileStream(system_, ImgPath(), os::TFileStream::TMode::OpenReadShared),
                 os::EFOpenError);
    EXPECT_THROW(
        os::TFileStream(system_, dir_ / "pack.dir", os::TFileStream::TMode::OpenReadShared),
        os::EFOpenError);
    return;
  }
  {
    auto archive = Open();
    archive->AddEntry("pack.img", *std::make_unique<os::TFileStream>(
                                      system_, ImgPath(), os::TFileStream::TMode::OpenReadShared));
    archive->AddEntry("pack.dir",
                      *std::make_unique<os::TFileStream>(system_, dir_ / "pack.dir",
                                                         os::TFileStream::TMode::OpenReadShared));
    archive->PurgeDeleted();
  }
  // The DIR file learns of the first entry only at the commit, after both were read.
  EXPECT_TRUE(test::SameBytes(Img(), img + img + dir + std::string(2048 - 32, '\0')));
  EXPECT_TRUE(test::SameBytes(
      Dir(), dir + test::Record(2, 2, "pack.img") + test::Record(4, 1, "pack.dir")));
}

// One step of an append made to fail. The archive object must throw and leave its table
// and both files as they were, and stay usable; the add command must report the file, add
// nothing and keep the entry the file was to replace.
struct TAppendFault {
  const char* label;
  test::TOperation operation;
  test::TFailure failure;
  std::int64_t at;   // which call of the operation fails, counted from the arming
  bool commandOnly;  // a step taken before the archive object is handed the source
};

void PrintTo(const TAppendFault& fault, std::ostream* out) {
  *out << fault.label;
}

class FailedAppendTest : public ArchiveTest, public testing::WithParamInterface<TAppendFault> {};

TEST_P(FailedAppendTest, LeavesTheArchiveAsItWas) {
  const TAppendFault& fault = GetParam();
  const std::string img = test::Pattern(4096 + 100, 7);  // ends inside a sector
  const std::string records = test::Record(0, 1, "a") + test::Record(1, 1, "file.txt");
  // Data of many sectors that ends inside the last one.
  const std::string data = test::Pattern(25 * 2048 + 5, 8);
  for (const std::string& dir : {records, records + "remain"}) {
    SCOPED_TRACE(dir.size() % 32 ? "with a remainder" : "whole records");
    if (!fault.commandOnly) {
      MakePair(img, dir);
      auto archive = Open();
      auto source = Source(data, "file.txt");
      system_.Arm(fault.operation, fault.failure, fault.at);
      EXPECT_THROW(archive->AddEntry("file.txt", *source), os::Exception);
      EXPECT_TRUE(system_.Fired());
      system_.Disarm();
      EXPECT_EQ(archive->Table().EntryCount(), 2);
      // The archive stays usable.
      archive->AddEntry("later", *Source("x"));
      EXPECT_EQ(archive->Table().EntryCount(), 3);
      archive->PurgeDeleted();
      // Where share modes exist the files can be read only once the archive lets go; the
      // later entry then stands where the failed one would have: the next whole sector of
      // the IMG file and the next record of the DIR file.
      archive.reset();
      EXPECT_TRUE(test::SameBytes(
          Img(), img + std::string(3 * 2048 - img.size(), '\0') + "x" + std::string(2047, '\0')));
      EXPECT_TRUE(test::SameBytes(Dir(), records + test::Record(3, 1, "later")));
    }

    MakePair(img, dir);
    test::WriteFile(dir_ / "file.txt", data);
    TMemoryOutput out;
    const std::size_t stderrBefore = system_.Stderr().size();
    system_.Arm(fault.operation, fault.failure, fault.at);
    const int status =
        tool::RunProgram(system_, {ImgPath(), "/a", dir_ / "file.txt"}, out, "Kestovar");
    EXPECT_TRUE(system_.Fired());
    system_.Disarm();
    EXPECT_EQ(status, 2);
    // The reason follows on standard error, with the system's words for it.
    EXPECT_TRUE(test::LinesStartWith(system_.Stderr().substr(stderrBefore), {"Kestovar: "}));
    EXPECT_EQ(test::Lines(out.Text),
              test::OpenedRun({"SUCCESS: Add Mode Selected", "ERROR: Cannot Add File: file.txt"}));
    EXPECT_TRUE(test::SameBytes(Img(), img));
    EXPECT_TRUE(test::SameBytes(Dir(), dir));
  }
}

using test::TFailure;
using test::TOperation;
INSTANTIATE_TEST_SUITE_P(
    Steps, FailedAppendTest,
    testing::Values(TAppendFault{"CopyRefused", TOperation::Copy, TFailure::Refused, 1, false},
                    TAppendFault{"CopyStopsHalfWay", TOperation::Copy, TFailure::Short, 1, false},
                    TAppendFault{"ImgCannotGrow", TOperation::SetSize, TFailure::Refused, 1, false},
                    // The command opens the IMG file, the DIR file, then the source.
                    TAppendFault{"SourceCannotBeOpened", TOperation::Open, TFailure::Refused, 3,
                                 true}),
    [](const auto& info) { return info.param.label; });

TEST_F(ArchiveEditsTest, RefusesEntriesBeyondWhatTheFormatCanDescribe) {
  MakePair("", "");
  std::error_code error;
  // One sector more than a 32-bit sector count can number.
  std::filesystem::resize_file(ImgPath(), (std::uintmax_t{1} << 32) * 2048 + 1, error);
  if (error)
    GTEST_SKIP() << "no sparse files this large here: " << error.message();
  auto archive = Open();
  EXPECT_THROW(archive->AddEntry("x", *Source("x")), os::ERangeError);
  EXPECT_EQ(std::filesystem::file_size(ImgPath()), (std::uintmax_t{1} << 32) * 2048 + 1);
  EXPECT_TRUE(test::SameBytes(Dir(), ""));
}

TEST_F(ArchiveEditsTest, PurgeWithNothingMarkedOnlyDropsTheRemainder) {
  const std::string records = test::Record(0, 1, "a") + test::Record(1, 1, "b");
  for (const std::string& dir : {records, records + "remain"}) {
    MakePair("img", dir);
    Open()->PurgeDeleted();
    EXPECT_TRUE(test::SameBytes(Dir(), records));
    EXPECT_TRUE(test::SameBytes(Img(), "img"));
  }
}

TEST_F(ArchiveEditsTest, PurgeKeepsSurvivingRecordsByteForByte) {
  // Bytes after a name's terminator travel with the record.
  const std::string a = test::Record(0, 1, std::string("a\0junk", 6));
  const std::string b = test::Record(1, 2, "b");
  const std::string c = test::Record(3, 1, std::string("c\0\x7f", 3));
  struct TCase {
    std::vector<std::int32_t> marked;
    std::string expected;
  };
  for (const TCase& t : {TCase{{0}, b + c}, TCase{{1}, a + c}, TCase{{2}, a + b}, TCase{{0, 2}, b},
                         TCase{{0, 1, 2}, ""}, TCase{{1, 1}, a + c}}) {
    SCOPED_TRACE(testing::PrintToString(t.marked));
    MakePair(test::Pattern(8192, 9), a + b + c + "rem");
    {
      auto archive = Open();
      for (std::int32_t i : t.marked)
        archive->MarkDeleted(i);
      archive->PurgeDeleted();
      for (std::int32_t i = 0; i < archive->Table().EntryCount(); ++i)
        EXPECT_EQ(EntryAt(*archive, i).Index, i);
    }
    EXPECT_TRUE(test::SameBytes(Dir(), t.expected));
    EXPECT_TRUE(test::SameBytes(Img(), test::Pattern(8192, 9)));
  }
}

// Purges of marks in several batches of records (of a read and of a commit's copy), at the
// batches' edges and near either end of the table, followed in the same object by an
// append and a second purge: the table, read entry by entry and in one pass, and the file
// must follow the records' order.
TEST_F(ArchiveEditsTest, RepeatedPurgesAndAppendsKeepTableAndFileInStep) {
  constexpr std::int32_t B = archive::TArchiveTable::kRecordsPerRead;
  constexpr std::int32_t C = archive::TArchiveTable::kRecordsPerCommitCopy;
  const std::uint32_t count = 2 * C + 200;
  std::vector<std::string> records;
  for (std::uint32_t i = 0; i < count; ++i)
    records.push_back(test::Record(i, 0, "e" + std::to_string(i)));
  auto join = [](const std::vector<std::string>& parts) {
    std::string all;
    for (const std::string& part : parts)
      all += part;
    return all;
  };
  std::vector<std::int32_t> allButTheEnds;
  for (std::int32_t i = 1; i + 1 < static_cast<std::int32_t>(count); ++i)
    allButTheEnds.push_back(i);
  struct TCase {
    const char* title;
    std::vector<std::int32_t> first;   // marked before the first purge
    std::vector<std::int32_t> second;  // positions after the append, before the second purge
  };
  const std::int32_t last = static_cast<std::int32_t>(count) - 1;
  const TCase cases[] = {
      {"front then back", {0, 1, 2, 63, 64, 65}, {last - 6, last - 5}},
      {"back then front", {B - 2, B + 1, last - 9, last}, {0, 100}},
      {"the edges of the batches",
       {B - 1, B, 2 * B - 1, 2 * B, C - 1, C, 2 * C - 1, 2 * C, last},
       {0, B - 1, B, C - 2, C - 1}},
      {"every third", {0, 3, 6, 9, 12, 60, 63, 66, B + 1, 2 * B + 2}, {1, 2, 3}},
      {"all but the ends", allButTheEnds, {0}},
      {"nothing then the append", {}, {last + 1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.title);
    const std::vector<std::int32_t>& first = c.first;
    MakePair("", join(records));
    std::vector<std::string> expected = records;
    // The table is checked while the pair is held; the file once it is let go, since a
    // held pair cannot be read on every platform.
    auto tableIs = [&](const archive::TVYX3Archive& archive) {
      ASSERT_EQ(archive.Table().EntryCount(), static_cast<std::int32_t>(expected.size()));
      std::vector<archive::TArchiveEntry> passed;
      archive.Table().ForEachEntry(
          [&](const archive::TArchiveEntry& entry) { passed.push_back(entry); });
      ASSERT_EQ(passed.size(), expected.size());
      for (std::int32_t i = 0; i < archive.Table().EntryCount(); ++i) {
        const archive::TArchiveEntry entry = EntryAt(archive, i);
        const std::string name = expected[static_cast<std::size_t>(i)].substr(8);
        EXPECT_EQ(entry.Index, i);
        EXPECT_EQ(entry.Deleted, 0);
        EXPECT_EQ(NameOf(entry), name);
        EXPECT_EQ(passed[static_cast<std::size_t>(i)].Index, i);
        EXPECT_EQ(NameOf(passed[static_cast<std::size_t>(i)]), name);
      }
    };
    auto archive = Open();
    for (std::int32_t i : first)
      archive->MarkDeleted(i);
    archive->PurgeDeleted();
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (std::find(first.begin(), first.end(), static_cast<std::int32_t>(i)) == first.end())
        kept.push_back(expected[i]);
    }
    expected = kept;
    tableIs(*archive);

    archive->AddEntry("added", *Source(""));
    expected.push_back(test::Record(0, 0, "added"));
    for (std::int32_t i : c.second) {
      if (i < archive->Table().EntryCount())
        archive->MarkDeleted(i);
    }
    archive->PurgeDeleted();
    kept.clear();
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (std::find(c.second.begin(), c.second.end(), static_cast<std::int32_t>(i)) ==
          c.second.end())
        kept.push_back(expected[i]);
    }
    expected = kept;
    tableIs(*archive);
    archive.reset();
    EXPECT_TRUE(test::SameBytes(Dir(), join(expected)));
  }
}

TEST_F(ArchiveEditsTest, MarkedEntriesCountUntilPurged) {
  MakePair("", test::Record(0, 0, "a") + test::Record(0, 0, "b"));
  auto archive = Open();
  archive->MarkDeleted(0);
  EXPECT_EQ(archive->Table().EntryCount(), 2);
  EXPECT_EQ(EntryAt(*archive, 0).Deleted, 1);
  archive->AddEntry("c", *Source(""));
  EXPECT_EQ(EntryAt(*archive, 2).Index, 2);
  archive->PurgeDeleted();
  ASSERT_EQ(archive->Table().EntryCount(), 2);
  EXPECT_EQ(EntryAt(*archive, 0).Index, 0);
  EXPECT_EQ(EntryAt(*archive, 1).Index, 1);
  archive.reset();
  EXPECT_TRUE(test::SameBytes(Dir(), test::Record(0, 0, "b") + test::Record(0, 0, "c")));
}

// Data appended but never committed is data no record points at: an archive let go before
// its purge cuts it off again, the padding of an unaligned IMG file included.
TEST_F(ArchiveEditsTest, ClosingBeforeTheCommitCutsOffTheAppendedData) {
  const std::string dir = test::Record(0, 1, "old");
  for (const std::string& img : {test::Pattern(2048, 3), test::Pattern(3000, 3)}) {
    SCOPED_TRACE(img.size());
    MakePair(img, dir);
    {
      auto archive = Open();
      archive->AddEntry("new1.bin", *Source(test::Pattern(5000, 4)));
      archive->AddEntry("new2.bin", *Source(test::Pattern(10, 5)));
      ASSERT_GT(std::filesystem::file_size(ImgPath()), img.size());
    }
    EXPECT_TRUE(test::SameBytes(Img(), img));
    EXPECT_TRUE(test::SameBytes(Dir(), dir));
  }
}

// A new name reaches the DIR file in the commit that writes the table, for records the DIR
// file holds (in either of two copy batches) and for one appended since, zero-padded over
// a longer old name, without a byte of the IMG file moving; a renamed record that is also
// marked is dropped. The table reads the new names before the commit.
TEST_F(ArchiveEditsTest, RenamedRecordsReachTheDirFileInTheCommit) {
  const std::int32_t count = archive::TArchiveTable::kRecordsPerCommitCopy + 3;
  auto nameOf = [](std::int32_t i) { return "entry-with-long-name-" + std::to_string(i); };
  std::string dir;
  for (std::int32_t i = 0; i < count; ++i)
    dir += test::Record(static_cast<std::uint32_t>(i % 4), 1, nameOf(i));
  const std::string img = test::Pattern(4 * 2048, 3);
  MakePair(img, dir);
  {
    archive::TArchivePair pair(system_, ImgPath(), archive::TArchiveAccess::Write);
    archive::TArchiveTable table(pair);
    archive::TDirRecord appended;
    appended.Offset = 2;
    appended.Size = 1;
    std::memcpy(appended.Name, "appended", 8);
    table.Append(appended);
    table.Rename(0, "x");
    table.Rename(0, "a");
    table.Rename(5, "gone.bin");
    table.Mark(5);
    table.Rename(count - 1, "exactly-twenty-four-byte");
    table.Rename(count, "tail.bin");
    EXPECT_EQ(NameOf(table.Entry(0)), std::string("a") + std::string(23, '\0'));
    const auto found = table.Find({{archive::TLookup::TKind::Name, "a"},
                                   {archive::TLookup::TKind::Name, nameOf(0)},
                                   {archive::TLookup::TKind::Name, "tail.bin"}});
    ASSERT_EQ(found[0].size(), 1u);
    EXPECT_EQ(found[0][0].Index, 0);
    EXPECT_TRUE(found[1].empty());
    ASSERT_EQ(found[2].size(), 1u);
    EXPECT_EQ(found[2][0].Index, count);
    std::int32_t written = 0;
    pair.CommitTable(
        [&](os::TFileStream& next, archive::TDirChecksums& checksums) {
          written = table.WriteUnmarked(next, checksums);
        },
        [&] { table.Committed(written); });
    EXPECT_EQ(NameOf(table.Entry(0)), std::string("a") + std::string(23, '\0'));
  }
  std::string expected;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint32_t offset = static_cast<std::uint32_t>(i % 4);
    if (i == 0)
      expected += test::Record(offset, 1, "a");
    else if (i == count - 1)
      expected += test::Record(offset, 1, "exactly-twenty-four-byte");
    else if (i != 5)
      expected += test::Record(offset, 1, nameOf(i));
  }
  expected += test::Record(2, 1, "tail.bin");
  EXPECT_TRUE(test::SameBytes(Dir(), expected));
  EXPECT_TRUE(test::SameBytes(Img(), img));
}

// However a commit fails before the new DIR file takes the old one's place, the pair is as
// it was before the edits: the old DIR file whole, the IMG file without the appended data,
// nothing left beside them. A failure after the swap leaves the edits in place.
TEST_F(ArchiveEditsTest, FailedCommitLeavesThePairAsItWasOrCommitted) {
  const std::int32_t count = 120000;  // the new DIR file takes several writes
  std::string dir;
  for (std::int32_t i = 0; i < count; ++i)
    dir += test::Record(static_cast<std::uint32_t>(i % 3), 1, "e" + std::to_string(i));
  const std::string img = test::Pattern(3 * 2048, 9);
  struct TCase {
    const char* label;
    test::TOperation operation;
    test::TFailure failure;
    std::int64_t at;
    bool committed;
    const char* raised;  // the class that stands for the operation that failed
  };
  using test::TFailure;
  using test::TOperation;
  // Opens: the new DIR file, the record kept for an undo (on Windows then the old DIR file
  // again, let go while it got its second name), then the new DIR file once it has taken
  // the old one's place. Renames (a link counts as one): the kept DIR file, the
  // record, the swap. Syncs: the IMG file, the new DIR file, the folder.
  for (TCase c :
       {TCase{"new DIR cannot be created", TOperation::Open, TFailure::Refused, 1, false,
              "EFCreateError"},
        TCase{"first write fails", TOperation::Write, TFailure::Refused, 1, false, "EWriteError"},
        TCase{"first write is short", TOperation::Write, TFailure::Short, 1, false, "EWriteError"},
        TCase{"second write fails", TOperation::Write, TFailure::Refused, 2, false, "EWriteError"},
        TCase{"IMG sync fails", TOperation::Sync, TFailure::Refused, 1, false, "EOSError"},
        TCase{"new DIR sync fails", TOperation::Sync, TFailure::Refused, 2, false, "EOSError"},
        TCase{"swap fails", TOperation::Rename, TFailure::Refused, 3, false, "EFCreateError"},
        TCase{"new DIR cannot be opened again", TOperation::Open, TFailure::Refused,
              os::ReplacesOpenFiles() ? 3 : 4, true, "EFOpenError"},
        TCase{"folder sync fails", TOperation::Sync, TFailure::Refused, 3, true, "EOSError"}}) {
    SCOPED_TRACE(c.label);
    MakePair(img, dir);
    {
      auto archive = Open();
      for (std::int32_t i = 0; i < count; i += 3)
        archive->MarkDeleted(i);
      archive->AddEntry("added", *Source("new data"));
      system_.Arm(c.operation, c.failure, c.at);
      try {
        archive->PurgeDeleted();
        ADD_FAILURE() << "the commit did not fail";
      } catch (const os::Exception& failure) {
        EXPECT_STREQ(failure.ClassName(), c.raised) << failure.Message();
      }
      EXPECT_TRUE(system_.Fired());
      system_.Disarm();
    }
    // A commit made keeps what an undo of it needs; nothing else is left.
    for (const auto& item : std::filesystem::directory_iterator(dir_.Path())) {
      const std::string name = item.path().filename().string();
      const bool keptForUndo = name == "pack.img.kestovar-undo" || name == "pack.dir.kestovar-undo";
      EXPECT_TRUE(name.find(".kestovar-") == std::string::npos || (c.committed && keptForUndo))
          << item.path() << " was left beside the pair";
    }
    if (!c.committed) {
      EXPECT_TRUE(test::SameBytes(Img(), img));
      EXPECT_TRUE(test::SameBytes(Dir(), dir));
      continue;
    }
    EXPECT_TRUE(test::SameBytes(Img(), img + test::Padded("new data")));
    const auto records = test::Records(Dir());
    ASSERT_EQ(records.size(), count - (count + 2) / 3 + 1u);
    EXPECT_EQ(records.back().NameText(), "added");
  }
}

// A commit writes its new DIR file under a fresh temporary name: a file found under any
// other name beside the pair, the one older versions used included, is never read, never
// stands in a commit's way and is left alone.
TEST_F(ArchiveEditsTest, CommitsPastAFileUnderTheOldNewDirName) {
  MakePair(test::Pattern(2048, 1), test::Record(0, 1, "a"));
  test::WriteFile(dir_ / "pack.dir.kestovar-new", test::Record(0, 1, "b"));
  {
    auto archive = Open();
    EXPECT_EQ(archive::EntryNameText(EntryAt(*archive, 0).Name), "a");
    archive->AddEntry("c", *Source("more"));
    archive->PurgeDeleted();
  }
  EXPECT_EQ(test::ReadFile(dir_ / "pack.dir.kestovar-new"), test::Record(0, 1, "b"));
  EXPECT_TRUE(test::SameBytes(Dir(), test::Record(0, 1, "a") + test::Record(1, 1, "c")));
}

}  // namespace
