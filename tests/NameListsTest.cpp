// The lists of a run in process: each stands in place for its lines, read in a few large
// reads. How a list file's bytes become lines is the platform's (NameTextTest).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FaultSystem.h"
#include "MemoryOutput.h"
#include "NameLists.h"
#include "TestSupport.h"

namespace {

class NameListsExpandTest : public testing::Test {
 protected:
  NameListsExpandTest() : system_(os::PlatformSystem()), out_(memory_, system_) {
    system_.CaptureStandardStreams();
  }

  std::vector<std::string> Expand(const std::vector<std::string>& typed, std::size_t first,
                                  const tool::TListForm& form = {}) {
    std::vector<os::TArgument> arguments;
    for (const std::string& text : typed)
      arguments.push_back({text, true});
    std::vector<std::string> texts;
    for (const os::TArgument& argument : tool::ExpandNameLists(system_, arguments, first, form, out_)) {
      EXPECT_TRUE(argument.Exact) << argument.Text;
      texts.push_back(argument.Text);
    }
    return texts;
  }

  test::TTempDir dir_;
  test::TFaultSystem system_;
  TMemoryOutput memory_;
  tool::TReportOutput out_;
};

// A list of 100,000 names stands in place of its argument, and costs a few reads, not one
// a line.
TEST_F(NameListsExpandTest, AListStandsInPlaceAndIsReadInLargePieces) {
  const std::string list = dir_ / "names.lst";
  std::string bytes;
  std::vector<std::string> expected = {"pack.img", "/d", "first.bin"};
  for (int i = 0; i < 100000; ++i) {
    const std::string name = "texture_" + std::to_string(i) + ".bin";
    bytes += name + "\r\n";
    expected.push_back(name);
  }
  expected.push_back("last.bin");
  test::WriteFile(list, bytes);
  EXPECT_EQ(Expand({"pack.img", "/d", "first.bin", "@" + list, "last.bin"}, 2), expected);
  EXPECT_EQ(system_.Calls(test::TOperation::Open), 1);
  EXPECT_LE(system_.Calls(test::TOperation::Read), 3);
  EXPECT_EQ(memory_.Text, "");
}

// Arguments before `first` are never lists, and a list's lines are never lists either.
TEST_F(NameListsExpandTest, OnlyFileOrNameArgumentsAsTypedAreLists) {
  test::WriteFile(dir_ / "outer.lst", "@" + (dir_ / "inner.lst") + "\n");
  test::WriteFile(dir_ / "inner.lst", "never.bin\n");
  const std::string outer = "@" + (dir_ / "outer.lst");
  EXPECT_EQ(Expand({"pack.img", "/x", outer, outer}, 3),
            (std::vector<std::string>{"pack.img", "/x", outer, "@" + (dir_ / "inner.lst")}));
  EXPECT_EQ(memory_.Text, "");
}

// A list the system fails to read, however far it got, is reported and stands for nothing;
// the arguments around it stay.
TEST_F(NameListsExpandTest, AFailedReadMakesTheListUnreadable) {
  const std::string list = dir_ / "names.lst";
  test::WriteFile(list, "a.bin\nb.bin\n");
  system_.Arm(test::TOperation::Read, test::TFailure::Refused, 1);
  EXPECT_EQ(Expand({"pack.img", "/a", "@" + list, "c.bin"}, 2),
            (std::vector<std::string>{"pack.img", "/a", "c.bin"}));
  EXPECT_TRUE(system_.Fired());
  EXPECT_EQ(memory_.Text, "ERROR: File Not Found: @" + list + os::LineEnd());
  EXPECT_TRUE(test::LinesStartWith(system_.Stderr(), {"Kestovar: " + list + ": "}))
      << system_.Stderr();
  EXPECT_TRUE(out_.ReportedError());
}

}  // namespace
