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
    done += static_cast<std::int64_t>(written);
    if (!status.Ok() || read < piece)
      return status;
  }
  return TStatus();
}

std::string TemporaryFileName(const std::string& directory, std::uint64_t processId) {
  static std::mt19937_64 random{std::random_device{}() ^ processId};
  static const char kDigits[] = "0123456789abcdef";
  std::uint64_t bits = random();
  std::string name = directory + ".kestovar-";
  for (int i = 0; i < 12; ++i, bits >>= 4)
    name += kDigits[bits & 15];
  return name + ".tmp";
}

}  // namespace os
