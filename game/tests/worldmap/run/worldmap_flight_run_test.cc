// The flying vehicle in the world map run: the game program booted from the kit's disc with the
// vehicle's objects in the area, its actor and its rotors' in the open map's slots 7 and 8, its
// place and kind in the saved game a step ahead of the party, and the party's models read as
// the map is entered. The party walks into it and boards on Circle; the rotors spin up, the
// follow camera turns and posts its take-off, and the climb ends in flight with the flight
// music heard. Landed again with Cross, it touches down, the area's music comes back and the
// ground vehicles carried aboard roll out 96 units along the heading the landing found clear.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "qel_testkit/worldmap/flying_vehicle.h"
#include "worldmap/global_addresses.h"
#include "worldmap_run.h"
#include "worldmap_run_audio.h"

namespace worldmap_flight_run_test {
namespace {

using namespace worldmap_run;
using s16 = std::int16_t;

constexpr u32 kMovementMode = game_globals::worldmap_movement_mode,
              kPartyCount = game_globals::worldmap_party_count;
constexpr u32 kCylinderHitActor = game_globals::worldmap_cylinder_hit_actor;
constexpr u32 kFlyingSlot = 7, kRotorsSlot = 8, kFollowCameraSlot = 9;
constexpr u32 kRequest = 4, kPhase = 32, kPositionY = 44;
constexpr s16 kTakeOffRequest = 11;
// The vehicle's phases, the rotors' full speed, the follow camera's phase once its take-off
// turn is done, a member carried aboard, the on-foot and in-flight movement modes.
constexpr s16 kFlying = 2, kClimb = 8, kRotorsFull = 3, kTurnDone = 3, kCarried = 2;
constexpr u32 kOnFoot = 1, kInFlight = 7;
constexpr u32 kKindFlying = 3;  // the saved kind that flies
constexpr s32 kFlightHeight = -480;
constexpr s16 kAhead = 160;  // the vehicle's place ahead of the party (the pad's up is +x here)
constexpr int kWalkToVehicle = 60, kTakeOffLimit = 1200;
constexpr s16 kDescent = 16, kParked = 1, kUnloaded = 1;
constexpr u32 kGroundVehicleSlots[3] = {4, 5, 6}, kOnGears = 2;
constexpr u32 kExitHeading = 120, kPositionX = 40, kPositionZ = 48;
constexpr s32 kUnloadDistance = 96;
constexpr int kLandingLimit = 600, kUnloadLimit = 120;

RunOptions flight_options() {
  RunOptions o;
  o.objects = wk::flying_vehicle_area(kSpot[0] + kAhead, 0, kSpot[1], 0);
  o.spawns = {{kFlyingSlot, wk::kFlyingVehicleSpawn}, {kRotorsSlot, wk::kRotorsSpawn}};
  o.flying_place = {kSpot[0] + kAhead, 0, kSpot[1]};
  o.return_flags = kKindFlying;
  return o;
}

// The same with the party's three ground vehicles in slots 4 to 6, stowed as the map opens.
RunOptions flight_with_gears_options() {
  RunOptions o = flight_options();
  o.spawns.push_back({4, {0x8008C530, 0x8008C844}});
  o.spawns.push_back({5, {0x8008D3F0, 0x8008D678}});
  o.spawns.push_back({6, {0x8008DD6C, 0x8008D678}});
  return o;
}

class FlightRun {
 public:
  explicit FlightRun(WorldmapRun& run) : run_(run) {}
  u32 slot_word(u32 n, u32 offset) {
    return run_.word(run_.word(kActorSlots) + kActorBytes * n + offset);
  }
  s16 phase(u32 n) { return static_cast<s16>(slot_word(n, kPhase)); }
  s32 x(u32 n) { return static_cast<s32>(slot_word(n, kPositionX)) >> 12; }
  s32 y(u32 n) { return static_cast<s32>(slot_word(n, kPositionY)) >> 12; }
  s32 z(u32 n) { return static_cast<s32>(slot_word(n, kPositionZ)) >> 12; }
  void buttons(std::uint16_t b) { run_.runtime().services().pads.ports[0].buttons = b; }
  // A button held for a few frames, then let go.
  void press(std::uint16_t b) {
    buttons(b);
    for (int n = 0; n < 4; ++n) ASSERT_TRUE(run_.frame());
    buttons(0);
  }
  // Walks the party up to the vehicle and boards it.
  void board() {
    buttons(kPadUp);
    for (int n = 0; n < kWalkToVehicle; ++n) ASSERT_TRUE(run_.frame());
    ASSERT_EQ(run_.runtime().memory().read_u8(kCylinderHitActor).value_or(0), kFlyingSlot);
    press(kPadCircle);
  }

