// The mark a rebuild keeps beside its pair, and what it vouches for. A rebuild writes a new
// IMG file and a new DIR file beside the pair and swaps both in; the mark says which files
// those are and which pair they are for, so that a later run completes or undoes exactly
// this rebuild, and never takes in files that somebody else put beside the pair (extracted
// from another archive, unpacked from a download): those cannot name the identities of
// this pair's files, which the system gave out when they were made.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "System.h"

namespace archive {

struct TMarkedFile {
  os::TFileIdentity Identity;
  std::int64_t Size = 0;
  bool operator==(const TMarkedFile& other) const {
    return Identity == other.Identity && Size == other.Size;
  }
  bool operator!=(const TMarkedFile& other) const { return !(*this == other); }
};

struct TRebuildMark {
  // Intent: the rebuild is writing its files, nothing is committed; the files it names
  // under New are not known yet. Committed: both new files are whole and durable.
  enum class TState : std::uint8_t { Intent = 1, Committed = 2 };
  TState State = TState::Intent;
  TMarkedFile OldImg, OldDir;  // the pair as the rebuild found it
  TMarkedFile NewImg, NewDir;  // the files that take their places (Committed only)
};

// The mark's bytes: a fixed-size record with a checksum, written in one piece, so a cut
// leaves the whole of one state or the other.
inline constexpr std::size_t kRebuildMarkSize = 128;
std::string EncodeMark(const TRebuildMark& mark);
// The mark in `bytes`, or nothing when they are not one this tool wrote whole.
std::optional<TRebuildMark> DecodeMark(std::string_view bytes);
// Whether `bytes` hold nothing at all: a mark whose content a cut kept from the disk.
bool HoldsNothing(std::string_view bytes);

}  // namespace archive
