// A file that fails to go in must not cost the entry it was meant to replace.
#include "ArchiveFixture.h"
#include "MemoryOutput.h"
#include "ProgramRun.h"

namespace {

using AddFailureTest = ArchiveTest;

TEST_F(AddFailureTest, FailedAppendKeepsTheOldEntryAndBothFiles) {
  const std::string img = test::Pattern(2 * 2048, 31);
  const std::string dir = test::Record(0, 1, "file.txt") + test::Record(1, 1, "keep");
  test::WriteFile(dir_ / "file.txt", test::Pattern(3 * 61440, 32));
  struct TCase {
    const char* label;
    fault::TKind kind;
    std::int64_t at;
  };
  // Opens: the IMG file, the DIR file, then the source. Reads: one per piece of the source.
  for (TCase c : {TCase{"source cannot be opened", fault::TKind::OpenRefused, 3},
                  TCase{"source fails in its second piece", fault::TKind::ReadError, 2},
                  TCase{"image takes part of the last piece", fault::TKind::ShortWrite, 3},
                  TCase{"image cannot grow", fault::TKind::SetSizeFails, 1}}) {
    SCOPED_TRACE(c.label);
    MakePair(img, dir);
    TMemoryOutput out;
    std::string errors;
    fault::Arm(c.kind, c.at);
    int status = RunProgram({ImgPath(), "/a", dir_ / "file.txt"}, out, "Kestovar",
                            [&](const std::string& text) { errors += text; });
    EXPECT_TRUE(fault::Fired());
    fault::Disarm();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(errors, "");
    EXPECT_NE(out.Text.find("\r\nERROR: Cannot Add File: file.txt\r\n"), std::string::npos)
        << out.Text;
    EXPECT_EQ(out.Text.find("SUCCESS: Added"), std::string::npos);
    EXPECT_TRUE(test::SameBytes(Img(), img));
    EXPECT_TRUE(test::SameBytes(Dir(), dir));
  }
}

}  // namespace
