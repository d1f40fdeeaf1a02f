// Packing the IMG file: every sector an entry covers, in order, with no gap between.
#pragma once

#include <cstdint>
#include <optional>

#include "ArchivePair.h"
#include "ArchiveTable.h"

namespace archive {

// What a rebuild did: the sectors it freed, or the entry it refused to move.
struct TRebuildOutcome {
  std::int64_t Freed = 0;
  // The first entry, in table order, whose sectors reach past the end of the IMG file:
  // its data is not all there, so nothing was written.
  std::optional<TArchiveEntry> PastTheEnd;
};

// What a rebuild tells of its copy as it goes, for a caller that shows a long run moving.
class TRebuildProgress {
 public:
  // The entries and bytes the copy has ahead of it.
  virtual void Begin(std::int64_t entries, std::int64_t bytes) = 0;
  // So many more entries and bytes are copied.
  virtual void Advance(std::int64_t entries, std::int64_t bytes) = 0;

 protected:
  ~TRebuildProgress() = default;
};

// Rewrites the pair's IMG file to hold exactly the sectors that the table's entries cover,
// packed in their order with no gap (shared sectors stay shared), and its DIR file with
// the new Offsets; the table is then the new DIR file. An archive already packed is not
// written; one with an entry past the end of its IMG file is refused. Both files are
// written whole beside the pair and swapped in after a durable commit mark, so a cut
// leaves the old pair or the new one; on failure the pair is as it was. `progress` hears of
// the copy as it goes; an archive already packed has none.
TRebuildOutcome RebuildPair(TArchivePair& pair, TArchiveTable& table, TRebuildProgress& progress);

}  // namespace archive
