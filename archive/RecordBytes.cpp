/*
 * Stores numbers as eight bytes, lowest first, whatever the processor's order: 258 becomes 2, 1
 * and six zeros.
 */
#include "RecordBytes.h"

namespace archive {

void PutNumber(std::string& bytes, std::uint64_t value) {
  for (int i = 0; i < 8; ++i)
    bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The caller makes sure that eight bytes lie at `at`.
std::uint64_t NumberAt(std::string_view bytes, std::size_t at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

// 64-bit FNV-1a, in which the order of the bytes counts.
std::uint64_t RecordChecksum(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace archive
