// What the tool keeps beside a pair so that its last change can be undone: the DIR file as
// it was before that change, kept under a second name (a hard link, so keeping it costs
// no copy), and a small record of the change. The record names the identities, sizes and
// checksums of the DIR file the change left and of the kept one, and the IMG file's
// identity and its lengths before and after: an undo goes ahead only when the pair is
// exactly as the change left it and the kept file is exactly the one recorded, so nothing
// put beside a pair by anybody else can ever be undone into it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "System.h"

namespace archive {

// A checksum of a file's whole content, fed in pieces of any length. Fast enough to run
// over every DIR file a commit writes; it tells a changed file from the recorded one, the
// identities tell a planted file.
class TContentChecksum {
 public:
  void Add(const void* data, std::size_t count);
  std::uint64_t Value() const;

 private:
  static constexpr std::size_t kBlock = 32;
  void AddBlock(const unsigned char* block);
  std::array<std::uint64_t, 4> lanes_ = {0x9E3779B185EBCA87ull, 0xC2B2AE3D27D4EB4Full,
                                         0x165667B19E3779F9ull, 0x85EBCA77C2B2AE63ull};
  std::array<unsigned char, kBlock> pending_{};
  std::size_t pendingCount_ = 0;
  std::uint64_t length_ = 0;
};

// The checksums of the DIR file a commit replaces (its whole records; the commit adds a
// trailing remainder) and of the one it writes, taken as the table copies the records.
struct TDirChecksums {
  TContentChecksum Before;
  TContentChecksum After;
};

// One DIR file as the record names it.
struct TRecordedDir {
  os::TFileIdentity Identity;
  std::int64_t Size = 0;
  std::uint64_t Checksum = 0;
  bool operator==(const TRecordedDir& other) const {
    return Identity == other.Identity && Size == other.Size && Checksum == other.Checksum;
  }
};

struct TUndoRecord {
  os::TFileIdentity Img;
  std::int64_t ImgBefore = 0;  // the IMG file's length before the change
  std::int64_t ImgAfter = 0;   // and after it
  TRecordedDir Dir;            // the DIR file the change left
  TRecordedDir Kept;           // the DIR file before the change, kept beside the pair
};

// A fixed-size record with a checksum of its own, so a torn or altered one is no record.
inline constexpr std::size_t kUndoRecordSize = 128;
std::string EncodeUndoRecord(const TUndoRecord& record);
std::optional<TUndoRecord> DecodeUndoRecord(std::string_view bytes);

}  // namespace archive
