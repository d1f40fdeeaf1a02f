// The bytes of the small records the tool keeps beside a pair (a rebuild's mark, the record
// of the last change): little-endian numbers of 8 bytes and the checksum that tells a torn
// or altered record from a whole one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace archive {

void PutNumber(std::string& bytes, std::uint64_t value);
std::uint64_t NumberAt(std::string_view bytes, std::size_t at);
// FNV-1a, 64 bits: it tells a torn or altered record from a whole one, not a forger from
// the tool; the identities a record names are what a forger cannot know.
std::uint64_t RecordChecksum(std::string_view bytes);

}  // namespace archive
