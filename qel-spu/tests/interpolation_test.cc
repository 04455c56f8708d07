/*
 * Checks the 512-entry interpolation table through pinned entries, its ordering and its sums,
 * without interpolating any samples.
 */
#include "qel_spu/interpolation.h"

#include <gtest/gtest.h>

#include <numeric>

namespace qel_spu {
namespace {

const auto& T = kInterpolationTable;

TEST(InterpolationTable, StartsWithItsFixedRows) {
  for (int i = 0; i < 16; ++i) EXPECT_EQ(T[i], -1) << i;
  for (int i = 16; i < 23; ++i) EXPECT_EQ(T[i], 0) << i;
  EXPECT_EQ(T[255], 4807);
  EXPECT_EQ(T[256], 4871);
  EXPECT_EQ(T[511], 22963);
}

TEST(InterpolationTable, NeverDecreasesAfterTheZeros) {
  for (int i = 23; i < 512; ++i) EXPECT_LE(T[i - 1], T[i]) << i;
}

TEST(InterpolationTable, EveryPhaseSumsToUnity) {
  for (int i = 0; i < 256; ++i) {
    // At i = 0 this is 4807 + 22963 + 4871 - 1 = 32640.
    const int sum = T[255 - i] + T[511 - i] + T[256 + i] + T[i];
    EXPECT_GE(sum, 32639) << i;
    EXPECT_LE(sum, 32641) << i;
  }
}

TEST(InterpolationTable, SumsToTheDocumentedTotal) {
  // Phases i and 255 - i use the same four entries, so this total adds up 128 distinct phase sums.
  EXPECT_EQ(std::accumulate(T.begin(), T.end(), 0), 4177922);
}

}  // namespace
}  // namespace qel_spu
