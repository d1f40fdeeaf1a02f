/*
 * Gathers runs cut to the file's length and merges those that overlap or touch, so Referenced can
 * simply sum lengths. After a start out of order, Add only appends. Runs then sorts, merges and
 * lets Add merge again.
 */
#include "SectorCoverage.h"

#include <algorithm>

namespace archive {

void TSectorCoverage::Add(std::uint32_t offset, std::uint32_t size) {
  const std::int64_t start = offset;
  const std::int64_t end = std::min(start + size, imgSectors_);
  if (start >= end)
    return;
  if (inOrder_ && !runs_.empty() && start < runs_.back().Start)
    inOrder_ = false;
  if (inOrder_ && !runs_.empty() && start <= runs_.back().End)
    runs_.back().End = std::max(runs_.back().End, end);
  else
    runs_.push_back({start, end});
}

const std::vector<TSectorRun>& TSectorCoverage::Runs() {
  if (inOrder_)
    return runs_;
  std::sort(runs_.begin(), runs_.end(),
            [](const TSectorRun& a, const TSectorRun& b) { return a.Start < b.Start; });
  // The merged runs fill the front of the same vector; `merged` never passes the run being read,
  // so no unread run is overwritten.
  std::size_t merged = 0;
  for (const TSectorRun& run : runs_) {
    if (merged > 0 && run.Start <= runs_[merged - 1].End)
      runs_[merged - 1].End = std::max(runs_[merged - 1].End, run.End);
    else
      runs_[merged++] = run;
  }
  runs_.resize(merged);
  inOrder_ = true;
  return runs_;
}

std::int64_t TSectorCoverage::Referenced() {
  std::int64_t referenced = 0;
  for (const TSectorRun& run : Runs())
    referenced += run.End - run.Start;
  return referenced;
}

}  // namespace archive
