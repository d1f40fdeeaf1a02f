// The undo command through the built binary: after each writing mode the pair comes back
// byte for byte, one level only, and nothing beside the pair that its last change does not
// vouch for is ever undone into it.
#include <filesystem>
#include <fstream>

#include "EndToEnd.h"

namespace {

using test::Concat;
using test::OpenedRun;
using test::Record;

class UndoCommandTest : public EndToEndTest {
 protected:
  // An IMG file that ends inside a sector and a DIR file with a remainder: the writers
  // pad the one and drop the other, and an undo must give both back.
  const std::string img_ = test::Pattern(4 * 2048 + 100, 5);
  const std::string dir_bytes_ =
      Record(0, 1, "a.bin") + Record(1, 1, "b.bin") + Record(2, 2, "c.bin") + "12345";
  const std::string undone_ = "SUCCESS: Last Change Undone";

  void SetUp() override {
    test::WriteFile(dir_ / "texture.bin", "new texture");
    test::WriteFile(dir_ / "b.bin", "a new b");
    MakePair(img_, dir_bytes_);
  }
  std::vector<std::string> Undo(const std::vector<std::string>& lines) {
    return OpenedRun(Concat({{"SUCCESS: Undo Mode Selected"}, lines}));
  }
  // The names of the tool's own files in the folder.
  std::vector<std::string> ToolFiles() const {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(dir_.Path())) {
      const std::string name = item.path().filename().string();
      if (name.find(".kestovar-") != std::string::npos)
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  void ExpectNothingToUndo(const std::string& why) {
    const std::string img = Img(), dir = Dir();
    ExpectRun(Run({"pack.img", "/u"}), Undo({"ERROR: Nothing To Undo"}), {"Kestovar: "});
    EXPECT_NE(Run({"pack.img", "/u"}).Stderr.find(why), std::string::npos) << why;
    EXPECT_EQ(Img(), img);
    EXPECT_EQ(Dir(), dir);
  }
};

TEST_F(UndoCommandTest, GivesBackThePairByteForByteAfterEachWritingMode) {
  struct TCase {
    const char* title;
    std::vector<std::string> change;
  };
  const std::vector<TCase> cases = {
      {"an add", {"/a", "texture.bin"}},
      {"an add that replaces an entry", {"/a", "b.bin", "texture.bin"}},
      {"a delete", {"/d", "b.bin"}},
      {"a delete by pattern", {"/d", "*.bin"}},
      {"a rename", {"/m", "a.bin", "model.bin"}},
      {"a swap of two names", {"/m", "a.bin", "tmp", "b.bin", "a.bin", "tmp", "b.bin"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.title);
    MakePair(img_, dir_bytes_);
    std::vector<std::string> change = {"pack.img"};
    change.insert(change.end(), c.change.begin(), c.change.end());
    const os::TChildResult changed = Run(change);
    ASSERT_EQ(changed.ExitCode, 0) << changed.Stdout;
    ASSERT_NE(Dir(), dir_bytes_);
    EXPECT_EQ(ToolFiles(),
              (std::vector<std::string>{"pack.dir.kestovar-undo", "pack.img.kestovar-undo"}));
    ExpectRun(Run({"pack.img", "/u"}), Undo({undone_}));
    EXPECT_TRUE(test::SameBytes(Img(), img_));
    EXPECT_TRUE(test::SameBytes(Dir(), dir_bytes_));
    EXPECT_TRUE(ToolFiles().empty());
    // One level: the change before this one is not kept.
    ExpectNothingToUndo("No change of this archive to undo");
  }
}

// Only the last change: two changes in a row, and the undo gives back the pair between them.
TEST_F(UndoCommandTest, UndoesTheLastChangeOnly) {
  ASSERT_EQ(Run({"pack.img", "/a", "texture.bin"}).ExitCode, 0);
  const std::string img = Img(), dir = Dir();
  ASSERT_EQ(Run({"pack.img", "/d", "a.bin"}).ExitCode, 0);
  ExpectRun(Run({"pack.img", "/u"}), Undo({undone_}));
  EXPECT_TRUE(test::SameBytes(Img(), img));
  EXPECT_TRUE(test::SameBytes(Dir(), dir));
}

TEST_F(UndoCommandTest, FindsNothingWhereNoChangeOfThePairIsKept) {
  struct TCase {
    const char* title;
    std::vector<std::vector<std::string>> before;
  };
  const std::vector<TCase> cases = {
      {"a pair no run has changed", {}},
      {"a pair just created", {{"new.img", "/n", "texture.bin"}}},
      {"a pair just rebuilt", {{"pack.img", "/a", "texture.bin"}, {"pack.img", "/r"}}},
      {"a pair rebuilt with nothing to pack",
       {{"pack.img", "/r"}, {"pack.img", "/m", "a.bin", "x.bin"}, {"pack.img", "/r"}}},
      {"a pair only read since its change was undone",
       {{"pack.img", "/a", "texture.bin"}, {"pack.img", "/u"}, {"pack.img", "/l"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.title);
    MakePair(img_, dir_bytes_);
    std::filesystem::remove(dir_ / "new.img");
    std::filesystem::remove(dir_ / "new.dir");
    std::string img = "pack.img";
    for (const std::vector<std::string>& run : c.before) {
      Run(run);
      img = run.front();
    }
    const std::string imgBytes = test::ReadFile(dir_ / img);
    const std::string dirBytes = test::ReadFile(dir_ / (img.substr(0, img.size() - 3) + "dir"));
    const os::TChildResult undo = Run({img, "/u"});
    ExpectRun(undo, Undo({"ERROR: Nothing To Undo"}), {"Kestovar: "});
    EXPECT_NE(undo.Stderr.find("No change of this archive to undo"), std::string::npos)
        << undo.Stderr;
    EXPECT_EQ(test::ReadFile(dir_ / img), imgBytes);
    EXPECT_EQ(test::ReadFile(dir_ / (img.substr(0, img.size() - 3) + "dir")), dirBytes);
  }
}

TEST_F(UndoCommandTest, TakesNoNames) {
  ASSERT_EQ(Run({"pack.img", "/a", "texture.bin"}).ExitCode, 0);
  const std::string dir = Dir();
  const os::TChildResult run = Run({"pack.img", "/u", "texture.bin"});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_NE(run.Stdout.find("ERROR: Too Many Parameters Specified"), std::string::npos);
  EXPECT_EQ(Dir(), dir);
}

// Whatever the last change's record does not vouch for is left alone, and the pair with it.
TEST_F(UndoCommandTest, RefusesWhatTheRecordDoesNotVouchFor) {
  const std::string record = dir_ / "pack.img.kestovar-undo";
  const std::string kept = dir_ / "pack.dir.kestovar-undo";
  auto overwriteInPlace = [](const std::filesystem::path& path, std::size_t at, char byte) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(at));
    file.put(byte);
  };
  struct TCase {
    const char* title;
    std::function<void()> alter;
    const char* why;
  };
  const std::vector<TCase> cases = {
      {"a record with one byte changed", [&] { overwriteInPlace(record, 40, 'x'); },
       "Not written by a change of this pair"},
      {"an empty record", [&] { test::WriteFile(record, ""); },
       "Not written by a change of this pair"},
      {"another pair's record, whole",
       [&] {
         test::WriteFile(dir_ / "other.img", img_);
         test::WriteFile(dir_ / "other.dir", dir_bytes_);
         ASSERT_EQ(Run({"other.img", "/d", "a.bin"}).ExitCode, 0);
         std::filesystem::remove(record);
         std::filesystem::copy_file(dir_ / "other.img.kestovar-undo", record);
       },
       "Not written by a change of this pair"},
      {"the kept file gone", [&] { std::filesystem::remove(kept); },
       "Not the directory file that the last change kept"},
      {"the kept file replaced by a copy of itself",
       [&] {
         // Made before the kept file goes, so that it cannot be given the same number.
         std::filesystem::copy_file(kept, dir_ / "copy");
         std::filesystem::rename(dir_ / "copy", kept);
       },
       "Not the directory file that the last change kept"},
      {"the kept file changed in place", [&] { overwriteInPlace(kept, 8, 'z'); },
       "Not the directory file that the last change kept"},
      {"the DIR file changed in place since", [&] { overwriteInPlace(dir_ / "pack.dir", 8, 'z'); },
       "The archive is not as the change this file records left it"},
      {"the IMG file grown since",
       [&] { std::ofstream(dir_ / "pack.img", std::ios::app | std::ios::binary) << 'x'; },
       "The archive is not as the change this file records left it"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.title);
    MakePair(img_, dir_bytes_);
    ASSERT_EQ(Run({"pack.img", "/a", "texture.bin"}).ExitCode, 0);
    c.alter();
    const std::string img = Img(), dir = Dir();
    const std::string recordBytes = std::filesystem::exists(record) ? test::ReadFile(record) : "";
    const std::string keptBytes = std::filesystem::exists(kept) ? test::ReadFile(kept) : "";
    const os::TChildResult undo = Run({"pack.img", "/u"});
    ExpectRun(undo, Undo({"ERROR: Nothing To Undo"}), {"Kestovar: "});
    EXPECT_NE(undo.Stderr.find(c.why), std::string::npos) << undo.Stderr;
    EXPECT_EQ(Img(), img);
    EXPECT_EQ(Dir(), dir);
    EXPECT_EQ(std::filesystem::exists(record) ? test::ReadFile(record) : "", recordBytes);
    EXPECT_EQ(std::filesystem::exists(kept) ? test::ReadFile(kept) : "", keptBytes);
    for (const char* name :
         {"other.img", "other.dir", "other.img.kestovar-undo", "other.dir.kestovar-undo"})
      std::filesystem::remove(dir_ / name);
  }
}

// The undo names are the tool's own: what stands under them before a change is replaced by
// that change's own files, which then undo it.
TEST_F(UndoCommandTest, AChangeReplacesWhatStoodUnderTheUndoNames) {
  test::WriteFile(dir_ / "pack.img.kestovar-undo", "planted");
  test::WriteFile(dir_ / "pack.dir.kestovar-undo", Record(0, 1, "planted.bin"));
  ASSERT_EQ(Run({"pack.img", "/d", "a.bin"}).ExitCode, 0);
  ExpectRun(Run({"pack.img", "/u"}), Undo({undone_}));
  EXPECT_TRUE(test::SameBytes(Img(), img_));
  EXPECT_TRUE(test::SameBytes(Dir(), dir_bytes_));
}

}  // namespace
