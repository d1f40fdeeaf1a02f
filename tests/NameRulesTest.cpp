// The name and path rules every command relies on, on the POSIX build.
#include <gtest/gtest.h>

#include <cstring>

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
