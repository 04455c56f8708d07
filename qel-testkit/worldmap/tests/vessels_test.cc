/*
 * Checks the tables that drive the ferry, the airship and the rolling pairs, and the object list
 * they refer to. overlay_runs() can refuse its input, so its result is tested before use; on
 * success it gives the tables as pairs of address and bytes. vessel_area builds placements and
 * tables together, and the area test checks that the numbers in one fit the other.
 */
#include "qel_testkit/worldmap/vessels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace qel_testkit::worldmap {
namespace vessels_test {
namespace {

std::int16_t half(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::int16_t>(b[at] | b[at + 1] << 8);
}

TEST(VesselTables, TheRunsHoldEachTableAtItsAddressAndEndTheLinks) {
  VesselTables t;
  t.rolling_pairs[3] = {5, 6};
  t.airship_objects[9] = 40;
  t.airship_links = {{12, 0}, {12, 5}};
  t.waypoints_z[7] = 300;
  const auto runs = t.overlay_runs();
  ASSERT_TRUE(runs.has_value()) << runs.error();
  // The map sorts the runs by address, which the overlap walk at the end needs. Two runs at one
  // address would collapse into one, and the count of 7 would catch that.
  std::map<std::uint32_t, std::vector<std::uint8_t>> at(runs->begin(), runs->end());
  EXPECT_EQ(at.size(), 7u);
  EXPECT_EQ(at[VesselTables::kRollingPairs].size(), 40u);
  // A pair is two halfwords, so pair 3 starts at byte 12.
  EXPECT_EQ(half(at[VesselTables::kRollingPairs], 12), 5);
  EXPECT_EQ(half(at[VesselTables::kRollingPairs], 14), 6);
  EXPECT_EQ(half(at[VesselTables::kAirshipObjects], 18), 40);
  EXPECT_EQ(half(at[VesselTables::kWaypointsZ], 14), 300);
  const auto& links = at[VesselTables::kAirshipLinks];
  // The link table keeps its full 60 bytes, 15 places of 4, even with two links; the -1 mark then
  // follows them at byte 8.
  ASSERT_EQ(links.size(), 60u);
  EXPECT_EQ(half(links, 0), 12);
  EXPECT_EQ(half(links, 6), 5);
  EXPECT_EQ(half(links, 8), -1);
  // The runs do not overlap: each ends at or before the next one's address.
  std::uint32_t end = 0;
  for (const auto& [address, bytes] : at) {
    EXPECT_GE(address, end);
    end = address + static_cast<std::uint32_t>(bytes.size());
  }
}

TEST(VesselTables, ALinkListWithoutRoomForItsEndOrWithAnEarlyEndIsRefused) {
  VesselTables t;
  // Fifteen links fill the table and leave no place for the mark, while fourteen just fit. A
  // parent of -1 inside the list would read as the end and cut off the links behind it, so it is
  // refused too.
  t.airship_links.assign(15, {12, 0});
  EXPECT_FALSE(t.overlay_runs().has_value());
  t.airship_links.assign(14, {12, 0});
  EXPECT_TRUE(t.overlay_runs().has_value());
  t.airship_links[3].first = -1;
  EXPECT_FALSE(t.overlay_runs().has_value());
}

TEST(VesselAreas, TheTablesNameObjectsTheListHolds) {
  using O = VesselObjects;
  const VesselArea a = vessel_area(16000, 12000, 1000);
  ASSERT_EQ(a.placements.size(), static_cast<std::size_t>(O::kCount));
  EXPECT_GE(O::kAirship + O::kAirshipObjects, 0);
  EXPECT_LE(O::kAirship + O::kAirshipObjects, O::kFerry - O::kFerryParts);
  for (std::size_t area = 0; area < VesselTables::kAreas; ++area) {
    EXPECT_EQ(a.tables.airship_objects[area], O::kAirship);
    EXPECT_EQ(a.tables.ferry_objects[area], O::kFerry);
  }
  ASSERT_EQ(a.tables.airship_links.size(), 12u);
  for (const auto& [parent, child] : a.tables.airship_links) {
    EXPECT_EQ(parent, 12);
    // A child is bounded by the airship's own object count, not by the length of the whole
    // placement list.
    EXPECT_LT(child, O::kAirshipObjects);
  }
  // Distinct headings, and eight waypoints on the circle, a 45-degree turn apart.
  EXPECT_NE(a.placements[12].rotation[1], a.placements[14].rotation[1]);
  for (std::size_t k = 0; k < 8; ++k) {
    const double dx = a.tables.waypoints_x[k] - 16000.0, dz = a.tables.waypoints_z[k] - 12000.0;
    // Waypoints are whole numbers, so their distance from the centre may be off the radius by up
    // to one unit.
    EXPECT_NEAR(std::hypot(dx, dz), 1000.0, 1.0) << k;
  }
  // Waypoint 0 lies on the +x side, at 16000 + 1000. Waypoint 2 is two 45-degree steps on, at z =
  // 12000 - 1000.
  EXPECT_EQ(a.tables.waypoints_x[0], 17000);
  EXPECT_EQ(a.tables.waypoints_z[2], 11000);  // a quarter turn on: toward -z
}

TEST(VesselAreas, ALineRouteStepsAlongX) {
  VesselTables t;
  // The arguments are the first x, the fixed z and the step: waypoint 7 lands at 512 + 7 * 1024 =
  // 7680.
  set_line_route(t, 512, 9000, 1024);
  for (std::size_t k = 0; k < 8; ++k) {
    EXPECT_EQ(t.waypoints_x[k], 512 + 1024 * k);
    EXPECT_EQ(t.waypoints_z[k], 9000);
  }
}

}  // namespace
}  // namespace vessels_test
}  // namespace qel_testkit::worldmap
