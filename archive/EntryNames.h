// How entries are named and found: the text of a name field, how a requested name reads
// once stored, when two names are the same, and when a name matches a pattern.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ArchiveFormat.h"

// The text of a name field: the bytes before the first zero byte (all 24 when there is
// none), with blanks and control characters (codes 0 to 32) trimmed from both ends.
std::string_view EntryNameView(const char (&Name)[NameLength]);
std::string EntryNameText(const char (&Name)[NameLength]);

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
// differs, and only the rest are compared by SameName. Deleting one name from a table of a
// million entries spends most of its time here.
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
// Whether `nameText` matches `pattern`: `*` stands for any run of bytes, none included,
// `?` for exactly one byte, and every other byte for itself, ASCII letters compared
// without regard to case as SameName compares them.
bool NameMatchesPattern(std::string_view pattern, std::string_view nameText);
