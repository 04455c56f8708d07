#include "qel_toolkit/blocks.h"

#include <array>
#include <cstdint>

namespace qel_toolkit::detail {
namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kLargest = 1024;
constexpr std::size_t kClasses = kLargest / kGranule;
// About four megabytes at most in each class: more than a panel's worth of any one size.
constexpr std::size_t kKeptBytes = std::size_t{4} << 20;

struct FreeBlock {
  FreeBlock* next;
};

class Blocks {
 public:
  ~Blocks() {
    gone = true;
    for (FreeBlock* head : free_) {
      while (head) {
        FreeBlock* next = head->next;
        ::operator delete(head);
        head = next;
      }
    }
  }
  void* take(std::size_t index) {
    FreeBlock* head = free_[index];
    if (!head) return ::operator new((index + 1) * kGranule);
    free_[index] = head->next;
    --counts_[index];
    // The next block of the class is cold: fetched now, it is at hand when asked for.
    if (head->next) __builtin_prefetch(head->next, 1);
    return head;
  }
  void give(void* block, std::size_t index) {
    if (counts_[index] >= most_kept(index)) {
      ::operator delete(block);
      return;
    }
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = free_[index];
    free_[index] = freed;
    ++counts_[index];
  }
  std::size_t kept(std::size_t index) const { return counts_[index]; }
  static std::size_t most_kept(std::size_t index) { return kKeptBytes / ((index + 1) * kGranule); }
  // Set once the thread's blocks are freed: a block outliving them goes to the system.
  static thread_local bool gone;

 private:
  std::array<FreeBlock*, kClasses> free_{};
  std::array<std::uint32_t, kClasses> counts_{};
};

thread_local bool Blocks::gone = false;
thread_local Blocks blocks;

// The class of a size, rounded up to whole granules; sizes of 0 share the smallest.
std::size_t class_of(std::size_t size) { return size == 0 ? 0 : (size - 1) / kGranule; }

}  // namespace

void* take_block(std::size_t size) {
  if (size > kLargest || Blocks::gone) return ::operator new(size);
  return blocks.take(class_of(size));
}

void give_block(void* block, std::size_t size) noexcept {
  if (!block) return;
  if (size > kLargest || Blocks::gone) {
    ::operator delete(block);
    return;
  }
  blocks.give(block, class_of(size));
}

std::size_t kept_blocks(std::size_t size) {
  if (size > kLargest || Blocks::gone) return 0;
  return blocks.kept(class_of(size));
}

std::size_t most_kept_blocks(std::size_t size) {
  return size > kLargest ? 0 : Blocks::most_kept(class_of(size));
}

}  // namespace qel_toolkit::detail
