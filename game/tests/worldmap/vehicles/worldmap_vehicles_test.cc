// The ground vehicles: placement by the game data and the gear sprites, the player's vehicle
// under the pad, its requests and sequences, the two gears that follow it on the trail, and a
// scripted run of the whole party over the real walking and terrain code.
#include "tests/worldmap/party/worldmap_party_fixture.h"
#include "worldmap/global_addresses.h"
#include "worldmap_flying_ids.h"
#include "worldmap_vehicles_ids.h"

namespace worldmap_vehicles_test {
namespace {

using worldmap_party_test::WorldmapParty;
using namespace worldmap_party_test;

constexpr u32 kGearModels = game_globals::worldmap_gear_models;
constexpr u32 kRender = 60;
constexpr s32 kX = 1000, kZ = 1000;  // the player's place, whole units
constexpr u16 kParked = 0x0800;

// One frame of a scripted party run as the entry records it (slots 1 to 6).
struct PartyFrame {
  std::array<s16, 6> phase, hidden;
  s16 trail;
  s32 mode;
  std::array<std::array<s32, 2>, 6> place;
  std::array<u8, 3> in_gear, animation;
};

class Vehicles : public WorldmapParty {
 protected:
  void SetUp() override {
    WorldmapParty::SetUp();
    for (const auto& [address, bytes] : kit::gear_tables().runs()) put(address, bytes);
    for (u32 k = 0; k < 3; k++) set(kGearModels + 4 * k, 0x80071000 + 0x100 * k);
    vehicles(kit::VehicleState{});
    set(kPlayerPosition, w(kX * kUnit));
    set(kPlayerPosition + 8, w(kZ * kUnit));
    set(kPlayerHeading, 0);
    call(kResetTimers);
    set(kTables + 4, kRegions);  // the vehicle reads path table 1: the same regions
  }
  void vehicles(const kit::VehicleState& v) {
    for (const auto& [address, bytes] : v.runs()) put(address, bytes);
  }
  u16 spot(s32 m, u32 field) const {
    return half(kVehicleSpots + 6 * static_cast<u32>(m) + 2 * field);
  }
  u32 player_frame(u16 held = 0, u16 pressed = 0) {
    set_half(kPadHeld, held);
    set_half(kPadPressed, pressed);
    return call(kPlayerUpdate, {4});
  }
  void set_phase(s32 n, s16 p) { set_half(slot(n) + 32, static_cast<u16>(p)); }
  void set_request(s32 n, s16 code) { set_half(slot(n) + 4, static_cast<u16>(code)); }
  s16 counter(s32 n) const { return shalf(slot(n) + 34); }
  // The player's vehicle ridden at (kX, kZ) in movement mode 2, the whole party in the gears.
  void ride() {
    party({{0, 1, 2}, {1, 1, 1}, {0, 1, 2}});
    set(kMovementMode, 2);
    ASSERT_EQ(call(kPlayerStart, {4}), 1u);
    call(kSecondVehicleStart, {5});
    call(kThirdVehicleStart, {6});
    clear_log();
  }
  std::vector<Logged> calls_for(u32 tag, u32 a) const {
    std::vector<Logged> out;
    for (const Logged& l : log(tag))
      if (l.a == a) out.push_back(l);
    return out;
  }
  s32 reroll() const { return sword(kReroll); }
  // Scripted frames; `gear_cylinder`: the player's parked gear queues its cylinder.
  std::vector<PartyFrame> run_party(const std::vector<std::pair<u16, u16>>& pads,
                                    bool gear_cylinder = true, bool real_flying = false) {
    EXPECT_LE(pads.size(), kFrameCapacity);
    for (u32 f = 0; f < pads.size(); f++)
      set(kPads + 4 * f, static_cast<u32>(pads[f].first) << 16 | pads[f].second);
    call(kRunParty, {static_cast<u32>(pads.size()), kPads, kStates,
                     (gear_cylinder ? 1u : 0u) | (real_flying ? 2u : 0u)});
    std::vector<PartyFrame> out;
    for (u32 f = 0; f < pads.size(); f++) {
      const u32 r = kStates + kPartyRecordBytes * f;
      PartyFrame s{};
      for (u32 k = 0; k < 6; k++) {
        s.phase[k] = shalf(r + 2 * k);
        s.hidden[k] = shalf(r + 12 + 2 * k);
        s.place[k] = {sword(r + 32 + 8 * k), sword(r + 36 + 8 * k)};
      }
      s.trail = shalf(r + 24);
      s.mode = sword(r + 28);
      for (u32 k = 0; k < 3; k++)
        s.in_gear[k] = byte(r + 80 + k), s.animation[k] = byte(r + 84 + k);
      out.push_back(s);
    }
    return out;
  }
  std::array<s32, 3> trail(s32 i) const {
    const u32 p = kTrailPoints + 20 * static_cast<u32>(i & 31);
    return {sword(p), sword(p + 4), sword(p + 8)};
  }
};

// Absent, ridden, parked or stowed, and the gear sprite each vehicle that exists gets.
TEST_F(Vehicles, PlacementFollowsTheGameDataAndMakesTheGearSprite) {
  struct Case {
    const char* what;
    s32 n;
    u8 character, in_gear, gear;
    u16 flags, x, z;
    u32 result;
    bool sprite, hidden;
    s32 px, pz;  // whole units
    u16 flags_after;
    u8 animation;
  } cases[] = {
      {"no member, whatever else", 0, 0xFF, 1, 0, 0x0400, 50, 60, 3, false, true, 0, 0, 0x0400, 0},
      {"in the gear, unparked flags", 1, 1, 1, 1, 0x0001, 50, 60, 1, true, false, kX, kZ, 0x0400,
       0},
      {"in the gear, parked elsewhere", 2, 2, 1, 2, kParked, 50, 60, 1, true, false, kX, kZ, 0x0400,
       0},
      {"parked, spot read unsigned", 0, 0, 0, 0, kParked, 40000, 300, 1, true, false, 40000, 300,
       kParked, 3},
      {"in-gear value 2 is not in the gear", 1, 1, 2, 1, 0x2000, 70, 80, 1, true, false, 70, 80,
       0x2000, 3},
      {"stowed: a gear, no bit of 0x3C00", 2, 2, 0, 2, 0x0001, 50, 60, 1, true, true, 0, 0, 0x0001,
       3},
      {"no gear and not parked", 0, 0, 0, 255, 0x0001, 50, 60, 3, false, true, 0, 0, 0x0001, 0},
      {"a character past the records", 1, 40, 0, 1, 0x0001, 50, 60, 3, false, true, 0, 0, 0x0001,
       0},
  };
  const auto& gears = kit::gear_tables();
  for (const Case& c : cases) {
    kit::PartyState p;
    p.members[static_cast<u32>(c.n)] = c.character;
    p.in_gear[static_cast<u32>(c.n)] = c.in_gear;
    p.gears[static_cast<u32>(c.n)] = c.gear;
    party(p);
    kit::VehicleState v;
    v.spots[static_cast<u32>(c.n)] = {c.flags, c.x, c.z};
    vehicles(v);
    const u32 record = slot(4 + c.n);
    for (u32 k = 0; k < 128; k += 4) set(record + k, 0x11111111);
    clear_log();
    EXPECT_EQ(call(kPlaceVehicle, {record, w(c.n)}), c.result) << c.what;
    EXPECT_EQ(hidden(4 + c.n), c.hidden ? 1 : 0) << c.what;
    EXPECT_EQ(place(4 + c.n), (std::array<s32, 3>{c.px * kUnit, 0, c.pz * kUnit})) << c.what;
    EXPECT_EQ(word(record + 52), 0x11111111u) << "the fourth word is kept: " << c.what;
    EXPECT_EQ(spot(c.n, 0), c.flags_after) << c.what;
    const auto made = log(kSpriteCreated);
    ASSERT_EQ(made.size(), c.sprite ? 1u : 0u) << c.what;
    if (!c.sprite) {
      EXPECT_EQ(word(record + 76), 0x11111111u) << c.what;
      continue;
    }
    const u32 n = static_cast<u32>(c.n);
    EXPECT_EQ(made[0],
              (Logged{kSpriteCreated, 0x80071000 + 0x100 * n,
                      static_cast<u32>(gears.x[n]) << 16 | static_cast<u16>(gears.y[n]),
                      static_cast<u32>(gears.width[n]) << 16 | static_cast<u16>(gears.y2[n])}))
        << c.what;
    const u32 sprite = word(record + 76);
    EXPECT_EQ(log(kAnimationStarted),
              (std::vector<Logged>{{kAnimationStarted, sprite, c.animation, 0}}))
        << c.what;
    EXPECT_EQ(log(kScaleSet), (std::vector<Logged>{{kScaleSet, sprite, 8192, 0}})) << c.what;
    EXPECT_EQ(word(sprite + kRender), ~4u) << "only the render word's bit 2 cleared: " << c.what;
  }
}

TEST_F(Vehicles, TheStartsPlaceThePartysGearsByMovementMode) {
  struct Case {
    s32 mode;
    u8 in_gear;
    s16 phase;
    bool hidden, at_player;
  } cases[] = {
      {2, 1, 1, false, true}, {1, 1, 1, false, true},  {5, 1, 2, true, false},
      {7, 0, 2, true, false}, {1, 0, 0, false, false}, {0, 1, 0, false, true},
  };
  for (const Case& c : cases) {
    for (u32 k = 0; k < 8192; k += 4) set(kSlots + k, 0);
    party({{0, 1, 2}, {c.in_gear, c.in_gear, c.in_gear}, {0, 1, 2}});
    kit::VehicleState v;
    for (u32 m = 0; m < 3; m++) v.spots[m] = {kParked, static_cast<u16>(500 + 10 * m), 400};
    v.headings = {0xF000, 0x0100, 0x0200};
    vehicles(v);
    set(kMovementMode, w(c.mode));
    set(kPlayerHeading, 0x12340A00);
    for (u32 i = 0; i < 32; i++) set(kTrailPoints + 20 * i, 0);
    set_half(kTrailIndex, 9);
    EXPECT_EQ(call(kPlayerStart, {4}), 1u) << c.mode;
    EXPECT_EQ(call(kSecondVehicleStart, {5}), 1u);
    EXPECT_EQ(call(kThirdVehicleStart, {6}), 1u);
    for (const s32 n : {4, 5, 6}) {
      const s32 m = n - 4;
      EXPECT_EQ(phase(n), c.phase) << c.mode << " slot " << n;
      EXPECT_EQ(hidden(n), c.hidden ? 1 : 0) << c.mode << " slot " << n;
      EXPECT_EQ(shalf(slot(n) + 74), 12) << "speed";
      EXPECT_EQ(sword(slot(n) + 56), 0) << "no direction";
      const s32 x = c.at_player ? kX : c.in_gear == 1 ? kX : 500 + 10 * m;
      EXPECT_EQ(place(n)[0], x * kUnit) << c.mode << " slot " << n;
      // A ground start with the member in the gear takes the player's heading (low 16 bits),
      // the others keep the parked one; the saved spot and heading follow.
      const bool ridden = c.in_gear == 1 && c.mode >= 1 && c.mode <= 3;
      const s16 parked = static_cast<s16>(v.headings[static_cast<u32>(m)]);
      EXPECT_EQ(heading(n), ridden ? 0x0A00 : parked) << c.mode << " slot " << n;
      EXPECT_EQ(sword(slot(n) + 92), parked) << "facing, sign-extended";
      EXPECT_EQ(spot(m, 1), static_cast<u16>(place(n)[0] >> 12));
      EXPECT_EQ(half(kParkedHeadings + 2 * static_cast<u32>(m)), static_cast<u16>(heading(n)));
    }
    EXPECT_EQ(sword(slot(5) + 88), 15);
    EXPECT_EQ(sword(slot(6) + 88), 31);
    // Only the player's vehicle, ridden, fills the trail and gives the camera its target.
    const bool ridden = c.in_gear == 1 && c.mode >= 1 && c.mode <= 3;
    EXPECT_EQ(shalf(kTrailIndex), ridden ? 0 : 9) << c.mode;
    for (s32 i = 0; i < 32; i++)
      EXPECT_EQ(trail(i)[0], ridden ? kX * kUnit : 0) << c.mode << " point " << i;
    if (ridden) {
      EXPECT_EQ(sword(kFollowTarget), kX * kUnit);
      EXPECT_EQ(half(kFollowHeading), 0x0A00);
    }
  }
}

TEST_F(Vehicles, ResumesHideTheGearsAboardTheFlyingVehicleAndKeepThePhase) {
  party({{0, 1, 0xFF}, {1, 0, 0}, {0, 1, 2}});
  for (const s32 mode : {2, 4, 7, 8}) {
    set(kMovementMode, w(mode));
    for (const s32 n : {4, 5, 6}) set_phase(n, 49);
    EXPECT_EQ(call(kPlayerResume, {4}), 1u);
    EXPECT_EQ(call(kSecondVehicleResume, {5}), 1u) << "stowed";
    EXPECT_EQ(call(kThirdVehicleResume, {6}), 3u) << "no member";
    EXPECT_EQ(hidden(4), mode >= 4 && mode <= 7 ? 1 : 0) << mode;
    EXPECT_EQ(hidden(5), 1) << mode;
    EXPECT_EQ(phase(4), 49);
    EXPECT_EQ(phase(5), 49);
  }
}

TEST_F(Vehicles, TheDpadDrivesRelativeToTheCameraYaw) {
  ride();
  struct Case {
    u16 yaw, held;
    s32 heading;  // the heading after the frame
    bool moves;
  } cases[] = {
      {0x1234, kUp, 0x1234, true},  // straight up keeps all 16 bits of the yaw
      {0x123, kRight, 0x523, true},
      {0x123, kUp | kRight, 0x323, true},
      {0x1123, kDown, 0x923, true},
      {0x123, kRight | kDown, 0x723, true},
      {0x123, kLeft, 0xD23, true},
      {0x123, kUp | kLeft, 0xF23, true},
      {0x123, kDown | kLeft, 0xB23, true},
      {0x123, kUp | kDown, 0x777, true},  // contradictory: along the old heading
      {0x123, kLeft | kRight | kDown, 0x777, true},
      {0x123, 0, 0x777, false},
  };
  for (const Case& c : cases) {
    set_place(4, kX * kUnit, kZ * kUnit);
    set_half(slot(4) + 72, 0x777);
    set_half(kCameraAngle + 2, c.yaw);
    const s16 index = shalf(kTrailIndex);
    const s32 before = reroll();
    set(kFootprintCount, 0);
    player_frame(c.held);
    EXPECT_EQ(heading(4), static_cast<s16>(c.heading)) << c.held;
    EXPECT_EQ(sword(slot(4) + 56), 0) << "the direction is cleared after the frame";
    EXPECT_EQ(word(kFootprintCount), 1u);
    EXPECT_EQ(shalf(kFootprintList + 2), 1) << "a shape-1 footprint";
    EXPECT_EQ(spot(0, 1), static_cast<u16>(place(4)[0] >> 12));
    EXPECT_EQ(half(kParkedHeadings), static_cast<u16>(c.heading));
    if (!c.moves) {
      EXPECT_EQ(place(4)[0], kX * kUnit);
      EXPECT_EQ(place(4)[2], kZ * kUnit);
      EXPECT_EQ(shalf(kTrailIndex), index) << "no trail point without a direction";
      EXPECT_EQ(reroll(), before) << "no encounter step";
      EXPECT_EQ(animation(4), 0);
      continue;
    }
    // 12 units along (sin h, -cos h), from the rules.
    const double a = 2 * std::numbers::pi * (c.heading & 0xFFF) / 4096.0;
    EXPECT_NEAR(place(4)[0] - kX * kUnit, 12 * kUnit * std::sin(a), 96) << c.held;
    EXPECT_NEAR(place(4)[2] - kZ * kUnit, -12 * kUnit * std::cos(a), 96) << c.held;
    EXPECT_EQ(shalf(kTrailIndex), (index + 1) & 31) << c.held;
    EXPECT_EQ(trail(shalf(kTrailIndex)), place(4)) << c.held;
    EXPECT_EQ(half(kTrailPoints + 20 * static_cast<u32>(shalf(kTrailIndex)) + 16),
              static_cast<u16>(c.heading));
    EXPECT_NE(reroll(), before) << "an encounter step: " << c.held;
    EXPECT_EQ(animation(4), 1) << c.held;
    EXPECT_EQ(sword(kFollowTarget), place(4)[0]);
    EXPECT_EQ(half(kFollowHeading), static_cast<u16>(c.heading));
  }
}

TEST_F(Vehicles, TheButtonsBoardEnterOrAskForTheMenu) {
  ride();
  struct Case {
    const char* what;
    u16 pressed;
    u8 hit;
    s16 name, destination;
    s16 phase;
    bool ended, menu;
  } cases[] = {
      {"Circle, a cylinder hit and a name: the cylinder wins", kCircle, 1, 5, -1, 8, false, false},
      {"Circle and a name: the place is entered", kCircle, 0, 5, -1, 1, true, false},
      {"Circle and Triangle, neither: the menu", kCircle | kTriangle, 0, -1, -1, 1, false, true},
      {"Triangle while a destination shows", kTriangle, 0, -1, 3, 1, false, false},
      {"Triangle while a name shows", kTriangle, 0, 5, -1, 1, false, false},
      {"Triangle alone", kTriangle, 0, -1, -1, 1, false, true},
  };
  for (const Case& c : cases) {
    set_phase(4, 1);
    set_place(4, kX * kUnit, kZ * kUnit);
    set(kLoopRunning, 1);
    set(kLoopResult, 7);
    set(kMenuRequested, 0);
    set_byte(kCylinderHit, c.hit);
    set_byte(kCylinderHitActor, 7);
    set_half(kPathName, static_cast<u16>(c.name));
    set_half(kDestinationName, static_cast<u16>(c.destination));
    set_half(kCylinderCount, 3);
    const s16 index = shalf(kTrailIndex);
    player_frame(kUp, c.pressed);
    EXPECT_EQ(phase(4), c.phase) << c.what;
    EXPECT_EQ(sword(kLoopRunning), c.ended ? 0 : 1) << c.what;
    EXPECT_EQ(sword(kLoopResult), c.ended ? 0 : 7) << c.what;
    EXPECT_EQ(sword(kMenuRequested), c.menu ? 1 : 0) << c.what;
    EXPECT_EQ(shalf(kCylinderCount), 0) << "the queue emptied: " << c.what;
    const bool drove = c.phase == 1 && !c.ended;
    EXPECT_EQ(place(4)[2] != kZ * kUnit, drove) << c.what;
    EXPECT_EQ(shalf(kTrailIndex), drove ? (index + 1) & 31 : index) << c.what;
  }
}

TEST_F(Vehicles, ACylinderWithinItsRadiusRefusesTheStep) {
  ride();
  // A cylinder of radius 10 to -z, touched within 16 units of the two radii: a 12-unit step
  // brings the vehicle's 24-unit body to touch it from 57 units (a walker's 16 would still be
  // clear), not from 64.
  struct Case {
    s32 ahead;
    bool refused;
  } cases[] = {{57, true}, {64, false}};
  for (const Case& c : cases) {
    set_place(4, kX * kUnit, kZ * kUnit);
    set_byte(kCylinderHit, 0);
    set(game_globals::worldmap_actor_cylinders,
        9);  // the ring's first entry: actor, foot, height, radius
    set(game_globals::worldmap_actor_cylinders + 4, w(kX * kUnit));
    set(game_globals::worldmap_actor_cylinders + 8, 0);
    set(game_globals::worldmap_actor_cylinders + 12, w((kZ - c.ahead) * kUnit));
    set(game_globals::worldmap_actor_cylinders + 16, 40);
    set_half(game_globals::worldmap_actor_cylinders + 20, 10);
    set_half(kCylinderCount, 1);
    set_half(kCameraAngle + 2, 0);
    const s16 index = shalf(kTrailIndex);
    player_frame(kUp);
    EXPECT_EQ(byte(kCylinderHit) != 0, c.refused) << c.ahead;
    EXPECT_EQ(place(4)[2], (kZ - (c.refused ? 0 : 12)) * kUnit) << c.ahead;
    EXPECT_EQ(shalf(kTrailIndex), c.refused ? index : (index + 1) & 31) << c.ahead;
    if (c.refused) {
      EXPECT_EQ(byte(kCylinderHitActor), 9);
      player_frame(0, kCircle);
      EXPECT_EQ(phase(4), 8) << "Circle at the touched cylinder boards its owner";
      set_phase(4, 1);
    }
  }
}

TEST_F(Vehicles, TheRiddenVehicleReadsPathTableOne) {
  ride();
  // Table 0 holds the region under the vehicle; table 1 (an end mark first) holds none, then
  // the other way round.
  constexpr u32 kEmpty = 0x80048800;
  set_half(kEmpty + 8, 0xFFFF);
  regions({{kX - 20, kZ - 20, 40, 40, 5, 0}});
  for (const bool in_table1 : {false, true}) {
    set(kTables, in_table1 ? kEmpty : kRegions);
    set(kTables + 4, in_table1 ? kRegions : kEmpty);
    set_place(4, kX * kUnit, kZ * kUnit);
    set_half(kPathName, 0xFFFF);
    set(kCurrentPath, 0);
    player_frame();
    EXPECT_EQ(word(kCurrentPath) == kRegions, in_table1) << in_table1;
    EXPECT_EQ(shalf(kPathName), in_table1 ? 5 : -1) << in_table1;
  }
}

TEST_F(Vehicles, RequestsArriveThroughTheSlotWord) {
  ride();
  // Request 4: the party gathers; with the others not in their gears yet, it waits at 16.
  party({{0, 1, 2}, {0, 0, 0}, {0, 1, 2}});
  set_request(4, 4);
  player_frame();
  EXPECT_EQ(request(4), 0);
  EXPECT_EQ(phase(4), 16);
  EXPECT_EQ(sword(slot(4) + 88), 1);
  EXPECT_EQ(byte(kInGear), 1);
  // Request 7 twice in a party of three: the second one ends the gathering.
  set_phase(4, 64);
  set(kMovementMode, 1);
  set_request(4, 7);
  player_frame();
  EXPECT_EQ(phase(4), 64);
  EXPECT_EQ(sword(kMovementMode), 1);
  set_half(kCylinderCount, 4);
  set_request(4, 7);
  set_byte(kInGear, 0);  // unmanned: the frame's step leaves the queue alone
  player_frame();
  EXPECT_EQ(phase(4), 1);
  EXPECT_EQ(sword(kMovementMode), 2);
  EXPECT_EQ(shalf(kCylinderCount), 0);
  // Codes 3 and 8 start their sequences; any other stays in the word.
  set_request(4, 8);
  player_frame();
  EXPECT_EQ(phase(4), 25) << "request 8: phase 24's step in the same frame";
  set_request(4, 9);
  player_frame();
  EXPECT_EQ(request(4), 9);
  EXPECT_EQ(phase(4), 25) << "the effect's count goes on";
}

TEST_F(Vehicles, GatheringCallsTheOthersGearsAndWaitsForEach) {
  struct Case {
    s32 count;
    std::array<u8, 3> members, in_gear;
    std::vector<s16> phases;  // after each frame
  } cases[] = {
      {1, {0, 0xFF, 0xFF}, {1, 0, 0}, {1}},
      {2, {0, 1, 0xFF}, {1, 1, 0}, {17, 18, 64}},
      {3, {0, 1, 2}, {1, 1, 0}, {16, 16}},
      {3, {0, 1, 2}, {1, 1, 1}, {17, 18, 64, 64}},
  };
  for (const Case& c : cases) {
    party({c.members, c.in_gear, {0, 1, 2}});
    set(kPartyCount, w(c.count));
    set_phase(4, 16);
    for (const s32 n : {5, 6}) set_request(n, 0);
    std::vector<s16> phases;
    for (u32 f = 0; f < c.phases.size(); f++) {
      player_frame();
      phases.push_back(phase(4));
    }
    EXPECT_EQ(phases, c.phases) << c.count;
    const bool called = c.phases.back() == 64;
    EXPECT_EQ(request(5), called && c.members[1] != 0xFF ? 5 : 0) << c.count;
    EXPECT_EQ(request(6), called && c.members[2] != 0xFF ? 5 : 0) << c.count;
  }
  // A call is retried while the gear's word holds another code.
  party({{0, 1, 2}, {1, 1, 1}, {0, 1, 2}});
  set_phase(4, 17);
  set_request(5, 4);
  player_frame();
  player_frame();
  EXPECT_EQ(phase(4), 17);
  set_request(5, 0);
  player_frame();
  EXPECT_EQ(phase(4), 18);
  EXPECT_EQ(request(5), 5);
}

TEST_F(Vehicles, CircleAtTheFlyingVehicleSendsTheOthersAndBoardsIt) {
  ride();
  // The third member walks: its gear is loaded instead.
  party({{0, 1, 2}, {1, 1, 0}, {0, 1, 2}});
  set_place(7, (kX + 60) * kUnit, kZ * kUnit);
  set_byte(kCylinderHit, 1);
  set_byte(kCylinderHitActor, 7);
  set_request(5, 3);  // the second gear is busy: its call is retried
  player_frame(0, kCircle);
  EXPECT_EQ(phase(4), 8);
  player_frame();
  EXPECT_EQ(phase(4), 8);
  set_request(5, 0);
  player_frame();
  EXPECT_EQ(phase(4), 9);
  EXPECT_EQ(request(5), 1);
  EXPECT_EQ(shalf(slot(5) + 6), 7) << "told whom to board";
  player_frame();
  EXPECT_EQ(phase(4), 10);
  EXPECT_EQ(request(3), 1);
  EXPECT_EQ(shalf(slot(3) + 6), 7);
  EXPECT_EQ(request(6), 8) << "the walker's gear is loaded";
  // Turned toward the flying vehicle and driving there, 6 units a frame.
  clear_log();
  std::vector<s16> phases;
  for (u32 f = 0; f < 30 && phase(4) != 2; f++) {
    if (phase(4) == 12 && f % 2 == 0)
      set_request(7, 1);  // refused once
    else if (phase(4) == 12)
      set_request(7, 0);
    clear_log();
    player_frame();
    phases.push_back(phase(4));
  }
  // The boarding frame drives no more: it only stops the wake.
  EXPECT_EQ(log(kEmittersStopped), (std::vector<Logged>{{kEmittersStopped, 44, 0, 0}}));
  EXPECT_EQ(phases.front(), 11);
  EXPECT_EQ(heading(4), 0x400);
  EXPECT_EQ(phase(4), 2);
  EXPECT_EQ(request(7), 4);
  EXPECT_EQ(hidden(4), 1);
  EXPECT_NEAR(place(4)[0], (kX + 60) * kUnit, 4 * kUnit);
  // Carried: x, z and heading of slot 7, y kept, no footprint.
  set_place(7, 300 * kUnit, 200 * kUnit);
  set(slot(4) + 44, w(-5 * kUnit));
  set_half(slot(7) + 72, 0x321);
  set(kFootprintCount, 0);
  player_frame();
  EXPECT_EQ(place(4), (std::array<s32, 3>{300 * kUnit, -5 * kUnit, 200 * kUnit}));
  EXPECT_EQ(heading(4), 0x321);
  EXPECT_EQ(word(kFootprintCount), 0u);
}

TEST_F(Vehicles, LoadingTakesEightFramesOfEffectThenSixteenHidden) {
  ride();
  for (const u8 character : {u8{0}, u8{7}}) {
    party({{character, 1, 2}, {1, 1, 1}, {0, 1, 2}});
    set_place(4, 100 * kUnit, 200 * kUnit);
    set(slot(4) + 36, 0);
    set_phase(4, 24);
    clear_log();
    std::vector<s16> phases;
    for (u32 f = 0; f < 30 && phase(4) != 2; f++) {
      player_frame();
      phases.push_back(phase(4));
    }
    const auto started = log(kEmittersStarted);
    if (character == 7) {
      EXPECT_TRUE(started.empty()) << "character 7 goes without the effect";
      EXPECT_EQ(phases, (std::vector<s16>{26, 2})) << "hidden on the next frame";
    } else {
      ASSERT_EQ(started.size(), 1u);
      EXPECT_EQ(started[0].a, 5u) << "the boarding group: slot + 1";
      EXPECT_EQ(started[0].b, 100u << 16 | 200u);
      std::vector<s16> expected{25, 25, 25, 25, 25, 25, 25, 25, 26};
      expected.insert(expected.end(), 15, 26);
      expected.push_back(2);
      EXPECT_EQ(phases, expected);
    }
    EXPECT_EQ(hidden(4), 1);
    EXPECT_EQ(animation(4), 3);
  }
  // Counter 8 reaches 0 on the eighth frame of phase 25.
  party({{0, 1, 2}, {1, 1, 1}, {0, 1, 2}});
  set_phase(4, 25);
  set_half(slot(4) + 34, 8);
  set(slot(4) + 36, 0);
  for (s32 f = 1; f <= 7; f++) {
    player_frame();
    EXPECT_EQ(counter(4), 8 - f);
    EXPECT_EQ(hidden(4), 0);
  }
  player_frame();
  EXPECT_EQ(phase(4), 26);
  EXPECT_EQ(counter(4), 16);
  EXPECT_EQ(hidden(4), 1);
}

TEST_F(Vehicles, UnloadingDrivesOutAlongTheExitHeadingAndRefillsTheTrail) {
  ride();
  set_half(kReturn + 12, 500);
  set_half(kReturn + 14, static_cast<u16>(-3));
  set_half(kReturn + 16, 600);
  set(slot(7) + 120, 0x00010400);  // +x, only the low 16 bits read
  set(kMovementMode, 5);
  set_phase(4, 2);
  set_half(slot(4) + 36, 1);
  set_request(4, 3);
  player_frame();
  EXPECT_EQ(phase(4), 49);
  EXPECT_EQ(hidden(4), 0);
  EXPECT_EQ(heading(4), 0x400);
  EXPECT_EQ(sword(slot(4) + 80), 596) << "96 units out";
  EXPECT_EQ(sword(slot(4) + 84), 600);
  EXPECT_EQ(place(4)[0], 500 * kUnit + 6 * kUnit) << "the first step in the same frame";
  EXPECT_EQ(sword(kFollowTarget), place(4)[0]);
  std::vector<s16> phases;
  for (u32 f = 0; f < 40 && phase(4) != 1; f++) {
    player_frame();
    phases.push_back(phase(4));
  }
  ASSERT_GE(phases.size(), 2u);
  EXPECT_EQ(phases[phases.size() - 2], 50);
  EXPECT_EQ(phase(4), 1);
  EXPECT_EQ(sword(kMovementMode), 2);
  EXPECT_EQ(shalf(kTrailIndex), 0);
  for (s32 i = 0; i < 32; i++) {
    EXPECT_EQ(trail(i), place(4)) << i;
    EXPECT_EQ(half(kTrailPoints + 20 * static_cast<u32>(i) + 16), 0x400) << i;
  }
  EXPECT_NEAR(place(4)[0] >> 12, 596, 4);
}

TEST_F(Vehicles, LeavingTellsTheOthersAndHandsTheLeaderOut) {
  ride();
  party({{0, 1, 0xFF}, {1, 1, 0}, {0, 1, 2}});
  set_phase(4, 32);
  set_request(1, 6);  // the leader's word is taken: the hand-over is retried
  player_frame();
  EXPECT_EQ(phase(4), 33);
  EXPECT_EQ(request(5), 2);
  EXPECT_EQ(request(6), 0) << "an empty place is not told";
  EXPECT_EQ(animation(4), 0);
  set_request(1, 0);
  player_frame();
  EXPECT_EQ(phase(4), 34);
  EXPECT_EQ(request(1), 2);
  EXPECT_EQ(shalf(slot(1) + 6), 4);
  player_frame();
  EXPECT_EQ(phase(4), 0);
}

TEST_F(Vehicles, FootprintsAndTheSavedSpotInEveryPhase) {
  struct Case {
    u8 character;
    s32 mode;
    s16 phase;
    bool footprint;
  } cases[] = {
      {0, 1, 0, true},   {7, 1, 0, false}, {7, 2, 0, true},
      {7, 4, 64, false}, {0, 5, 2, false}, {0, 2, 64, true},
  };
  for (const Case& c : cases) {
    party({{c.character, 1, 2}, {0, 0, 0}, {0, 1, 2}});
    set(kMovementMode, w(c.mode));
    set_phase(4, c.phase);
    set_place(4, 321 * kUnit + 77, 654 * kUnit);
    set_place(7, 321 * kUnit + 77, 654 * kUnit);
    set_half(slot(4) + 72, 0x0ABC);
    set_half(slot(7) + 72, 0x0ABC);
    set(kFootprintCount, 0);
    player_frame();
    EXPECT_EQ(word(kFootprintCount), c.footprint ? 1u : 0u) << int(c.character) << c.mode;
    EXPECT_EQ(spot(0, 1), 321);
    EXPECT_EQ(spot(0, 2), 654);
    EXPECT_EQ(half(kParkedHeadings), 0x0ABC);
  }
}

class Followers : public Vehicles {};

TEST_F(Followers, InTheColumnEachStandsOnItsTrailPoint) {
  ride();
  for (u32 i = 0; i < 32; i++) {
    set(kTrailPoints + 20 * i, w((2000 + static_cast<s32>(i)) * kUnit));
    set(kTrailPoints + 20 * i + 8, w(3000 * kUnit));
    set(kTrailPoints + 20 * i + 12, 0xABCD);
    set_half(kTrailPoints + 20 * i + 16, static_cast<u16>(0x100 + i));
  }
  set(slot(5) + 52, 0x5555);
  for (const s16 index : {s16{5}, s16{31}, s16{0}}) {
    set_half(kTrailIndex, static_cast<u16>(index));
    call(kVehicleUpdate, {5});
    call(kVehicleUpdate, {6});
    const s32 p5 = (index - 15) & 31, p6 = (index + 1) & 31;
    EXPECT_EQ(place(5)[0], (2000 + p5) * kUnit) << index;
    EXPECT_EQ(place(6)[0], (2000 + p6) * kUnit) << "the oldest point: " << index;
    EXPECT_EQ(heading(5), 0x100 + p5);
    EXPECT_EQ(heading(6), 0x100 + p6);
    EXPECT_EQ(word(slot(5) + 52), 0x5555u) << "the fourth word is not copied";
    EXPECT_EQ(animation(5), 1);
  }
  // Standing still: the point is where it stands; standing, the wake stopped once.
  clear_log();
  call(kVehicleUpdate, {5});
  call(kVehicleUpdate, {5});
  EXPECT_EQ(animation(5), 0);
  EXPECT_EQ(calls_for(kEmittersStopped, 45).size(), 1u);
  EXPECT_EQ(place(5)[0], (2000 + ((0 - 15) & 31)) * kUnit);
  // Unmanned: animation 3, the wake stopped, nothing moves.
  set_byte(kInGear + 2, 0);
  set_half(kTrailIndex, 7);
  const auto before = place(6);
  clear_log();
  call(kVehicleUpdate, {6});
  call(kVehicleUpdate, {6});
  EXPECT_EQ(animation(6), 3);
  EXPECT_EQ(calls_for(kEmittersStopped, 46).size(), 1u);
  EXPECT_EQ(place(6), before);
}

TEST_F(Followers, ATrailResetBringsTheColumnToThePlayersVehicle) {
  ride();
  for (const s32 n : {4, 5, 6}) set_place(n, (kX + 10 * n) * kUnit, kZ * kUnit);
  set_place(4, 800 * kUnit, 900 * kUnit);
  set_phase(4, 50);
  set(kPads, 0);
  call(kRunVehicles, {1, kPads});
  EXPECT_EQ(place(5), place(4));
  EXPECT_EQ(place(6), place(4));
}

TEST_F(Followers, RequestsAndTheirSequences) {
  ride();
  // Request 4 then 5: the word holds one code, so 5 waits until 4 is taken.
  set_phase(4, 17);
  set_phase(5, 1);
  set_request(5, 4);
  player_frame();
  EXPECT_EQ(phase(4), 17) << "refused while 4 is pending";
  set_byte(kInGear + 1, 0);
  call(kVehicleUpdate, {5});
  EXPECT_EQ(phase(5), 64);
  EXPECT_EQ(byte(kInGear + 1), 1) << "request 4: the member is in the gear";
  player_frame();
  EXPECT_EQ(phase(4), 18);
  // Request 5 within 4 units of the player's vehicle: phase 18 in the same frame.
  set_place(4, 500 * kUnit, 500 * kUnit);
  set_place(5, 503 * kUnit, 497 * kUnit);
  set_request(4, 9);  // the player's word is taken: the report is retried
  call(kVehicleUpdate, {5});
  EXPECT_EQ(phase(5), 18);
  call(kVehicleUpdate, {5});
  EXPECT_EQ(phase(5), 18);
  set_request(4, 0);
  call(kVehicleUpdate, {5});
  EXPECT_EQ(phase(5), 1);
  EXPECT_EQ(request(4), 7);
  // From afar it turns toward the player's vehicle (ratan2 of the offsets) and drives there.
  set_request(4, 0);
  set_place(6, 500 * kUnit, 800 * kUnit);
  set_request(6, 5);
  call(kVehicleUpdate, {6});
  EXPECT_EQ(phase(6), 17);
  EXPECT_EQ(heading(6), 0) << "toward -z";
  EXPECT_EQ(place(6)[2], 794 * kUnit);
  // Codes 1, 2, 3 and 8 start their sequences; 6 stays.
  struct Case {
    s16 code, phase;
  } cases[] = {{1, 9}, {2, 33}, {3, 49}, {8, 25}, {6, 1}};
  for (const Case& c : cases) {
    set_phase(5, 1);
    set_place(5, 400 * kUnit, 400 * kUnit);
    set_half(slot(5) + 6, 7);
    set_place(7, 600 * kUnit, 400 * kUnit);
    set_request(5, c.code);
    call(kVehicleUpdate, {5});
    EXPECT_EQ(phase(5), c.phase) << c.code;
    EXPECT_EQ(request(5), c.code == 6 ? 6 : 0) << c.code;
    set_request(5, 0);
  }
}

TEST_F(Followers, PhasesOfBoardingLoadingUnloadingAndLeaving) {
  ride();
  // Boarding the actor request 1 names: turned at once, first step the same frame, code 4.
  set_place(5, 400 * kUnit, 400 * kUnit);
  set_place(7, 400 * kUnit, 340 * kUnit);
  set_request(5, 1);
  set_half(slot(5) + 6, 7);
  std::vector<s16> phases;
  for (u32 f = 0; f < 20 && phase(5) != 2; f++) {
    call(kVehicleUpdate, {5});
    phases.push_back(phase(5));
  }
  EXPECT_EQ(phases.front(), 9);
  EXPECT_EQ(phases[phases.size() - 2], 10);
  EXPECT_EQ(request(7), 4);
  EXPECT_EQ(hidden(5), 1);
  // Loaded: character 7 without the effect, hidden the next frame.
  party({{0, 1, 7}, {1, 1, 1}, {0, 1, 2}});
  set(slot(6) + 36, 0);
  set_request(6, 8);
  clear_log();
  call(kVehicleUpdate, {6});
  EXPECT_EQ(phase(6), 26);
  call(kVehicleUpdate, {6});
  EXPECT_EQ(phase(6), 2);
  EXPECT_EQ(hidden(6), 1);
  EXPECT_TRUE(log(kEmittersStarted).empty());
  // Leaving: standing, then the walking member told (its request_arg names this gear).
  for (const s32 n : {5, 6}) {
    set_phase(n, 0);
    set_request(n, 2);
    call(kVehicleUpdate, {w(n)});
    EXPECT_EQ(phase(n), 33) << n;
    EXPECT_EQ(request(n - 3), 0) << "the hand-over waits for the next frame";
    call(kVehicleUpdate, {w(n)});
    EXPECT_EQ(phase(n), 34) << n;
    EXPECT_EQ(request(n - 3), 2) << n;
    EXPECT_EQ(shalf(slot(n - 3) + 6), n) << n;
    call(kVehicleUpdate, {w(n)});
    EXPECT_EQ(phase(n), 0) << n;
  }
  // Unloaded: shown at the flying vehicle's place; the first step on the next frame.
  set_half(kReturn + 12, 500);
  set_half(kReturn + 16, 600);
  set(slot(7) + 120, 0x0800);  // +z
  set_request(5, 3);
  const s16 index = shalf(kTrailIndex);
  set(kMovementMode, 5);
  call(kVehicleUpdate, {5});
  EXPECT_EQ(phase(5), 49);
  EXPECT_EQ(place(5)[2], 600 * kUnit);
  EXPECT_EQ(sword(slot(5) + 84), 696);
  for (u32 f = 0; f < 40 && phase(5) != 1; f++) call(kVehicleUpdate, {5});
  EXPECT_EQ(phase(5), 1);
  EXPECT_NEAR(place(5)[2] >> 12, 696, 4);
  EXPECT_EQ(shalf(kTrailIndex), index) << "the trail is not reset";
  EXPECT_EQ(sword(kMovementMode), 5) << "nor the mode touched";
}

// The party walks to the player's parked gear, Circle gathers everyone, the column drives with
// the gears 15 and 31 trail points behind, and L2 + R2 puts the walkers where the gears stand.
TEST_F(Vehicles, ThePartyGathersInItsGearsDrivesInAColumnAndStepsOut) {
  set(kRandSeed, 12345);
  start_on_foot(kX, kZ);
  kit::VehicleState v;
  v.spots = {kit::VehicleSpot{kParked, kX, kZ - 120},
             {kParked, kX + 80, kZ - 60},
             {kParked, kX - 80, kZ - 60}};
  vehicles(v);
  EXPECT_EQ(call(kPlayerStart, {4}), 1u);
  EXPECT_EQ(call(kSecondVehicleStart, {5}), 1u);
  EXPECT_EQ(call(kThirdVehicleStart, {6}), 1u);
  for (const s32 n : {4, 5, 6}) EXPECT_EQ(animation(n), 3) << "parked, unmanned";
  // Up to the player's gear until its cylinder stops the leader.
  for (u32 f = 0; f < 40 && byte(kCylinderHit) == 0; f++) run_party(hold(kUp, 1));
  ASSERT_NE(byte(kCylinderHit), 0);
  EXPECT_EQ(byte(kCylinderHitActor), 4);
  std::vector<std::pair<u16, u16>> gather{{0, kCircle}};
  for (u32 f = 0; f < 150; f++) gather.push_back({0, 0});
  const auto seq = run_party(gather);
  const auto& end = seq.back();
  EXPECT_EQ(end.mode, 2) << "everyone gathered: the party rides";
  EXPECT_EQ(end.in_gear, (std::array<u8, 3>{1, 1, 1}));
  EXPECT_EQ((std::array<s16, 3>{end.phase[3], end.phase[4], end.phase[5]}),
            (std::array<s16, 3>{1, 1, 1}));
  EXPECT_EQ((std::array<s16, 3>{end.hidden[0], end.hidden[1], end.hidden[2]}),
            (std::array<s16, 3>{1, 1, 1}))
      << "the walkers ride hidden";
  // The mode turns 2 on the frame the last gear reports, the followers having driven to the
  // player's vehicle first.
  u32 gathered = 0;
  while (gathered < seq.size() && seq[gathered].mode != 2) gathered++;
  ASSERT_LT(gathered, seq.size());
  for (const u32 k : {4u, 5u})
    EXPECT_LE(std::abs(seq[gathered].place[k][0] - seq[gathered].place[3][0]), 4 * kUnit) << k;
  // The column: 60 frames to +x; the gears on the points 15 and 31 behind the newest.
  const auto drive = run_party(hold(kRight, 60));
  std::vector<std::array<s32, 2>> steps{end.place[3]};
  for (const auto& s : drive) {
    if (s.place[3] != steps.back()) steps.push_back(s.place[3]);
  }
  ASSERT_EQ(steps.size(), 61u) << "every frame a step";
  for (u32 n = 40; n <= 60; n++) {
    EXPECT_EQ(drive[n - 1].place[4], steps[n - 15]) << n;
    EXPECT_EQ(drive[n - 1].place[5], steps[n - 31]) << n;
  }
  EXPECT_EQ(drive.back().animation, (std::array<u8, 3>{1, 1, 1}));
  EXPECT_GT(drive.back().place[3][0], kX * kUnit + 600 * kUnit);
  // L2 + R2: nobody rides; after the toggle each walker stands where its gear stands.
  set(kComboHeldLast, 0);
  const auto out = run_party({{kL2 | kR2, 0}});
  EXPECT_EQ(sword(kMovementMode), 1);
  EXPECT_EQ((std::array<u8, 3>{byte(kInGear), byte(kInGear + 1), byte(kInGear + 2)}),
            (std::array<u8, 3>{0, 0, 0}));
  for (const s32 k : {1, 2, 3})
    EXPECT_EQ(place(k)[0], out[0].place[static_cast<u32>(k) + 2][0]) << k;
  const auto after = run_party({{0, 0}});
  EXPECT_EQ(after[0].animation, (std::array<u8, 3>{3, 3, 3})) << "the gears stand unmanned";
  EXPECT_EQ(after[0].place[3], out[0].place[3]) << "the player's gear stays";
}

// The party in its gears drives up to a parked flying vehicle and boards it with Circle: the
// rotors spin up, the vehicle climbs and, once the camera's turn is done, flies; a landing
// touches down and the gears drive out along the exit heading.
TEST_F(Vehicles, ThePartyBoardsTheFlyingVehicleTakesOffAndLandsAgain) {
  ride();
  set_byte(kCylinderHit, 0);
  const kit::FlyingVehicleState flying{.x = kX + 70, .y = 0, .z = kZ, .heading = 0, .kind = 3};
  for (const auto& [address, bytes] : flying.runs()) put(address, bytes);
  set(game_globals::worldmap_mode_index, 1);  // the free-roaming map
  ASSERT_EQ(call(worldmap_flying_test::kFlyingStart, {7}), 1u);
  ASSERT_EQ(call(worldmap_flying_test::kRotorsStart, {8}), 1u);
  EXPECT_EQ(phase(7), 1);
  for (u32 f = 0; f < 40 && byte(kCylinderHitActor) != 7; f++)
    run_party(hold(kRight, 1), false, true);
  ASSERT_EQ(byte(kCylinderHitActor), 7);
  // Circle: the gears gather at the vehicle and board it one by one.
  u32 frames = 0;
  run_party({{0, kCircle}}, false, true);
  for (; frames < 300 && phase(7) != 8; frames++) run_party({{0, 0}}, false, true);
  ASSERT_EQ(phase(7), 8) << "boarded";
  EXPECT_EQ(sword(slot(7) + 116), 3);
  EXPECT_EQ(sword(kMovementMode), 7);
  EXPECT_EQ(half(kReturnFlags), 0x4003);
  EXPECT_EQ(phase(8), 1) << "the rotors spin up";
  EXPECT_EQ((std::array<s16, 3>{request(9), request(10), request(11)}),
            (std::array<s16, 3>{9, 9, 9}));
  for (const s32 s : {9, 10, 11}) set_request(s, 0);  // the cameras take their turn
  // Sixty frames asleep, then the climb to 480 units, held there.
  run_party(std::vector<std::pair<u16, u16>>(140, {0, 0}), false, true);
  EXPECT_EQ(phase(8), 3);
  EXPECT_EQ(sword(slot(7) + 44), -0x1E0000);
  EXPECT_EQ(phase(7), 8);
  set_request(7, 11);  // the follow camera's turn is done
  run_party({{0, 0}}, false, true);
  EXPECT_EQ(phase(7), 2);
  EXPECT_EQ(log(worldmap_flying_test::kMusicReplaced).size(), 1u);
  // A landing: straight down, then the gears are handed back and drive out.
  ASSERT_EQ(call(worldmap_flying_test::kFlightLanding), 1u);
  const s32 exit_heading = sword(slot(7) + 120);
  set_request(11, 0);
  for (frames = 0; frames < 100 && phase(7) != 1; frames++) run_party({{0, 0}}, false, true);
  ASSERT_EQ(phase(7), 1) << "touched down";
  EXPECT_EQ(phase(8), 2) << "the rotors spin down";
  EXPECT_EQ(half(kReturnFlags), 3);
  EXPECT_EQ(
      (std::array<s16, 6>{request(1), request(2), request(3), request(4), request(5), request(6)}),
      (std::array<s16, 6>{3, 3, 3, 3, 3, 3}));
  run_party({{0, 0}}, false, true);
  EXPECT_EQ(phase(4), 49) << "the player's gear drives out";
  const double a = exit_heading * std::numbers::pi / 2048;
  EXPECT_NEAR(sword(slot(4) + 80), (kX + 70) + 96 * std::sin(a), 1);
  EXPECT_NEAR(sword(slot(4) + 84), kZ - 96 * std::cos(a), 1);
  for (frames = 0; frames < 60 && phase(4) != 1; frames++) run_party({{0, 0}}, false, true);
  EXPECT_EQ(phase(4), 1);
  EXPECT_EQ(sword(kMovementMode), 2);
}

// A party that starts in its gears drives, and L2 + R2 puts it on foot where the gears stand:
// the leader then walks under the pad and the members follow.
TEST_F(Vehicles, APartyStartedInItsGearsStepsOutOnFoot) {
  party({{0, 1, 2}, {1, 1, 1}, {0, 1, 2}});
  set(kMovementMode, 2);
  start_on_foot(kX, kZ);
  EXPECT_EQ(call(kPlayerStart, {4}), 1u);
  EXPECT_EQ(call(kSecondVehicleStart, {5}), 1u);
  EXPECT_EQ(call(kThirdVehicleStart, {6}), 1u);
  const auto drive = run_party(hold(kDown, 40));
  const auto& d = drive.back();
  EXPECT_EQ(d.phase[0], 1);
  EXPECT_EQ((std::array<s16, 3>{d.hidden[0], d.hidden[1], d.hidden[2]}),
            (std::array<s16, 3>{1, 1, 1}));
  // The walkers, updated before the gears, ride hidden where their gears stood a frame before.
  for (const u32 k : {0u, 1u, 2u}) EXPECT_EQ(d.place[k], drive[38].place[k + 3]) << k;
  EXPECT_NEAR(d.place[3][1] - kZ * kUnit, 40 * 12 * kUnit, 40 * 96);
  EXPECT_EQ(d.place[4][1], drive[39 - 15].place[3][1]);
  EXPECT_EQ(d.place[5][1], drive[39 - 31].place[3][1]);
  set(kComboHeldLast, 0);
  run_party({{kL2 | kR2, 0}});
  EXPECT_EQ(sword(kMovementMode), 1);
  for (const s32 k : {1, 2, 3}) EXPECT_EQ(place(k), place(k + 3)) << "out at its gear: " << k;
  const auto walk = run_party(hold(kRight, 10), false);
  const auto& w0 = walk.front();
  EXPECT_EQ((std::array<s16, 3>{w0.hidden[0], w0.hidden[1], w0.hidden[2]}),
            (std::array<s16, 3>{0, 0, 0}));
  EXPECT_EQ(w0.animation, (std::array<u8, 3>{3, 3, 3}));
  EXPECT_EQ(walk.back().place[0][0], d.place[3][0] + 10 * 8 * kUnit) << "walking at 8 a step";
  EXPECT_EQ(walk.back().place[3], d.place[3]) << "the gears stay parked";
}

}  // namespace
}  // namespace worldmap_vehicles_test
