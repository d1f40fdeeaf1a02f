// Finds the entries whose name text is SameName as a requested name (compared as the
// StoredNameText it would be stored under). A few lookups scan
// the table; past that an index is built once, so a run with many names costs entries +
// names, not entries × names.
//
// The index is an open-addressing table of name groups over table positions: no name is
// copied and nothing is allocated per entry, which keeps a large archive's index to a few
// flat arrays.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "LargeMemory.h"
#include "VyxArchive.h"

class TNameIndex {
 public:
  // `lookups` is how many names the caller expects to look up: past a few, the index is
  // built on the first lookup rather than after some scans.
  explicit TNameIndex(const TVYX3Archive& archive, std::size_t lookups = 0)
      : archive_(archive), indexed_(lookups > kScansBeforeIndexing) {}

  // Table positions of the matching entries in table order, marked ones included, valid
  // until the next call. Entries appended since the last call are seen; positions must not
  // shift while the index is in use.
  const std::vector<std::int32_t>& Find(std::string_view requested);

 private:
  static constexpr std::size_t kScansBeforeIndexing = 4;
  // A slot holds the last position of its group in the low half and the high half of the
  // group's name hash in the other, so a probe rarely has to compare names.
  static constexpr std::uint64_t kEmpty = ~std::uint64_t(0);
  static std::int32_t PositionIn(std::uint64_t slot) { return static_cast<std::int32_t>(slot); }
  void CatchUp();
  void Insert(std::int32_t position);
  void Rehash(std::size_t slotCount);
  std::string_view NameAt(std::int32_t position) const;
  // The slot of the group whose name is SameName as `name`, or the empty slot where it
  // would go; `hash` is HashFolded(name).
  std::size_t SlotOf(std::string_view name, std::uint64_t hash) const;

  const TVYX3Archive& archive_;
  bool indexed_;
  std::size_t scans_ = 0;
  std::int32_t indexedCount_ = 0;
  // Each group is a ring in table order: per slot its last position (or kEmpty), per
  // position the next one of its group, the last leading back to the first. One number a
  // slot keeps the index small, which matters more than a few instructions here: memory
  // first touched is dear.
  std::vector<std::uint64_t, TLargeAllocator<std::uint64_t>> last_;
  std::vector<std::int32_t, TLargeAllocator<std::int32_t>> next_;
  std::vector<std::int32_t> found_;  // what Find returns, kept to save an allocation a call
};
