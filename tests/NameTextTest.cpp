// Text from files and its characters: a list file's bytes become lines (line ends,
// byte-order marks, UTF-16 as PowerShell writes it, the code page where no mark says
// otherwise, and the bytes that are no text), and text becomes characters for the rules
// that count them.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "NameText.h"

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

TEST(TextLinesTest, DecodesLinesAndRefusesWhatIsNoText) {
  // é (2 bytes in UTF-8), € (3 bytes) and U+1F600 (a surrogate pair, 4 bytes).
  const std::string utf8Line = "t\xC3\xA9x\xE2\x82\xAC\xF0\x9F\x98\x80.bin";
  // A line that is no UTF-8, without a byte-order mark: its bytes on POSIX, on Windows the
  // ANSI code page's characters, each line judged on its own. The unit tests run in the
  // Western code page; the Cyrillic one is here for a run in it.
  std::string notUtf8Line;
  switch (os::AnsiCodePage()) {
    case 0:
      notUtf8Line = "\xE9t\xE9.bin";
      break;
    case 1252:
      notUtf8Line = "\xC3\xA9t\xC3\xA9.bin";  // e acute
      break;
    case 1251:
      notUtf8Line = "\xD0\xB9t\xD0\xB9.bin";  // short i
      break;
    default:
      GTEST_SKIP() << "no expectation for code page " << os::AnsiCodePage();
  }
  using Lines = std::vector<std::string>;
  const bool windows = os::CurrentPlatform() == os::TPlatform::Windows;
  struct TCase {
    const char* label;
    std::string bytes;
    Lines lines;
    std::string failure;  // empty: the bytes decode
  };
  const std::vector<TCase> cases = {
      {"Empty", "", {}, ""},
      {"Lf", "a.bin\nb.bin\n", {"a.bin", "b.bin"}, ""},
      {"CrLf", "a.bin\r\nb.bin\r\n", {"a.bin", "b.bin"}, ""},
      {"Mixed", "a.bin\r\nb.bin\nc.bin\r\n", {"a.bin", "b.bin", "c.bin"}, ""},
      {"EmptyLinesSkipped", "\n\r\na.bin\n\n\r\n\r\nb.bin\n\n", {"a.bin", "b.bin"}, ""},
      {"NoFinalLineEnd", "a.bin\nb.bin", {"a.bin", "b.bin"}, ""},
      // Windows drops the blanks around a line, which no file name there may have; POSIX
      // keeps them for the name rules to judge.
      {"Blanks", " a.bin \n\t\n \t b c.bin\t\r\n",
       windows ? Lines{"a.bin", "b c.bin"} : Lines{" a.bin ", "\t", " \t b c.bin\t"}, ""},
      {"Utf16Blanks", Le({u' ', u'a', u' ', u'\r', u'\n', u'\t', u'\n'}),
       windows ? Lines{"a"} : Lines{" a ", "\t"}, ""},
      {"LoneCrKept", "a\rb.bin\nc.bin\r", {"a\rb.bin", "c.bin\r"}, ""},
      {"AtSignIsPlainText", "@other.lst\n", {"@other.lst"}, ""},
      {"BytesAbove127", "\xE9t\xE9.bin\n" + utf8Line, {notUtf8Line, utf8Line}, ""},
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
      // A byte-order mark says the text is UTF-8 already: no line is read in the code page.
      {"Utf8BomLinesAsTheyAre",
       "\xEF\xBB\xBF"
       "\xE9t\xE9.bin\n",
       {"\xE9t\xE9.bin"},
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
    const os::TTextLines decoded = os::TextLinesOfFile(c.bytes);
    EXPECT_EQ(std::string(decoded.Failure != nullptr ? decoded.Failure : ""), c.failure);
    EXPECT_EQ(decoded.Lines, c.lines);
  }
}

// NUL-separated items are taken exactly, as names may hold blanks, line ends and `*`; only
// paths are read through the code page.
TEST(TextItemsTest, SplitsAtZeroBytesAndKeepsEveryOtherByte) {
  using namespace std::string_literals;
  struct TCase {
    const char* label;
    std::string bytes;
    std::vector<std::string> items;
  };
  const std::vector<TCase> cases = {
      {"Empty", "", {}},
      {"LastEndsAtTheEnd", "a.bin\0b.bin"s, {"a.bin", "b.bin"}},
      {"EmptyItemsSkipped", "\0\0a.bin\0\0b.bin\0"s, {"a.bin", "b.bin"}},
      {"LineEndsAndBlanksKept", " a b\nc\r\n \0\t\0"s, {" a b\nc\r\n ", "\t"}},
      {"PatternCharactersKept", "a*b?.bin\0"s, {"a*b?.bin"}},
      {"ByteOrderMarkIsPartOfAnItem",
       "\xEF\xBB\xBF"
       "a\0"s,
       {"\xEF\xBB\xBF"
        "a"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Bytes above 127 read as names go through the code page, which the end of this test
    // covers; here they are read as paths only.
    const bool ascii = std::all_of(c.bytes.begin(), c.bytes.end(),
                                   [](char b) { return static_cast<unsigned char>(b) < 128; });
    for (const bool storedNames : {false, true}) {
      if (storedNames && !ascii)
        continue;
      const os::TTextLines items = os::TextItemsOfFile(c.bytes, storedNames);
      EXPECT_EQ(items.Failure, nullptr);
      EXPECT_EQ(items.Lines, c.items) << storedNames;
    }
  }
  // A byte that is no UTF-8: a stored name keeps it, as --names --null printed it; a path
  // reads it as the lines of a list do (on Windows a character of the ANSI code page).
  std::string asPath;
  switch (os::AnsiCodePage()) {
    case 0:
      asPath = "\xE9";
      break;
    case 1252:
      asPath = "\xC3\xA9";  // e acute
      break;
    case 1251:
      asPath = "\xD0\xB9";  // short i
      break;
    default:
      GTEST_SKIP() << "no expectation for code page " << os::AnsiCodePage();
  }
  EXPECT_EQ(os::TextItemsOfFile("\xE9", true).Lines, std::vector<std::string>{"\xE9"});
  EXPECT_EQ(os::TextItemsOfFile("\xE9", false).Lines, std::vector<std::string>{asPath});
}

// Each UTF-8 sequence is one character; a byte that starts no whole sequence is one of its
// own, and the bytes after it are read afresh.
TEST(CharactersOfTextTest, DecodesUtf8AndKeepsOtherBytes) {
  struct TCase {
    const char* label;
    std::string text;
    std::u32string characters;
  };
  const std::vector<TCase> cases = {
      {"Empty", "", U""},
      {"Ascii", "a.bin", U"a.bin"},
      {"TwoToFourBytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u00E9\u20AC\U0001F600"},
      {"CutAtTheEnd", "a\xE8\xA1", U"a\u00E8\u00A1"},
      {"LeadBeforeNoContinuation", "\xC3x\xE2\x82y", U"\u00C3x\u00E2\u0082y"},
      {"ContinuationAlone", "\x80\xBF", U"\u0080\u00BF"},
      {"SingleByteCodePage", "\xE9t\xE9", U"\u00E9t\u00E9"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(os::CharactersOfText(c.text), c.characters);
  }
}

}  // namespace
