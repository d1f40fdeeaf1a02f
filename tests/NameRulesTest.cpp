// The name and path rules every command relies on, with the rows that differ between POSIX
// and Windows marked for their platform.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "DirPath.h"
#include "NameRules.h"
#include "TestSupport.h"

namespace {

struct TNameField {
  const char* label;
  std::string bytes;  // up to 24 bytes, zero-padded
  std::string text;
};

class EntryNameTextTest : public testing::TestWithParam<TNameField> {};

TEST_P(EntryNameTextTest, TakesBytesBeforeTheFirstZeroAndTrimsBlanksAndControls) {
  char field[NameLength] = {};
  std::memcpy(field, GetParam().bytes.data(), std::min<std::size_t>(GetParam().bytes.size(), 24));
  EXPECT_EQ(EntryNameText(field), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, EntryNameTextTest,
    testing::Values(
        TNameField{"Plain", "file.txt", "file.txt"},
        TNameField{"BytesAfterZeroIgnored", std::string("file.txt\0junk", 13), "file.txt"},
        TNameField{"FullFieldNoTerminator", "abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvwx"},
        TNameField{"BlanksAroundTrimmed", "  file.txt   ", "file.txt"},
        TNameField{"ControlsTrimmed",
                   "\t\x01"
                   "file.txt\x1f\r",
                   "file.txt"},
        TNameField{"InnerBlankKept", " my file ", "my file"},
        TNameField{"HighBytesKept", "\xe9t\xe9\xa0", "\xe9t\xe9\xa0"},
        TNameField{"AllZero", "", ""}, TNameField{"OnlyBlanks", "    ", ""}),
    [](const auto& info) { return info.param.label; });

struct TNamePair {
  std::string requested;
  std::string entry;
  bool same;
};

class SameNameTest : public testing::TestWithParam<TNamePair> {};

TEST_P(SameNameTest, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(SameName(GetParam().requested, GetParam().entry), GetParam().same)
      << "'" << GetParam().requested << "' vs '" << GetParam().entry << "'";
}

INSTANTIATE_TEST_SUITE_P(Pairs, SameNameTest,
                         testing::Values(TNamePair{"FILE.TXT", "file.txt", true},
                                         TNamePair{"file.txt", "file.txt", true},
                                         TNamePair{"file.txt ", "file.txt", false},
                                         TNamePair{" file.txt", "file.txt", false},
                                         TNamePair{"file.tx", "file.txt", false},
                                         TNamePair{"", "", true}, TNamePair{"", "a", false},
                                         // Only a-z fold: these differ by 32 but are no letters.
                                         TNamePair{"@", "`", false}, TNamePair{"[", "{", false},
                                         TNamePair{"\xc9", "\xe9", false},
                                         TNamePair{"\xe9", "\xe9", true},
                                         // Longer than eight bytes: compared a word at a time.
                                         TNamePair{"Entry-Name.DAT", "entry-name.dat", true},
                                         TNamePair{"entry-na@e.dat", "entry-na`e.dat", false},
                                         TNamePair{"entry-name.da[", "entry-name.da{", false},
                                         TNamePair{"abcdefgh", "ABCDEFGH", true},
                                         TNamePair{"abcdefgh", "ABCDEFGI", false},
                                         TNamePair{"\xc9\xc9\xc9\xc9\xc9\xc9\xc9\xc9x",
                                                   "\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9x", false}));

// The matcher must give SameName's answer on the field's text for every field, including
// those its word-at-a-time comparison cannot decide alone.
struct TMatchCase {
  const char* label;
  std::string requested;
  std::string field;  // up to 24 bytes, zero-padded
  bool matches;
};

class NameMatcherTest : public testing::TestWithParam<TMatchCase> {};

TEST_P(NameMatcherTest, AgreesWithSameNameOnTheText) {
  char field[NameLength] = {};
  std::memcpy(field, GetParam().field.data(), std::min<std::size_t>(GetParam().field.size(), 24));
  EXPECT_EQ(TNameMatcher(GetParam().requested).Matches(field), GetParam().matches);
  EXPECT_EQ(SameName(GetParam().requested, EntryNameView(field)), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, NameMatcherTest,
    testing::Values(
        TMatchCase{"Equal", "file.txt", "file.txt", true},
        TMatchCase{"LetterCase", "FILE.TXT", "File.txt", true},
        TMatchCase{"LongerText", "file.tx", "file.txt", false},
        TMatchCase{"ShorterText", "file.txt", "file.tx", false},
        TMatchCase{"BytesAfterZero", "file.txt", std::string("file.txt\0junk", 13), true},
        TMatchCase{"TrailingBlanksInField", "file.txt", "file.txt  \t", true},
        TMatchCase{"TrailingBlankThenMore", "file.txt", "file.txt x", false},
        TMatchCase{"LeadingBlankInField", "file.txt", "  file.txt", true},
        TMatchCase{"LeadingControlInField", "FILE.TXT",
                   "\x01\x1f"
                   "file.txt",
                   true},
        TMatchCase{"LeadingBlankOtherName", "file.txt", " other.txt", false},
        TMatchCase{"FullField", "ABCDEFGHIJKLMNOPQRSTUVWX", "abcdefghijklmnopqrstuvwx", true},
        TMatchCase{"FullFieldLastDiffers", "abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvwy",
                   false},
        TMatchCase{"DiffersInThirdWord", "abcdefghijklmnopqr", "abcdefghijklmnopqs", false},
        TMatchCase{"EmptyRequestEmptyField", "", "", true},
        TMatchCase{"EmptyRequestBlankField", "", "   ", true},
        TMatchCase{"EmptyRequestName", "", "a", false},
        TMatchCase{"RequestWithBlank", " file.txt", "file.txt", false},
        TMatchCase{"RequestWithBlankBlankField", " file.txt", " file.txt", false},
        // Only a-z fold: these differ by 32 in the same bit, but are no letters.
        TMatchCase{"AtAndBacktick", "@", "`", false},
        TMatchCase{"BracketAndBrace", "[", "{", false},
        TMatchCase{"HighBytesNotFolded", "\xc9t\xc9", "\xe9t\xe9", false},
        TMatchCase{"HighBytesEqual", "\xe9T\xfa", "\xe9t\xfa", true},
        TMatchCase{"HighByteLikeLetter", "\xc1", "\xe1", false}),
    [](const auto& info) { return info.param.label; });

// SameName as its rule says it, one byte at a time, to hold the word-at-a-time versions to.
bool SameNameByBytes(const std::string& a, std::string_view b) {
  auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i]))
      return false;
  }
  return true;
}

