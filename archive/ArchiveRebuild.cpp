// Packing the IMG file: every sector an entry covers, in order, with no gap between.
#include <algorithm>
#include <vector>

#include "Exceptions.h"
#include "VyxArchive.h"

namespace {

// A run of sectors that entries cover, in the old file and where it goes in the new one.
struct TSegment {
  std::int64_t Start = 0;  // first sector
  std::int64_t End = 0;    // one past the last
  std::int64_t NewStart = 0;
};

std::int64_t SectorsFor(std::int64_t bytes) {
  return (bytes + SectorSize - 1) / SectorSize;
}

// Writes the data of `segments`, in order and with no gap, to `target` at its position.
void CopySegments(TFileStream& source, const std::vector<TSegment>& segments,
                  std::int64_t imgLength, TFileStream& target) {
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
  for (const TSegment& s : segments) {
    const std::int64_t from = s.Start * SectorSize, length = (s.End - s.Start) * SectorSize;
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
    const char* run = window.data() + (from - windowStart);
    gathered.insert(gathered.end(), run, run + length);
  }
  flush();
}

}  // namespace

std::int32_t TVYX3Archive::FirstEntryPastTheEnd() const {
  const std::int64_t imgLength = ImgStream->Size();
  std::int32_t first = -1;
  ForEachEntry([&](const TArchiveEntry& e) {
    if (first < 0 && e.Size > 0 && SectorsToBytes(e.Offset) + SectorsToBytes(e.Size) > imgLength)
      first = e.Index;
  });
  return first;
}

std::int64_t TVYX3Archive::Rebuild() {
  // Every entry is moved, so the whole table is needed at once here.
  std::vector<TArchiveEntry> entries;
  entries.reserve(static_cast<std::size_t>(EntryCount()));
  ForEachEntry([&](const TArchiveEntry& e) { entries.push_back(e); });

  // The covered runs: sorted by start, overlapping and touching runs merged into one.
  std::vector<TSegment> segments;
  segments.reserve(entries.size());
  for (const TArchiveEntry& e : entries) {
    if (e.Size > 0)
      segments.push_back({e.Offset, std::int64_t{e.Offset} + e.Size, 0});
  }
  std::sort(segments.begin(), segments.end(),
            [](const TSegment& a, const TSegment& b) { return a.Start < b.Start; });
  std::size_t merged = 0;
  for (const TSegment& s : segments) {
    if (merged > 0 && s.Start <= segments[merged - 1].End)
      segments[merged - 1].End = std::max(segments[merged - 1].End, s.End);
    else
      segments[merged++] = s;
  }
  segments.resize(merged);
  std::int64_t referenced = 0;
  for (TSegment& s : segments) {
    s.NewStart = referenced;
    referenced += s.End - s.Start;
  }
  const std::int64_t imgLength = ImgStream->Size();
  const std::int64_t freed = SectorsFor(imgLength) - referenced;
  const bool packed =
      imgLength == referenced * SectorSize && (segments.empty() || segments.front().Start == 0);
  if (packed)
    return 0;

  for (TArchiveEntry& e : entries) {
    if (e.Size == 0) {
      e.Offset = 0;  // covers nothing: any place is as good
      continue;
    }
    const auto segment =
        std::upper_bound(segments.begin(), segments.end(), std::int64_t{e.Offset},
                         [](std::int64_t offset, const TSegment& s) { return offset < s.Start; }) -
        1;
    e.Offset = static_cast<std::uint32_t>(segment->NewStart + (e.Offset - segment->Start));
  }

  try {
    // Both new files whole and durable before anything is committed.
    {
      TFileStream img(System, RebuiltImgPath, TFileStream::TMode::CreateExclusive);
      img.CopyAccessRightsOf(ImgPath);
      CopySegments(*ImgStream, segments, imgLength, img);
      img.Sync();
    }
    {
      TFileStream dir(System, RebuiltDirPath, TFileStream::TMode::CreateExclusive);
      dir.CopyAccessRightsOf(DirPath);
      WriteEntries(dir, entries);
      dir.Sync();
    }
    SyncFolder(RebuiltImgPath);
    // The commit: once the mark is durable, the next open completes what is left.
    { TFileStream mark(System, RebuildMarkPath, TFileStream::TMode::CreateExclusive); }
    SyncFolder(RebuildMarkPath);
  } catch (const Exception&) {
    // Nothing was committed; what was written beside the pair goes again.
    System.Remove(RebuiltImgPath);
    System.Remove(RebuiltDirPath);
    System.Remove(RebuildMarkPath);
    throw;
  }
  Recover();  // swaps both files in, then removes the mark
  // The new DIR file holds every entry, the appended ones too.
  CommittedCount = static_cast<std::int32_t>(entries.size());
  Added.clear();
  CommittedImgLength = ImgStream->Size();
  return freed;
}
