// How entries are named and found: the text of a name field, how a requested name reads
// once stored, when two names are the same, and when a name matches a pattern.
#pragma once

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
// The key under which SameName names are equal: the text with a-z folded onto A-Z.
std::string FoldedName(std::string_view text);
void FoldName(std::string& text);  // the same, in place

// A requested name that holds `*` or `?` is a pattern rather than a name.
bool IsNamePattern(std::string_view requested);
// What a pattern is matched as: trimmed like a request, but not cut to 24 bytes, since a
// pattern is never stored.
std::string_view PatternText(std::string_view requested);
// Whether `nameText` matches `pattern`: `*` stands for any run of bytes, none included,
// `?` for exactly one byte, and every other byte for itself, ASCII letters compared
// without regard to case as SameName compares them.
bool NameMatchesPattern(std::string_view pattern, std::string_view nameText);
