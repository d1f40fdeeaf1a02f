#include "UndoRecord.h"

#include <algorithm>
#include <cstring>

#include "RecordBytes.h"

namespace archive {

namespace {

constexpr std::string_view kMagic = "KESTOVAR UNDO 1\n";
constexpr std::size_t kChecksumAt = kUndoRecordSize - 8;
// The magic, the IMG file's identity and two lengths, two DIR files of four numbers each.
static_assert(kMagic.size() + 4 * 8 + 2 * 32 <= kChecksumAt, "the record's fields fit its size");

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;

std::uint64_t RotateLeft(std::uint64_t value, int bits) {
  return value << bits | value >> (64 - bits);
}

// The host's own byte order: a checksum is only ever compared on the machine that took it,
// since the identities beside it are that machine's too.
std::uint64_t WordAt(const unsigned char* bytes) {
  std::uint64_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

std::uint64_t Round(std::uint64_t lane, std::uint64_t word) {
  return RotateLeft(lane + word * kPrime2, 31) * kPrime1;
}

void PutDir(std::string& bytes, const TRecordedDir& dir) {
  PutNumber(bytes, dir.Identity.Volume);
  PutNumber(bytes, dir.Identity.File);
  PutNumber(bytes, static_cast<std::uint64_t>(dir.Size));
  PutNumber(bytes, dir.Checksum);
}

TRecordedDir DirAt(std::string_view bytes, std::size_t at) {
  TRecordedDir dir;
  dir.Identity.Volume = NumberAt(bytes, at);
  dir.Identity.File = NumberAt(bytes, at + 8);
  dir.Size = static_cast<std::int64_t>(NumberAt(bytes, at + 16));
  dir.Checksum = NumberAt(bytes, at + 24);
  return dir;
}

}  // namespace

// Four lanes of 64 bits, each taking every fourth word of a 32-byte block, so that the
// multiplications of the lanes overlap: a DIR file of millions of records costs little
// next to writing it.
void TContentChecksum::AddBlock(const unsigned char* block) {
  for (std::size_t lane = 0; lane < lanes_.size(); ++lane)
    lanes_[lane] = Round(lanes_[lane], WordAt(block + 8 * lane));
}

void TContentChecksum::Add(const void* data, std::size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  length_ += count;
  if (pendingCount_ > 0) {
    const std::size_t taken = std::min(count, kBlock - pendingCount_);
    std::memcpy(pending_.data() + pendingCount_, bytes, taken);
    pendingCount_ += taken;
    bytes += taken;
    count -= taken;
    if (pendingCount_ < kBlock)
      return;
    AddBlock(pending_.data());
    pendingCount_ = 0;
  }
  // The lanes in locals: stores to them could otherwise alias the bytes read.
  std::uint64_t a = lanes_[0], b = lanes_[1], c = lanes_[2], d = lanes_[3];
  for (; count >= kBlock; bytes += kBlock, count -= kBlock) {
    a = Round(a, WordAt(bytes));
    b = Round(b, WordAt(bytes + 8));
    c = Round(c, WordAt(bytes + 16));
    d = Round(d, WordAt(bytes + 24));
  }
  lanes_ = {a, b, c, d};
  std::memcpy(pending_.data(), bytes, count);
  pendingCount_ = count;
}

std::uint64_t TContentChecksum::Value() const {
  std::uint64_t hash = length_ * kPrime1;
  for (std::size_t lane = 0; lane < lanes_.size(); ++lane)
    hash = RotateLeft(hash ^ lanes_[lane], 27) * kPrime2 + static_cast<std::uint64_t>(lane);
  for (std::size_t i = 0; i < pendingCount_; ++i)
    hash = (hash ^ pending_[i]) * 1099511628211ull;
  hash ^= hash >> 33;
  hash *= kPrime2;
  hash ^= hash >> 29;
  return hash;
}

std::string EncodeUndoRecord(const TUndoRecord& record) {
  std::string bytes(kMagic);
  PutNumber(bytes, record.Img.Volume);
  PutNumber(bytes, record.Img.File);
  PutNumber(bytes, static_cast<std::uint64_t>(record.ImgBefore));
  PutNumber(bytes, static_cast<std::uint64_t>(record.ImgAfter));
  PutDir(bytes, record.Dir);
  PutDir(bytes, record.Kept);
  bytes.resize(kChecksumAt, '\0');
  PutNumber(bytes, RecordChecksum(bytes));
  return bytes;
}

std::optional<TUndoRecord> DecodeUndoRecord(std::string_view bytes) {
  if (bytes.size() != kUndoRecordSize || bytes.substr(0, kMagic.size()) != kMagic ||
      NumberAt(bytes, kChecksumAt) != RecordChecksum(bytes.substr(0, kChecksumAt)))
    return std::nullopt;
  TUndoRecord record;
  std::size_t at = kMagic.size();
  record.Img.Volume = NumberAt(bytes, at);
  record.Img.File = NumberAt(bytes, at + 8);
  record.ImgBefore = static_cast<std::int64_t>(NumberAt(bytes, at + 16));
  record.ImgAfter = static_cast<std::int64_t>(NumberAt(bytes, at + 24));
  record.Dir = DirAt(bytes, at + 32);
  record.Kept = DirAt(bytes, at + 64);
  return record;
}

}  // namespace archive
