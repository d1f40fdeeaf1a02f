#include "LargeMemory.h"

#ifdef __linux__
#include <sys/mman.h>

#include <cstdint>
#endif

namespace os {

#ifdef __linux__

namespace {

constexpr std::size_t kLargePage = std::size_t(2) << 20;
// Below this a block comes from the ordinary heap; from it up, a mapping of its own in
// whole large pages, aligned so that each can be one. On the virtual machines this tool
// was measured on, touching a whole large page for the first time cost as much as
// touching about 13 small ones, side by side: a large page pays for itself from about
// 52 KiB. Where small pages are cheap, the price is zeroing one large page.
constexpr std::size_t kSmallest = std::size_t(64) << 10;

// Whole large pages, so that the tail given back starts on a page boundary.
std::size_t Rounded(std::size_t bytes) {
  return (bytes + kLargePage - 1) & ~(kLargePage - 1);
}

}  // namespace

void* AllocateLarge(std::size_t bytes) {
  if (bytes < kSmallest)
    return ::operator new(bytes);
  if (bytes > static_cast<std::size_t>(-1) / 2)
    throw std::bad_alloc();
  bytes = Rounded(bytes);
  const std::size_t length = bytes + kLargePage;
  void* mapped =
      ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED)
    throw std::bad_alloc();
  // Trim to an aligned start; the unused head and tail go back at once.
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kLargePage - 1) & ~(kLargePage - 1);
  const std::size_t head = aligned - start;
  if (head > 0)
    ::munmap(mapped, head);
  const std::size_t tail = length - head - bytes;
  if (tail > 0)
    ::munmap(reinterpret_cast<char*>(aligned) + bytes, tail);
  // Only advice: without large pages the block works the same, page by page.
  ::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void FreeLarge(void* block, std::size_t bytes) {
  if (block == nullptr)
    return;
  if (bytes < kSmallest) {
    ::operator delete(block);
    return;
  }
  ::munmap(block, Rounded(bytes));
}

#else

void* AllocateLarge(std::size_t bytes) {
  return ::operator new(bytes);
}

void FreeLarge(void* block, std::size_t) {
  ::operator delete(block);
}

#endif

}  // namespace os
