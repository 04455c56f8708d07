// Free flight in the world map run over the kit's flight area: the party boards the vehicle
// and it takes off; then scripted pad input flies it climbing and diving over a plateau higher
// than the ceiling allows, a basin lower than the lowest floor and into a solid tower, then
// seeded input flies it at random. Each loop frame the vehicle's slot words hold it between the
// ceiling and the floor (over the plateau, 32 units above its top) and outside the tower.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "qel_testkit/worldmap/flight_routes.h"
#include "qel_testkit/worldmap/flying_vehicle.h"
#include "tests/worldmap/run/worldmap_run.h"
#include "worldmap/global_addresses.h"
#include "worldmap_route_picture.h"

namespace worldmap_flight_bounds_test {
namespace {

using namespace worldmap_run;
using s16 = std::int16_t;
using A = wk::FlightArea;

constexpr u32 kFlyingSlot = 7;
constexpr u32 kPhase = 32, kPositionX = 40, kPositionY = 44, kPositionZ = 48, kVelocity = 96;
constexpr u32 kCylinderHitActor = game_globals::worldmap_cylinder_hit_actor;
constexpr s16 kFlying = 2;
constexpr std::uint16_t kFlyingKind = 3;
constexpr s16 kAhead = 160;
// Raw pad bits (the bytes swapped as the game reads them).
constexpr std::uint16_t kRawUp = 0x0010, kRawRight = 0x0020, kRawDown = 0x0040, kRawLeft = 0x0080;
constexpr std::uint16_t kRawR2 = 0x0200, kRawL1 = 0x0400, kRawR1 = 0x0800;
constexpr std::uint16_t kRawSpeed = 0x8000;  // the left face button
// d-pad down lifts the nose, up drops it.
constexpr std::uint16_t kClimb = kRawDown, kDive = kRawUp;
// The flight's limits in whole units: the ceiling, the lowest floor, the clearance.
constexpr s32 kCeiling = -640, kLowestFloor = 32, kClearance = 32;
constexpr s32 kCell = 128;

RunOptions bounds_options() {
  RunOptions o;
  o.world = wk::flight_world();
  wk::ObjectArea area = wk::flying_vehicle_area(kSpot[0] + kAhead, 0, kSpot[1], 1024);
  const auto tower = static_cast<s16>(area.models.size());
  area.models.push_back(wk::tower_model());
  area.meshes.resize(area.models.size());
  area.meshes.back() = wk::tower_mesh();
  // The map hides object 4 of a list of five or more: a far, plain one takes that place. Draw
  // mode 1 makes the tower's mesh solid; a placement holds the world's z negated.
  area.placements.push_back({tower, 0, 30000, 0, -20000, {0, 0, 0}});
  area.placements.push_back({tower, 1, A::kTowerX, 0, static_cast<s16>(-A::kTowerZ), {0, 0, 0}});
  o.objects = std::move(area);
  o.spawns = {{kFlyingSlot, wk::kFlyingVehicleSpawn}, {8, wk::kRotorsSpawn}};
  o.flying_place = {kSpot[0] + kAhead, 0, kSpot[1]};
  o.vehicle_heading = 1024;  // toward +x, along the line of the plateau, basin and tower
  o.return_flags = kFlyingKind;
  return o;
}

bool inside(const A::Cells& c, s32 x, s32 z, s32 margin) {
  return x >= (c.x - margin) * kCell && x < (c.x + c.width + margin) * kCell &&
         z >= (c.z - margin) * kCell && z < (c.z + c.depth + margin) * kCell;
}

struct Limits {
  int ceiling = 0, floor_over_basin = 0, over_plateau = 0, at_tower = 0, frames = 0;
};

class BoundsRun {
 public:
  explicit BoundsRun(WorldmapRun& run) : run_(run) {}
  u32 slot_word(u32 offset) {
    return run_.word(run_.word(kActorSlots) + kActorBytes * kFlyingSlot + offset);
  }
  s32 whole(u32 offset) { return static_cast<s32>(slot_word(offset)) >> 12; }
  s16 phase() { return static_cast<s16>(slot_word(kPhase)); }
  void buttons(std::uint16_t b) { run_.runtime().services().pads.ports[0].buttons = b; }

