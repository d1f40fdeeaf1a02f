// The name and path rules every command relies on, with the rows that differ between POSIX
// and Windows marked for their platform.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "ArchiveState.h"
#include "ChildProcess.h"
#include "DirPath.h"
#include "EntryNames.h"
#include "FileNames.h"
#include "FileWildcards.h"
#include "NameText.h"
#include "PathRules.h"
#include "ShownText.h"
#include "StoredNameReasons.h"
#include "TestSupport.h"
#include "VyxArchive.h"

namespace {

// The table positions of found entries, which each carry the record they were found by.
// The entries that one name finds, as a lookup of that name alone.
std::vector<archive::TArchiveEntry> FindByName(const archive::TVYX3Archive& archive,
                                               std::string_view requested) {
  return archive.Table().Find({{archive::TLookup::TKind::Name, requested}}).front();
}

std::vector<std::int32_t> IndexesOf(const std::vector<archive::TArchiveEntry>& entries) {
  std::vector<std::int32_t> indexes;
  for (const archive::TArchiveEntry& entry : entries)
    indexes.push_back(entry.Index);
  return indexes;
}

struct TNameField {
  const char* label;
  std::string bytes;  // up to 24 bytes, zero-padded
  std::string text;
};

class EntryNameTextTest : public testing::TestWithParam<TNameField> {};

TEST_P(EntryNameTextTest, TakesBytesBeforeTheFirstZeroAndTrimsBlanksAndControls) {
  char field[archive::NameLength] = {};
  std::memcpy(field, GetParam().bytes.data(), std::min<std::size_t>(GetParam().bytes.size(), 24));
  EXPECT_EQ(archive::EntryNameText(field), GetParam().text);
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

// The length of a field's text where every byte up to the first zero (or the end) is
// printable ASCII, byte by byte: what the word-at-a-time scan must agree with.
std::size_t PlainLengthByteByByte(const unsigned char* field) {
  for (std::size_t i = 0; i < archive::NameLength; ++i) {
    if (field[i] == 0)
      return i;
    if (field[i] < 33 || field[i] > 126)
      return archive::kNotPlain;
  }
  return archive::NameLength;
}

// Every byte value in every position of a full field, and again of a field that ends
// early, so that each of the three words, a borrow into the byte after a low one, and a
// stray byte past the end are all met. A plain field must read as its own bytes.
TEST(PlainNameTest, AgreesWithAByteByByteScanAndWithTheNameText) {
  for (const std::string base : {"abcdefghijklmnopqrstuvwx", "readme!~.txt"}) {
    for (std::size_t at = 0; at < archive::NameLength; ++at) {
      for (int value = 0; value < 256; ++value) {
        unsigned char field[archive::NameLength] = {};
        std::memcpy(field, base.data(), base.size());
        field[at] = static_cast<unsigned char>(value);
        const std::size_t plain = archive::PlainNameLength(field);
        ASSERT_EQ(plain, PlainLengthByteByByte(field))
            << "byte " << value << " at " << at << " of " << base;
        if (plain != archive::kNotPlain) {
          char asChars[archive::NameLength];
          std::memcpy(asChars, field, sizeof field);
          ASSERT_EQ(archive::EntryNameText(asChars),
                    std::string(reinterpret_cast<const char*>(field), plain));
        }
      }
    }
  }
}

struct TNamePair {
  std::string requested;
  std::string entry;
  bool same;
};

class SameNameTest : public testing::TestWithParam<TNamePair> {};

TEST_P(SameNameTest, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(archive::SameName(GetParam().requested, GetParam().entry), GetParam().same)
      << "'" << GetParam().requested << "' vs '" << GetParam().entry << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, SameNameTest,
    testing::Values(
        TNamePair{"FILE.TXT", "file.txt", true}, TNamePair{"file.txt", "file.txt", true},
        TNamePair{"file.txt ", "file.txt", false}, TNamePair{" file.txt", "file.txt", false},
        TNamePair{"file.tx", "file.txt", false}, TNamePair{"", "", true}, TNamePair{"", "a", false},
        // Only a-z fold: these differ by 32 but are no letters.
        TNamePair{"@", "`", false}, TNamePair{"[", "{", false}, TNamePair{"\xc9", "\xe9", false},
        TNamePair{"\xe9", "\xe9", true}, TNamePair{"Entry-Name.DAT", "entry-name.dat", true},
        TNamePair{"entry-na@e.dat", "entry-na`e.dat", false},
        TNamePair{"entry-name.da[", "entry-name.da{", false},
        TNamePair{"abcdefgh", "ABCDEFGH", true}, TNamePair{"abcdefgh", "ABCDEFGI", false},
        TNamePair{"\xc9\xc9\xc9\xc9\xc9\xc9\xc9\xc9x", "\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9x",
                  false}));

// A lookup compares a requested name as it would read once stored: its first 24 bytes,
// trimmed, then SameName against each entry's name text.
struct TLookupCase {
  const char* label;
  std::string requested;
  std::string field;  // up to 24 bytes, zero-padded
  bool matches;
};

class FindByNameTest : public testing::TestWithParam<TLookupCase> {
 protected:
  test::TTempDir dir_;
};

TEST_P(FindByNameTest, ComparesTheRequestAsItWouldBeStored) {
  const TLookupCase& c = GetParam();
  // The entry sits between two others, so a match must name exactly its position.
  test::WriteFile(dir_ / "pack.img", "");
  test::WriteFile(dir_ / "pack.dir", test::Record(0, 0, "before") + test::Record(0, 0, c.field) +
                                         test::Record(0, 0, "after"));
  archive::TVYX3Archive archive(os::PlatformSystem(), dir_ / "pack.img",
                                archive::TArchiveAccess::Write);
  EXPECT_EQ(IndexesOf(FindByName(archive, c.requested)),
            c.matches ? std::vector<std::int32_t>{1} : std::vector<std::int32_t>{});
}

INSTANTIATE_TEST_SUITE_P(
    Fields, FindByNameTest,
    testing::Values(
        TLookupCase{"Equal", "file.txt", "file.txt", true},
        TLookupCase{"LetterCase", "FILE.TXT", "File.txt", true},
        TLookupCase{"LongerText", "file.tx", "file.txt", false},
        TLookupCase{"ShorterText", "file.txt", "file.tx", false},
        TLookupCase{"BytesAfterZero", "file.txt", std::string("file.txt\0junk", 13), true},
        TLookupCase{"TrailingBlanksInField", "file.txt", "file.txt  \t", true},
        TLookupCase{"TrailingBlankThenMore", "file.txt", "file.txt x", false},
        TLookupCase{"LeadingBlankInField", "file.txt", "  file.txt", true},
        TLookupCase{"LeadingControlInField", "FILE.TXT",
                    "\x01\x1f"
                    "file.txt",
                    true},
        TLookupCase{"LeadingBlankOtherName", "file.txt", " other.txt", false},
        TLookupCase{"FullField", "ABCDEFGHIJKLMNOPQRSTUVWX", "abcdefghijklmnopqrstuvwx", true},
        TLookupCase{"FullFieldLastDiffers", "abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvwy",
                    false},
        TLookupCase{"EmptyRequestEmptyField", "", "", true},
        TLookupCase{"EmptyRequestBlankField", "", "   ", true},
        TLookupCase{"EmptyRequestName", "", "a", false},
        TLookupCase{"BlankRequestEmptyField", "   ", "", true},
        // What add stored of a longer name, or of one with blanks around it.
        TLookupCase{"LongRequestCutTo24", "abcdefghijklmnopqrstuvwxyz1234",
                    "abcdefghijklmnopqrstuvwx", true},
        TLookupCase{"LongRequestDiffersWithin24", "abcdefghijklmnopqrstuvwQyz",
                    "abcdefghijklmnopqrstuvwx", false},
        TLookupCase{"RequestWithLeadingBlank", " file.txt", " file.txt", true},
        TLookupCase{"RequestWithLeadingBlankTrimmedField", " file.txt", "file.txt", true},
        TLookupCase{"RequestWithControls",
                    "\x01"
                    "file.txt\x1f",
                    "file.txt", true},
        // A blank that the cut brings to the end is trimmed too.
        TLookupCase{"BlankAtTheCut", "abcdefghijklmnopqrstuvw xyz", "abcdefghijklmnopqrstuvw",
                    true},
        TLookupCase{"HighBytesNotFolded", "\xc9t\xc9", "\xe9t\xe9", false},
        TLookupCase{"HighBytesEqual", "\xe9T\xfa", "\xe9t\xfa", true}),
    [](const auto& info) { return info.param.label; });

// Up to a few names are compared field by field, more are looked up in an index of the
// requested names: both ways must find the same entries, whatever the fields hold.
TEST(FindByNamesTest, ManyNamesAtOnceFindWhatOneNameAtATimeFinds) {
  test::TTempDir dir;
  const std::vector<std::string> fields = {"file.txt",
                                           "FILE.TXT",
                                           "  file.txt",
                                           std::string("file.txt\0junk", 13),
                                           "file.txt x",
                                           "\x01"
                                           "File.Txt",
                                           "abcdefghijklmnopqrstuvwx",
                                           "ABCDEFGHIJKLMNOPQRSTUVWX",
                                           "@",
                                           "`",
                                           "\xe9t\xe9",
                                           "\xc9t\xc9",
                                           "",
                                           "   ",
                                           "other.bin",
                                           "file.tx"};
  std::string records;
  for (const std::string& field : fields)
    records += test::Record(0, 0, field);
  test::WriteFile(dir / "pack.img", "");
  test::WriteFile(dir / "pack.dir", records);
  archive::TVYX3Archive archive(os::PlatformSystem(), dir / "pack.img",
                                archive::TArchiveAccess::Write);
  const std::vector<std::string_view> requested = {
      "file.txt", " FILE.TXT ", "abcdefghijklmnopqrstuvwxyz", "@", "\xe9T\xe9", "",
      "none",     "Other.Bin"};
  std::vector<archive::TLookup> lookups;
  for (std::string_view name : requested)
    lookups.push_back({archive::TLookup::TKind::Name, name});
  const auto together = archive.Table().Find(lookups);
  ASSERT_EQ(together.size(), requested.size());
  for (std::size_t i = 0; i < requested.size(); ++i) {
    SCOPED_TRACE(std::string(requested[i]));
    EXPECT_EQ(IndexesOf(together[i]), IndexesOf(FindByName(archive, requested[i])));
    // And both agree with the rule written out plainly.
    std::vector<std::int32_t> plain;
    for (std::size_t f = 0; f < fields.size(); ++f) {
      std::string request(requested[i].substr(0, 24)), text = fields[f].substr(0, 24);
      text = text.substr(0, text.find('\0'));
      auto trim = [](std::string t) {
        while (!t.empty() && static_cast<unsigned char>(t.front()) <= 32)
          t.erase(0, 1);
        while (!t.empty() && static_cast<unsigned char>(t.back()) <= 32)
          t.pop_back();
        return t;
      };
      if (test::SameNameText(trim(request), trim(text)))
        plain.push_back(static_cast<std::int32_t>(f));
    }
    EXPECT_EQ(IndexesOf(together[i]), plain);
  }
}

// Names, patterns and requests that ask for nothing share one pass over the table: each
// must still find what it finds alone, and names typed twice find the same.
TEST(FindByNamesTest, MixedLookupsFindWhatEachFindsAlone) {
  test::TTempDir dir;
  std::string records;
  for (const char* field : {"texture.bin", "model.bin", "TEXTURE.BIN", "sound.wav", "model.bin",
                            "map.dat", "  model.bin", "notes.txt"})
    records += test::Record(0, 0, field);
  test::WriteFile(dir / "pack.img", "");
  test::WriteFile(dir / "pack.dir", records);
  archive::TVYX3Archive archive(os::PlatformSystem(), dir / "pack.img",
                                archive::TArchiveAccess::Write);
  const auto name = [](std::string_view text) {
    return archive::TLookup{archive::TLookup::TKind::Name, text};
  };
  const auto pattern = [](std::string_view text) {
    return archive::TLookup{archive::TLookup::TKind::Pattern, text};
  };
  const archive::TLookup nothing{archive::TLookup::TKind::Nothing, "model.bin"};
  const struct {
    const char* label;
    std::vector<archive::TLookup> lookups;
  } cases[] = {
      {"FewNamesAndPatterns",
       {pattern("*.bin"), name("model.bin"), nothing, pattern("m*"), name("MODEL.BIN"),
        pattern("*.bin"), name("none")}},
      {"ManyNamesAndPatterns",
       {name("texture.bin"), pattern("*"), name("model.bin"), name("sound.wav"), nothing,
        name("map.dat"), name("Texture.Bin"), name("notes.txt"), pattern("*.txt"), name("none")}},
      {"PatternsOnly", {pattern("*.wav"), pattern("*.WAV"), pattern("x*")}},
      {"NothingOnly", {nothing, nothing}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto together = archive.Table().Find(c.lookups);
    ASSERT_EQ(together.size(), c.lookups.size());
    for (std::size_t i = 0; i < c.lookups.size(); ++i) {
      SCOPED_TRACE(std::string(c.lookups[i].Text));
      const std::vector<std::int32_t> alone =
          IndexesOf(archive.Table().Find({c.lookups[i]}).front());
      EXPECT_EQ(IndexesOf(together[i]), alone);
      // Each entry carries its own record.
      for (const archive::TArchiveEntry& entry : together[i]) {
        const archive::TArchiveEntry stored = archive.Table().Entry(entry.Index);
        EXPECT_EQ(std::string(entry.Name, archive::NameLength),
                  std::string(stored.Name, archive::NameLength));
      }
    }
  }
  // Against the fields written out: what the first case's lookups must find.
  const auto found = archive.Table().Find(cases[0].lookups);
  EXPECT_EQ(IndexesOf(found[0]), (std::vector<std::int32_t>{0, 1, 2, 4, 6}));
  EXPECT_EQ(IndexesOf(found[1]), (std::vector<std::int32_t>{1, 4, 6}));
  EXPECT_TRUE(found[2].empty());
  EXPECT_EQ(IndexesOf(found[3]), (std::vector<std::int32_t>{1, 4, 5, 6}));
  EXPECT_EQ(IndexesOf(found[4]), (std::vector<std::int32_t>{1, 4, 6}));
  EXPECT_EQ(IndexesOf(found[5]), (std::vector<std::int32_t>{0, 1, 2, 4, 6}));
  EXPECT_TRUE(found[6].empty());
}

// `*` any run of bytes, none included, `?` exactly one byte, letters without regard to
// ASCII case; the whole name text must be matched, not a part of it.
struct TPatternCase {
  std::string pattern;
  std::string text;
  bool matches;
};

class NameMatchesPatternTest : public testing::TestWithParam<TPatternCase> {};

TEST_P(NameMatchesPatternTest, MatchesTheWholeNameText) {
  EXPECT_EQ(archive::NameMatchesPattern(GetParam().pattern, GetParam().text), GetParam().matches)
      << "'" << GetParam().pattern << "' vs '" << GetParam().text << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, NameMatchesPatternTest,
    testing::Values(
        TPatternCase{"*", "", true}, TPatternCase{"*", "texture.bin", true},
        TPatternCase{"?", "", false}, TPatternCase{"?", "x", true}, TPatternCase{"?", "xy", false},
        TPatternCase{"*.*", "texture.bin", true}, TPatternCase{"*.*", "readme", false},
        TPatternCase{"*.*", ".", true}, TPatternCase{"*.bin", "texture.bin", true},
        TPatternCase{"*.bin", "texture.bin2", false}, TPatternCase{"*.bin", ".bin", true},
        TPatternCase{"tex*", "texture.bin", true}, TPatternCase{"tex*", "atexture.bin", false},
        TPatternCase{"*ure*", "texture.bin", true}, TPatternCase{"t?xture.*", "TEXTURE.BIN", true},
        TPatternCase{"T*.BIN", "texture.bin", true}, TPatternCase{"model?.bin", "model.bin", false},
        TPatternCase{"**", "a", true}, TPatternCase{"*?", "", false}, TPatternCase{"*?", "a", true},
        TPatternCase{"?*?", "ab", true}, TPatternCase{"?*?", "a", false},
        // The first place where the rest fits is not always the right one.
        TPatternCase{"*ab", "aab", true}, TPatternCase{"*ab*cd", "abxabxcd", true},
        TPatternCase{"a*b*c", "aXbYbZc", true}, TPatternCase{"a*b*c", "aXbYbZcd", false},
        TPatternCase{"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaa", false},
        // A `*` or `?` in the name text is a byte like any other.
        TPatternCase{"a?c", "a*c", true}, TPatternCase{"a*", "a*", true},
        // Only a-z fold, as for names.
        TPatternCase{"[*", "{x", false}, TPatternCase{"\xc9*", "\xe9x", false},
        TPatternCase{"\xe9?", "\xe9\xff", true}));

// The lead bytes of Shift-JIS (code page 932).
os::TLeadBytes ShiftJisLeads() {
  os::TLeadBytes leads;
  for (unsigned byte = 0; byte < 256; ++byte)
    leads.Lead[byte] = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
  return leads;
}

// Given a double-byte code page's lead bytes, a pattern takes a lead byte and the byte after
// it as one character; without them, every byte is one. Shift-JIS here: 95 5C 8E 86 is
// "table" "paper", 83 41 the katakana "a", whose second byte is `A`, 83 5C the katakana
// "so", whose second byte is `\`.
TEST(NamePatternTest, CountsTheCharactersOfTheCodePage) {
  struct TCase {
    std::string pattern;
    std::string name;
    bool doubleByte;
    bool singleByte;
  };
  const os::TLeadBytes shiftJis = ShiftJisLeads();
  const std::string tablePaper = "\x95\x5c\x8e\x86.bin";
  for (const TCase& c : std::vector<TCase>{
           {"\x95\x5c?.bin", tablePaper, true, false},
           {"??.bin", tablePaper, true, false},
           {"????.bin", tablePaper, false, true},
           {"?", "\x83\x41", true, false},
           // A second byte is no ASCII letter, in any case, and no `\`.
           {"*a.bin", "\x83\x41.bin", false, true},
           {"\x83\x61*", "\x83\x41.bin", false, true},
           {"*\\.bin", "\x83\x5c.bin", false, true},
           {"?\\*", tablePaper, false, true},
           // A character equals the same two bytes; `*` takes whole characters.
           {"\x83\x5c*", "\x83\x5c.bin", true, true},
           {"*\x8e\x86.BIN", tablePaper, true, true},
           {"*\x86.bin", tablePaper, false, true},
           // A lead byte that ends the name is a character of its own.
           {"?", "\x95", true, true},
           {"*", "", true, true},
           // Longer than a name field holds.
           {"*\x95\x5c", std::string(30, 'x') + "\x95\x5c", true, true},
           {"*?\x5c", std::string(30, 'x') + "\x95\x5c", false, true},
       }) {
    SCOPED_TRACE("'" + c.pattern + "' vs '" + c.name + "'");
    EXPECT_EQ(archive::TNamePattern(c.pattern, &shiftJis).Matches(c.name), c.doubleByte);
    EXPECT_EQ(archive::TNamePattern(c.pattern, nullptr).Matches(c.name), c.singleByte);
  }
}

// A pattern is trimmed like a request but never cut: it is not stored, and a `*` after
// the 24th byte still counts.
// Every control byte shows as `?` wherever it stands, in texts of every length a name or a
// short path has (the bytes are looked at eight at a time, the last eight overlapping), and
// no other byte changes.
TEST(ShownTextTest, MarksEveryControlByteAndNothingElse) {
  const std::string controls("\x00\x01\x09\x0a\x0d\x1f\x7f", 7);
  const std::string others("\x20\x41\x7e\x80\x9f\xa0\xff", 7);
  for (std::size_t length = 1; length <= 40; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (std::size_t k = 0; k < controls.size(); ++k) {
        // Around the byte looked at, bytes that are no control bytes, the highest included.
        std::string text(length, others[(at + k) % others.size()]);
        std::string shown = text;
        text[at] = controls[k];
        shown[at] = '?';
        ASSERT_EQ(tool::ShownText(text), shown)
            << "length " << length << ", byte " << int(controls[k]) << " at " << at;
      }
    }
    for (char other : others)
      EXPECT_EQ(tool::ShownText(std::string(length, other)), std::string(length, other));
  }
  EXPECT_EQ(tool::ShownText(""), "");
}

TEST(PatternTextTest, IsTrimmedButNotCut) {
  EXPECT_TRUE(archive::IsNamePattern("*.bin"));
  EXPECT_TRUE(archive::IsNamePattern("model?"));
  EXPECT_FALSE(archive::IsNamePattern("model.bin"));
  EXPECT_EQ(archive::PatternText("  *.bin\t"), "*.bin");
  const std::string longPattern = "abcdefghijklmnopqrstuvwxyz*";
  EXPECT_EQ(archive::PatternText(longPattern), longPattern);
  EXPECT_FALSE(
      archive::NameMatchesPattern(archive::PatternText(longPattern), "abcdefghijklmnopqrstuvwx"));
}

// What a name the archive chose must not be to become a file in the target folder: the
// rows extraction by pattern is checked against, and some more.
using TSafeNameCase = test::TSafeNameRow;

class SafeFileNameTest : public testing::TestWithParam<TSafeNameCase> {};

TEST_P(SafeFileNameTest, RefusesNamesThatLeaveTheFolderOrAreNoPlainFile) {
  EXPECT_EQ(tool::IsSafeFileName(GetParam().name), GetParam().safe)
      << "'" << GetParam().name << "'";
}

std::vector<TSafeNameCase> SafeNameCases() {
  std::vector<TSafeNameCase> cases = test::SafeNameRows();
  const std::vector<TSafeNameCase> more = {
      {"texture.bin", true},
      {"my file.bin", true},
      {"caf\xe9", true},
      {"...", true, test::TOn::Posix},
      {"...", false, test::TOn::Windows},
      {"lpt9", false, test::TOn::Windows},
      {"prn .txt", false, test::TOn::Windows},
      {"conout$", false, test::TOn::Windows},
      {"COM0", true},
      // Windows reserves COM and LPT with a superscript digit too (UTF-8 text here).
      {"COM\xc2\xb9", true, test::TOn::Posix},
      {"COM\xc2\xb9", false, test::TOn::Windows},
      {"lpt\xc2\xb3.txt", false, test::TOn::Windows},
      {"COM\xc2\xb4", true},  // an acute accent, no digit
      {"LPT10", true},
      {"console", true},
      {"xcon", true},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  return test::RowsHere(cases);
}

INSTANTIATE_TEST_SUITE_P(Names, SafeFileNameTest, testing::ValuesIn(SafeNameCases()));

// What the tool refuses to store, one reason a kind, and the same on every platform: an
// archive made on one is extracted whole on the other, and a pattern can name each of its
// names alone.
struct TStoredNameCase {
  std::string name;  // as text
  const char* reason;
};

class StoredNameRefusalTest : public testing::TestWithParam<TStoredNameCase> {};

TEST_P(StoredNameRefusalTest, GivesOneReasonAKindOnEveryPlatform) {
  EXPECT_STREQ(tool::StoredNameRefusal(GetParam().name), GetParam().reason)
      << "'" << GetParam().name << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Names, StoredNameRefusalTest,
    testing::Values(TStoredNameCase{"", test::kNameIsDots}, TStoredNameCase{".", test::kNameIsDots},
                    TStoredNameCase{"..", test::kNameIsDots},
                    TStoredNameCase{"*star.dat", test::kNameHasWildcard},
                    TStoredNameCase{"model?.bin", test::kNameHasWildcard},
                    TStoredNameCase{"a/b", test::kNameHasSeparator},
                    TStoredNameCase{"a\\b", test::kNameHasSeparator},
                    TStoredNameCase{"c:x", test::kNameHasSeparator},
                    TStoredNameCase{"tab\tin", test::kNameHasControl},
                    TStoredNameCase{"line\nfeed", test::kNameHasControl},
                    TStoredNameCase{"del\x7f", test::kNameHasControl},
                    TStoredNameCase{"CON", test::kNameIsDevice},
                    TStoredNameCase{"nul.txt", test::kNameIsDevice},
                    TStoredNameCase{"Com1.log", test::kNameIsDevice},
                    TStoredNameCase{"LPT9", test::kNameIsDevice},
                    TStoredNameCase{"aux.tar.gz", test::kNameIsDevice},
                    TStoredNameCase{"prn .txt", test::kNameIsDevice},
                    TStoredNameCase{"conin$", test::kNameIsDevice},
                    TStoredNameCase{"CONOUT$.bin", test::kNameIsDevice},
                    TStoredNameCase{"trail.", test::kNameEndsInDot},
                    TStoredNameCase{"...", test::kNameEndsInDot},
                    TStoredNameCase{"trail ", test::kNameEndsInDot},
                    // Blanks and dots inside, letters of any script, and names that only look like
                    // a device's are stored.
                    TStoredNameCase{"texture.bin", nullptr},
                    TStoredNameCase{"my texture.bin", nullptr},
                    TStoredNameCase{"tex.ture.v2.bin", nullptr}, TStoredNameCase{"..x", nullptr},
                    TStoredNameCase{"caf\xc3\xa9.bin", nullptr},
                    TStoredNameCase{"\xe8\xa1\xa8\xe7\xb4\x99.bin", nullptr},
                    TStoredNameCase{"\xd1\x82\xd0\xb5\xd0\xba\xd1\x81\xd1\x82.bin", nullptr},
                    TStoredNameCase{"COM0", nullptr}, TStoredNameCase{"LPT10", nullptr},
                    TStoredNameCase{"console", nullptr}, TStoredNameCase{"xcon.bin", nullptr},
                    TStoredNameCase{"[x]+y=z.bin", nullptr}));

// Every name text that extraction refuses on one platform or the other is never stored.
TEST(StoredNameRuleTest, RefusesWhatExtractionRefusesOnEitherPlatform) {
  for (const test::TSafeNameRow& row : test::SafeNameRows()) {
    if (!row.safe) {
      EXPECT_NE(tool::StoredNameRefusal(row.name), nullptr) << "'" << row.name << "'";
    }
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
  EXPECT_EQ(tool::FileNamePart(GetParam().path), GetParam().expected);
}

// On Windows `\`, `/` and a drive's `:` separate; on POSIX only `/` does, and `\` and `:`
// are characters of the name.
INSTANTIATE_TEST_SUITE_P(Paths, FileNamePartTest,
                         testing::ValuesIn(test::RowsHere<TPathCase>({
                             {"file.txt", "file.txt"},
                             {"data/file.txt", "file.txt"},
                             {"/abs/dir/FILE.TXT", "FILE.TXT"},
                             {"sub/", ""},
                             {"../mods/c.bin", "c.bin"},
                             {"C:\\data\\file.txt", "file.txt", TOn::Windows},
                             {"C:file.txt", "file.txt", TOn::Windows},
                             {"C:\\data\\", "", TOn::Windows},
                             {"a:b/c\\d", "d", TOn::Windows},
                             {"C:\\data\\sub/file.txt", "file.txt", TOn::Windows},
                             {"C:\\data\\file.txt", "C:\\data\\file.txt", TOn::Posix},
                             {"a:b.txt", "a:b.txt", TOn::Posix},
                             {"a:b/c\\d", "c\\d", TOn::Posix},
                         })));

class DirPathTest : public testing::TestWithParam<TPathCase> {};

TEST_P(DirPathTest, ReplacesTheExtensionOfTheLastPart) {
  EXPECT_EQ(archive::DirPathFor(GetParam().path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, DirPathTest,
                         testing::ValuesIn(test::RowsHere<TPathCase>({
                             {"pack.img", "pack.dir"},
                             {"PACK.IMG", "PACK.dir"},
                             {"pack.tar.img", "pack.tar.dir"},
                             {"pack.", "pack.dir"},
                             {"pack", "pack.dir"},
                             {"pack.dir", "pack.dir"},
                             {"data.old/pack", "data.old/pack.dir"},
                             {"dir.d/", "dir.d/.dir"},
                             {"C:\\data.old\\pack", "C:\\data.old\\pack.dir", TOn::Windows},
                             {"C:\\data.old/pack", "C:\\data.old/pack.dir", TOn::Windows},
                             {"C:pack", "C:pack.dir", TOn::Windows},
                             {"C:\\data.old\\pack", "C:\\data.dir", TOn::Posix},
                             {"data.old\\pack", "data.dir", TOn::Posix},
                         })));

class DirectoryPathTest : public testing::TestWithParam<TPathCase> {};

TEST_P(DirectoryPathTest, AppendsTheSeparatorOnce) {
  EXPECT_EQ(tool::DirectoryPathWithSeparator(GetParam().path), GetParam().expected);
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
                             {"out/", "out/", TOn::Windows},
                         })));

// In a double-byte code page (Shift-JIS here) the second byte of a character may have the
// value of `\`; it is part of the character, not a separator. A stored name becomes text
// (UTF-8 on Windows) before any path rule reads it, and in the text no byte of such a
// character is a `\`. In a single-byte code page the same bytes are two characters, and
// the second one separates.
struct TDoubleByteCase {
  const char* label;
  std::function<std::string(const std::string&)> rule;
  std::string name;  // as stored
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
  std::string scratch;
  const std::string text(os::TextFromName(c.name, scratch));
  EXPECT_EQ(c.rule(text), os::DoubleByteCodePage() ? c.doubleByte : c.singleByte);
  // The text spells the same name again.
  std::string name;
  EXPECT_TRUE(os::NameFromText(text, name));
  EXPECT_EQ(name, c.name);
}

// 0x83 0x5C is the katakana "so" in Shift-JIS (U+30BD, E3 82 BD in UTF-8); in the Western
// code page 0x83 is the letter f with a hook (U+0192, C6 92). POSIX keeps bytes as they are
// and takes `\` for a character of the name anyway.
INSTANTIATE_TEST_SUITE_P(
    Paths, DoubleByteTest,
    testing::ValuesIn(test::RowsHere<TDoubleByteCase>({
        {"FileNamePart", tool::FileNamePart, "\x83\x5c.txt", "\xe3\x82\xbd.txt", ".txt",
         test::TOn::Windows},
        {"FileNamePart", tool::FileNamePart, "\x83\x5c.txt", "\x83\x5c.txt", "\x83\x5c.txt",
         test::TOn::Posix},
        {"DirPath", archive::DirPathFor, "x.old\x83\x5cpack", "x.dir", "x.old\xc6\x92\\pack.dir",
         test::TOn::Windows},
        {"SafeFileName",
         [](const std::string& t) { return tool::IsSafeFileName(t) ? "safe" : "unsafe"; },
         "\x83\x5c.bin", "safe", "unsafe", test::TOn::Windows},
        // The separator that is appended is the platform's own.
        {"DirectoryPath", tool::DirectoryPathWithSeparator, "out\x83\x5c", "out\xe3\x82\xbd\\",
         "out\xc6\x92\\", test::TOn::Windows},
    })),
    [](const auto& info) { return info.param.label; });

// The platform's lead bytes are those of the ANSI code page: none on POSIX and in a
// single-byte code page.
TEST(LeadBytesTest, AreThoseOfTheCodePageOfStoredNames) {
  if (std::getenv("KESTOVAR_EXPECT_DOUBLE_BYTE") != nullptr) {
    ASSERT_TRUE(os::DoubleByteCodePage());
  }
  const os::TLeadBytes* leads = os::DoubleByteLeadBytes();
  ASSERT_EQ(leads != nullptr, os::DoubleByteCodePage());
  if (leads != nullptr && os::AnsiCodePage() == 932) {
    const os::TLeadBytes shiftJis = ShiftJisLeads();
    for (unsigned byte = 0; byte < 256; ++byte)
      EXPECT_EQ(leads->Lead[byte], shiftJis.Lead[byte]) << byte;
  }
}

// A file wildcard counts characters, as the command prompt does, not bytes: `?` takes a
// letter that UTF-8 spells in two or three bytes. `*.*` is every name on Windows only.
TEST(FileWildcardTest, MatchesFileNamesCharacterByCharacter) {
  struct TCase {
    const char* pattern;
    std::string name;
    bool matches;
    test::TOn on = test::TOn::Both;
  };
  for (const TCase& c : test::RowsHere<TCase>({
           {"?.bin", "a.bin", true},
           {"?.bin", "\xc3\xa9.bin", true},  // e acute, two bytes
           {"??.bin", "\xc3\xa9.bin", false},
           {"?.bin", "\xe8\xa1\xa8.bin", true},  // a kanji, three bytes
           {"*.BIN", "Texture.bin", true},
           {"t*e.bin", "texture.bin", true},
           {"t*e.bin", "texture.bix", false},
           {"*.*", "noext", true, test::TOn::Windows},
           {"*.*", "noext", false, test::TOn::Posix},
           {"*", "noext", true},
       })) {
    SCOPED_TRACE(std::string(c.pattern) + " " + c.name);
    EXPECT_EQ(tool::FileNameMatches(c.pattern, c.name), c.matches);
  }
}

}  // namespace
