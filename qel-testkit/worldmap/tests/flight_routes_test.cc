#include "qel_testkit/worldmap/flight_routes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "qel_testkit/worldmap/flying_vehicle.h"
#include "qel_testkit/worldmap/world.h"

namespace qel_testkit::worldmap {
namespace {

using A = FlightArea;

double leg(RoutePoint a, RoutePoint b) { return std::hypot(a.x - b.x, a.z - b.z); }

std::int16_t s16_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::int16_t v;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

// The tables lie back to back at their addresses as SVECTORs; the points the routes use lie in
// the area, each leg long enough to be seen travelled, the tables' unused last points far off,
// each leg along one axis and a whole number of either kind's steps long (else the step would
// pass its point for ever), and mode 4's last leg outlasts the 65-frame fade even at the fast
// kind's step (16 units).
TEST(RouteTables, TheRoutesKeepTheirCourseInsideTheAreaAndModeFourOutlastsItsFade) {
  const RouteTables t = route_tables();
  const Runs runs = t.runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].first, RouteTables::kMode3Route);
  EXPECT_EQ(runs[0].second.size(), 5u * 8);
  EXPECT_EQ(runs[1].first, RouteTables::kMode4Route);
  EXPECT_EQ(runs[0].first + runs[0].second.size(), runs[1].first);
  EXPECT_EQ(runs[1].second.size(), 8u * 8);
  EXPECT_EQ(s16_at(runs[1].second, 8 * 6), t.mode4[6].x);
  EXPECT_EQ(s16_at(runs[1].second, 8 * 6 + 4), t.mode4[6].z);
  EXPECT_EQ(s16_at(runs[1].second, 8 * 6 + 2), 0);
  const auto check = [](std::span<const RoutePoint> used, RoutePoint start, RoutePoint unused) {
    RoutePoint from = start;
    for (const RoutePoint& p : used) {
      EXPECT_GT(p.x, 0);
      EXPECT_LT(p.x, 16 * 2048);
      EXPECT_GT(p.z, 0);
      EXPECT_LT(p.z, 12 * 2048);
      EXPECT_GE(leg(from, p), 300) << p.x << ", " << p.z;
      EXPECT_TRUE(p.x == from.x || p.z == from.z) << p.x << ", " << p.z;
      EXPECT_EQ(static_cast<int>(leg(from, p)) % RouteTables::kStepMultiple, 0)
          << p.x << ", " << p.z;
      from = p;
    }
    EXPECT_GT(leg(used.back(), unused), 8000);
  };
  check(std::span(t.mode3).first(RouteTables::kMode3Used), RouteTables::kMode3Start, t.mode3[4]);
  check(std::span(t.mode4).first(RouteTables::kMode4Used), RouteTables::kMode4Start, t.mode4[7]);
  EXPECT_GT(leg(t.mode4[5], t.mode4[6]), 65 * 16);
}

// The area holds each feature where the sequences reach it: the arrival point on layer 3 in the
// channel inside the water, the water's layer round it, the plateau above the ceiling's reach,
// the basin below the lowest floor, and the dive's places inside the channel.
TEST(FlightArea, TheArrivalLiesInTheChannelAndTheHeightsPassTheFlightsLimits) {
  auto world = read_world(flight_world());
  ASSERT_TRUE(world) << world.error();
  const Terrain& t = world->areas[0].terrain;
  const auto layer = [&](std::int32_t x, std::int32_t z) {
    return static_cast<int>(t.attribute(x / 128, z / 128).front_layer);
  };
  EXPECT_EQ(layer(18743, 8674), A::kChannelLayer);
  EXPECT_EQ(t.cell(18743 / 128, 8674 / 128).water, 1);
  EXPECT_EQ(layer(18743 + 2000, 8674), A::kWaterLayer);
  EXPECT_EQ(layer(18743, 8674 - 1600), A::kWaterLayer);
  EXPECT_EQ(t.cell((18743 + 2000) / 128, 8674 / 128).water, 1);
  EXPECT_EQ(layer(1000, 1500), A::kLandLayer);
  // The ceiling is 640 units up and the clearance 32: the plateau's top clears neither.
  EXPECT_LT(A::kPlateauHeight * A::kHeightUnit, -640 + 32);
  EXPECT_EQ(t.height(A::kPlateau.x + 2, A::kPlateau.z + 2), A::kPlateauHeight);
  // The lowest floor is 32 units down and the clearance 32: the basin lies below both.
  EXPECT_GT(A::kBasinHeight * A::kHeightUnit, 64);
  EXPECT_EQ(t.height(A::kBasin.x + 2, A::kBasin.z + 2), A::kBasinHeight);
  const PathRegion arrival = dive_places().front();
  EXPECT_TRUE(arrival.x <= 18743 && 18743 < arrival.x + arrival.w && arrival.z <= 8674 &&
              8674 < arrival.z + arrival.h);
  for (const PathRegion& r : dive_places()) {
    EXPECT_EQ(r.kind, 2);
    for (const auto& [x, z] :
         {std::pair<int, int>{r.x, r.z}, std::pair<int, int>{r.x + r.w - 1, r.z + r.h - 1}})
      EXPECT_EQ(layer(x, z), A::kChannelLayer) << x << ", " << z;
  }
}

