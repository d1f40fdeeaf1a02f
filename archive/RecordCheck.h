// The faults a table's records can have that opening the pair never refuses: records whose
// sectors reach past the end of the IMG file, records that share sectors, and names that
// the name rule cannot tell apart. A test of the pair reports them; nothing else looks.
#pragma once

#include <cstdint>
#include <vector>

#include "ArchiveFormat.h"

namespace archive {

inline constexpr std::int32_t kNoRecord = -1;

// One entry per record, in table order.
struct TRecordFindings {
  // Whether the record's sectors reach past the end of the IMG file, so that reading its
  // data fails. A record of no sectors reaches nowhere.
  std::vector<bool> PastTheEnd;
  // A record that shares sectors with this one and starts no later (of those, the one that
  // reaches furthest), or kNoRecord. Of each two records that overlap, at least one names
  // another here.
  std::vector<std::int32_t> Overlaps;
  // The first record with the same name (SameName of the name texts), or kNoRecord.
  std::vector<std::int32_t> NameOf;
};

// Sorting by first sector finds every overlap and hashing names every repeated one: a large
// table costs little more than reading it.
TRecordFindings CheckRecords(const std::vector<TDirRecord>& records, std::int64_t imgBytes);

}  // namespace archive
