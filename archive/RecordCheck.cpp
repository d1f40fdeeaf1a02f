/*
 * Goes over the records once to find data past the end and repeated names, gathering the sector
 * runs on the way. A sweep over the sorted runs then finds the overlaps. Each run carries its
 * record's index, since sorting loses the table order.
 */
#include "RecordCheck.h"

#include <algorithm>

#include "EntryNames.h"
#include "NameIndex.h"

namespace archive {

TRecordFindings CheckRecords(const std::vector<TDirRecord>& records, std::int64_t imgBytes) {
  const std::size_t count = records.size();
  TRecordFindings findings;
  findings.PastTheEnd.resize(count);
  findings.Overlaps.assign(count, kNoRecord);
  findings.NameOf.assign(count, kNoRecord);

  struct TRun {
    std::int64_t Start, End;
    std::int32_t Record;
  };
  std::vector<TRun> runs;
  runs.reserve(count);
  TNameIndex names(count);
  std::vector<std::int32_t> firstOfName;
  for (std::size_t i = 0; i < count; ++i) {
    const TDirRecord& record = records[i];
    const std::int32_t at = static_cast<std::int32_t>(i);
    if (record.Size > 0) {
      const std::int64_t start = record.Offset, end = start + record.Size;
      findings.PastTheEnd[i] = end * SectorSize > imgBytes;
      runs.push_back({start, end, at});
    }
    const std::size_t name = names.Add(EntryNameView(record.Name));
    // Names are numbered from 0 as they first appear, so a number equal to the count so far means
    // a new one.
    if (name == firstOfName.size())
      firstOfName.push_back(at);
    else
      findings.NameOf[i] = firstOfName[name];
  }

  // In order of first sector, a run overlaps an earlier one exactly when it starts before
  // the furthest end so far.
  std::sort(runs.begin(), runs.end(), [](const TRun& a, const TRun& b) {
    return a.Start != b.Start ? a.Start < b.Start : a.Record < b.Record;
  });
  std::int64_t furthest = 0;
  std::int32_t reaching = kNoRecord;
  for (const TRun& run : runs) {
    if (reaching != kNoRecord && run.Start < furthest)
      findings.Overlaps[static_cast<std::size_t>(run.Record)] = reaching;
    // With runs 0-10, 2-4 and 6-8, the end stays 10 after 2-4, so 6-8 still names the first
    // record.
    if (run.End > furthest) {
      furthest = run.End;
      reaching = run.Record;
    }
  }
  return findings;
}

}  // namespace archive
