// What only the Windows build does: the command line split by its own rule, drive letters
// as target directories, the DIR file found whatever its letter case, and the forward
// slash as an ordinary character of a name.
#include <filesystem>
#include <random>
#include <vector>

#include "EndToEnd.h"

namespace {

using test::OpenedRun;

class WindowsTest : public EndToEndTest {};

// Arguments holding a double quote go onto the command line exactly as written here.
TEST_F(WindowsTest, CommandLineIsSplitAtBlanksWithQuotesGrouping) {
  MakePair("", "");
  struct TSplitCase {
    std::string commandLinePart;
    std::vector<std::string> names;
  };
  const std::vector<TSplitCase> cases = {
      {"\"a b\"", {"a b"}},
      {"a\" \"b", {"a b"}},
      {"\"\" z", {"z"}},      // an empty argument is dropped
      {"\"\"\"\" z", {"z"}},  // two empty pairs make one empty argument
      {"\" \"", {" "}},       // a quoted blank is an argument
      {"a\tb\x01"
       "c\"\"",
       {"a", "b", "c"}},         // control characters split
      {"\"a\tb\"", {"a\tb"}},    // but not between quotes
      {"a\\\"b c\"", {"b c"}},   // no escape: the backslash stays and separates the name
      {"\"open x", {"open x"}},  // an unclosed quote runs to the end
      {"*.txt", {"*.txt"}},      // no wildcard expansion
  };
  for (const TSplitCase& c : cases) {
    SCOPED_TRACE(c.commandLinePart);
    std::vector<std::string> lines = {"SUCCESS: Delete Mode Selected"};
    for (const std::string& name : c.names)
      lines.push_back("ERROR: Not Found In Archive: " + name);
    ExpectRun(Run({"pack.img", "/d", c.commandLinePart}), OpenedRun(lines));
  }
}

TEST_F(WindowsTest, QuotedPathWithBlanksIsAddedUnderItsName) {
  MakePair("", "");
  test::WriteFile(dir_ / "my file.txt", "abc");
  ExpectRun(Run({"pack.img", "/a", "\"my file.txt\""}),
            OpenedRun({"SUCCESS: Add Mode Selected", "SUCCESS: Added To Archive: my file.txt"}));
  EXPECT_EQ(Dir(), test::Record(0, 1, "my file.txt"));
  EXPECT_EQ(Img(), "abc" + std::string(2045, '\0'));
}

TEST_F(WindowsTest, DriveLetterTargetDirectories) {
  const std::string id = std::to_string(std::random_device{}() % 1000000000u);
  const std::string name = "k" + id + ".bin";
  MakePair(test::Pattern(2048, 3), test::Record(0, 1, name));
  const std::string folder = "C:\\kestovar-" + id;
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  struct TTargetCase {
    std::string argument;
    std::string written;
  };
  const std::vector<TTargetCase> cases = {
      {folder, folder + "\\" + name},
      {folder + "\\", folder + "\\" + name},
      {"C:", "C:\\" + name},  // the root of the drive, not its current directory
  };
  for (const TTargetCase& c : cases) {
    SCOPED_TRACE(c.argument);
    ExpectRun(
        Run({"pack.img", "/x", c.argument, name}),
        OpenedRun({"SUCCESS: Extract Mode Selected", "SUCCESS: Extracted From Archive: " + name}));
    EXPECT_EQ(test::ReadFile(c.written), test::Pattern(2048, 3));
    std::filesystem::remove(c.written);
  }
  std::filesystem::remove_all(folder);
  ExpectRun(Run({"pack.img", "/x", folder, name}),
            OpenedRun({"SUCCESS: Extract Mode Selected",
                       "ERROR: Cannot Find Directory: " + folder + "\\"}));
}

TEST_F(WindowsTest, UpperCaseImgPathFindsItsDirFileInAnyCase) {
  test::WriteFile(dir_ / "pack.img", "");
  test::WriteFile(dir_ / "pack.DIR", test::Record(0, 0, "x") + test::Record(0, 0, "y"));
  ExpectRun(Run({"PACK.IMG", "/d", "x"}),
            OpenedRun({"SUCCESS: Delete Mode Selected", "SUCCESS: Removed From Archive: x"}));
  EXPECT_EQ(test::ReadFile(dir_ / "pack.DIR"), test::Record(0, 0, "y"));
}

TEST_F(WindowsTest, ForwardSlashIsPartOfTheName) {
  MakePair("", "");
  std::filesystem::create_directories(dir_.Path() / "sub");
  std::filesystem::create_directories(dir_.Path() / "out" / "sub");
  test::WriteFile(dir_ / "sub\\file.txt", "data");
  // The file is read through the slash, as Windows allows, and stored under the whole text.
  ExpectRun(Run({"pack.img", "/a", "sub/file.txt"}),
            OpenedRun({"SUCCESS: Add Mode Selected", "SUCCESS: Added To Archive: sub/file.txt"}));
  EXPECT_EQ(Dir(), test::Record(0, 1, "sub/file.txt"));
  // A backslash still separates: this requests the entry file.txt, which is not there.
  ExpectRun(
      Run({"pack.img", "/x", "out", "sub/file.txt", "sub\\file.txt"}),
      OpenedRun({"SUCCESS: Extract Mode Selected", "SUCCESS: Extracted From Archive: sub/file.txt",
                 "ERROR: Not Found In Archive: file.txt"}));
  EXPECT_EQ(test::ReadFile(dir_ / "out\\sub\\file.txt"), "data" + std::string(2044, '\0'));
}

}  // namespace
