// The flying vehicle in free flight and on the surface: its controls frame by frame, a host
// model of the flight controls over 10,000 frames of seeded pads, the altitude limits, the
// buttons' order, and the surface cruise's steering, turn limit, layers, effects and
// encounters; over the real slots, terrain, probes and cylinders of the vehicles module.
#include <random>

#include "field/global_addresses.h"
#include "mode/global_addresses.h"
#include "qel_testkit/worldmap/objects.h"
#include "qel_testkit/worldmap/paths.h"
#include "tests/worldmap/party/worldmap_party_fixture.h"
#include "worldmap/global_addresses.h"
#include "worldmap_flight_controls_ids.h"

namespace worldmap_flight_controls_test {
namespace {

using namespace worldmap_party_test;
using s8 = std::int8_t;

constexpr u32 kObjectsGlobal = game_globals::worldmap_objects,
              kModeIndex = game_globals::worldmap_mode_index;
constexpr u32 kObjects = 0x80040000;  // four 84-byte objects
constexpr u32 kSavedHeading = kReturn + 18;
constexpr u32 kMusicSeq = game_globals::mode_music_seq;
constexpr u32 kRecords = 0x80078000;  // clear of the sound driver's words
constexpr u32 kChunk = 250;
constexpr s32 kX = 1000 * kUnit, kZ = 1000 * kUnit;
constexpr u16 kL1 = 0x04, kR1 = 0x08, kCross = 0x40, kGo = 0x80;
constexpr s32 kCeiling = -0x280000;

// Slot 7's words.
constexpr u32 kPhase = 32, kCounter = 34, kPosition = 40, kHeading = 72, kSpeed = 74;
constexpr u32 kFine = 88, kTurnRate = 92, kVelocity = 96, kStarted = 100, kPitchState = 108,
              kPitch = 112;

struct Frame {
  s32 phase, heading, fine, turn_rate, roll, camera_heading, pitch_state, pitch, velocity;
  std::array<s32, 3> place;
  s32 started, counter, route_index, running;
};

class Flight : public WorldmapParty {
 protected:
  void SetUp() override {
    WorldmapParty::SetUp();
    set(kObjectsGlobal, kObjects);
    set_half(kObjectCount, 4);
    for (u32 b = 0; b < 4 * 84; b += 4) set(kObjects + b, 0);
    set(kMusicSeq, 0x55);
    set(kModeIndex, 1);
    set(kReroll, 1000);
    places({});
  }
  // Every path table holds these regions (the vehicle reads table 2).
  void places(std::initializer_list<Region> list) {
    regions(list);
    for (u32 t = 1; t < 4; t++) set(kTables + 4 * t, kRegions);
  }
  // One level block: the height (kit units of 8 world units) and layer of each vertex/cell.
  template <typename Paint>
  void land(Paint paint) {
    auto terrain = kit::Terrain::make(1, 1);
    ASSERT_TRUE(terrain.has_value());
    for (s32 z = 0; z < 16; z++)
      for (s32 x = 0; x < 16; x++) {
        const auto [height, layer] = paint(x, z);
        terrain->set_height(x, z, height);
        terrain->attribute(x, z) = {0, layer, layer};
      }
    put(kBlocks, terrain->block(0));
  }
  void flat(s8 height, u8 layer) {
    land([&](s32, s32) { return std::pair<s8, u8>{height, layer}; });
  }
  // The vehicle of `kind` aboard in movement mode `mode` at (kX, y, kZ) facing `heading`.
  void aboard(u16 kind, s32 mode, s32 y, s16 heading) {
    kit::FlyingVehicleState state;
    state.kind = kind;
    state.aboard = true;
    state.heading = static_cast<u16>(heading);
    for (const auto& [address, bytes] : state.runs()) put(address, bytes);
    set(kMovementMode, w(mode));
    set(kPlayerPosition, w(kX)), set(kPlayerPosition + 4, w(y)), set(kPlayerPosition + 8, w(kZ));
    set(kPlayerHeading, w(heading));
    set_half(kCameraAngle + 2, static_cast<u16>(heading));
    set_half(kCameraAngle + 4, 0);
    ASSERT_EQ(call(worldmap_flying_test::kFlyingStart, {7}), 1u);
    clear_log();
  }
  // In flight with the first frame's set-up done.
  void flying(s32 y, s16 heading = 1024) {
    aboard(3, 7, y, heading);
    ASSERT_EQ(phase(7), 2);
    set_v(kStarted, 1);
    set_v(kFine, heading * 4096);
  }
  s32 v(u32 offset) const { return sword(slot(7) + offset); }
  void set_v(u32 offset, s32 value) { set(slot(7) + offset, w(value)); }
  void set_roll(s16 roll) { set_half(kCameraAngle + 4, static_cast<u16>(roll)); }

