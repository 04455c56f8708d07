#pragma once

// Small blocks kept per thread for the toolkit's own small objects (property storage, the
// graph's edge lists, reactions, slot states). A section switch frees and makes them by the
// thousand; the system allocator keeps only a few freed blocks of a size at hand and merges the
// rest, so the next section's would each be carved out afresh. A block freed here waits for
// the next of its size class; past a cap a class gives its blocks back to the system.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace qel_toolkit::detail {

// The kept blocks of a thread, read inline: a section switch takes and gives them by the
// hundred thousand, and a call with its thread-local guard for each cost more than the work.
struct KeptBlocks {
  static constexpr std::size_t kGranule = 16;
  static constexpr std::size_t kLargest = 1024;
  static constexpr std::size_t kClasses = kLargest / kGranule;
  struct Free {
    Free* next;
  };
  // Plain arrays, not std::array: its operator[] tests its `this`, here the thread-local's
  // address, against null, and g++ 12 under both address and undefined sanitizers makes that
  // test from the flags the shadow check before it left, which reads "null" whenever the shadow
  // is clear. A thread-local's address is never null; named arrays take no such test.
  Free* free[kClasses]{};
  // How many more blocks each class keeps; 0 until the thread first gives one of the class
  // (the slow path sets it up) and again once the thread's blocks are freed.
  std::uint32_t room[kClasses]{};
  // The class of a size, rounded up to whole granules; sizes of 0 share the smallest.
  static constexpr std::size_t class_of(std::size_t size) {
    return size == 0 ? 0 : (size - 1) / kGranule;
  }
};
extern constinit thread_local KeptBlocks thread_blocks;
void* take_block_slowly(std::size_t size);
void give_block_slowly(void* block, std::size_t size) noexcept;

// A block of at least `size` bytes, aligned as operator new aligns; sizes above the largest
// class come from the system allocator.
inline void* take_block(std::size_t size) {
  if (size <= KeptBlocks::kLargest) {
    const std::size_t index = KeptBlocks::class_of(size);
    if (KeptBlocks::Free* head = thread_blocks.free[index]) {
      thread_blocks.free[index] = head->next;
      ++thread_blocks.room[index];
      // The next block of the class is cold: fetched now, it is at hand when asked for.
      if (head->next) __builtin_prefetch(head->next, 1);
      return head;
    }
  }
  return take_block_slowly(size);
}
// Gives back a block taken with the same size.
inline void give_block(void* block, std::size_t size) noexcept {
  if (!block) return;
  if (size <= KeptBlocks::kLargest) {
    const std::size_t index = KeptBlocks::class_of(size);
    if (thread_blocks.room[index] != 0) {
      auto* freed = static_cast<KeptBlocks::Free*>(block);
      freed->next = thread_blocks.free[index];
      thread_blocks.free[index] = freed;
      --thread_blocks.room[index];
      return;
    }
  }
  give_block_slowly(block, size);
}
// How many freed blocks of the size's class wait for their next use on this thread.
std::size_t kept_blocks(std::size_t size);
// The most a class keeps: about four megabytes of its blocks.
std::size_t most_kept_blocks(std::size_t size);

// An object made in a kept block of its size, and its end; for objects owned by a pointer.
template <class T, class... Args>
T* make_in_block(Args&&... args) {
  void* block = take_block(sizeof(T));
  try {
    return new (block) T(std::forward<Args>(args)...);
  } catch (...) {
    give_block(block, sizeof(T));
    throw;
  }
}
template <class T>
void drop_in_block(T* object) noexcept {
  object->~T();
  give_block(object, sizeof(T));
}
// A unique_ptr's deleter for an object from make_in_block.
struct DropInBlock {
  template <class T>
  void operator()(T* object) const noexcept {
    drop_in_block(object);
  }
};

// An allocator over the kept blocks, for allocate_shared and containers.
template <class T>
struct BlockAllocator {
  using value_type = T;
  BlockAllocator() = default;
  template <class U>
  BlockAllocator(const BlockAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(take_block(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { give_block(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const BlockAllocator<U>&) const {
    return true;
  }
};

}  // namespace qel_toolkit::detail
