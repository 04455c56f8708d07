// The per-thread pools of small blocks for the toolkit's own objects.
#include "qel_toolkit/blocks.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace qel_toolkit::detail {

constinit thread_local KeptBlocks thread_blocks;

namespace {

// About four megabytes at most in each class: more than a panel's worth of any one size.
constexpr std::size_t kKeptBytes = std::size_t{4} << 20;

constexpr std::uint32_t most_kept(std::size_t index) {
  return static_cast<std::uint32_t>(kKeptBytes / ((index + 1) * KeptBlocks::kGranule));
}

// Set by the thread's first block given back, when its classes get their room.
constinit thread_local bool set_up = false;
// Set once the thread's blocks are freed: a block outliving them goes to the system.
constinit thread_local bool gone = false;

// Frees the thread's kept blocks as it ends.
struct Release {
  bool armed = false;
  ~Release() {
    gone = true;
    for (KeptBlocks::Free*& head : thread_blocks.free) {
      while (head) {
        KeptBlocks::Free* next = head->next;
        ::operator delete(head);
        head = next;
      }
    }
    std::fill(std::begin(thread_blocks.room), std::end(thread_blocks.room), 0);
  }
};

thread_local Release release;

}  // namespace

// A block for a class is as long as the class's largest size: it may go to any of them next.
void* take_block_slowly(std::size_t size) {
  if (size > KeptBlocks::kLargest) return ::operator new(size);
  return ::operator new((KeptBlocks::class_of(size) + 1) * KeptBlocks::kGranule);
}

void give_block_slowly(void* block, std::size_t size) noexcept {
  if (size > KeptBlocks::kLargest || gone) {
    ::operator delete(block);
    return;
  }
  const std::size_t index = KeptBlocks::class_of(size);
  if (!set_up) {
    set_up = true;
    release.armed = true;
    for (std::size_t i = 0; i < KeptBlocks::kClasses; ++i) thread_blocks.room[i] = most_kept(i);
  }
  if (thread_blocks.room[index] == 0) {
    ::operator delete(block);
    return;
  }
  give_block(block, size);
}

std::size_t kept_blocks(std::size_t size) {
  if (size > KeptBlocks::kLargest || !set_up || gone) return 0;
  const std::size_t index = KeptBlocks::class_of(size);
  return most_kept(index) - thread_blocks.room[index];
}

std::size_t most_kept_blocks(std::size_t size) {
  return size > KeptBlocks::kLargest ? 0 : most_kept(KeptBlocks::class_of(size));
}

}  // namespace qel_toolkit::detail