 private:
  WorldmapRun& run_;
};

TEST(WorldmapFlightRun, ThePartyBoardsTheFlyingVehicleAndItTakesOffIntoFlight) {
  WorldmapRun run;
  auto started = run.start(flight_options());
  ASSERT_TRUE(started) << started.error();
  FlightRun f(run);
  for (int n = 0; n < 30; ++n) ASSERT_TRUE(run.frame());
  EXPECT_EQ(run.word(kPartyCount), 3u);
  EXPECT_EQ(run.word(kMovementMode), kOnFoot);
  const s32 parked_y = f.y(kFlyingSlot);
  // Walking up, the leader meets the vehicle's cylinder and stops there.
  f.board();
  if (HasFatalFailure()) return;
  // Aboard, the vehicle climbs one step and sleeps, its rotors spinning up, then climbs to its
  // flight height once the follow camera's turn is done (its request waiting in the slot);
  // then it flies.
  bool rotors_full_in_climb = false, take_off_posted = false;
  s32 first_climb_y = 0;
  int climb_frames = 0;
  std::size_t flight_from = 0;
  for (int n = 0; n < kTakeOffLimit && f.phase(kFlyingSlot) != kFlying; ++n) {
    flight_from = run.audio().size();
    auto ran = run.frame();
    ASSERT_TRUE(ran) << ran.error();
    if (f.phase(kFlyingSlot) != kClimb) continue;
    if (climb_frames++ == 0) first_climb_y = f.y(kFlyingSlot);
    rotors_full_in_climb |= f.phase(kRotorsSlot) == kRotorsFull;
    take_off_posted |= static_cast<s16>(f.slot_word(kFlyingSlot, kRequest)) == kTakeOffRequest;
  }
  ASSERT_EQ(f.phase(kFlyingSlot), kFlying) << "still phase " << f.phase(kFlyingSlot);
  EXPECT_EQ(first_climb_y, parked_y - 8) << "the boarding frame climbs one step";
  EXPECT_TRUE(rotors_full_in_climb);
  EXPECT_EQ(f.phase(kFollowCameraSlot), kTurnDone);
  EXPECT_TRUE(take_off_posted);
  EXPECT_EQ(f.y(kFlyingSlot), kFlightHeight);
  EXPECT_EQ(run.word(kMovementMode), kInFlight);
  for (const u32 member : {1u, 2u, 3u}) EXPECT_EQ(f.phase(member), kCarried) << member;
  // The flight's music from the climb's end (the area's, a fifth lower, plays as the map opens).
  for (int n = 0; n < 60; ++n) ASSERT_TRUE(run.frame());
  const double after = heard_pitch(run.audio(), flight_from, 1.0);
  ASSERT_GT(after, 0) << "nothing loud was heard in flight";
  EXPECT_NEAR(after / sine_at(7), 1.0, 0.02) << after << " Hz";
}

// Stopped in flight, Cross lands the vehicle: it comes down to the ground, the area's song (a
// fifth below the flight's) is heard again, and each ground vehicle ends 96 units from the
// vehicle's place along the exit heading, the party riding its gears.
TEST(WorldmapFlightRun, CrossInFlightLandsTheVehicleAndTheGroundVehiclesRollOut) {
  WorldmapRun run;
  auto started = run.start(flight_with_gears_options());
  ASSERT_TRUE(started) << started.error();
  FlightRun f(run);
  for (int n = 0; n < 30; ++n) ASSERT_TRUE(run.frame());
  f.board();
  if (HasFatalFailure()) return;
  for (int n = 0; n < kTakeOffLimit && f.phase(kFlyingSlot) != kFlying; ++n)
    ASSERT_TRUE(run.frame());
  ASSERT_EQ(f.phase(kFlyingSlot), kFlying);
  for (int n = 0; n < 30; ++n) ASSERT_TRUE(run.frame());
  const s32 ground = f.y(kFlyingSlot) + (-kFlightHeight);  // the kit's terrain lies near y = 0
  f.press(kPadCross);
  if (HasFatalFailure()) return;
  bool descended = false;
  for (int n = 0; n < kLandingLimit && f.phase(kFlyingSlot) != kParked; ++n) {
    ASSERT_TRUE(run.frame());
    descended |= f.phase(kFlyingSlot) == kDescent;
  }
  ASSERT_TRUE(descended) << "Cross started no landing";
  ASSERT_EQ(f.phase(kFlyingSlot), kParked);
  const std::size_t landed_from = run.audio().size();
  EXPECT_NEAR(f.y(kFlyingSlot), ground, 32) << "touched down on the terrain";
  const s32 h = static_cast<s32>(f.slot_word(kFlyingSlot, kExitHeading));
  ASSERT_TRUE(h >= 0 && h < 4096 && h % 256 == 0) << h;
  const double a = h * 2 * std::numbers::pi / 4096;
  const double px = f.x(kFlyingSlot) + std::sin(a) * kUnloadDistance;
  const double pz = f.z(kFlyingSlot) - std::cos(a) * kUnloadDistance;
  // The followers take their first step a frame after the player's vehicle.
  const auto unloaded = [&] {
    for (const u32 slot : kGroundVehicleSlots) {
      if (f.phase(slot) != kUnloaded) return false;
    }
    return true;
  };
  for (int n = 0; n < kUnloadLimit && !unloaded(); ++n) ASSERT_TRUE(run.frame());
  EXPECT_EQ(run.word(kMovementMode), kOnGears);
  for (const u32 slot : kGroundVehicleSlots) {
    EXPECT_EQ(f.phase(slot), kUnloaded) << slot;
    EXPECT_NEAR(f.x(slot), px, 6) << slot << " heading " << h;
    EXPECT_NEAR(f.z(slot), pz, 6) << slot << " heading " << h;
  }
  for (int n = 0; n < 60; ++n) ASSERT_TRUE(run.frame());
  const double after = heard_pitch(run.audio(), landed_from, 1.0);
  ASSERT_GT(after, 0) << "nothing loud was heard after the landing";
  EXPECT_NEAR(after / sine_at(0), 1.0, 0.02) << after << " Hz";
}

}  // namespace
}  // namespace worldmap_flight_run_test
