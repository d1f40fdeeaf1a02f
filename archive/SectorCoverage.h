// Counts the sectors of an IMG file that entries cover.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// Each sector counts once however many entries cover it, and sectors that records claim
// past the end of the file do not count. A record may claim four billion sectors, so the
// runs are merged rather than sectors counted one by one. A table this tool wrote comes in
// order of the runs' starts, each entry appended after the last, and then its runs merge as
// they arrive into a few; any other order is sorted at the end.
class TSectorCoverage {
 public:
  explicit TSectorCoverage(std::int64_t imgSectors) : imgSectors_(imgSectors) {}

  void Add(std::uint32_t offset, std::uint32_t size);
  // How many of the file's sectors the runs added so far cover.
  std::int64_t Referenced();

 private:
  std::int64_t imgSectors_;
  // Runs of sectors [first, second), cut at the end of the file; merged and in order of
  // their start as long as `inOrder`.
  std::vector<std::pair<std::int64_t, std::int64_t>> runs_;
  bool inOrder_ = true;
};