  // One loop frame under `pad`; the slot's words checked against the limits.
  void frame(std::uint16_t pad, Limits& seen) {
    buttons(pad);
    auto ran = run_.loop_frame();
    ASSERT_TRUE(ran) << ran.error();
    ASSERT_EQ(phase(), kFlying);
    const s32 x = whole(kPositionX), z = whole(kPositionZ);
    const s32 y20 = static_cast<s32>(slot_word(kPositionY));
    const s32 y = y20 >> 12;
    ++seen.frames;
    const std::string where = "at (" + std::to_string(x) + ", " + std::to_string(y) + ", " +
                              std::to_string(z) + ") frame " + std::to_string(seen.frames);
    ASSERT_LE(y20, kLowestFloor << 12) << "below the lowest floor " << where;
    const s32 plateau_top = A::kPlateauHeight * A::kHeightUnit;
    if (inside(A::kPlateau, x, z, 0)) {
      // Flat and higher than the ceiling allows: held at the clearance over its top.
      ASSERT_EQ(y20, (plateau_top - kClearance) << 12) << where;
      ++seen.over_plateau;
    } else if (inside(A::kPlateau, x, z, 1)) {
      ASSERT_GE(y, plateau_top - kClearance) << where;
    } else {
      ASSERT_GE(y20, kCeiling << 12) << "above the ceiling " << where;
    }
    seen.ceiling += y20 == kCeiling << 12;
    if (inside(A::kBasin, x, z, 0)) seen.floor_over_basin += y20 == kLowestFloor << 12;
    const s32 dx = x - A::kTowerX, dz = z - A::kTowerZ;
    ASSERT_FALSE(std::abs(dx) < A::kTowerHalfSide && std::abs(dz) < A::kTowerHalfSide)
        << "inside the tower " << where;
    if (std::abs(dx) < A::kTowerHalfSide + 40 && std::abs(dz) < A::kTowerHalfSide + 40 &&
        slot_word(kVelocity) == 0 && (pad & kRawSpeed) != 0)
      ++seen.at_tower;
  }

 private:
  WorldmapRun& run_;
};

// Boards, takes off, then flies the scripted course and the random flight; every frame within
// the limits, and the course reaching each of them.
TEST(WorldmapFlightBounds, FlightUnderThePadKeepsBetweenCeilingFloorAndTheSolidTower) {
  WorldmapRun run;
  auto started = run.start(bounds_options());
  ASSERT_TRUE(started) << started.error();
  BoundsRun b(run);
  for (int n = 0; n < 30; ++n) ASSERT_TRUE(run.frame());
  b.buttons(kPadUp);
  for (int n = 0; n < 60; ++n) ASSERT_TRUE(run.frame());
  ASSERT_EQ(run.runtime().memory().read_u8(kCylinderHitActor).value_or(0), kFlyingSlot);
  b.buttons(kPadCircle);
  for (int n = 0; n < 4; ++n) ASSERT_TRUE(run.frame());
  b.buttons(0);
  for (int n = 0; n < 1500 && b.phase() != kFlying; ++n) ASSERT_TRUE(run.frame());
  ASSERT_EQ(b.phase(), kFlying);
  Limits seen;
  // The course along +x: climbing over the plateau to the ceiling, diving over the basin to
  // its floor, then on into the tower.
  for (int n = 0; n < 90; ++n) {
    b.frame(kRawSpeed | kClimb, seen);
    if (HasFatalFailure()) return;
  }
  for (int n = 0; n < 300; ++n) {
    b.frame(kRawSpeed | kDive, seen);
    if (HasFatalFailure()) return;
  }
  for (int n = 0; n < 260; ++n) {
    b.frame(kRawSpeed | (n % 80 < 40 ? kClimb : kDive), seen);
    if (HasFatalFailure()) return;
  }
  // The vehicle held against the tower's wall, seen from behind: its picture.
  worldmap_route::expect_next_picture(
      run, [&] { b.frame(kRawSpeed, seen); }, "at_tower");
  if (HasFatalFailure()) return;
  EXPECT_GT(seen.ceiling, 5);
  EXPECT_GT(seen.floor_over_basin, 5);
  EXPECT_GT(seen.over_plateau, 5);
  EXPECT_GT(seen.at_tower, 20);
  // Seeded input: held runs of turns, pitch, speed and reverse.
  std::mt19937 random(20261229);
  const std::uint16_t choices[] = {kRawLeft, kRawRight, kRawL1, kRawR1, kClimb, kDive, kRawR2, 0};
  std::uint16_t pad = kRawSpeed;
  for (int n = 0; n < 3000; ++n) {
    if (n % 12 == 0) {
      pad = kRawSpeed;
      for (int k = 0; k < 2; ++k) pad |= choices[random() % std::size(choices)];
      if (random() % 6 == 0) pad &= static_cast<std::uint16_t>(~kRawSpeed);
    }
    b.frame(pad, seen);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace worldmap_flight_bounds_test
