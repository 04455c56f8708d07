#include "qel_toolkit/blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace qel_toolkit::detail {
namespace blocks_test {
namespace {

// A freed block waits for the next block of any size that rounds to its class, and of no other.
struct BlockCase {
  std::size_t given, taken;
  bool same_class;
};

const BlockCase kBlockCases[] = {
    {1, 16, true},     {17, 32, true},     {32, 17, true},  {16, 17, false}, {300, 304, true},
    {304, 320, false}, {1024, 1009, true}, {48, 64, false}, {0, 1, true},    {1024, 1025, false},
};

TEST(Blocks, AFreedBlockWaitsForTheNextOfItsSizeClassOnly) {
  for (const BlockCase& c : kBlockCases) {
    void* given = take_block(c.given);
    std::memset(given, 0xA5, c.given);
    const std::size_t before = kept_blocks(c.given);
    give_block(given, c.given);
    EXPECT_EQ(kept_blocks(c.given), before + (c.given <= 1024 ? 1 : 0)) << c.given;
    void* taken = take_block(c.taken);
    EXPECT_EQ(taken == given, c.same_class) << c.given << " then " << c.taken;
    EXPECT_EQ(kept_blocks(c.given), before + (c.same_class ? 0 : 1))
        << c.given << " then " << c.taken;
    // A block is as long as what was asked of it.
    std::memset(taken, 0x5A, c.taken);
    give_block(taken, c.taken);
  }
}

// A torn-down section's thousands of blocks of one size are kept up to the class's bound, and
// each is handed out again, aligned; the rest go back to the system.
TEST(Blocks, ManyBlocksOfOneSizeAreKeptUpToTheBound) {
  for (const std::size_t size : {std::size_t{96}, std::size_t{1024}}) {
    const std::size_t bound = most_kept_blocks(size);
    ASSERT_GT(bound, 1000u) << size;
    const std::size_t count = bound + 500 - kept_blocks(size);
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < count; ++i) blocks.push_back(take_block(size));
    for (void* block : blocks) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
      give_block(block, size);
    }
    EXPECT_EQ(kept_blocks(size), bound) << size;
    for (std::size_t i = 0; i < bound; ++i) blocks[i] = take_block(size);
    EXPECT_EQ(kept_blocks(size), 0u) << size;
    for (std::size_t i = 0; i < bound; ++i) give_block(blocks[i], size);
  }
  EXPECT_EQ(most_kept_blocks(1025), 0u);
}

// Each thread keeps its own blocks: one given back on a worker waits there, not on the thread
// that started it, and a thread starts with none of its own.
TEST(Blocks, EachThreadKeepsItsOwnBlocks) {
  for (const std::size_t size : {std::size_t{40}, std::size_t{700}}) {
    void* here = take_block(size);
    give_block(here, size);
    const std::size_t kept_here = kept_blocks(size);
    std::size_t worker_before = 99, worker_after = 99;
    void* from_worker = nullptr;
    std::thread worker([&] {
      worker_before = kept_blocks(size);
      void* block = take_block(size);
      std::memset(block, 0x3C, size);
      give_block(block, size);
      worker_after = kept_blocks(size);
      from_worker = take_block(size);
      give_block(from_worker, size);
    });
    worker.join();
    EXPECT_EQ(worker_before, 0u) << size;
    EXPECT_EQ(worker_after, 1u) << size;
    EXPECT_EQ(kept_blocks(size), kept_here) << size;
    void* taken = take_block(size);
    EXPECT_NE(taken, from_worker) << size;
    give_block(taken, size);
  }
}

}  // namespace
}  // namespace blocks_test
}  // namespace qel_toolkit::detail