// The tower's mesh: horizontal floors over its whole footprint closer together than the flight's
// probe reaches above the vehicle (112 units), no more than the eight faces the probe records
// under any point, from the ground to above the ceiling's reach, all solid.
TEST(FlightArea, TheTowersFloorsLieWithinTheProbesReachFromGroundToCeiling) {
  const ObjectMesh m = tower_mesh();
  ASSERT_EQ(m.faces.size(), 2u * A::kTowerFloors);
  EXPECT_LT(A::kFloorSpacing, 112);
  EXPECT_LE(A::kTowerFloors, 8);
  std::set<int> floors;
  for (const MeshFace& f : m.faces) {
    EXPECT_EQ(f.attribute, kWallFace);
    const int y = m.vertices[f.vertices[0]].y;
    for (const std::int16_t v : f.vertices) {
      EXPECT_EQ(m.vertices[v].y, y);
      EXPECT_EQ(std::abs(m.vertices[v].x), 2 * A::kTowerHalfSide);
      EXPECT_EQ(std::abs(m.vertices[v].z), 2 * A::kTowerHalfSide);
    }
    floors.insert(y / 2);  // the mesh is drawn at half scale
  }
  ASSERT_EQ(floors.size(), static_cast<std::size_t>(A::kTowerFloors));
  EXPECT_EQ(*floors.rbegin(), 0);
  EXPECT_LE(*floors.begin(), -640);
  EXPECT_GT(*floors.begin(), -640 - 112);
  EXPECT_GT(tower_model().packet_bytes(), 0u);
}

// The mode rows run the open map in modes 2 to 5, each 12 bytes from the table's start by mode;
// the sequence groups are fresh, told apart by colour, and none is one of the vehicle's own.
TEST(FlightModes, RowsTwoToFiveRunTheOpenMapAndTheGroupsAreTheirOwn) {
  const Runs rows = flight_mode_rows(0x80071CDC);
  ASSERT_EQ(rows.size(), 4u);
  for (std::uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(rows[k].first, FlightModes::kModeTable + 12 * (k + 2));
    ASSERT_EQ(rows[k].second.size(), 12u);
    std::uint32_t w[3];
    std::memcpy(w, rows[k].second.data(), 12);
    EXPECT_EQ(w[0], 0x80071CDCu);
    EXPECT_EQ(w[1], FlightModes::kOpenStart);
    EXPECT_EQ(w[2], FlightModes::kOpenLeave);
  }
  std::set<std::uint32_t> records, colours;
  for (const auto& [n, e] : route_emitters()) {
    records.insert(n / 8);
    EXPECT_EQ(e.flags & 0x80, 0) << n;
    EXPECT_GT(e.max_particles, 0);
    if (n % 8 == 0) colours.insert(static_cast<std::uint32_t>(e.r | e.g << 8 | e.b << 16));
  }
  EXPECT_EQ(records,
            std::set<std::uint32_t>(RouteEmitters::kGroups.begin(), RouteEmitters::kGroups.end()));
  EXPECT_EQ(colours.size(), RouteEmitters::kGroups.size());
  for (const std::uint32_t g : FlyingVehicleEmitters::kGroups)
    EXPECT_FALSE(records.contains(g)) << g;
}

}  // namespace
}  // namespace qel_testkit::worldmap
