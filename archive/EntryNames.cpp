#include "EntryNames.h"

#include <cstdint>
#include <cstring>

namespace archive {

namespace {

bool IsTrimmed(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsTrimmed(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsTrimmed(text.back()))
    text.remove_suffix(1);
  return text;
}

// The eight bytes at `bytes`, the first in the lowest bits whatever the processor's order.
std::uint64_t LoadWord(const unsigned char* bytes) {
  return std::uint64_t{LoadLittleEndian32(bytes)} | std::uint64_t{LoadLittleEndian32(bytes + 4)}
                                                        << 32;
}

// The top bit of each byte of `word` that is no printable ASCII character (below 33, 127 or
// more), exact up to the first such byte: a byte below 33 borrows into its top bit when 33
// is taken from it, one of 128 or more has its top bit set, and 127 is a zero byte once the
// word is xored with 127s. A borrow runs only upward from a byte that counts, so the bytes
// after the first may be marked wrongly; no caller looks past the first.
std::uint64_t UnplainBytes(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kTops = kOnes * 0x80;
  const std::uint64_t dels = word ^ (kOnes * 127);
  return (((word - kOnes * 33) & ~word) | word | ((dels - kOnes) & ~dels)) & kTops;
}

// Which byte of `marks` (not zero) is the first marked: the lowest.
std::size_t FirstMarkedByte(std::uint64_t marks) {
#if defined(__GNUC__)
  return static_cast<std::size_t>(__builtin_ctzll(marks)) / 8;
#else
  std::size_t byte = 0;
  for (; (marks & 0x80) == 0; marks >>= 8)
    ++byte;
  return byte;
#endif
}

}  // namespace

std::string_view EntryNameView(const char (&Name)[NameLength]) {
  const void* zero = std::memchr(Name, '\0', NameLength);
  const std::size_t end = zero != nullptr
                              ? static_cast<std::size_t>(static_cast<const char*>(zero) - Name)
                              : NameLength;
  return Trimmed(std::string_view(Name, end));
}

std::size_t PlainNameLength(const unsigned char* field) {
  for (std::size_t at = 0; at < NameLength; at += 8) {
    const std::uint64_t marks = UnplainBytes(LoadWord(field + at));
    if (marks != 0) {
      const std::size_t end = at + FirstMarkedByte(marks);
      return field[end] == 0 ? end : kNotPlain;
    }
  }
  return NameLength;
}

std::string EntryNameText(const char (&Name)[NameLength]) {
  return std::string(EntryNameView(Name));
}

std::string_view StoredNameText(std::string_view requested) {
  return Trimmed(requested.substr(0, NameLength));
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldedLetter(a[i]) != FoldedLetter(b[i]))
      return false;
  }
  return true;
}

void FoldName(std::string& text) {
  for (char& c : text)
    c = FoldedLetter(c);
}

std::string FoldedName(std::string_view text) {
  std::string folded(text);
  FoldName(folded);
  return folded;
}

TFieldMatcher::TFieldMatcher(std::string_view key) : key_(FoldedName(key)) {
  unsigned char bytes[NameLength] = {}, mask[NameLength] = {};
  for (std::size_t i = 0; i < key_.size(); ++i) {
    bytes[i] = static_cast<unsigned char>(key_[i]);
    // Within the key a byte must be the same, but for the case bit of a letter.
    mask[i] = key_[i] >= 'A' && key_[i] <= 'Z' ? 0xDF : 0xFF;
  }
  std::memcpy(words_, bytes, sizeof bytes);
  std::memcpy(differs_, mask, sizeof mask);
}

bool TFieldMatcher::Matches(const char (&field)[NameLength]) const {
  // A field whose text starts further on (after trimmed bytes) takes the general way.
  if (!IsTrimmed(field[0])) {
    std::uint64_t words[3];
    std::memcpy(words, field, sizeof words);
    for (int w = 0; w < 3; ++w) {
      if (((words[w] ^ words_[w]) & differs_[w]) != 0)
        return false;
    }
  }
  return SameName(key_, EntryNameView(field));
}

bool IsNamePattern(std::string_view requested) {
  return requested.find_first_of("*?") != std::string_view::npos;
}

std::string_view PatternText(std::string_view requested) {
  return Trimmed(requested);
}

bool NameMatchesPattern(std::string_view pattern, std::string_view nameText) {
  return MatchesWildcard(pattern, nameText);
}

namespace {

// `text` as the characters of a double-byte code page, in `out`, which has room for one a
// byte: a byte alone as its value, a lead byte and the byte after it as one value above
// 255, which no single byte has and which never folds. A lead byte that ends the text
// stands alone. Returns how many characters there are.
std::size_t DoubleByteCharacters(std::string_view text, const os::TLeadBytes& leads,
                                 char16_t* out) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (leads.Lead[byte] && i + 1 < text.size())
      out[count++] = static_cast<char16_t>(byte << 8 | static_cast<unsigned char>(text[++i]));
    else
      out[count++] = byte;
  }
  return count;
}

}  // namespace

TNamePattern::TNamePattern(std::string_view pattern, const os::TLeadBytes* leads)
    : pattern_(pattern), leads_(leads) {
  if (leads_ != nullptr) {
    characters_.resize(pattern.size());
    characters_.resize(DoubleByteCharacters(pattern, *leads_, characters_.data()));
  }
}

bool TNamePattern::Matches(std::string_view nameText) const {
  if (leads_ == nullptr)
    return MatchesWildcard(std::string_view(pattern_), nameText);
  // A name text read from a field has at most 24 bytes; a longer one takes the heap.
  char16_t inField[NameLength];
  std::u16string longer;
  char16_t* characters = inField;
  if (nameText.size() > NameLength) {
    longer.resize(nameText.size());
    characters = longer.data();
  }
  const std::size_t count = DoubleByteCharacters(nameText, *leads_, characters);
  return MatchesWildcard(std::u16string_view(characters_), std::u16string_view(characters, count));
}

}  // namespace archive
