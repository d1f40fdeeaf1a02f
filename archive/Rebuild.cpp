#include "Rebuild.h"

#include <algorithm>
#include <vector>

#include "SectorCoverage.h"

namespace archive {

namespace {

// Writes the sectors of `runs`, in order and with no gap, to `target` at its position, and
// tells `progress` of each run and the `runEntries` that lie in it.
void CopyRuns(os::TFileStream& source, const std::vector<TSectorRun>& runs, std::int64_t imgLength,
              os::TFileStream& target, const std::vector<std::int32_t>& runEntries,
              TRebuildProgress& progress) {
  // Small runs are gathered through one window of the old file into one buffer of the new
  // one, a window and a buffer a call instead of a call per run: a table of a million
  // one-sector entries has hundreds of thousands of runs. A run as large as the window
  // goes straight, inside the kernel where it can.
  constexpr std::int64_t kWindow = std::int64_t{1} << 20;
  std::vector<char> window(static_cast<std::size_t>(kWindow));
  std::vector<char> gathered;
  gathered.reserve(static_cast<std::size_t>(kWindow));
  std::int64_t windowStart = 0, windowEnd = 0;  // the bytes of the old file in `window`
  auto flush = [&] {
    target.WriteBuffer(gathered.data(), gathered.size());
    gathered.clear();
  };
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const TSectorRun& run = runs[i];
    const std::int64_t from = run.Start * SectorSize, length = (run.End - run.Start) * SectorSize;
    progress.Advance(runEntries[i], length);
    if (length >= kWindow) {
      flush();
      source.Seek(from);
      target.CopyFrom(source, length);
      continue;
    }
    if (from < windowStart || from + length > windowEnd) {
      windowStart = from;
      windowEnd = from + std::min(kWindow, imgLength - from);
      source.Seek(windowStart);
      source.ReadBuffer(window.data(), static_cast<std::size_t>(windowEnd - windowStart));
    }
    if (static_cast<std::int64_t>(gathered.size()) + length > kWindow)
      flush();
    const char* bytes = window.data() + (from - windowStart);
    gathered.insert(gathered.end(), bytes, bytes + length);
  }
  flush();
}

}  // namespace

TRebuildOutcome RebuildPair(TArchivePair& pair, TArchiveTable& table, TRebuildProgress& progress) {
  TRebuildOutcome outcome;
  os::TFileStream& img = pair.Img();
  const std::int64_t imgLength = img.Size();
  const std::int64_t imgSectors = (imgLength + SectorSize - 1) / SectorSize;
  // Every entry is moved, so the whole table is needed at once here.
  std::vector<TDirRecord> records;
  records.reserve(static_cast<std::size_t>(table.EntryCount()));
  TSectorCoverage coverage(imgSectors);
  table.ForEachEntry([&](const TArchiveEntry& e) {
    records.push_back(e);
    coverage.Add(e.Offset, e.Size);
    if (!outcome.PastTheEnd && e.Size > 0 &&
        SectorsToBytes(e.Offset) + SectorsToBytes(e.Size) > imgLength)
      outcome.PastTheEnd = e;
  });
  // Data that is not all there cannot be moved whole: nothing is written then. This also
  // keeps every run inside the file, so the copy never reads past its end.
  if (outcome.PastTheEnd)
    return outcome;

  const std::vector<TSectorRun>& runs = coverage.Runs();
  // Where each run starts in the new file: right after the one before it.
  std::vector<std::int64_t> newStarts;
  newStarts.reserve(runs.size());
  std::int64_t referenced = 0;
  for (const TSectorRun& run : runs) {
    newStarts.push_back(referenced);
    referenced += run.End - run.Start;
  }
  outcome.Freed = imgSectors - referenced;
  const bool packed = imgLength == referenced * SectorSize && (runs.empty() || runs[0].Start == 0);
  if (packed)
    return outcome;

  // How many entries lie in each run, and how many in none, for the progress line.
  std::vector<std::int32_t> runEntries(runs.size());
  std::int64_t empty = 0;
  for (TDirRecord& e : records) {
    if (e.Size == 0) {
      e.Offset = 0;  // covers nothing: any place is as good
      ++empty;
      continue;
    }
    const std::size_t run =
        static_cast<std::size_t>(std::upper_bound(runs.begin(), runs.end(), std::int64_t{e.Offset},
                                                  [](std::int64_t offset, const TSectorRun& r) {
                                                    return offset < r.Start;
                                                  }) -
                                 runs.begin()) -
        1;
    e.Offset = static_cast<std::uint32_t>(newStarts[run] + (e.Offset - runs[run].Start));
    ++runEntries[run];
  }

  pair.CommitRebuild(
      [&](os::TFileStream& target) {
        progress.Begin(static_cast<std::int64_t>(records.size()), referenced * SectorSize);
        progress.Advance(empty, 0);
        CopyRuns(img, runs, imgLength, target, runEntries, progress);
      },
      [&](os::TFileStream& target) { TArchiveTable::WriteRecords(target, records); });
  // The new DIR file holds every entry, the appended ones too; a dry run's pair wrote none.
  if (!pair.Dry())
    table.Committed(static_cast<std::int32_t>(records.size()));
  return outcome;
}

}  // namespace archive
