/*
 * Copies a byte range between open handles with the system's own reads and writes, and makes and
 * recognises temporary file names. Both name functions use the same constants, so the two stay in
 * step.
 */
#include "SystemShared.h"

#include <algorithm>
#include <memory>
#include <random>

#include "Interrupts.h"

namespace os {

TStatus CopyThroughBuffer(TSystem& system, THandle source, std::int64_t sourcePosition,
                          THandle target, std::int64_t targetPosition, std::int64_t count,
                          std::int64_t& done) {
  constexpr std::size_t kBuffer = 1 << 16;
  std::unique_ptr<char[]> buffer(new char[kBuffer]);
  // `done` is not reset: it carries in what the caller has already copied, so TPosixSystem::Copy
  // can continue here where the kernel stopped.
  while (done < count) {
    if (InterruptPending())
      return InterruptedStatus(TOperation::Write, "");
    const std::size_t piece =
        static_cast<std::size_t>(std::min<std::int64_t>(count - done, kBuffer));
    std::size_t read = 0;
    TStatus status = system.ReadAt(source, buffer.get(), piece, sourcePosition + done, read);
    if (!status.Ok())
      return status;
    std::size_t written = 0;
    status = system.WriteAt(target, buffer.get(), read, targetPosition + done, written);
    // Added before the status is checked, so that a failed write still reports the bytes it got
    // out.
    done += static_cast<std::int64_t>(written);
    // A short read ends the copy with success, leaving `done` below `count`.
    if (!status.Ok() || read < piece)
      return status;
  }
  return TStatus();
}

namespace {

constexpr std::string_view kTemporaryStart = ".kestovar-";
constexpr std::string_view kTemporaryEnd = ".tmp";
constexpr std::size_t kTemporaryDigits = 12;
constexpr std::string_view kDigits = "0123456789abcdef";

}  // namespace

std::string TemporaryFileName(const std::string& directory, std::uint64_t processId) {
  static std::mt19937_64 random{std::random_device{}() ^ processId};
  std::uint64_t bits = random();
  std::string name = directory + std::string(kTemporaryStart);
  // Four bits a digit, lowest first: bits ending in 0x2f give "f2" first.
  for (std::size_t i = 0; i < kTemporaryDigits; ++i, bits >>= 4)
    name += kDigits[bits & 15];
  return name + std::string(kTemporaryEnd);
}

bool IsTemporaryFileName(std::string_view name) {
  // The length, 10 + 12 + 4 = 26, is compared first, which keeps the substr positions in range.
  if (name.size() != kTemporaryStart.size() + kTemporaryDigits + kTemporaryEnd.size() ||
      name.substr(0, kTemporaryStart.size()) != kTemporaryStart ||
      name.substr(name.size() - kTemporaryEnd.size()) != kTemporaryEnd)
    return false;
  const std::string_view digits = name.substr(kTemporaryStart.size(), kTemporaryDigits);
  return digits.find_first_not_of(kDigits) == std::string_view::npos;
}

}  // namespace os