  std::vector<Frame> frames(const std::vector<std::pair<u16, u16>>& pads) {
    std::vector<Frame> out;
    for (u32 start = 0; start < pads.size(); start += kChunk) {
      const u32 n = std::min<u32>(kChunk, static_cast<u32>(pads.size()) - start);
      for (u32 f = 0; f < n; f++)
        set(kPads + 4 * f, static_cast<u32>(pads[start + f].first) << 16 | pads[start + f].second);
      call(kRunVehicleFrames, {n, kPads, kRecords});
      for (u32 f = 0; f < n; f++) {
        const u32 r = kRecords + kVehicleRecordBytes * f;
        const auto at = [&](u32 k) { return sword(r + 4 * k); };
        out.push_back({at(0),
                       at(1),
                       at(2),
                       at(3),
                       at(4),
                       at(5),
                       at(6),
                       at(7),
                       at(8),
                       {at(9), at(10), at(11)},
                       at(12),
                       at(13),
                       at(14),
                       at(15)});
      }
    }
    return out;
  }
  Frame frame(u16 held, u16 pressed = 0) { return frames({{held, pressed}}).front(); }
  std::vector<u32> groups(u32 tag) const {
    std::vector<u32> out;
    for (const Logged& l : log(tag)) out.push_back(l.a);
    return out;
  }
};

TEST_F(Flight, TurnAndRollMoveTowardTheirTargets) {
  struct Case {
    const char* name;
    u16 held;
    s16 roll;
    s32 rate;
    s16 roll_after;
    s32 rate_after;
  };
  const Case cases[] = {
      {"left with L1 from level", kLeft | kL1, 0, 0, -12, -4096},
      {"right from level", kRight, 0, 0, 6, 4096},
      {"right with R1", kRight | kR1, 0, 0, 12, 4096},
      {"released after a hard turn", 0, 96, 0x10000, 88, 0x10000 - 4608},
      {"released near level", 0, 5, 3000, 0, 0},
      {"released from the left", 0, -20, -0x20000, -12, -0x20000 + 4608},
      {"left and right cancel", kLeft | kRight, 40, 0x8000, 38, 0x7000},
      {"close to the target stays", kLeft, -90, -0x10000, -90, -0x10000},
  };
  for (const Case& c : cases) {
    flying(-0x100000);
    set_roll(c.roll);
    set_v(kTurnRate, c.rate);
    const Frame f = frame(c.held);
    EXPECT_EQ(f.roll, c.roll_after) << c.name;
    EXPECT_EQ(f.turn_rate, c.rate_after) << c.name;
    EXPECT_EQ(f.fine, 1024 * 4096 + c.rate_after) << c.name;
    EXPECT_EQ(f.heading, ((1024 * 4096 + c.rate_after) >> 12) & 0xFFF) << c.name;
    EXPECT_EQ(f.camera_heading, f.heading) << c.name;
  }
  // Held long, left with L1 settles at its targets.
  flying(-0x100000);
  const auto run = frames(std::vector<std::pair<u16, u16>>(60, {kLeft | kL1, 0}));
  EXPECT_EQ(run.back().turn_rate, -0x20000);
  EXPECT_EQ(run.back().roll, -192 + 15);  // a sixteenth of what is left rounds to nothing
}

TEST_F(Flight, FirstFrameTakesTheHeadingWithoutTurning) {
  aboard(3, 7, -0x100000, 700);
  set_v(kTurnRate, 0x10000);
  set_roll(0);
  const Frame f = frame(kRight);
  EXPECT_EQ(f.started, 1);
  EXPECT_EQ(f.turn_rate, 0);
  EXPECT_EQ(f.fine, 700 * 4096);
  EXPECT_EQ(f.heading, 700);
  EXPECT_EQ(f.roll, 0);
}

TEST_F(Flight, BackwardWithR2DownToTopSpeed) {
  flying(-0x100000, 1024);  // facing +x
  const auto run = frames(std::vector<std::pair<u16, u16>>(40, {kGo | kR2, 0}));
  for (u32 i = 0; i < run.size(); i++) {
    const s32 want = -4096 * std::min<s32>(static_cast<s32>(i) + 1, 32);
    EXPECT_EQ(run[i].velocity, want) << i;
  }
  // Backward along +x: x falls by the speed, z stays.
  const s32 dx = run[39].place[0] - run[38].place[0];
  EXPECT_EQ(dx, -32 * kUnit);
  EXPECT_EQ(run[39].place[2], kZ);
  // Released: one unit a frame back toward rest.
  const Frame f = frame(0);
  EXPECT_EQ(f.velocity, -31 * 4096);
}

TEST_F(Flight, AltitudeHeldBetweenClearanceAndCeiling) {
  struct Case {
    const char* name;
    s8 height;  // kit units of 8 world units
    s32 y;
    bool from_ground;  // expected y is 32 units above the terrain
    s32 y_after;
  };
  const Case cases[] = {
      {"terrain above the ceiling's reach: held over it", -100, -0x100000, true, 0},
      {"terrain above the ceiling's reach, from above", -100, -0x400000, true, 0},
      {"low terrain: the floor stays at 0x20000", 80, 0x100000, false, 0x20000},
      {"level terrain: held 32 units over it", 0, 0x10000, false, -0x20000},
      {"above the ceiling: brought down to it", 0, -0x300000, false, kCeiling},
      {"terrain at exactly the ceiling's reach: left above it", -76, -0x300000, false, -0x300000},
      {"between: kept", 0, -0x100000, false, -0x100000},
  };
  for (const Case& c : cases) {
    flat(c.height, 0);
    flying(c.y);
    const s32 t = static_cast<s32>(call(kGroundHeight, {w(kX), w(kZ)}));
    const Frame f = frame(0);
    EXPECT_EQ(f.place[1], c.from_ground ? t - 0x20000 : c.y_after) << c.name;
    if (c.from_ground) {
      EXPECT_LT(f.place[1], kCeiling) << c.name;
    }
  }
}

TEST_F(Flight, PressedButtonsInTheirOrder) {
  struct Case {
    const char* name;
    u16 pressed;
    s16 path_name, destination_name;
    s32 velocity;
    s16 roll;
    u8 layer;
    s32 phase;
    bool visit_ends, menu, moved;
  };
  const Case cases[] = {
      {"Circle without a name", kCircle, -1, -1, 0, 0, 0, 2, false, false, true},
      {"Circle at a named place", kCircle, 5, -1, 0, 0, 0, 2, true, false, false},
      {"Circle wins over Cross", kCircle | kCross, 5, -1, 0, 0, 0, 2, true, false, false},
      {"Cross while moving", kCross, -1, -1, 8192, 0, 0, 2, false, false, true},
      {"Cross while banked", kCross, -1, -1, 0, 40, 0, 2, false, false, true},
      {"Cross stopped over ground", kCross, -1, -1, 0, 0, 0, 16, false, false, false},
      {"Cross stopped where gears may not go", kCross, -1, -1, 0, 0, 1, 2, false, false, false},
      {"Triangle with nothing shown", kTriangle, -1, -1, 0, 0, 0, 2, false, true, true},
      {"Triangle while a place is named", kTriangle, 5, -1, 0, 0, 0, 2, false, false, true},
      {"Triangle while a destination shows", kTriangle, -1, 3, 0, 0, 0, 2, false, false, true},
      {"Triangle after a refused Cross", kCross | kTriangle, -1, -1, 0, 0, 1, 2, false, false,
       false},
  };
  for (const Case& c : cases) {
    flat(0, c.layer);
    flying(-0x300000);             // above the ceiling: a move brings it down
    set_v(kVelocity, c.velocity);  // the frame slows it by a unit first
    set_roll(c.roll);
    set(kLoopRunning, 1);
    set(kMenuRequested, 0);
    // The path region under it names nothing, so the names stay as set.
    set_half(kPathName, static_cast<u16>(c.path_name));
    set_half(kDestinationName, static_cast<u16>(c.destination_name));
    const Frame f = frame(0, c.pressed);
    EXPECT_EQ(f.phase, c.phase) << c.name;
    EXPECT_EQ(word(kLoopRunning), c.visit_ends ? 0u : 1u) << c.name;
    EXPECT_EQ(word(kMenuRequested), c.menu ? 1u : 0u) << c.name;
    EXPECT_EQ(f.place[1] != -0x300000, c.moved) << c.name;
  }
}

TEST_F(Flight, SolidCylinderStopsTheMove) {
  flat(0, 0);
  flying(-0x100000, 1024);
  // An actor's cylinder just ahead, tall enough to reach the vehicle.
  const s32 cx = kX + 40 * kUnit;
  const u32 ring = game_globals::worldmap_actor_cylinders;
  set_half(ring, 9);
  set(ring + 4, w(cx)), set(ring + 8, w(-0x100000)), set(ring + 12, w(kZ));
  set(ring + 16, 64), set_half(ring + 20, 64);
  set_half(kCylinderCount, 1);
  // The vehicle's frame tests it and empties the queue.
  const Frame f = frame(kGo);
  EXPECT_EQ(f.velocity, 0);
  EXPECT_EQ(f.place[0], kX);
  EXPECT_EQ(shalf(kCylinderCount), 0);
  // With the queue empty the next frame moves.
  const Frame g = frame(kGo);
  EXPECT_EQ(g.velocity, 4096);
  EXPECT_EQ(g.place[0], kX + kUnit);
}

TEST_F(Flight, ASolidFaceWithinReachAboveStopsTheMove) {
  struct Case {
    const char* name;
    s8 ground;  // kit units
    s32 y;      // whole units; the pocket's floor lies at -8
    bool stopped;
  };
  const Case cases[] = {
      {"28 units under the floor", 80, 20, true},
      {"just under the floor", 80, -7, true},
      {"just over the floor", 80, -9, false},
      {"high over it", 80, -100, false},
      // Level ground holds it 32 units up first, over the floor: the probe sees the held height.
      {"held over the floor by the ground", 0, 20, false},
  };
  constexpr u32 kMesh = 0x80046000, kSolid = kObjects + 84 * 4;
  for (const Case& c : cases) {
    flat(c.ground, 0);  // low ground: the floor is at y = 32 units
    flying(c.y * kUnit, 1024);
    // The kit's pocket placed so that the vehicle stands over its floor, at (20, 20) in the
    // object's space.
    const auto record = kit::mesh_record(kit::pocket_mesh());
    put(kMesh, record);
    set(kMesh + 4, word(kMesh + 4) + kMesh);
    for (u32 k = 0; k < 84; k += 4) set(kSolid + k, 0);
    set_half(kSolid + 4, 1);
    set(kSolid + 8, w(kX / kUnit - 20));
    set(kSolid + 16, w(kZ / kUnit + 20));
    for (u32 k = 0; k < 3; k++) set_half(kSolid + 32 + 8 * k, 4096);
    set(kSolid + 68, kMesh);
    set_half(kObjectCount, 5);
    const Frame f = frame(kGo);
    EXPECT_EQ(f.velocity, c.stopped ? 0 : 4096) << c.name;
    EXPECT_EQ(f.place[0], c.stopped ? kX : kX + kUnit) << c.name;
  }
}

TEST_F(Flight, GroundEffectsByLayerAndDistance) {
  struct Case {
    const char* name;
    u8 layer;
    s32 y;
    s32 velocity;
    std::vector<u32> started, stopped;
  };
  const Case cases[] = {
      {"low over layer 2: spray", 2, -0x50000, 4096, {63}, {60}},
      {"low over layer 3: dust", 3, -0x50000, 4096, {60}, {63}},
      {"low over layer 0: neither", 0, -0x50000, 4096, {}, {60, 63}},
      {"high over layer 2", 2, -0x100000, 4096, {}, {60, 63}},
      {"low but stopped", 2, -0x50000, 0, {}, {60, 63}},
  };
  for (const Case& c : cases) {
    flat(0, c.layer);
    flying(c.y, 0);
    set_v(kVelocity, c.velocity - 4096);  // the frame's own acceleration adds one unit
    frame(c.velocity != 0 ? kGo : 0);
    EXPECT_EQ(groups(kEmittersStarted), c.started) << c.name;
    EXPECT_EQ(groups(kEmittersStopped), c.stopped) << c.name;
  }
}

// The flight controls as the rules give them, for the host's side of the long run.
struct Controls {
  s32 roll = 0, rate = 0, fine = 0, heading = 0, pitch_state = 0, pitch = 0, velocity = 0;
  bool started = false;
  s32 top = 32 * 4096;

