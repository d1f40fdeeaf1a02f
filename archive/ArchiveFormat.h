// The on-disk format of an archive pair: an IMG file of 2048-byte sectors and a DIR file
// of 32-byte records (Offset, Size, Name), integers little-endian, no header anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace archive {

constexpr std::uint32_t SectorSize = 2048;
constexpr std::uint32_t DirRecordSize = 32;
constexpr std::uint32_t NameLength = 24;
// Where the name field begins in a record, after Offset and Size.
constexpr std::size_t NameOffset = 8;

// One DIR record as it lies in the file, byte for byte.
struct TDirRecord {
  std::uint32_t Offset = 0;    // first sector of the data in the IMG file
  std::uint32_t Size = 0;      // length of the data in whole sectors
  char Name[NameLength] = {};  // zero-padded; no terminator when all 24 bytes are used
};

inline std::uint32_t LoadLittleEndian32(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

inline void StoreLittleEndian32(unsigned char* bytes, std::uint32_t value) {
  bytes[0] = static_cast<unsigned char>(value);
  bytes[1] = static_cast<unsigned char>(value >> 8);
  bytes[2] = static_cast<unsigned char>(value >> 16);
  bytes[3] = static_cast<unsigned char>(value >> 24);
}

inline void DecodeRecord(const unsigned char* bytes, TDirRecord& record) {
  record.Offset = LoadLittleEndian32(bytes);
  record.Size = LoadLittleEndian32(bytes + 4);
  std::memcpy(record.Name, bytes + NameOffset, NameLength);
}

inline void EncodeRecord(const TDirRecord& record, unsigned char* bytes) {
  StoreLittleEndian32(bytes, record.Offset);
  StoreLittleEndian32(bytes + 4, record.Size);
  std::memcpy(bytes + NameOffset, record.Name, NameLength);
}

// Byte positions are formed in 64 bits, so archives past 4 GiB read and grow correctly.
inline std::int64_t SectorsToBytes(std::uint32_t sectors) {
  return static_cast<std::int64_t>(sectors) * SectorSize;
}

}  // namespace archive