// Fields and requests drawn from the bytes at the edges of what folds and what is trimmed,
// placed anywhere in the three words of a field: neither fast comparison may disagree with
// the plain one.
TEST(NameMatcherTest, AgreesWithSameNameOnFieldsNearTheEdges) {
  const char kBytes[] = {'a',  'A',    'z',    'Z',    '`',    '@',    '{',    '[',    ' ',
                         '\0', '\x01', '\x20', '\x21', '\x7f', '\xe1', '\xc1', '\xff', '\x80'};
  std::uint32_t state = 12345;
  auto next = [&state](std::uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  };
  for (int round = 0; round < 200000; ++round) {
    char field[NameLength];
    for (char& c : field)
      c = kBytes[next(sizeof kBytes)];
    // Requests mostly taken from the field's text, so that matches are common.
    std::string requested(EntryNameView(field));
    if (next(2) == 0 && !requested.empty())
      requested[next(static_cast<std::uint32_t>(requested.size()))] = kBytes[next(sizeof kBytes)];
    if (next(8) == 0)
      requested.push_back(kBytes[next(sizeof kBytes)]);
    const bool same = SameNameByBytes(requested, EntryNameView(field));
    ASSERT_EQ(SameName(requested, EntryNameView(field)), same) << "round " << round;
    ASSERT_EQ(TNameMatcher(requested).Matches(field), same) << "round " << round;
  }
}

// A scan over fields laid out like records finds exactly the fields Matches accepts, in
// order, whatever bytes lie between the fields.
TEST(NameMatcherTest, ScanFindsWhatMatchesAccepts) {
  constexpr std::size_t kStride = 32;
  constexpr int kFields = 300;
  std::string block(kFields * kStride, '\0');
  const char* texts[] = {"file.txt", "FILE.TXT", " file.txt", "file.txt ", "file.tx", "other"};
  for (int i = 0; i < kFields; ++i) {
    block.replace(i * kStride, kStride, std::string(kStride, static_cast<char>('a' + i % 26)));
    const std::string text = texts[i % 6];
    block.replace(i * kStride + 4, NameLength, text + std::string(NameLength - text.size(), '\0'));
  }
  for (const char* requested : {"file.txt", "File.Txt", "other", " file.txt", "nothing"}) {
    const TNameMatcher matcher(requested);
    std::vector<int> scanned, expected;
    matcher.Scan(block.data() + 4, kStride, kFields, [&](std::int32_t i) { scanned.push_back(i); });
    for (int i = 0; i < kFields; ++i) {
      if (matcher.Matches(
              *reinterpret_cast<const char(*)[NameLength]>(block.data() + i * kStride + 4)))
        expected.push_back(i);
    }
    EXPECT_EQ(scanned, expected) << requested;
    EXPECT_EQ(expected.empty(), std::string(requested) == "nothing" || requested[0] == ' ')
        << requested;
  }
}

struct TPathCase {
  std::string path;
  std::string expected;
  test::TOn on = test::TOn::Both;
};

using test::TOn;

class FileNamePartTest : public testing::TestWithParam<TPathCase> {};

TEST_P(FileNamePartTest, TakesWhatFollowsTheLastSeparator) {
  EXPECT_EQ(FileNamePart(GetParam().path), GetParam().expected);
}

