#pragma once

// The allocator of the JSON values. A reply builds and drops hundreds of small nodes (map
// nodes, arrays of two, the maps themselves) every call; taking them from per-thread free
// lists by size keeps the general allocator from reorganising freed memory on every reply.

#include <cstddef>
#include <limits>
#include <new>

namespace qel_core::json::pool {

// Blocks up to this size come from the free lists; larger ones go straight to `operator new`.
inline constexpr std::size_t kLargestPooled = 256;
// A thread keeps at most this many bytes of freed blocks of one size; the rest are released.
inline constexpr std::size_t kKeptBytesPerSize = 256 * 1024;

void* take(std::size_t bytes);
void give(void* block, std::size_t bytes) noexcept;

// Blocks of each size held by the calling thread's free lists (for tests).
std::size_t kept_blocks(std::size_t bytes) noexcept;

}  // namespace qel_core::json::pool

namespace qel_core::json {

template <typename T>
struct PooledAllocator {
  using value_type = T;

  PooledAllocator() noexcept = default;
  template <typename U>
  PooledAllocator(const PooledAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(pool::take(n * sizeof(T)));
  }
  void deallocate(T* block, std::size_t n) noexcept { pool::give(block, n * sizeof(T)); }

  template <typename U>
  bool operator==(const PooledAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace qel_core::json
