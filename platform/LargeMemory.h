// Memory for tables of tens of kilobytes and up. Where the system offers it, such a block
// is backed by large pages: touching a table page by ordinary page costs one fault per
// 4 KiB, which on a virtual machine can cost more than the work done with the memory.
#pragma once

#include <cstddef>
#include <new>

namespace os {

// Raises std::bad_alloc when the memory cannot be had.
void* AllocateLarge(std::size_t bytes);
void FreeLarge(void* block, std::size_t bytes);

}  // namespace os

// A standard allocator over AllocateLarge, for containers that may grow large.
template <typename T>
class TLargeAllocator {
 public:
  using value_type = T;
  TLargeAllocator() noexcept = default;
  template <typename U>
  TLargeAllocator(const TLargeAllocator<U>&) noexcept {}
  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T))
      throw std::bad_alloc();
    return static_cast<T*>(os::AllocateLarge(count * sizeof(T)));
  }
  void deallocate(T* block, std::size_t count) noexcept { os::FreeLarge(block, count * sizeof(T)); }
  template <typename U>
  bool operator==(const TLargeAllocator<U>&) const noexcept {
    return true;
  }
  template <typename U>
  bool operator!=(const TLargeAllocator<U>&) const noexcept {
    return false;
  }
};
