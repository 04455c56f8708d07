/*
 * Checks the block pool behind JSON values: reuse by size, the bound on what is kept, and values
 * that cross threads. The free lists belong to the calling thread and outlast a test, so tests
 * that count blocks drain a list first and hand the blocks back afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "qel_core/json.h"
#include "qel_core/json_allocator.h"

namespace qel_core::json {
namespace {

// Drains the calling thread's list of one size, so a test starts from none kept.
std::vector<void*> drain(std::size_t bytes) {
  // The blocks are held, not freed, so the caller must return them with the same size.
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
  // The count is exactly 1 only because the list was drained.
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
  // Ten more blocks than the bound are taken before any is returned, so the last ten returns meet
  // a full list and must not be kept.
  for (std::size_t k = 0; k < bound + 10; k++) blocks.push_back(pool::take(256));
  give_back(blocks, 256);
  EXPECT_EQ(pool::kept_blocks(256), bound);
  give_back(held, 256);
}

TEST(JsonAllocator, EmptyAndLargeRequestsAreNeverKept) {
  // Covers zero, the first size above the pooled range and a megabyte. Even a request for zero
  // bytes must give a pointer that can be handed back.
  for (const std::size_t bytes : {std::size_t{0}, pool::kLargestPooled + 1, std::size_t{1} << 20}) {
    void* block = pool::take(bytes);
    ASSERT_NE(block, nullptr);
    pool::give(block, bytes);
    EXPECT_EQ(pool::kept_blocks(bytes), 0u) << bytes;
  }
}

// Mixes many small nodes, a growing array and a long string, so blocks of different sizes are
// used.
Value document() {
  Value v = {{"actors", Value::array()}, {"name", "a text longer than the short-string room"}};
  for (int k = 0; k < 100; k++) v["actors"].push_back({{"index", k}, {"screen", {k, -k}}});
  return v;
}

TEST(JsonAllocator, ValuesMoveBetweenThreadsAndOutliveTheThreadThatMadeThem) {
  const std::string expected = write_compact(document());
  Value made_elsewhere;
  // join() comes before the value is read, so the maker's thread and its lists are gone by then.
  std::thread([&] { made_elsewhere = document(); }).join();
  EXPECT_EQ(write_compact(made_elsewhere), expected);
  made_elsewhere = Value();  // freed here, long after its thread ended

  Value made_here = document();
  std::string written;
  std::thread([&] {
    Value moved = std::move(made_here);
    written = write_compact(moved);
  }).join();  // destroyed on the other thread, whose lists then go at its end
  EXPECT_EQ(written, expected);
}

}  // namespace
}  // namespace qel_core::json
