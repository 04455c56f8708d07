#include <gtest/gtest.h>

#include <vector>

#include "qel_core/json/json_allocator.h"

namespace qel_core::json {
namespace {

// Drains the calling thread's list of one size, so a test starts from none kept.
std::vector<void*> drain(std::size_t bytes) {
  std::vector<void*> taken;
  while (pool::kept_blocks(bytes) != 0) taken.push_back(pool::take(bytes));
  return taken;
}

void give_back(const std::vector<void*>& blocks, std::size_t bytes) {
  for (void* b : blocks) pool::give(b, bytes);
}

TEST(JsonAllocator, AFreedBlockServesTheNextRequestOfItsSize) {
  const auto held = drain(48);
  void* first = pool::take(48);
  pool::give(first, 48);
  EXPECT_EQ(pool::kept_blocks(48), 1u);
  EXPECT_EQ(pool::take(40), first);  // 33 to 48 bytes share one list
  EXPECT_EQ(pool::kept_blocks(48), 0u);
  pool::give(first, 48);
  give_back(held, 48);
}

TEST(JsonAllocator, KeepsABoundedAmountOfEachSize) {
  const auto held = drain(256);
  const std::size_t bound = pool::kKeptBytesPerSize / 256;
  std::vector<void*> blocks;
  for (std::size_t k = 0; k < bound + 10; k++) blocks.push_back(pool::take(256));
  give_back(blocks, 256);
  EXPECT_EQ(pool::kept_blocks(256), bound);
  give_back(held, 256);
}

}  // namespace
}  // namespace qel_core::json
