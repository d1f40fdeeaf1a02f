/*
 * Formats the progress line and draws it in place on standard error. Begin sets the totals and
 * zeroes the counts, Advance adds each step and redraws when enough time has passed, and Clear
 * blanks what is there. They share shown_, the width now on the screen, which tells how many
 * characters have to be overwritten.
 */
#include "Progress.h"

#include <cstdio>

namespace tool {

namespace {

// Bytes in `unit` (a power of 1024) with one decimal, "12.3 MiB".
std::string InUnit(std::int64_t bytes, int unit) {
  static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  char text[48];
  if (unit == 0) {
    std::snprintf(text, sizeof text, "%lld B", static_cast<long long>(bytes));
  } else {
    const double scaled = static_cast<double>(bytes) / static_cast<double>(1LL << (10 * unit));
    std::snprintf(text, sizeof text, "%.1f %s", scaled, kUnits[unit]);
  }
  return text;
}

// The largest unit in which `bytes` is at least one.
int UnitOf(std::int64_t bytes) {
  int unit = 0;
  // Stops at 4, the last index of kUnits, so larger sizes stay in TiB. 1023 bytes give unit 0,
  // 1024 give unit 1.
  while (unit < 4 && bytes >= (std::int64_t{1} << (10 * (unit + 1))))
    ++unit;
  return unit;
}

}  // namespace

std::string ProgressText(std::int64_t entries, std::int64_t totalEntries, std::int64_t bytes,
                         std::int64_t totalBytes) {
  std::string text = "  " + std::to_string(entries) + "/" + std::to_string(totalEntries) +
                     (totalEntries == 1 ? " entry, " : " entries, ");
  if (totalBytes < 0)
    return text + InUnit(bytes, UnitOf(bytes));
  // Both figures use the total's unit so that they compare at a glance: 512 KiB of 2 MiB reads
  // "0.5 MiB/2.0 MiB".
  const int unit = UnitOf(totalBytes);
  return text + InUnit(bytes, unit) + "/" + InUnit(totalBytes, unit);
}

TProgress::TProgress(os::TSystem& system, std::int64_t start)
    : system_(system),
      console_(system.StderrIsConsole()),
      start_(start),
      drawnAt_(start - kProgressRedraw) {}

void TProgress::Begin(std::int64_t entries, std::int64_t bytes) {
  begun_ = true;
  totalEntries_ = entries;
  totalBytes_ = bytes;
  entries_ = 0;
  bytes_ = 0;
}

void TProgress::Advance(std::int64_t entries, std::int64_t bytes, std::int64_t now) {
  entries_ += entries;
  bytes_ += bytes;
  // The counts are already updated, so a step that draws nothing still shows in the next line
  // drawn.
  if (!console_ || !begun_ || now - start_ <= kProgressDelay || now - drawnAt_ < kProgressRedraw)
    return;
  std::string line = ProgressText(entries_, totalEntries_, bytes_, totalBytes_);
  // Taken before the padding: a line of 30 after one of 34 gets 4 blanks, yet shown_ becomes 30.
  const std::size_t width = line.size();
  // Blanks over what a longer line before left.
  if (width < shown_)
    line.append(shown_ - width, ' ');
  system_.WriteStderr("\r" + line);
  shown_ = width;
  drawnAt_ = now;
}

void TProgress::Clear() {
  if (shown_ == 0)
    return;
  system_.WriteStderr("\r" + std::string(shown_, ' ') + "\r");
  shown_ = 0;
}

}  // namespace tool
