// The compare command through the built binary: each file is looked for where extraction
// would have written its entry, and is the same when an add of it would store exactly the
// entry's sectors.
#include <filesystem>

#include "ArchiveState.h"
#include "EndToEnd.h"

namespace {

namespace fs = std::filesystem;
using test::Concat;
using test::OpenedRun;
using test::Record;

class CompareCommandTest : public EndToEndTest {
 protected:
  CompareCommandTest() { fs::create_directory(dir_.Path() / "out"); }

  std::vector<std::string> Compared(const std::vector<std::string>& lines) {
    return OpenedRun(Concat({{"SUCCESS: Compare Mode Selected"}, lines}));
  }
  void Put(const std::string& name, const std::string& bytes) {
    test::WriteFile(dir_ / ("out/" + name), bytes);
  }
  // `what` as the report's reason names it: the file in the folder.
  static std::string Why(const std::string& name, const std::string& reason) {
    return "Kestovar: " + test::NativeSeparators("out/" + name) + ": " + reason;
  }
};

TEST_F(CompareCommandTest, AFileIsTheSameWhenAnAddOfItWouldStoreTheEntrysSectors) {
  // 3000 bytes of data in two sectors, the second padded with zeros.
  std::string data = test::Pattern(3000, 11);
  data.back() = 'q';  // the last byte of the data is not a zero of the padding
  std::string img = test::Padded(data);
  // An entry whose padding is not all zero, as another tool may leave it.
  const std::string dirty = test::Pattern(100, 12);
  img += dirty + std::string(1948 - 1, '\0') + "z";
  MakePair(img, Record(0, 2, "data.bin") + Record(2, 1, "dirty.bin") + Record(3, 0, "none.bin"));
  const std::string same = "SUCCESS: Same In Folder: data.bin";
  const std::string differs = "ERROR: Differs In Folder: data.bin";
  std::string changed = data;
  changed[2500] = static_cast<char>(changed[2500] ^ 1);
  struct TCase {
    const char* title;
    std::string file;
    std::string line;
    std::vector<std::string> why;
  };
  const std::vector<TCase> cases = {
      {"the file as it was added", data, same, {}},
      {"the whole sectors, as extraction writes them", test::Padded(data), same, {}},
      {"padded part of the way", data + std::string(500, '\0'), same, {}},
      {"one byte changed",
       changed,
       differs,
       {Why("data.bin", "First difference at byte offset 2500")}},
      {"one byte more than the sectors, zero",
       test::Padded(data) + '\0',
       differs,
       {Why("data.bin", "File has 4097 bytes; the entry's sectors hold 4096")}},
      {"longer by bytes that are not zero",
       test::Padded(data) + "extra",
       differs,
       {Why("data.bin", "File has 4101 bytes; the entry's sectors hold 4096")}},
      {"a whole sector short",
       data.substr(0, 2048),
       differs,
       {Why("data.bin", "File has 2048 bytes; the entry's sectors hold 4096")}},
      {"short of the entry's data in its last sector",
       data.substr(0, 2999),
       differs,
       {Why("data.bin", "The entry goes on past the file's end: byte offset 2999 is not zero")}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.title);
    Put("data.bin", c.file);
    ExpectRun(Run({"pack.img", "/c", "out", "data.bin"}), Compared({c.line}), c.why);
  }
  // The padding of the entry counts, and an entry of no sectors is an empty file.
  Put("dirty.bin", dirty);
  Put("none.bin", "");
  ExpectRun(
      Run({"pack.img", "/c", "out", "dirty.bin", "none.bin"}),
      Compared({"ERROR: Differs In Folder: dirty.bin", "SUCCESS: Same In Folder: none.bin"}),
      {Why("dirty.bin", "The entry goes on past the file's end: byte offset 2047 is not zero")});
  EXPECT_EQ(Img(), img);
}

// Without names every entry is compared, each name once, against the last entry of that
// name, as extraction by `*` writes them; a file that is missing, a name that leads to no
// file and one the archive lacks each get their line.
TEST_F(CompareCommandTest, EveryEntryOrTheNamedOnesAreCompared) {
  const std::string a = test::Pattern(10, 1), b = test::Pattern(2048, 2), b2 = test::Pattern(20, 3);
  MakePair(test::Padded(a) + b + test::Padded(b2),
           Record(0, 1, "a.bin") + Record(1, 1, "b.bin") + Record(2, 1, "B.BIN") +
               Record(0, 1, "missing.bin") + Record(0, 0, "../up.bin"));
  Put("a.bin", a);
  Put("B.BIN", b2);  // the last entry of its name, which extraction writes
  struct TCase {
    std::vector<std::string> names;
    std::vector<std::string> lines;
  };
  const std::vector<TCase> cases = {
      {{},
       {"SUCCESS: Same In Folder: a.bin", "SUCCESS: Same In Folder: B.BIN",
        "ERROR: Not Found In Folder: missing.bin", "ERROR: Unsafe Name In Archive: ../up.bin"}},
      {{"B.BIN", "*.bin", "none.bin"},
       {"SUCCESS: Same In Folder: B.BIN", "SUCCESS: Same In Folder: a.bin",
        "SUCCESS: Same In Folder: B.BIN", "ERROR: Not Found In Folder: missing.bin",
        "ERROR: Unsafe Name In Archive: ../up.bin", "ERROR: Not Found In Archive: none.bin"}},
      {{"a.bin", "a.bin"}, {"SUCCESS: Same In Folder: a.bin", "SUCCESS: Same In Folder: a.bin"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.names));
    std::vector<std::string> arguments = {"pack.img", "/c", "out"};
    arguments.insert(arguments.end(), c.names.begin(), c.names.end());
    ExpectRun(Run(arguments), Compared(c.lines));
  }
}

// On a case-sensitive file system the file bears the typed name's case, as extraction writes
// it; with no name typed, the entry's.
TEST_F(CompareCommandTest, TheFileIsLookedForUnderTheNameExtractionGivesIt) {
  if (!test::RunsHere(test::TOn::Posix))
    GTEST_SKIP() << "Windows' folders ignore letter case";
  MakePair(test::Padded("abc"), Record(0, 1, "Mixed.bin"));
  Put("mixed.bin", "abc");
  ExpectRun(Run({"pack.img", "/c", "out", "mixed.bin"}),
            Compared({"SUCCESS: Same In Folder: mixed.bin"}));
  ExpectRun(Run({"pack.img", "/c", "out"}), Compared({"ERROR: Not Found In Folder: Mixed.bin"}));
}

// The pieces of a large file are compared in turn; a difference past the first is placed
// exactly.
TEST_F(CompareCommandTest, LargeFilesAreComparedPieceByPiece) {
  const std::string data = test::Pattern(3 * 1024 * 1024 + 5, 21);
  MakePair(test::Padded(data), Record(0, 1537, "big.bin"));
  Put("big.bin", data);
  ExpectRun(Run({"pack.img", "/c", "out", "big.bin"}),
            Compared({"SUCCESS: Same In Folder: big.bin"}));
  std::string changed = data;
  changed[2 * 1024 * 1024 + 77] = static_cast<char>(~changed[2 * 1024 * 1024 + 77]);
  Put("big.bin", changed);
  ExpectRun(Run({"pack.img", "/c", "out", "big.bin"}),
            Compared({"ERROR: Differs In Folder: big.bin"}),
            {Why("big.bin", "First difference at byte offset 2097229")});
}

TEST_F(CompareCommandTest, WhatCannotBeComparedIsReported) {
  MakePair(test::Padded("abc"), Record(0, 1, "a.bin") + Record(0, 5, "past.bin"));
  Put("a.bin", "abc");
  Put("past.bin", std::string(5 * 2048, '\0'));
  ExpectRun(Run({"pack.img", "/c", "missing", "a.bin"}),
            Compared({"ERROR: Cannot Find Directory: " + test::NativeSeparators("missing/")}));
  // The file of an entry past the end of the IMG file cannot be told the same.
  const os::TChildResult past = Run({"pack.img", "/c", "out", "past.bin", "a.bin"});
  EXPECT_EQ(test::Lines(past.Stdout),
            Compared({"ERROR: Cannot Compare File: past.bin", "SUCCESS: Same In Folder: a.bin"}));
  EXPECT_TRUE(test::LinesStartWith(past.Stderr, {"Kestovar: "}));
  EXPECT_EQ(past.ExitCode, 2);
  // Names the tool keeps for itself lead to no file, as in extraction.
  ExpectRun(Run({"pack.img", "/c", ".", "pack.dir", "x.kestovar-y"}),
            Compared({"ERROR: Cannot Compare File: pack.dir",
                      "ERROR: Cannot Compare File: x.kestovar-y"}),
            {"Kestovar: " + test::NativeSeparators("./pack.dir") +
                 ": Name is kept for the open archive's files in this folder",
             "Kestovar: " + test::NativeSeparators("./x.kestovar-y") +
                 ": Name is kept for the tool's own files"});
}

}  // namespace
