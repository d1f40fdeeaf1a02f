/*
 * Turns a rebuild mark into a 128-byte record and back. Encoding lays down the magic, the state
 * and the four files, pads with zeros and ends with a checksum; decoding checks size, magic and
 * checksum before it reads a field. Both sides walk the files in the same order, so a change to
 * one needs the same change in the other.
 */
#include "RebuildMark.h"

#include <algorithm>
#include <cstring>

#include "RecordBytes.h"

namespace archive {

namespace {

constexpr std::string_view kMagic = "KESTOVAR MARK 1\n";
constexpr std::size_t kChecksumAt = kRebuildMarkSize - 8;
// The magic, the state, four files of three numbers each, then the checksum.
static_assert(kMagic.size() + 1 + 4 * 24 <= kChecksumAt, "the mark's fields fit its size");

void PutFile(std::string& bytes, const TMarkedFile& file) {
  PutNumber(bytes, file.Identity.Volume);
  PutNumber(bytes, file.Identity.File);
  PutNumber(bytes, static_cast<std::uint64_t>(file.Size));
}

TMarkedFile FileAt(std::string_view bytes, std::size_t at) {
  TMarkedFile file;
  file.Identity.Volume = NumberAt(bytes, at);
  file.Identity.File = NumberAt(bytes, at + 8);
  file.Size = static_cast<std::int64_t>(NumberAt(bytes, at + 16));
  return file;
}

}  // namespace

std::string EncodeMark(const TRebuildMark& mark) {
  std::string bytes(kMagic);
  bytes += static_cast<char>(mark.State);
  for (const TMarkedFile* file : {&mark.OldImg, &mark.OldDir, &mark.NewImg, &mark.NewDir})
    PutFile(bytes, *file);
  // The fields end at byte 113 (16 + 1 + 4 * 24); zeros fill the rest up to 120, and the checksum
  // covers them too.
  bytes.resize(kChecksumAt, '\0');
  PutNumber(bytes, RecordChecksum(bytes));
  return bytes;
}

std::optional<TRebuildMark> DecodeMark(std::string_view bytes) {
  // The size is tested first because NumberAt checks no bounds.
  if (bytes.size() != kRebuildMarkSize || bytes.substr(0, kMagic.size()) != kMagic ||
      NumberAt(bytes, kChecksumAt) != RecordChecksum(bytes.substr(0, kChecksumAt)))
    return std::nullopt;
  TRebuildMark mark;
  const char state = bytes[kMagic.size()];
  // Tested before the cast, so State only ever holds a named value.
  if (state != static_cast<char>(TRebuildMark::TState::Intent) &&
      state != static_cast<char>(TRebuildMark::TState::Committed))
    return std::nullopt;
  mark.State = static_cast<TRebuildMark::TState>(state);
  std::size_t at = kMagic.size() + 1;
  for (TMarkedFile* file : {&mark.OldImg, &mark.OldDir, &mark.NewImg, &mark.NewDir}) {
    *file = FileAt(bytes, at);
    at += 24;
  }
  return mark;
}

// Also true of an empty file's bytes, since all_of accepts an empty range.
bool HoldsNothing(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; });
}

}  // namespace archive
