// Scene 15's flying vehicle and its five flames in the translated module, over the real slots,
// wrap-around, geometry and quads. Expected positions, modes, codes and emitter calls are
// written from the vehicle's and the flames' rules.
#include <string>

#include "worldmap_scenes_15_17_18_fixture.h"

namespace worldmap_scenes_15_17_18_test {
namespace worldmap_scene15_vehicle_test {
namespace {

constexpr u32 kVehicle = 3;
constexpr u32 kFlames[] = {4, 5, 6, 7, 8};
constexpr u32 kHeading = 56, kStopX = 80, kStopZ = 84, kSize = 92;
constexpr s32 kH0[3] = {-2138, 0, 3494};
constexpr s32 kH1[3] = {-2440, 551, -3243};
constexpr s32 kFixedX = 0x4000000, kFixedY = -0x60000, kFixedZ = 0x3000000;

class Vehicle : public Scenes151718 {
 protected:
  void SetUp() override {
    Scenes151718::SetUp();
    set(kBlocksX, 32);  // room for every route without wrapping
    set(kBlocksZ, 32);
    set_vec(kPlayerPosition, kFixedX, kFixedY, kFixedZ);
    set(kEntryIndex, 1);
    set_svec(kStopPoints + 8, 100, 7, 200);  // entry 1's stop point, far off the routes
    for (u32 k = 0; k < 5; k++) set_half(kFlameSizes + 2 * k, static_cast<u16>(1000 + 100 * k));
  }
  std::array<s32, 3> heading() const { return vec(slot(kVehicle) + kHeading); }
  u32 update() { return run(kVehicleUpdate, kVehicle); }
  std::vector<call_log::Call> started(u32 group) const {
    std::vector<call_log::Call> out;
    for (const auto& c : calls({kStartEmitters})) {
      if (c.args[0] == group) out.push_back(c);
    }
    return out;
  }
  std::vector<s16> flame_requests() const {
    std::vector<s16> r;
    for (u32 s : kFlames) r.push_back(request(s));
    return r;
  }
  void clear_flames() {
    for (u32 s : kFlames) set_request(s, 0);
  }
};

TEST_F(Vehicle, StartsBehindTheFixedPointOnTheLevelHeading) {
  EXPECT_EQ(run(kVehicleStart, kVehicle), 1u);
  EXPECT_EQ(calls({kObjectsLink}), (std::vector<call_log::Call>{logged(kObjectsLink, {1, 2}),
                                                                logged(kObjectsLink, {1, 3})}));
  EXPECT_EQ(heading(), (std::array<s32, 3>{kH0[0], kH0[1], kH0[2]}));
  EXPECT_EQ(position(kVehicle),
            (std::array<s32, 3>{kFixedX + 2138 * 13952, kFixedY, kFixedZ - 3494 * 13952}));
  EXPECT_EQ(slot_word(kVehicle, kStopX), 100 << 12);
  EXPECT_EQ(slot_word(kVehicle, kStopZ), 200 << 12);
  EXPECT_EQ(phase(kVehicle), 0);
  EXPECT_EQ(hidden(1), 0);
  // Blue translucent quads; object 3 blends at another rate than 1 and 2.
  EXPECT_EQ(memory[packets(1, 0) + 7], 0x2E);
  EXPECT_EQ(memory[packets(1, 0) + 6], 192) << "blue";
  EXPECT_EQ(half(packets(1, 0) + 22), half(packets(2, 0) + 22));
  EXPECT_NE(half(packets(1, 0) + 22), half(packets(3, 0) + 22));
}

TEST_F(Vehicle, AnyRequestResetsTheHeadingAndStopPointBeforeItsCode) {
  struct Case {
    s16 code;
    s16 mode;     // after the frame
    s32 x, y, z;  // before this frame's step of 128 units
    bool dive;
  };
  const s32 y0 = -0x300000;
  const Case cases[] = {
      {2, 0, kFixedX + 2138 * 2432, y0, kFixedZ - 3494 * 2432, false},
      {3, 0, kFixedX + 2138 * 6272, y0, kFixedZ - 3494 * 6272, false},
      {4, 1, kFixedX + 2138 * 896, y0, kFixedZ - 3494 * 896, false},
      {24, 24, kFixedX + 2138 * 896, y0, kFixedZ - 3494 * 896, false},
      {16, 16, 0x56F2000 - 2138 * 0x3300, y0, 0x7F2C000 + 3494 * 0x3300, false},
      {5, 2, 0x1F9E000, y0, 0x5998000, true},
  };
  for (const Case& c : cases) {
    const std::string what = "code " + std::to_string(c.code);
    set_vec(slot(kVehicle) + kHeading, 1, 2, 3);
    set_slot_word(kVehicle, kStopX, 5);
    set_slot_word(kVehicle, kStopZ, 6);
    set_position(kVehicle, 0x10, y0, 0x20);
    set_phase(kVehicle, 99);
    set_request(kVehicle, c.code);
    update();
    EXPECT_EQ(request(kVehicle), 0) << what;
    EXPECT_EQ(phase(kVehicle), c.mode) << what;
    const s32* h = c.dive ? kH1 : kH0;
    EXPECT_EQ(heading(), (std::array<s32, 3>{h[0], h[1], h[2]})) << what;
    EXPECT_EQ(slot_word(kVehicle, kStopX), 100 << 12) << what;
    EXPECT_EQ(slot_word(kVehicle, kStopZ), 200 << 12) << what;
    EXPECT_EQ(position(kVehicle),
              (std::array<s32, 3>{c.x + 128 * h[0], c.y + 128 * h[1], c.z + 128 * h[2]}))
        << what;
  }
  // A code it does not take stays, after the same reset.
  set_vec(slot(kVehicle) + kHeading, 1, 2, 3);
  set_slot_word(kVehicle, kStopX, 5);
  set_phase(kVehicle, 99);
  set_request(kVehicle, 7);
  update();
  EXPECT_EQ(request(kVehicle), 7);
  EXPECT_EQ(heading(), (std::array<s32, 3>{kH0[0], kH0[1], kH0[2]}));
  EXPECT_EQ(slot_word(kVehicle, kStopX), 100 << 12);
}

TEST_F(Vehicle, ModeZerosStopTestIsStrictAndHoldsTheVehicleSendingCodeTwo) {
  run(kVehicleStart, kVehicle);
  const s32 sx = 100 << 12, sz = 200 << 12;
  // After this frame's step x is exactly the stop x: not below it, so not stopped.
  set_position(kVehicle, sx + 2138 * 128, 0, sz + 4096);
  update();
  EXPECT_EQ(position(kVehicle), (std::array<s32, 3>{sx, 0, sz + 4096 + 3494 * 128}));
  EXPECT_EQ(flame_requests(), (std::vector<s16>{0, 0, 0, 0, 0}));
  update();
  EXPECT_EQ(position(kVehicle), (std::array<s32, 3>{sx, 0, sz}));
  EXPECT_EQ(flame_requests(), (std::vector<s16>{2, 2, 2, 2, 2}));
  // Held there; code 2 again reaches every flame whose request word is free.
  set_request(5, 0);
  set_request(7, 0);
  set_request(4, 9);
  update();
  EXPECT_EQ(position(kVehicle), (std::array<s32, 3>{sx, 0, sz}));
  EXPECT_EQ(phase(kVehicle), 0);
  EXPECT_EQ(flame_requests(), (std::vector<s16>{9, 2, 2, 2, 2}));
  EXPECT_EQ(object_position(1), (std::array<s32, 3>{100, 0, 200}));
  EXPECT_EQ(started(34).size(), 1u) << "the exhaust runs while held";
}

TEST_F(Vehicle, ModeSixteensTestMovesNothingAndBurstsAtThePoint) {
  run(kVehicleStart, kVehicle);
  set_phase(kVehicle, 16);
  const s32 x = 0x1F9E000 + 2138 * 128 - 0x5000, y = -0x123000, z = 0x5998000 + 0x8000;
  set_position(kVehicle, x, y, z);
  EXPECT_EQ(update(), 1u);
  EXPECT_EQ(phase(kVehicle), 17);
  EXPECT_EQ(position(kVehicle), (std::array<s32, 3>{x - 2138 * 128, y, z + 3494 * 128}));
  EXPECT_EQ(started(32), (std::vector<call_log::Call>{
                             logged(kStartEmitters, {32, pair(8094, -0x123), pair(22936, 0)})}));
  EXPECT_EQ(started(33).size(), 1u);
  EXPECT_EQ(started(34).size(), 0u) << "mode 17 from this frame: the exhaust stops";
  EXPECT_EQ(calls({kStopEmitters}), (std::vector<call_log::Call>{logged(kStopEmitters, {34})}));
}

// Each flight's point is met with x at most one unit short of it and z past it: one unit more
// of x, or z on the point, flies on.
TEST_F(Vehicle, EachFlightsPointIsMetAtItsBoundsOnly) {
  run(kVehicleStart, kVehicle);
  struct Case {
    s16 mode;
    s32 x, z;  // after this frame's step
    s16 mode_after;
    u32 result;
  };
  const Case cases[] = {
      {1, 0x1F9DFFF, 0x5998001, 64, 1},  {1, 0x1F9E000, 0x5998001, 1, 1},
      {1, 0x1F9DFFF, 0x5998000, 1, 1},   {16, 0x1F9DFFF, 0x5998001, 17, 1},
      {16, 0x1F9E000, 0x5998001, 16, 1}, {16, 0x1F9DFFF, 0x5998000, 16, 1},
      {17, 0x199CFFF, 0x6367001, 17, 3}, {17, 0x199D000, 0x6367001, 17, 1},
      {17, 0x199CFFF, 0x6367000, 17, 1}, {24, 0x1EB4FFF, 0x5EE6001, 65, 1},
      {24, 0x1EB5000, 0x5EE6001, 24, 1}, {24, 0x1EB4FFF, 0x5EE6000, 24, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " at " + std::to_string(c.x) + ", " +
                 std::to_string(c.z));
    set_phase(kVehicle, c.mode);
    set_position(kVehicle, c.x + 2138 * 128, 0, c.z - 3494 * 128);
    EXPECT_EQ(update(), c.result);
    EXPECT_EQ(phase(kVehicle), c.mode_after);
  }
}

TEST_F(Vehicle, TheFrameAModeEndsUsesTheNewMode) {
  run(kVehicleStart, kVehicle);
  // Mode 1 reaches its point: mode 64, group 32 there, no exhaust, then held there.
  set_phase(kVehicle, 1);
  set_position(kVehicle, 0x1F9E000 + 2138 * 128 - 1, -0x40000, 0x5998000 - 3494 * 128 + 1);
  update();
  EXPECT_EQ(phase(kVehicle), 64);
  EXPECT_EQ(position(kVehicle), (std::array<s32, 3>{0x1F9E000, -0x40000, 0x5998000}));
  EXPECT_EQ(
      started(32),
      (std::vector<call_log::Call>{logged(kStartEmitters, {32, pair(8094, -64), pair(22936, 0)})}));
  EXPECT_EQ(started(34).size(), 0u);
  update();
  EXPECT_EQ(position(kVehicle), (std::array<s32, 3>{0x1F9E000, -0x40000, 0x5998000}));
  EXPECT_EQ(calls().size(), 0u) << "mode 64 starts and stops nothing";
  // Mode 24 passes its point: hidden, flames told 2, mode 65 with the exhaust stopped.
  set_phase(kVehicle, 24);
  set_position(kVehicle, 0x1EB5000 + 2138 * 128 - 1, 0, 0x5EE6000 - 3494 * 128 + 1);
  EXPECT_EQ(update(), 1u);
  EXPECT_EQ(phase(kVehicle), 65);
  EXPECT_EQ((std::array<s16, 3>{hidden(1), hidden(2), hidden(3)}), (std::array<s16, 3>{1, 1, 1}));
  EXPECT_EQ(flame_requests(), (std::vector<s16>{2, 2, 2, 2, 2}));
  EXPECT_EQ(calls({kStopEmitters}), (std::vector<call_log::Call>{logged(kStopEmitters, {34})}));
  EXPECT_EQ(update(), 3u) << "idle one frame later";
  // Mode 17 reaches the last point: set on it, hidden, flames told 5, idle at once.
  clear_flames();
  set_phase(kVehicle, 17);
  set_position(kVehicle, 0x199D000 + 2138 * 128 - 1, 0, 0x6367000 - 3494 * 128 + 1);
  EXPECT_EQ(update(), 3u);
  EXPECT_EQ(position(kVehicle), (std::array<s32, 3>{0x199D000, 0, 0x6367000}));
  EXPECT_EQ(flame_requests(), (std::vector<s16>{5, 5, 5, 5, 5}));
  EXPECT_EQ(calls({kStopEmitters}).size(), 1u);
}

TEST_F(Vehicle, TheDiveBurstsOnTheGroundThenSinksOutOfSight) {
  run(kVehicleStart, kVehicle);
  set_s(kGroundHeight, -0x25000);
  set_svec(kMatrixAngles, 11, 22, 33);
  set_request(kVehicle, 5);
  set_position(kVehicle, 0, -0x80000 - 551 * 128 - 1, 0);  // one step short of the burst height
  update();
  EXPECT_EQ(phase(kVehicle), 2);
  EXPECT_EQ(calls({kTerrainHeight}).size(), 0u);
  // The exhaust takes the dive frame's angles.
  EXPECT_EQ(started(34).size(), 1u);
  EXPECT_EQ(started(34)[0].args[2] >> 16, 22u);
  update();
  EXPECT_EQ(phase(kVehicle), 3);
  EXPECT_EQ(calls({kTerrainHeight}),
            (std::vector<call_log::Call>{logged(kTerrainHeight, {0x1498000, 0x4AF2000})}));
  std::vector<u32> groups;
  for (const auto& c : calls({kStartEmitters})) {
    if (c.args[0] != 34) {
      groups.push_back(c.args[0]);
      EXPECT_EQ(c.args[1], pair(5272, -0x25));
      EXPECT_EQ(c.args[2], pair(19186, 0));
    }
  }
  EXPECT_EQ(groups, (std::vector<u32>{37, 38, 39}));
  // Sinking until y passes 0x100000: that frame's step is taken back and the vehicle hidden.
  int frames = 0;
  while (phase(kVehicle) == 3 && frames < 100) {
    update();
    frames++;
  }
  EXPECT_EQ(phase(kVehicle), 65);
  EXPECT_LE(position(kVehicle)[1], 0x100000);
  EXPECT_GT(position(kVehicle)[1] + 551 * 128, 0x100000);
  EXPECT_EQ(hidden(1), 1);
  EXPECT_EQ(update(), 3u);
}

// ---- Flames ----

class Flame : public Vehicle {
 protected:
  void SetUp() override {
    Vehicle::SetUp();
    for (u32 s : kFlames) run(kFlameStart, s);
  }
  u32 update(u32 s) { return run(kFlameUpdate, s); }
};

TEST_F(Flame, FollowsTheVehicleAndEmitsBehindIt) {
  EXPECT_EQ(slot_word(6, kSize), 1200);
  EXPECT_EQ(shalf(slot(6) + kCounterWord), 60);
  EXPECT_NE(half(packets(7, 0) + 22), half(packets(8, 0) + 22)) << "the last flame blends apart";
  set_position(kVehicle, 0x1000000, -0x40000, 0x2000000);
  EXPECT_EQ(update(6), 1u);
  EXPECT_EQ(position(6), (std::array<s32, 3>{0x1000000, -0x40000, 0x2000000}));
  EXPECT_EQ(object_position(6), (std::array<s32, 3>{4096, -64, 8192}));
  const auto starts = calls({kStartEmitters});
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0].args[0], 35u);
  EXPECT_EQ(starts[1].args[0], 36u);
  EXPECT_EQ(starts[0].args[1], pair(4096 + 1069, -64));
  EXPECT_EQ(starts[0].args[2] & 0xFFFF, static_cast<u32>(8192 - 1747));
  const u32 yaw = starts[0].args[2] >> 16;
  EXPECT_GE(yaw, 350u);  // the level heading's angle, about 31.5 degrees
  EXPECT_LE(yaw, 365u);
  EXPECT_EQ(starts[1].args[1], starts[0].args[1]);
  EXPECT_EQ(starts[1].args[2], starts[0].args[2]);
  // Turned by the level heading with the vertical flipped, stretched to 8192 along its length.
  EXPECT_EQ(matrix(6, 1, 2), 0);
  EXPECT_EQ(matrix(6, 0, 2), 2138 * 2);
  EXPECT_EQ(matrix(6, 2, 2), 3494 * 2);
}

TEST_F(Flame, CodeTwoKeepsTheCountdownAndShrinkingBeginsTheFrameAfterZero) {
  set_shalf(slot(4) + kCounterWord, 2);
  set_request(4, 2);
  update(4);
  EXPECT_EQ(phase(4), 1);
  EXPECT_EQ(shalf(slot(4) + kCounterWord), 1);
  set_request(4, 2);  // again: the countdown runs on
  update(4);
  EXPECT_EQ(shalf(slot(4) + kCounterWord), 0);
  EXPECT_EQ(slot_word(4, kSize), 1000);
  update(4);
  EXPECT_EQ(slot_word(4, kSize), 1000 - 128);
  // Codes 4 and 5: their own counts.
  struct Case {
    s16 code;
    int frames_before_shrinking;
  };
  for (const Case c : {Case{4, 4}, Case{5, 30}}) {
    set_slot_word(5, kSize, 500);
    set_request(5, c.code);
    const s32 start = c.code == 4 ? 1100 : 500;  // code 4 takes the table's size
    int frames = 0;
    do {
      update(5);
      frames++;
    } while (slot_word(5, kSize) == start && frames < 100);
    EXPECT_EQ(slot_word(5, kSize), start - 128) << c.code;
    EXPECT_EQ(frames, c.frames_before_shrinking + 1) << c.code;
    EXPECT_EQ(phase(5), 1);
  }
}

TEST_F(Flame, ASizeBelowZeroHidesAndIdlesUntilCodeThreeOrFour) {
  for (const s16 code : {3, 4}) {
    set_phase(7, 1);
    set_shalf(slot(7) + kCounterWord, 0);
    set_slot_word(7, kSize, 100);
    EXPECT_EQ(update(7), 3u) << code;
    EXPECT_EQ(slot_word(7, kSize), 0);
    EXPECT_EQ(hidden(7), 1);
    EXPECT_EQ(run(kRequest, 7, static_cast<u32>(code)), 1u);
    EXPECT_EQ(update(7), 1u);
    EXPECT_EQ(hidden(7), 0) << code;
    EXPECT_EQ(slot_word(7, kSize), code == 3 ? 1300 : 1300) << code;
    EXPECT_EQ(calls({kStopEmitters}), (std::vector<call_log::Call>{logged(kStopEmitters, {35}),
                                                                   logged(kStopEmitters, {36})}));
    EXPECT_EQ(shalf(slot(7) + kCounterWord), code == 3 ? 60 : 3) << code;
  }
}

TEST_F(Flame, AnUntakenCodeStays) {
  set_request(8, 6);
  update(8);
  EXPECT_EQ(request(8), 6);
  EXPECT_EQ(run(kRequest, 8, 2), 0u);
}

}  // namespace
}  // namespace worldmap_scene15_vehicle_test
}  // namespace worldmap_scenes_15_17_18_test
