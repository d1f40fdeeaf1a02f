// A file that fails to go in must not cost the entry it was meant to replace.
#include "ArchiveFixture.h"
#include "MemoryOutput.h"
#include "ProgramRun.h"

namespace {

using AddFailureTest = ArchiveTest;

// Runs the add command once per armed fault on a pair that already holds `file.txt`. The new file
// would replace that entry, so both files must come out byte for byte the same.
TEST_F(AddFailureTest, FailedAppendKeepsTheOldEntryAndBothFiles) {
  const std::string img = test::Pattern(2 * 2048, 31);
  const std::string dir = test::Record(0, 1, "file.txt") + test::Record(1, 1, "keep");
  // 184320 bytes, exactly 90 sectors, so padding plays no part here.
  test::WriteFile(dir_ / "file.txt", test::Pattern(3 * 61440, 32));
  struct TCase {
    const char* label;
    test::TOperation operation;
    test::TFailure failure;
    // Counted from the arming: the third open is the source, after the pair's two files.
    std::int64_t at;
  };
  using test::TFailure;
  using test::TOperation;
  // Opens: the IMG file, the DIR file, then the source.
  for (TCase c : {TCase{"source cannot be opened", TOperation::Open, TFailure::Refused, 3},
                  TCase{"source fails half-way", TOperation::Copy, TFailure::Refused, 1},
                  TCase{"image takes half the data", TOperation::Copy, TFailure::Short, 1},
                  TCase{"image cannot grow", TOperation::SetSize, TFailure::Refused, 1}}) {
    SCOPED_TRACE(c.label);
    MakePair(img, dir);
    TMemoryOutput out;
    system_.Arm(c.operation, c.failure, c.at);
    const int status = RunProgram(system_, {ImgPath(), "/a", dir_ / "file.txt"}, out, "Kestovar");
    EXPECT_TRUE(system_.Fired());
    system_.Disarm();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(system_.Stderr(), "");
    EXPECT_NE(out.Text.find("\r\nERROR: Cannot Add File: file.txt\r\n"), std::string::npos)
        << out.Text;
    EXPECT_EQ(out.Text.find("SUCCESS: Added"), std::string::npos);
    // A copy that stopped half-way may already have lengthened the IMG file; those bytes must be
    // cut off again.
    EXPECT_TRUE(test::SameBytes(Img(), img));
    EXPECT_TRUE(test::SameBytes(Dir(), dir));
  }
}

}  // namespace
