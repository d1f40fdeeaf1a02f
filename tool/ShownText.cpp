#include "ShownText.h"

#include <cstdint>
#include <cstring>

namespace tool {

namespace {

bool IsControlByte(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return byte < 32 || byte == 127;
}

// Whether any of the eight bytes of `word` is a control byte, all eight at once: a byte
// below 32 borrows into its top bit when 32 is taken from it, and 127 is a zero byte once
// the word is xored with 127s. Bytes of 128 and more have their top bit set and never count.
bool HoldsControlByte(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kTops = kOnes * 0x80;
  const std::uint64_t dels = word ^ (kOnes * 127);
  return (((word - kOnes * 32) & ~word) | ((dels - kOnes) & ~dels)) & kTops;
}

// Whether any of the `size` bytes at `text` is a control byte, eight at a time: the last
// word overlaps the one before it where the size is no multiple of eight, and a text of
// fewer than eight bytes is padded with letters.
bool HoldsControlBytes(const char* text, std::size_t size) {
  std::uint64_t word = 0x4141414141414141u;
  if (size < 8) {
    std::memcpy(&word, text, size);
    return HoldsControlByte(word);
  }
  bool holds = false;
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    std::memcpy(&word, text + i, 8);
    holds |= HoldsControlByte(word);
  }
  std::memcpy(&word, text + size - 8, 8);
  return holds || HoldsControlByte(word);
}

}  // namespace

// Names and paths almost never hold a control byte: the bytes are copied whole, and only a
// text that holds one is gone through byte by byte. A list shows every name of the
// archive, so a look at each byte on its own would weigh on every line of it.
char* CopyShown(char* to, const char* from, std::size_t size) {
  if (size == 0)
    return to;  // an empty view may point nowhere, which memcpy must never be given
  std::memcpy(to, from, size);
  if (HoldsControlBytes(from, size)) {
    for (std::size_t i = 0; i < size; ++i) {
      if (IsControlByte(from[i]))
        to[i] = '?';
    }
  }
  return to + size;
}

std::string ShownText(std::string_view text) {
  std::string shown(text.size(), '\0');
  CopyShown(shown.data(), text.data(), text.size());
  return shown;
}

}  // namespace tool
