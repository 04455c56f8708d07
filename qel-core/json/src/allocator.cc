// The JSON values' per-thread free lists of small blocks, by size.
#include <cstddef>
#include <cstdint>
#include <new>

#include "qel_core/json/json_allocator.h"

namespace qel_core::json::pool {
namespace {

constexpr std::size_t kGrain = 16;  // every block of `operator new` is aligned to this
constexpr std::size_t kSizes = kLargestPooled / kGrain;

struct FreeLists {
  void* head[kSizes] = {};
  std::uint32_t count[kSizes] = {};

  ~FreeLists();
};

// Values that outlive this thread's lists (statics destroyed after them, values handed over
// from a thread that has ended) go back to `operator delete`.
thread_local constinit bool lists_gone = false;
thread_local FreeLists lists;

FreeLists::~FreeLists() {
  for (void*& block : head) {
    while (block) {
      void* next = *static_cast<void**>(block);
      ::operator delete(block);
      block = next;
    }
  }
  lists_gone = true;
}

bool pooled(std::size_t bytes) { return bytes != 0 && bytes <= kLargestPooled; }
std::size_t size_index(std::size_t bytes) { return (bytes - 1) / kGrain; }
std::size_t block_size(std::size_t index) { return (index + 1) * kGrain; }

}  // namespace

void* take(std::size_t bytes) {
  if (!pooled(bytes)) return ::operator new(bytes);
  const std::size_t k = size_index(bytes);
  if (!lists_gone) {
    FreeLists& own = lists;
    if (void* block = own.head[k]) {
      own.head[k] = *static_cast<void**>(block);
      own.count[k] -= 1;
      return block;
    }
  }
  return ::operator new(block_size(k));
}

void give(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  if (!pooled(bytes) || lists_gone) {
    ::operator delete(block);
    return;
  }
  const std::size_t k = size_index(bytes);
  FreeLists& own = lists;
  if (own.count[k] >= kKeptBytesPerSize / block_size(k)) {
    ::operator delete(block);
    return;
  }
  *static_cast<void**>(block) = own.head[k];
  own.head[k] = block;
  own.count[k] += 1;
}

std::size_t kept_blocks(std::size_t bytes) noexcept {
  if (!pooled(bytes) || lists_gone) return 0;
  return lists.count[size_index(bytes)];
}

}  // namespace qel_core::json::pool
