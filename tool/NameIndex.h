// Finds the entries whose name text is SameName as a requested name. A few lookups scan
// the table; past that an index from folded name to positions is built once, so a run
// with many names costs entries + names, not entries × names.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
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
  void CatchUp();

  const TVYX3Archive& archive_;
  int scans_ = 0;
  bool indexed_ = false;
  std::int32_t indexedCount_ = 0;
  std::unordered_map<std::string, std::vector<std::int32_t>> positionsByName_;
};
