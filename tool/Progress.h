// The line that shows a long run moving: entries and bytes done of the total, on standard
// error when it is a terminal, once the run has worked for more than a second. It is
// redrawn in place and cleared before any other line is written and at the end, so nothing
// of it stays on the screen; a log or a pipe never sees it.
#pragma once

#include <cstdint>
#include <string>

#include "System.h"

namespace tool {

// How long a run works before its progress is shown, and how often the line is redrawn.
constexpr std::int64_t kProgressDelay = 1000;
constexpr std::int64_t kProgressRedraw = 250;

// "  12/40 entries, 1.5 MiB/6.0 MiB": bytes in the unit the total fits, and without a
// total where it is not known (negative).
std::string ProgressText(std::int64_t entries, std::int64_t totalEntries, std::int64_t bytes,
                         std::int64_t totalBytes);

class TProgress {
 public:
  // `start` is when the run began, on the system's clock.
  TProgress(os::TSystem& system, std::int64_t start);
  ~TProgress() { Clear(); }
  // What the command has ahead of it; negative bytes where their total is not known.
  void Begin(std::int64_t entries, std::int64_t bytes);
  // Counts what was done and redraws the line where it is due; `now` is the clock's time.
  void Advance(std::int64_t entries, std::int64_t bytes, std::int64_t now);
  // Removes the line, where one is shown.
  void Clear();

 private:
  os::TSystem& system_;
  bool console_;
  std::int64_t start_;
  bool begun_ = false;
  std::int64_t totalEntries_ = 0;
  std::int64_t totalBytes_ = -1;
  std::int64_t entries_ = 0;
  std::int64_t bytes_ = 0;
  std::int64_t drawnAt_;
  std::size_t shown_ = 0;  // the width of the line on the screen; 0 when none is
};

}  // namespace tool