// `\` and `:` separate everywhere; on POSIX the forward slash does too, while on Windows it
// is an ordinary character of the name.
INSTANTIATE_TEST_SUITE_P(Paths, FileNamePartTest,
                         testing::ValuesIn(test::RowsHere<TPathCase>({
                             {"C:\\data\\file.txt", "file.txt"},
                             {"C:file.txt", "file.txt"},
                             {"file.txt", "file.txt"},
                             {"C:\\data\\", ""},
                             {"a:b/c\\d", "d"},
                             {"data/file.txt", "file.txt", TOn::Posix},
                             {"/abs/dir/FILE.TXT", "FILE.TXT", TOn::Posix},
                             {"sub/", "", TOn::Posix},
                             {"data/file.txt", "data/file.txt", TOn::Windows},
                             {"C:\\data\\sub/file.txt", "sub/file.txt", TOn::Windows},
                             {"sub/", "sub/", TOn::Windows},
                         })));

class DirPathTest : public testing::TestWithParam<TPathCase> {};

TEST_P(DirPathTest, ReplacesTheExtensionOfTheLastPart) {
  EXPECT_EQ(DirPathFor(GetParam().path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, DirPathTest,
                         testing::ValuesIn(test::RowsHere<TPathCase>({
                             {"pack.img", "pack.dir"},
                             {"PACK.IMG", "PACK.dir"},
                             {"C:\\data.old\\pack", "C:\\data.old\\pack.dir"},
                             {"pack.tar.img", "pack.tar.dir"},
                             {"pack.", "pack.dir"},
                             {"pack", "pack.dir"},
                             {"pack.dir", "pack.dir"},
                             {"C:pack", "C:pack.dir"},
                             {"data.old/pack", "data.old/pack.dir", TOn::Posix},
                             {"C:\\data.old/pack", "C:\\data.old/pack.dir", TOn::Posix},
                             {"dir.d/", "dir.d/.dir", TOn::Posix},
                             {"data.old/pack", "data.dir", TOn::Windows},
                             {"C:\\data.old/pack", "C:\\data.dir", TOn::Windows},
                             {"dir.d/", "dir.dir", TOn::Windows},
                         })));

class DirectoryPathTest : public testing::TestWithParam<TPathCase> {};

TEST_P(DirectoryPathTest, AppendsTheSeparatorOnce) {
  EXPECT_EQ(DirectoryPathWithSeparator(GetParam().path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, DirectoryPathTest,
                         testing::ValuesIn(test::RowsHere<TPathCase>({
                             {"out", "out/", TOn::Posix},
                             {"out/", "out/", TOn::Posix},
                             {"/tmp/out", "/tmp/out/", TOn::Posix},
                             {"plain.txt", "plain.txt/", TOn::Posix},
                             {"out\\", "out\\/", TOn::Posix},
                             {"C:\\out", "C:\\out\\", TOn::Windows},
                             {"C:\\out\\", "C:\\out\\", TOn::Windows},
                             {"out", "out\\", TOn::Windows},
                             {"C:", "C:\\", TOn::Windows},
                             {"C:\\out\\file.txt", "C:\\out\\file.txt\\", TOn::Windows},
                             {"out/", "out/\\", TOn::Windows},
                         })));

// In a double-byte code page (Shift-JIS here) the second byte of a character may have the
// value of `\`; it is part of the character, not a separator. Elsewhere the same bytes are
// two characters and the second one separates.
struct TDoubleByteCase {
  const char* label;
  std::function<std::string(const std::string&)> rule;
  std::string path;
  std::string doubleByte;
  std::string singleByte;
  test::TOn on = test::TOn::Both;
};

class DoubleByteTest : public testing::TestWithParam<TDoubleByteCase> {};

TEST_P(DoubleByteTest, SecondByteIsNoSeparator) {
  const TDoubleByteCase& c = GetParam();
  // The run set up to be in a double-byte code page must really be in one.
  if (std::getenv("KESTOVAR_EXPECT_DOUBLE_BYTE") != nullptr) {
    ASSERT_TRUE(os::DoubleByteCodePage());
  }
  EXPECT_EQ(c.rule(c.path), os::DoubleByteCodePage() ? c.doubleByte : c.singleByte);
}

// 0x83 0x5C is the katakana "so" in Shift-JIS.
INSTANTIATE_TEST_SUITE_P(
    Paths, DoubleByteTest,
    testing::ValuesIn(test::RowsHere<TDoubleByteCase>({
        {"FileNamePart", FileNamePart, "C:\\\x83\x5c.txt", "\x83\x5c.txt", ".txt"},
        {"DirPath", DirPathFor, "x.old\x83\x5cpack", "x.dir", "x.old\x83\x5cpack.dir"},
        // The separator that is appended is the platform's own.
        {"DirectoryPath", DirectoryPathWithSeparator, "out\x83\x5c", "out\x83\x5c\\", "out\x83\x5c",
         test::TOn::Windows},
    })),
    [](const auto& info) { return info.param.label; });

}  // namespace
