// The name and path rules every command relies on, on the POSIX build.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "DirPath.h"
#include "NameRules.h"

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
                                         TNamePair{"\xe9", "\xe9", true}));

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

// Fields and requests drawn from the bytes at the edges of what folds and what is trimmed,
// placed anywhere in the three words of a field: the matcher must never disagree.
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
    ASSERT_EQ(TNameMatcher(requested).Matches(field), SameName(requested, EntryNameView(field)))
        << "round " << round;
  }
}

struct TPathCase {
  std::string path;
  std::string expected;
};

class FileNamePartTest : public testing::TestWithParam<TPathCase> {};

TEST_P(FileNamePartTest, TakesWhatFollowsTheLastSeparator) {
  EXPECT_EQ(FileNamePart(GetParam().path), GetParam().expected);
}

// On POSIX the forward slash separates too, beside the backslash and the colon.
INSTANTIATE_TEST_SUITE_P(Paths, FileNamePartTest,
                         testing::Values(TPathCase{"C:\\data\\file.txt", "file.txt"},
                                         TPathCase{"C:file.txt", "file.txt"},
                                         TPathCase{"file.txt", "file.txt"},
                                         TPathCase{"data/file.txt", "file.txt"},
                                         TPathCase{"/abs/dir/FILE.TXT", "FILE.TXT"},
                                         TPathCase{"C:\\data\\", ""}, TPathCase{"sub/", ""},
                                         TPathCase{"a:b/c\\d", "d"}));

class DirPathTest : public testing::TestWithParam<TPathCase> {};

TEST_P(DirPathTest, ReplacesTheExtensionOfTheLastPart) {
  EXPECT_EQ(DirPathFor(GetParam().path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DirPathTest,
    testing::Values(TPathCase{"pack.img", "pack.dir"}, TPathCase{"PACK.IMG", "PACK.dir"},
                    TPathCase{"C:\\data.old\\pack", "C:\\data.old\\pack.dir"},
                    TPathCase{"pack.tar.img", "pack.tar.dir"}, TPathCase{"pack.", "pack.dir"},
                    TPathCase{"pack", "pack.dir"}, TPathCase{"data.old/pack", "data.old/pack.dir"},
                    TPathCase{"C:\\data.old/pack", "C:\\data.old/pack.dir"},
                    TPathCase{"pack.dir", "pack.dir"}, TPathCase{"dir.d/", "dir.d/.dir"}));

struct TDirectoryCase {
  std::string argument;
  std::string expected;
};

class DirectoryPathTest : public testing::TestWithParam<TDirectoryCase> {};

TEST_P(DirectoryPathTest, AppendsTheSeparatorOnce) {
  EXPECT_EQ(DirectoryPathWithSeparator(GetParam().argument), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, DirectoryPathTest,
                         testing::Values(TDirectoryCase{"out", "out/"},
                                         TDirectoryCase{"out/", "out/"},
                                         TDirectoryCase{"/tmp/out", "/tmp/out/"},
                                         TDirectoryCase{"plain.txt", "plain.txt/"},
                                         TDirectoryCase{"out\\", "out\\/"}));

}  // namespace
