// A list file's bytes become its lines: line ends, byte-order marks, UTF-16 as PowerShell
// writes it, and the bytes that make a list unreadable. Then the lists of a run in
// process: each stands in place for its lines, read in a few large reads.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "FaultSystem.h"
#include "MemoryOutput.h"
#include "NameLists.h"
#include "TestSupport.h"

namespace {

// UTF-16 bytes of `units` after the byte-order mark of the byte order.
std::string Utf16(std::initializer_list<char16_t> units, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t unit : units) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

std::string Le(std::initializer_list<char16_t> units) {
  return Utf16(units, false);
}
std::string Be(std::initializer_list<char16_t> units) {
  return Utf16(units, true);
}

TEST(NameListsTest, DecodesLinesAndRefusesWhatIsNoText) {
  // é (2 bytes in UTF-8), € (3 bytes) and U+1F600 (a surrogate pair, 4 bytes).
  const std::string utf8Line = "t\xC3\xA9x\xE2\x82\xAC\xF0\x9F\x98\x80.bin";
  struct TCase {
    const char* label;
    std::string bytes;
    std::vector<std::string> lines;
    std::string failure;  // empty: the bytes decode
  };
  const std::vector<TCase> cases = {
      {"Empty", "", {}, ""},
      {"Lf", "a.bin\nb.bin\n", {"a.bin", "b.bin"}, ""},
      {"CrLf", "a.bin\r\nb.bin\r\n", {"a.bin", "b.bin"}, ""},
      {"Mixed", "a.bin\r\nb.bin\nc.bin\r\n", {"a.bin", "b.bin", "c.bin"}, ""},
      {"EmptyLinesSkipped", "\n\r\na.bin\n\n\r\n\r\nb.bin\n\n", {"a.bin", "b.bin"}, ""},
      {"NoFinalLineEnd", "a.bin\nb.bin", {"a.bin", "b.bin"}, ""},
      {"BlanksKept", " a.bin \n\t\n", {" a.bin ", "\t"}, ""},
      {"LoneCrKept", "a\rb.bin\nc.bin\r", {"a\rb.bin", "c.bin\r"}, ""},
      {"AtSignIsPlainText", "@other.lst\n", {"@other.lst"}, ""},
      {"BytesAbove127Kept", "\xE9t\xE9.bin\n" + utf8Line, {"\xE9t\xE9.bin", utf8Line}, ""},
      {"Utf8Bom",
       "\xEF\xBB\xBF"
       "a.bin\nb.bin\n",
       {"a.bin", "b.bin"},
       ""},
      {"Utf8BomOnlyAtStart",
       "a.bin\n\xEF\xBB\xBF"
       "b.bin",
       {"a.bin",
        "\xEF\xBB\xBF"
        "b.bin"},
       ""},
      {"Utf16Le",
       Le({u'a', u'\r', u'\n', u't', 0xE9, u'x', 0x20AC, 0xD83D, 0xDE00, u'.', u'b', u'i', u'n',
           u'\r', u'\n', u'\r', u'\n'}),
       {"a", utf8Line},
       ""},
      {"Utf16Be",
       Be({u't', 0xE9, u'x', 0x20AC, 0xD83D, 0xDE00, u'.', u'b', u'i', u'n', u'\n', u'z'}),
       {utf8Line, "z"},
       ""},
      {"Utf16BomAlone", Le({}), {}, ""},
      {"Utf16OddLength", Le({u'a', u'\n'}) + "b", {}, "Not valid UTF-16"},
      {"Utf16HighSurrogateAtEnd", Le({u'a', 0xD83D}), {}, "Not valid UTF-16"},
      {"Utf16HighSurrogateThenOther", Be({0xD83D, u'a'}), {}, "Not valid UTF-16"},
      {"Utf16LowSurrogateAlone", Le({u'a', 0xDE00, u'b'}), {}, "Not valid UTF-16"},
      {"Utf16LowBeforeHigh", Le({0xDE00, 0xD83D}), {}, "Not valid UTF-16"},
      {"Utf16Zero", Le({u'a', 0, u'b'}), {}, "Holds a zero byte"},
      {"ZeroByte", std::string("a.bin\n\0b.bin\n", 13), {}, "Holds a zero byte"},
      {"Utf16WithoutBom", std::string("a\0\n\0", 4), {}, "Holds a zero byte"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    const tool::TNameListLines decoded = tool::DecodeNameList(c.bytes);
    EXPECT_EQ(std::string(decoded.Failure != nullptr ? decoded.Failure : ""), c.failure);
    EXPECT_EQ(decoded.Lines, c.lines);
  }
}

class NameListsExpandTest : public testing::Test {
 protected:
  NameListsExpandTest() : system_(os::PlatformSystem()), out_(memory_, system_) {
    system_.CaptureStandardStreams();
  }

  std::vector<std::string> Expand(const std::vector<std::string>& typed, std::size_t first) {
    std::vector<os::TArgument> arguments;
    for (const std::string& text : typed)
      arguments.push_back({text, true});
    std::vector<std::string> texts;
    for (const os::TArgument& argument : tool::ExpandNameLists(system_, arguments, first, out_)) {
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
