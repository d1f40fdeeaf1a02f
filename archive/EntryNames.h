// How entries are named and found: the text of a name field, how a requested name reads
// once stored, when two names are the same, and when a name matches a pattern.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ArchiveFormat.h"
#include "NameText.h"

namespace archive {

// The text of a name field: the bytes before the first zero byte (all 24 when there is
// none), with blanks and control characters (codes 0 to 32) trimmed from both ends.
std::string_view EntryNameView(const char (&Name)[NameLength]);
std::string EntryNameText(const char (&Name)[NameLength]);

// Where a name field's text is its bytes as they are, which every platform shows alike:
// printable ASCII characters (33 to 126) up to the first zero byte or the field's end, the
// length of that text. kNotPlain when any other byte comes first (a blank, a control byte,
// a byte of 127 or more), whose field takes EntryNameView and the code page. Almost every
// name is plain, and a list of a million entries asks this of each one.
constexpr std::size_t kNotPlain = NameLength + 1;
std::size_t PlainNameLength(const unsigned char* field);

// What a requested name is compared as: the text it would read back as once stored, that
// is its first 24 bytes trimmed like an entry's name text. A file added under a long name
// or one with a leading blank is then found again by the name it was added under.
std::string_view StoredNameText(std::string_view requested);

// Equal length and equal bytes once only the ASCII letters a-z are folded onto A-Z; bytes
// above 127 are characters like any other and never fold.
bool SameName(std::string_view a, std::string_view b);
// A byte as SameName compares it: a-z folded onto A-Z, every other byte as it is.
inline char FoldedLetter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
// The key under which SameName names are equal: the text with a-z folded onto A-Z.
std::string FoldedName(std::string_view text);
void FoldName(std::string& text);  // the same, in place

// One requested name compared with many name fields, as a scan of a large table does: a
// field is turned away on its first 24 bytes compared a word at a time where it plainly
// differs, and only the rest are compared by SameName. A lookup of a few names compares
// every entry of the table here, so this comparison is the lookup's cost.
class TFieldMatcher {
 public:
  // `key`: a request as StoredNameText gives it.
  explicit TFieldMatcher(std::string_view key);
  bool Matches(const char (&field)[NameLength]) const;

 private:
  std::string key_;
  std::uint64_t words_[3] = {};    // the folded key, zero-padded to 24 bytes
  std::uint64_t differs_[3] = {};  // the bits in which a matching field cannot differ
};

// A requested name that holds `*` or `?` is a pattern rather than a name.
bool IsNamePattern(std::string_view requested);
// What a pattern is matched as: trimmed like a request, but not cut to 24 bytes, since a
// pattern is never stored.
std::string_view PatternText(std::string_view requested);
// Whether `nameText` matches `pattern` where a byte is a character: `*` stands for any run
// of bytes, none included, `?` for exactly one byte, and every other byte for itself, ASCII
// letters compared without regard to case as SameName compares them.
bool NameMatchesPattern(std::string_view pattern, std::string_view nameText);

// A pattern matched against the names of a table by the characters of the code page they
// are stored in. Given the lead bytes of a double-byte code page, a lead byte and the byte
// after it are one character: `?` takes it whole, `*` never ends inside it, and it equals
// only the same two bytes, so its second byte is never taken for an ASCII letter, a `\` or
// a wildcard. Without them a byte is a character, and the match is NameMatchesPattern's.
class TNamePattern {
 public:
  TNamePattern(std::string_view pattern, const os::TLeadBytes* leads);
  bool Matches(std::string_view nameText) const;

 private:
  std::string pattern_;
  const os::TLeadBytes* leads_;
  std::u16string characters_;  // the pattern's characters, given lead bytes
};

// The `*` and `?` matching that stored names (bytes, or the characters of a double-byte
// code page) and file names (characters) share:
// `*` any run of characters, none included, `?` exactly one, any other character itself
// with ASCII letters folded. Walks both from the front; at a mismatch the text goes back to
// the latest `*`, which takes one character more: an earlier `*` never needs to take more
// than it has, since the latest one can absorb any run the earlier one would.
template <typename Char>
bool MatchesWildcard(std::basic_string_view<Char> pattern, std::basic_string_view<Char> text) {
  const auto fold = [](Char c) {
    return c >= 'a' && c <= 'z' ? static_cast<Char>(c - 'a' + 'A') : c;
  };
  constexpr std::size_t kNoStar = std::basic_string_view<Char>::npos;
  std::size_t p = 0, t = 0;
  std::size_t star = kNoStar, starText = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      starText = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(text[t]))) {
      ++p;
      ++t;
    } else if (star != kNoStar) {
      p = star + 1;
      t = ++starText;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}

}  // namespace archive