  static s32 approach(s32 value, s32 target, s32 step) {
    if (value == target) return value;
    const s32 d = target > value ? target - value : value - target;
    const s32 by = std::min(step, d);
    return target > value ? value + by : value - by;
  }
  void step(u16 pad) {
    const auto on = [&](u16 b) { return (pad & b) != 0 ? 1 : 0; };
    const bool turning = (pad & (kLeft | kRight | kL1 | kR1)) != 0;
    if (!started) {
      started = true;
      rate = 0;
      fine = heading << 12;
    } else {
      const s32 t = 96 * (on(kRight) - on(kLeft)) - 96 * on(kL1) + 96 * on(kR1);
      roll = approach(roll, t, turning ? std::abs(roll - t) / 16 : 8);
      const s32 turn = (on(kRight) + on(kR1) - on(kLeft) - on(kL1)) * 0x10000;
      rate = approach(rate, turn, turning ? 4096 : 4608);
    }
    fine = static_cast<s32>(static_cast<u32>(fine) + static_cast<u32>(rate));
    heading = (fine >> 12) & 0xFFF;
    switch (pitch_state) {
      case 0:
        pitch_state = 1, pitch = 0;
        break;
      case 1:
        pitch = approach(pitch, 0, 8192);
        if (on(kDown)) pitch_state = 2;
        if (on(kUp)) pitch_state = 3;
        break;
      case 2:
        if (on(kDown))
          pitch = std::max(pitch - 0x4000, -0x80000);
        else
          pitch_state = 1;
        break;
      case 3:
        if (on(kUp))
          pitch = std::min(pitch + 0x4000, 0x80000);
        else
          pitch_state = 1;
        break;
    }
    if (on(kGo)) {
      velocity = std::clamp(velocity + (on(kR2) ? -4096 : 4096), -top, top);
    } else {
      velocity = approach(velocity, 0, 4096);
    }
  }
};

TEST_F(Flight, ControlsAgreeWithAHostModelOverTenThousandFrames) {
  flat(0, 0);
  aboard(3, 7, -0x100000, 300);
  set_roll(0);
  Controls model;
  model.heading = 300;
  std::mt19937 random(152);
  const u16 buttons[] = {kLeft, kRight, kUp, kDown, kL1, kR1, kGo, kR2};
  std::vector<std::pair<u16, u16>> pads;
  while (pads.size() < 10000) {
    u16 held = 0;
    for (const u16 b : buttons)
      if (random() % 3 == 0) held |= b;
    const u32 hold = 1 + random() % 40;
    for (u32 i = 0; i < hold && pads.size() < 10000; i++) pads.push_back({held, 0});
  }
  const auto run = frames(pads);
  ASSERT_EQ(run.size(), 10000u);
  s32 lowest = run[0].place[1], highest = run[0].place[1];
  for (u32 i = 0; i < run.size(); i++) {
    model.step(pads[i].first);
    const Frame& f = run[i];
    ASSERT_EQ(f.phase, 2) << i;
    ASSERT_EQ(f.roll, model.roll) << i;
    ASSERT_EQ(f.turn_rate, model.rate) << i;
    ASSERT_EQ(f.fine, model.fine) << i;
    ASSERT_EQ(f.heading, model.heading) << i;
    ASSERT_EQ(f.camera_heading, model.heading) << i;
    ASSERT_EQ(f.pitch_state, model.pitch_state) << i;
    ASSERT_EQ(f.pitch, model.pitch) << i;
    ASSERT_EQ(f.velocity, model.velocity) << i;
    // Level ground: never above the ceiling nor within 32 units of the terrain.
    ASSERT_GE(f.place[1], kCeiling) << i;
    ASSERT_LE(f.place[1], -0x20000) << i;
    lowest = std::max(lowest, f.place[1]);
    highest = std::min(highest, f.place[1]);
  }
  // The run reached both limits, so they were tested.
  EXPECT_EQ(lowest, -0x20000);
  EXPECT_EQ(highest, kCeiling);
}

// The surface cruise.
class Cruise : public Flight {
 protected:
  // Aboard the first kind on the surface over layer `layer`, in phase 3 or 4.
  void cruising(u8 layer, s16 phase_now, s16 heading = 0) {
    flat(0, layer);
    aboard(1, 4, 0, heading);
    ASSERT_EQ(phase(7), 3);
    set_half(slot(7) + kPhase, static_cast<u16>(phase_now));
    set_half(kSavedHeading, static_cast<u16>(heading));
  }
};

TEST_F(Cruise, SteeringByTheDpadRelativeToTheCamera) {
  struct Case {
    const char* name;
    u16 held;
    s16 camera, heading_before;
    s32 heading_after;
    std::array<s32, 2> step;  // whole units of x and z moved (speed 12)
  };
  const Case cases[] = {
      {"up: along the camera", kUp, 1024, 1024, 1024, {12, 0}},
      {"up and down: straight on", kUp | kDown, 0, 1024, 1024, {12, 0}},
      {"down: a turn past 128 turns the body 128", kDown, 1024, 1024, 1024 + 128, {-12, 0}},
      {"left: the other way round", kLeft, 1024, 1024, 1024 - 128, {0, -12}},
      {"down and right, within reach", kDown | kRight, 0, 1600, 1536, {9, 9}},
      {"released: no move", 0, 0, 1024, 1024, {0, 0}},
  };
  for (const Case& c : cases) {
    cruising(3, 3, c.heading_before);
    set_half(kCameraAngle + 2, static_cast<u16>(c.camera));
    const Frame f = frame(c.held);
    EXPECT_EQ(f.heading, c.heading_after) << c.name;
    EXPECT_NEAR((f.place[0] - kX) / kUnit, c.step[0], 1) << c.name;
    EXPECT_NEAR((f.place[2] - kZ) / kUnit, c.step[1], 1) << c.name;
    EXPECT_EQ(f.place[1], 0x18000) << c.name;  // 24 units under level ground
  }
}

TEST_F(Cruise, CrossLandsOnlyFromLayerThree) {
  struct Case {
    s16 phase_now;
    u16 held;
    s32 phase_after;
  };
  for (const Case& c : {Case{3, kUp, 20}, Case{3, 0, 20}, Case{4, kUp, 4}, Case{4, 0, 4}}) {
    // Layer 0 under a phase-4 vehicle keeps it there; ground the gears may leave by.
    cruising(c.phase_now == 3 ? 3 : 0, c.phase_now);
    const Frame f = frame(c.held, kCross);
    EXPECT_EQ(f.phase, c.phase_after) << c.phase_now << " " << c.held;
  }
}

TEST_F(Cruise, LeavingLayerThreePlaysTheTransitionUntilStopped) {
  // Layer 3 on the low x half, layer 0 beyond: heading +x crosses after a few frames.
  land([](s32 x, s32) { return std::pair<s8, u8>{0, static_cast<u8>(x < 8 ? 3 : 0)}; });
  aboard(1, 4, 0, 1024);
  set_half(kSavedHeading, 1024);
  set_half(kCameraAngle + 2, 1024);
  const auto run = frames(std::vector<std::pair<u16, u16>>(60, {kUp, 0}));
  u32 left = 0;
  while (left < run.size() && run[left].phase == 3) left++;
  ASSERT_LT(left, run.size());
  EXPECT_EQ(run[left].counter, 40);
  u32 transition = 0;
  for (u32 i = left + 1; i < run.size(); i++) {
    ASSERT_EQ(run[i].phase, 4) << i;
    if (run[i].counter > 0) transition++;
  }
  EXPECT_EQ(transition, 39u);
  // Group 3 started with the change and for 38 frames more; then stopped.
  std::vector<u32> started3;
  for (const u32 g : groups(kEmittersStarted))
    if (g == 3) started3.push_back(g);
  EXPECT_EQ(started3.size(), 40u);
  // Stopping ends it at once.
  cruising(0, 4, 1024);
  set_v(kCounter, 30);
  const Frame f = frame(0);
  EXPECT_EQ(f.counter, 0);
}

TEST_F(Cruise, EncountersCountOnlyMovingOffLayerThree) {
  struct Case {
    const char* name;
    u8 layer;
    s16 phase_now;
    u16 held;
    s32 counted;
  };
  const Case cases[] = {
      {"moving away from layer 3", 0, 4, kUp, 1},
      {"still away from layer 3", 0, 4, 0, 0},
      {"moving on layer 3", 3, 3, kUp, 0},
  };
  for (const Case& c : cases) {
    cruising(c.layer, c.phase_now, 0);
    set(kReroll, 1000);
    frame(c.held);
    EXPECT_EQ(1000 - sword(kReroll), c.counted) << c.name;
  }
}

TEST_F(Cruise, PlaceActionsDiveOrEndTheVisit) {
  struct Case {
    s16 kind;
    s32 phase_after;
    bool visit_ends;
  };
  for (const Case& c : {Case{2, 32, false}, Case{0, 3, true}, Case{4, 3, true}}) {
    cruising(3, 3);
    places({{900, 900, 200, 200, 7, c.kind}});
    set_half(kPathName, 7);
    set(kLoopRunning, 1);
    // A first frame selects the region under it.
    frame(0);
    set_half(kPathName, 7);
    const Frame f = frame(0, kCircle);
    EXPECT_EQ(f.phase, c.phase_after) << c.kind;
    EXPECT_EQ(word(kLoopRunning), c.visit_ends ? 0u : 1u) << c.kind;
  }
}

// The scripted sequences, over an area of 10 x 5 level blocks (one block's data repeated).
class Sequence : public Flight {
 protected:
  static constexpr u32 kRoute3 = game_globals::worldmap_flying_vehicle_route_mode3,
                       kRoute4 = game_globals::worldmap_flying_vehicle_route_mode4;
  static constexpr u32 kNextScene = game_globals::worldmap_next_scene_chosen,
                       kFadeRate = game_globals::worldmap_screen_fade_rate,
                       kFadeStep = game_globals::worldmap_screen_fade_step;
  static constexpr u32 kMap = game_globals::game_data + 8986,
                       kEntry = game_globals::game_data + 8988;
  static constexpr u32 kEffectBank = game_globals::field_sound_effect_bank, kBank = 0x80041800;

