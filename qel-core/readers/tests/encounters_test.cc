/*
 * Checks that the platforming map ids are exactly the expected ones in ascending order, and that a
 * second call returns the same storage, not an equal copy.
 */
#include "qel_core/readers/encounters.h"

#include <gtest/gtest.h>

#include <vector>

namespace qel_core::encounters {
namespace {

TEST(PlatformingMaps, AreTheElevenMapsAscendingAndTheSameListOnEveryCall) {
  const auto first = platforming_maps();
  const auto again = platforming_maps();
  EXPECT_EQ(std::vector(first.begin(), first.end()),
            (std::vector<std::uint16_t>{22, 172, 173, 175, 407, 409, 412, 413, 414, 415, 416}));
  EXPECT_EQ(first.data(), again.data());
  EXPECT_EQ(first.size(), again.size());
}

}  // namespace
}  // namespace qel_core::encounters
