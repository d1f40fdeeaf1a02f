// Finds the entries whose name text is SameName as a requested name. A few lookups scan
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

#include "VyxArchive.h"

class TNameIndex {
 public:
  explicit TNameIndex(const TVYX3Archive& archive) : archive_(archive) {}

  // Table positions of the matching entries in table order, marked ones included. Entries
  // appended since the last call are seen; positions must not shift while it is in use.
  std::vector<std::int32_t> Find(const std::string& requested);

 private:
  static constexpr int kScansBeforeIndexing = 4;
  static constexpr std::int32_t kEmpty = -1;
  void CatchUp();
  void Insert(std::int32_t position);
  void Rehash(std::size_t slotCount);
  std::string_view NameAt(std::int32_t position, TArchiveEntry& entry) const;
  // The slot of the group whose name is SameName as `name`, or the empty slot where it
  // would go.
  std::size_t SlotOf(std::string_view name) const;

  const TVYX3Archive& archive_;
  int scans_ = 0;
  bool indexed_ = false;
  std::int32_t indexedCount_ = 0;
  std::size_t groups_ = 0;
  std::vector<std::int32_t> first_;  // per slot: the group's first position, or kEmpty
  std::vector<std::int32_t> last_;   // per slot: the group's last position
  std::vector<std::int32_t> next_;   // per position: the next position of its group
};