  void wide_sea(u8 layer = 0) {
    flat(0, layer);
    for (u32 n = 0; n < 50; n++) set(kBlockTable + 4 * n, kBlocks);
    set(kBlocksX, 10);
    set(kBlocksZ, 5);
  }
  // Kind 3 (16 units a step) parked at whole units (x, z) facing `heading`, started in
  // world-map mode `mode`.
  void started(s32 mode, s16 x, s16 z, s16 heading = 0) {
    kit::FlyingVehicleState state;
    state.kind = 3;
    state.x = x, state.z = z, state.heading = static_cast<u16>(heading);
    for (const auto& [address, bytes] : state.runs()) put(address, bytes);
    set(kMovementMode, 1);
    set(kModeIndex, w(mode));
    set(kLoopRunning, 1);
    set(kNextScene, 0);
    ASSERT_EQ(call(worldmap_flying_test::kFlyingStart, {7}), 1u);
    clear_log();
  }
  void waypoints(u32 table, std::initializer_list<std::pair<s16, s16>> points) {
    u32 a = table;
    for (const auto& [x, z] : points) {
      set_half(a, static_cast<u16>(x)), set_half(a + 2, 0x7777),
          set_half(a + 4, static_cast<u16>(z));
      a += 8;
    }
  }
  std::vector<Frame> still(u32 n) { return frames(std::vector<std::pair<u16, u16>>(n, {0, 0})); }
  // The first frame at which the visit no longer runs.
  static u32 exit_frame(const std::vector<Frame>& run) {
    u32 i = 0;
    while (i < run.size() && run[i].running != 0) i++;
    return i;
  }
};

TEST_F(Sequence, ModeThreeLoadsFourWaypointsAndFadesAtOnceOnTheLast) {
  wide_sea();
  // Legs of 48 units along the axes: three steps of 16 each.
  started(3, 1000, 1000);
  waypoints(kRoute3, {{1048, 1000}, {1048, 1048}, {1000, 1048}, {1000, 1096}, {3000, 3000}});
  set_half(kCameraAngle + 2, 1234);
  const auto run = still(150);
  std::vector<s32> loads;
  for (u32 i = 0; i < run.size(); i++)
    if (i == 0 || run[i].route_index != run[i - 1].route_index) loads.push_back(run[i].route_index);
  EXPECT_EQ(loads, (std::vector<s32>{1, 2, 3, 4}));
  // Loading the last: the fade starts that frame, which takes one step toward it and stops.
  u32 last = 0;
  while (run[last].route_index != 4) last++;
  EXPECT_EQ(run[last].phase, 42);
  EXPECT_EQ(run[last].counter, 64);
  EXPECT_EQ(run[last].place[2], (1048 + 16) * kUnit);
  EXPECT_EQ(run[last + 10].place[2], (1048 + 16) * kUnit);
  EXPECT_EQ(request(0), 13);
  EXPECT_EQ(word(kFadeRate), 2u);
  EXPECT_EQ(word(kFadeStep), 4u);
  // The fade runs 65 frames, then the visit leaves for field map 80, entry 1.
  EXPECT_EQ(exit_frame(run), last + 65);
  EXPECT_EQ(half(kMap), 80);
  EXPECT_EQ(half(kEntry + 4), 1);
  EXPECT_EQ(half(kEntry), 1234);
  EXPECT_EQ(word(kNextScene), 1u);
  EXPECT_EQ(word(kLoopResult), 0u);
  // The follow camera's slow turn was asked for with waypoint 1.
  EXPECT_EQ(request(9), 15);
}

TEST_F(Sequence, SlowTurnAskedWhenWaypointOneLoads) {
  struct Case {
    s32 mode;
    u32 table;
    s16 code;
  };
  for (const Case& c : {Case{3, kRoute3, 15}, Case{4, kRoute4, 16}}) {
    wide_sea();
    set_half(slot(9) + 4, 0);
    started(c.mode, 1000, 1000);
    waypoints(c.table, {{1048, 1000},
                        {1048, 1048},
                        {1048, 1096},
                        {1048, 1144},
                        {1048, 1192},
                        {1048, 1240},
                        {1048, 1288},
                        {1048, 1336}});
    const auto run = still(3);  // waypoint 0 loaded, then three steps: not arrived
    EXPECT_EQ(request(9), 0) << c.mode;
    still(1);  // arrived: the next frame loads waypoint 1
    still(1);
    EXPECT_EQ(request(9), c.code) << c.mode;
  }
}

TEST_F(Sequence, ModeFourTravelsOnDuringTheFadeAndLeavesWithThatFramesCamera) {
  wide_sea();
  started(4, 1000, 1000);
  // Short legs, then a last one of 1,600 units: longer than the fade.
  waypoints(kRoute4, {{1048, 1000},
                      {1048, 1048},
                      {1096, 1048},
                      {1096, 1096},
                      {1144, 1096},
                      {1144, 1144},
                      {2744, 1144},
                      {100, 100}});
  u32 frame_no = 0;
  std::vector<Frame> run;
  for (; frame_no < 400; frame_no++) {
    run.push_back(still(1).front());
    if (run.back().route_index == 7) break;
  }
  ASSERT_LT(frame_no, 400u);
  EXPECT_EQ(run.back().phase, 50);
  const auto fade = still(64);
  for (u32 i = 0; i < fade.size(); i++) {
    EXPECT_EQ(fade[i].phase, 50) << i;
    EXPECT_EQ(fade[i].place[0] - (i == 0 ? run.back().place[0] : fade[i - 1].place[0]), 16 * kUnit)
        << i;
    EXPECT_EQ(fade[i].running, 1) << i;
  }
  set_half(kCameraAngle + 2, 777);
  const Frame last = still(1).front();
  EXPECT_EQ(last.running, 0);
  EXPECT_EQ(half(kMap), 288);
  EXPECT_EQ(half(kEntry + 4), 6);
  EXPECT_EQ(half(kEntry), 777);
  // Riding the waves 24 units down.
  const s32 wave = static_cast<s32>(call(kWaveHeight, {w(last.place[0]), w(last.place[2])}));
  EXPECT_EQ(last.place[1], wave + 0x18000);
}

TEST_F(Sequence, ModeFiveGlidesIntoTheSeaSplashingNearTheSurface) {
  wide_sea();
  started(5, 1000, 1000);
  set(kEffectBank, kBank);
  set_half(kBank + 20, 0x1234);
  const auto run = still(640);
  // Splash group 63 started exactly in the frames whose height before the step lay within about
  // 16 units of y = 0.
  std::vector<u32> splashed, expected;
  for (const Logged& l : log(kEmittersStarted))
    if (l.a == 63) splashed.push_back(l.b);
  for (u32 i = 0; i < run.size(); i++) {
    // Gliding: phases 53 and 54, and the frame that turns 54 into 55.
    const bool glided = run[i].phase == 53 || run[i].phase == 54 ||
                        (run[i].phase == 55 && i > 0 && run[i - 1].phase == 54);
    const s32 before = run[i].place[1] - 4096;
    if (glided && before >= -0x10FFF && before <= 0xFFFF)
      expected.push_back(static_cast<u32>(static_cast<u16>(run[i].place[0] >> 12)) << 16 |
                         static_cast<u16>(run[i].place[2] >> 12));
  }
  EXPECT_EQ(expected.size(), 32u);
  EXPECT_EQ(splashed, expected);
  // Heading 512 at 12 units a frame: x and z both change while gliding.
  EXPECT_EQ(run[0].heading, 512);
  EXPECT_EQ(run[0].place[1], static_cast<s32>(0xFFF00000) + 4096);
  EXPECT_EQ(request(10), 17);
  EXPECT_EQ(request(9), 17);
  const auto played = log(worldmap_flying_test::kEffectPlayed);
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].a, 0x12340000u + 56);
  // 91 + 181 + 121 + 91 + 129 frames to the exit toward field map 496, entry 0.
  EXPECT_EQ(exit_frame(run), 612u);
  EXPECT_EQ(half(kMap), 496);
  EXPECT_EQ(half(kEntry + 4), 0);
}

