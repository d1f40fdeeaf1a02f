// The runs of an IMG file's sectors that entries cover: what a list counts and what a
// rebuild keeps.
#pragma once

#include <cstdint>
#include <vector>

namespace archive {

struct TSectorRun {
  std::int64_t Start = 0;  // first sector
  std::int64_t End = 0;    // one past the last
};

// Each sector counts once however many entries cover it, and sectors that records claim
// past the end of the file do not count. A record may claim four billion sectors, so runs
// are merged rather than sectors counted one by one. A table this tool wrote comes in order
// of the runs' starts, each entry appended after the last, and then its runs merge as they
// arrive into a few; any other order is sorted and merged once, when the runs are asked for.
class TSectorCoverage {
 public:
  explicit TSectorCoverage(std::int64_t imgSectors) : imgSectors_(imgSectors) {}

  void Add(std::uint32_t offset, std::uint32_t size);
  // The covered runs so far, cut at the end of the file: in order, none touching another.
  const std::vector<TSectorRun>& Runs();
  // How many of the file's sectors the runs added so far cover.
  std::int64_t Referenced();

 private:
  std::int64_t imgSectors_;
  std::vector<TSectorRun> runs_;  // merged and in order of their start as long as `inOrder_`
  bool inOrder_ = true;
};

}  // namespace archive
