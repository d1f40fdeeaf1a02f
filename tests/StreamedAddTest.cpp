// Standard input stored by add: read a piece at a time and appended as it comes, and a
// read that fails half-way leaves the pair as it was while the run goes on.
#include "ArchiveFixture.h"
#include "MemoryOutput.h"
#include "ProgramRun.h"

namespace {

using StreamedAddTest = ArchiveTest;

std::string Padded(const std::string& bytes) {
  return bytes + std::string((2048 - bytes.size() % 2048) % 2048, '\0');
}

TEST_F(StreamedAddTest, ReadThatFailsLeavesNothingOfStandardInput) {
  // Six pieces as the captured standard input hands them over, the last one short, and the
  // read that finds the end.
  const std::string input = test::Pattern(5 * test::TFaultSystem::kStdinPiece + 100, 31);
  const std::string img = test::Pattern(3000, 32);  // not a whole number of sectors
  const std::string dir = test::Record(0, 1, "old.bin");
  test::WriteFile(dir_ / "other.bin", "other");
  for (const std::int64_t failAt : {0, 1, 2, 6, 7}) {
    SCOPED_TRACE(failAt);
    MakePair(img, dir);
    system_.FeedStandardInput(input);
    system_.Arm(test::TOperation::Stdin, test::TFailure::Refused, failAt);
    TMemoryOutput out;
    const std::size_t stderrBefore = system_.Stderr().size();
    const int status = tool::RunProgram(
        system_, {"--as=piped.bin", ImgPath(), "/a", "-", dir_ / "other.bin"}, out, "Kestovar");
    const bool failed = failAt > 0;
    EXPECT_EQ(system_.Fired(), failed);
    EXPECT_EQ(system_.Calls(test::TOperation::Stdin), failed ? failAt : 7);
    system_.Disarm();
    EXPECT_EQ(status, failed ? 2 : 0);
    EXPECT_EQ(test::Lines(out.Text),
              test::OpenedRun({"SUCCESS: Add Mode Selected",
                               failed ? "ERROR: Cannot Add File: piped.bin"
                                      : "SUCCESS: Added To Archive: piped.bin",
                               "SUCCESS: Added To Archive: other.bin"}));
    EXPECT_TRUE(test::LinesStartWith(
        system_.Stderr().substr(stderrBefore),
        failed ? std::vector<std::string>{"Kestovar: standard input: Injected failure"}
               : std::vector<std::string>{}));
    // Appended data begins on the next whole sector; a failed read leaves no byte of it.
    const std::string kept = Padded(img);
    if (failed) {
      EXPECT_TRUE(test::SameBytes(Img(), kept + Padded("other")));
      EXPECT_TRUE(test::SameBytes(Dir(), dir + test::Record(2, 1, "other.bin")));
    } else {
      EXPECT_TRUE(test::SameBytes(Img(), kept + Padded(input) + Padded("other")));
      EXPECT_TRUE(test::SameBytes(
          Dir(), dir + test::Record(2, 161, "piped.bin") + test::Record(163, 1, "other.bin")));
    }
  }
}

}  // namespace