TEST_F(Sequence, ModeTwoSurfacesIntoTheCruise) {
  wide_sea(3);
  started(2, 18743 - 16 * 100, 8674, 1024);
  const auto run = still(140);
  u32 i = 0;
  while (i < run.size() && run[i].phase != 38) i++;
  ASSERT_LT(i, run.size());
  EXPECT_EQ(run[i].place[0], 18743 * kUnit);
  EXPECT_EQ(run[i - 1].place[1], 0x30000);  // under water on the way
  u32 j = i;
  while (j < run.size() && run[j].phase != 3) j++;
  ASSERT_LT(j, run.size());
  EXPECT_EQ(run[j].place[1], 0x18000);  // 24 units under level ground
  // (0x30000 - 0x18000) / 8192: twelve frames up, the last reaching the surface.
  EXPECT_EQ(j - i, 12u);
  EXPECT_EQ(run.back().phase, 3);
}

TEST_F(Sequence, DiveGoesDownThenToItsPointAndEndsTheVisit) {
  wide_sea();
  started(1, 19264, 7168 + 16 * 20);
  set_half(slot(7) + kPhase, 32);
  set_v(104, 0x30000);  // goal_y as the cruise sets it
  set_v(kPosition + 4, 0x18000);
  const auto run = still(40);
  const u32 end = exit_frame(run);
  ASSERT_LT(end, run.size());
  EXPECT_EQ(run[end].phase, 64);
  EXPECT_EQ(run[end - 1].place[0], 19264 * kUnit);
  EXPECT_EQ(run[end - 1].place[2], 7168 * kUnit);
  EXPECT_EQ(run[end - 1].place[1], 0x30000);
  // 12 frames down, 20 steps, the arrival's frame and the end.
  EXPECT_EQ(end, 12u + 20u + 1u);
}

TEST_F(Sequence, ARouteIndexPastItsTableHoldsAtTheLastEntry) {
  struct Case {
    s32 mode;
    u32 table, entries;
    s32 index, index_after;
  };
  for (const Case& c :
       {Case{4, kRoute4, 8, 7, 8}, Case{4, kRoute4, 8, 9, 8}, Case{3, kRoute3, 5, 40000, 5}}) {
    wide_sea();
    started(c.mode, 1000, 1000);
    // The table's last entry due +x; everything past it due -x.
    for (u32 e = 0; e < c.entries; e++) waypoints(c.table + 8 * e, {{1000, 1000}});
    waypoints(c.table + 8 * (c.entries - 1), {{1480, 1000}});
    for (u32 e = c.entries; e < c.entries + 4; e++) waypoints(c.table + 8 * e, {{500, 1000}});
    set_v(124, c.index);
    const Frame f = still(1).front();
    EXPECT_EQ(f.route_index, c.index_after) << c.mode << " " << c.index;
    EXPECT_EQ(f.place[0], 1016 * kUnit) << c.mode << " " << c.index;
  }
}

}  // namespace
}  // namespace worldmap_flight_controls_test
