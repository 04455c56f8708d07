/*
 * Checks a least-recently-used cache whose budget is counted in bytes: which keys an insert
 * evicts, what it refuses, and how the byte and entry counts follow.
 */
#include "qel_disc/cache.h"

#include <gtest/gtest.h>

namespace qel_disc::cache {
namespace {

std::vector<std::uint8_t> bytes(std::size_t n, std::uint8_t v) {
  return std::vector<std::uint8_t>(n, v);
}

TEST(ByteLru, EvictsTheLeastRecentlyUsedByBytes) {
  ByteLru lru(10);
  EXPECT_TRUE(lru.insert(1, bytes(4, 1)));
  EXPECT_TRUE(lru.insert(2, bytes(4, 2)));
  ASSERT_TRUE(lru.get(1));  // 2 is now the oldest
  EXPECT_TRUE(lru.insert(3, bytes(4, 3)));
  EXPECT_FALSE(lru.get(2));
  EXPECT_EQ((*lru.get(1))[0], 1);
  EXPECT_EQ((*lru.get(3))[0], 3);
  EXPECT_EQ(lru.used(), 8u);
  // Replacing a key frees its old bytes first.
  EXPECT_TRUE(lru.insert(1, bytes(6, 9)));
  // Key 3's 4 bytes and the new 6 make exactly 10, so nothing more is evicted.
  EXPECT_EQ(lru.used(), 10u);
  EXPECT_EQ(lru.size(), 2u);
  EXPECT_EQ((*lru.get(1))[0], 9);
}

TEST(ByteLru, RefusesValuesLargerThanTheBudget) {
  ByteLru lru(10);
  EXPECT_TRUE(lru.insert(1, bytes(5, 1)));
  EXPECT_TRUE(lru.insert(2, bytes(5, 2)));
  // A refused value still drops the one held under its key, while key 2 stays.
  EXPECT_FALSE(lru.insert(1, bytes(11, 3)));
  EXPECT_FALSE(lru.contains(1));
  EXPECT_TRUE(lru.contains(2));
  EXPECT_EQ(lru.used(), 5u);
}

TEST(ByteLru, HoldsTwoHundredFourteenHunksInFourMebibytes) {
  ByteLru lru(4'194'304);
  // 214 hunks take 4,190,976 bytes, leaving 3,328, so the 215th evicts key 0.
  for (std::uint32_t k = 0; k < 214; ++k) lru.insert(k, bytes(19'584, 0));
  EXPECT_TRUE(lru.contains(0));
  lru.insert(214, bytes(19'584, 0));
  EXPECT_FALSE(lru.contains(0));
  EXPECT_EQ(lru.size(), 214u);
  EXPECT_LE(lru.used(), 4'194'304u);
}

}  // namespace
}  // namespace qel_disc::cache
