#include "SectorCoverage.h"

#include <algorithm>

void TSectorCoverage::Add(std::uint32_t offset, std::uint32_t size) {
  const std::int64_t start = offset;
  const std::int64_t end = std::min(start + size, imgSectors_);
  if (start >= end)
    return;
  if (inOrder_ && !runs_.empty() && start < runs_.back().first)
    inOrder_ = false;
  if (inOrder_ && !runs_.empty() && start <= runs_.back().second)
    runs_.back().second = std::max(runs_.back().second, end);
  else
    runs_.emplace_back(start, end);
}

std::int64_t TSectorCoverage::Referenced() {
  if (!inOrder_) {
    std::sort(runs_.begin(), runs_.end());
    inOrder_ = true;
  }
  std::int64_t referenced = 0;
  std::int64_t countedTo = 0;
  for (const auto& [start, end] : runs_) {
    const std::int64_t from = std::max(start, countedTo);
    if (from < end) {
      referenced += end - from;
      countedTo = end;
    }
  }
  return referenced;
}
