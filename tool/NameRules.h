// The name and path rules all three commands share.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "ArchiveFormat.h"

// The text of a name field: the bytes before the first zero byte (all 24 when there is
// none), with blanks and control characters trimmed from both ends.
std::string EntryNameText(const char (&Name)[NameLength]);
std::string_view EntryNameView(const char (&Name)[NameLength]);

// What a requested name is compared as: the text it would read back as once stored, that
// is its first 24 bytes trimmed like an entry's name text. A file added under a long name
// or one with a leading blank is then found again by the name it was added under.
std::string_view StoredNameText(std::string_view requested);

// Eight bytes with a-z moved onto A-Z and every other byte as it was.
inline std::uint64_t FoldedWord(std::uint64_t bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const std::uint64_t low7 = bytes & ~kHigh;
  const std::uint64_t atLeastA = low7 + kOnes * (0x80 - 'a');
  const std::uint64_t aboveZ = low7 + kOnes * (0x80 - 'z' - 1);
  const std::uint64_t lower = atLeastA & ~aboveZ & ~bytes & kHigh;
  return bytes - (lower >> 2);
}

// Equal length and equal bytes once only the ASCII letters a-z are folded onto A-Z.
bool SameName(std::string_view requested, std::string_view entryText);

// Tells whether entries' name fields match one requested name, with the same answer as
// SameName(requested, EntryNameView(field)) but fast enough to run over a million fields:
// a field whose text starts at its first byte is compared eight folded bytes at a time, and
// only a field that passes that (or starts with a trimmed byte) takes the general way.
// MatchesFully is kept out of line so the common refusal stays small in a scan's loop.
class TNameMatcher {
 public:
  explicit TNameMatcher(std::string_view requested);
  bool Matches(const char (&field)[NameLength]) const {
    return !(quick_ && Refuses(field, folded_[0], firstWordOtherBits_)) && MatchesFully(field);
  }
  // Calls found(i) for each matching field of `count` fields that lie `stride` bytes apart
  // from `first`, in order.
  template <typename Found>
  void Scan(const char* first, std::size_t stride, std::int32_t count, Found&& found) const {
    // Kept in locals so that the loop holds them in registers.
    const bool quick = quick_;
    const std::uint64_t folded = folded_[0], otherBits = firstWordOtherBits_;
    for (std::int32_t i = 0; i < count; ++i, first += stride) {
      const auto& field = *reinterpret_cast<const char(*)[NameLength]>(first);
      if (!(quick && Refuses(field, folded, otherBits)) && MatchesFully(field))
        found(i);
    }
  }

 private:
  static constexpr std::size_t kWords = NameLength / 8;
  static constexpr std::uint64_t kCaseBits = 0x2020202020202020ull;
  // Folding changes only the case bit, so bytes that differ in any other bit differ after
  // it too: most fields are turned away here, in a few instructions. A field whose first
  // byte is a blank or control byte holds its text further on, and is not.
  static bool Refuses(const char (&field)[NameLength], std::uint64_t folded,
                      std::uint64_t otherBits) {
    std::uint64_t word;
    std::memcpy(&word, field, 8);
    const unsigned char head = static_cast<unsigned char>(field[0]);
    return ((word ^ folded) & otherBits) != 0 && (head == 0 || head > 32);
  }
  // The whole comparison, for the few fields the first word does not turn away.
  bool MatchesFully(const char (&field)[NameLength]) const;

  std::string requested_;
  // Quick only for a requested text without blank or control bytes at either end: an
  // entry text never has them, so such a request can only equal a text that starts at the
  // field's first byte.
  bool quick_ = false;
  std::uint64_t folded_[kWords] = {};
  std::uint64_t mask_[kWords] = {};
  std::uint64_t firstWordOtherBits_ = 0;  // mask_[0] without the case bits
};

// The key under which SameName names are equal: the text with a-z folded onto A-Z.
std::string FoldedName(std::string_view text);

// The part of a path after its last separator; the whole path when it has none.
std::string FileNamePart(const std::string& path);
// Where that part starts in `path`: a view of it without a copy.
std::size_t FileNamePartStart(const std::string& path);

// A directory path with the platform's separator appended unless it already ends in one.
std::string DirectoryPathWithSeparator(const std::string& path);
