#include "qel_testkit/worldmap/scenes_12_14.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace qel_testkit::worldmap {
namespace {

std::uint16_t half_at(const TableRuns& runs, std::uint32_t address) {
  for (const auto& [start, bytes] : runs) {
    if (address >= start && address + 2 <= start + bytes.size()) {
      const std::size_t k = address - start;
      return static_cast<std::uint16_t>(bytes[k] | bytes[k + 1] << 8);
    }
  }
  ADD_FAILURE() << "no byte at " << std::hex << address;
  return 0;
}

// The directors have no bound of their own: each timeline must reach its end action.
TEST(Scenes12And14Tables, EachTimelineReachesItsEndWithinItsTable) {
  const auto& s12 = scene12_tables();
  EXPECT_NE(std::find(s12.states.begin(), s12.states.end(), 64), s12.states.end());
  const auto& s14 = scene14_tables();
  const auto end = std::find(s14.states.begin(), s14.states.end(), 11);
  ASSERT_NE(end, s14.states.end());
  EXPECT_EQ(std::vector<std::int16_t>(s14.states.begin(), end + 1),
            (std::vector<std::int16_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

// Read back at their console addresses: path 1's mark on its last point, path 2's and the rig's
// past their tables, the rig's last two points where scene 12's cue table lies.
TEST(Scenes12And14Tables, PathsAndMarksLieAtTheirAddresses) {
  const TableRuns r12 = scene12_tables().runs();
  EXPECT_EQ(half_at(r12, Scene12Tables::kCueStates + 2 * 7), 64);
  EXPECT_EQ(half_at(r12, Scene12Tables::kPath1 + 8 * 13 + 6), 0xFFFF);
  EXPECT_EQ(half_at(r12, Scene12Tables::kPath1 + 8 * 12 + 6), 0);
  EXPECT_EQ(half_at(r12, Scene12Tables::kPath2 + 8 * 7 + 6), 0xFFFF);
  EXPECT_EQ(half_at(r12, Scene12Tables::kPath2 + 8 * 6), static_cast<std::uint16_t>(-150));
  const TableRuns r14 = scene14_tables().runs();
  EXPECT_EQ(half_at(r14, Scene14Tables::kExhaustAngle + 2), 3200);
  EXPECT_EQ(half_at(r14, Scene14Tables::kRigPath + 8 * 10 + 6), 0xFFFF);
  EXPECT_EQ(Scene14Tables::kRigPath + 8 * 9, Scene12Tables::kCueStates);
  EXPECT_EQ(half_at(r14, Scene12Tables::kCueStates), 23450);
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(half_at(r14, Scene14Tables::kRigPath + 8 * k + 6), 0) << k;
  }
}

}  // namespace
}  // namespace qel_testkit::worldmap
