// Scenes 17 and 18 in the translated module: the script starts, the cameras' set-ups with the
// real easing and placement, scene 17's pulse actors and terrain reload, scene 18's lift.
// Expected values are written from the scenes' rules.
#include <algorithm>
#include <string>

#include "worldmap_scenes_15_17_18_fixture.h"

namespace worldmap_scenes_15_17_18_test {
namespace worldmap_scenes_17_18_test {
namespace {

// Scene 17 and scene 18 both run their camera in slot 2, so the two fixtures share this constant
// and the byte offsets below.
constexpr u32 kCam = 2;
// Byte offsets into the camera's slot. The angle words hold 4096 times the angle the camera shows:
// a pitch word of -0x220000 comes out of angle() as -544. The shown pair eases toward the wanted
// pair.
constexpr u32 kShownPitch = 56, kShownYaw = 60, kWantedPitch = 80, kWantedYaw = 84,
              kWantedRoll = 88, kWantedDistance = 92, kShake = 124;

// Starts scene 17's camera on a known fixed point before a test body runs, so the expected values
// below can be written as that start plus whole steps.
class Scene17 : public Scenes151718 {
 protected:
  // The position has to be in place before the start routine runs, because the start takes the
  // camera's target, follow target and slot position from it.
  void SetUp() override {
    Scenes151718::SetUp();
    set_vec(kPlayerPosition, 0x70A9000, -0x148000, 0x42AA000);
    run(kCamera17Start, kCam);
  }
  u32 update() { return run(kCamera17Update, kCam); }
  std::array<s32, 4> wanted() const {
    return {slot_word(kCam, kWantedPitch), slot_word(kCam, kWantedYaw),
            slot_word(kCam, kWantedRoll), slot_word(kCam, kWantedDistance)};
  }
};

// A script start returns 1 and leaves the address of its script in the slot's word at 80. Scene
// 18's start is checked under this fixture too, since it needs nothing from the camera.
TEST_F(Scene17, ScriptStartsPointTheirSlotsAtTheirScripts) {
  EXPECT_EQ(run(kScript17Start, 1), 1u);
  EXPECT_EQ(word(slot(1) + 80), kScript17);
  EXPECT_EQ(run(kScript18Start, 1), 1u);
  EXPECT_EQ(word(slot(1) + 80), kScript18);
}

// Shown and wanted pitch start equal and the target sits on the follow target, so there is nothing
// to ease until a request arrives.
TEST_F(Scene17, CameraStartsOnTheFixedPoint) {
  EXPECT_EQ(target(), (std::array<s32, 3>{0x70A9000, -0x148000, 0x42AA000}));
  EXPECT_EQ(follow(), target());
  EXPECT_EQ(position(kCam), target());
  EXPECT_EQ(wanted(), (std::array<s32, 4>{-0x220000, 0, 0, 0x500000}));
  EXPECT_EQ(slot_word(kCam, kShownPitch), -0x220000);
  EXPECT_EQ(angle(), (std::array<s16, 3>{-544, 0, 0}));
  EXPECT_EQ(sword(kCameraDistance), 0x500000);
  EXPECT_EQ(slot_word(kCam, kShake), 4096);
}

// A cut writes the shown values along with the wanted ones, so the picture changes within the
// frame that takes the request. In these rows code n gives set-up n - 1: code 6 enters set-up 5.
TEST_F(Scene17, ACutChangesNothingInTheNextEasedFrame) {
  struct Case {
    s16 code, setup;
    s32 distance;
    s16 pitch, yaw;
    bool jump;
    std::array<s32, 3> point;
  };
  // Pitch and yaw are in shown units and are multiplied by 4096 for the slot words: -32 becomes
  // -0x20000. The first row makes no jump, so its point stays empty and is not compared.
  const Case cases[] = {
      {2, 0, 0x3E0000, -32, 3440, false, {}},
      {6, 5, 0x320000, 64, 3392, true, {0x1379000, -0x120000, 0x4B2A000}},
      {8, 7, 0x100000, -144, -1296, true, {0x7529000, -0x18C000, 0x2A3A000}},
      {10, 9, 0x320000, -352, 3552, true, {0x2659000, -0x110000, 0x6D8A000}},
      {11, 10, 0x290000, -416, 352, true, {0x4BA9000, -0x288000, 0x1DDA000}},
  };
  for (const Case& c : cases) {
    const std::string what = "code " + std::to_string(c.code);
    // 0x6000 differs from the start's 4096, so a set-up that resets the shake can be told from one
    // that leaves it alone; code 6 is the one here that resets it.
    set_slot_word(kCam, kShake, 0x6000);
    set_request(kCam, c.code);
    update();
    EXPECT_EQ(phase(kCam), c.setup) << what;
    EXPECT_EQ(request(kCam), 0) << what;
    EXPECT_EQ(angle(), (std::array<s16, 3>{c.pitch, c.yaw, 0})) << what;
    EXPECT_EQ(sword(kCameraDistance), c.distance) << what;
    EXPECT_EQ(wanted(), (std::array<s32, 4>{c.pitch * 4096, c.yaw * 4096, 0, c.distance})) << what;
    if (c.jump) {
      EXPECT_EQ(target(), c.point) << what << ": the jump leaves nothing to ease";
      EXPECT_EQ(follow(), c.point) << what;
    }
    EXPECT_EQ(slot_word(kCam, kShake), c.code == 6 ? 4096 : 0x6000) << what;
    // A second update without a request would show any gap left between shown and wanted values,
    // because easing would then move the camera.
    const auto before_target = target();
    update();
    EXPECT_EQ(angle(), (std::array<s16, 3>{c.pitch, c.yaw, 0})) << what;
    EXPECT_EQ(sword(kCameraDistance), c.distance) << what;
    EXPECT_EQ(target(), before_target) << what;
  }
}

// A glide differs from a cut in that the follow target moves at once while the camera's own target
// and shown angles close the gap by an eighth a frame. In x the gap is 0x3F0000, so the first
// frame moves 0x7E000, to 0x7127000.
TEST_F(Scene17, AGlideMovesOnlyTheFollowTarget) {
  const auto start = target();
  set_request(kCam, 4);
  update();
  EXPECT_EQ(phase(kCam), 3);
  EXPECT_EQ(follow(), (std::array<s32, 3>{0x7499000, -0x18C000, 0x408A000}));
  // No cut: the wanted values are the start's with one drift step of set-up 3.
  EXPECT_EQ(wanted(), (std::array<s32, 4>{-0x220000 + 0x10000, 0x10000, 0, 0x500000 - 0x10000}));
  EXPECT_EQ(slot_word(kCam, kShownPitch), -0x220000 + (0x10000 >> 3));
  // The camera moves an eighth of the way in x.
  EXPECT_EQ(target()[0], start[0] + ((0x7499000 - start[0]) >> 3));
  // A bare shift by three stalls on a positive gap below 8, as 7 >> 3 is 0, so asking for exact
  // equality also checks that the last few units are closed.
  for (int f = 0; f < 200; f++) update();
  EXPECT_EQ(target(), follow()) << "the glide arrives";
}

// Code 1 enters set-up 1, unlike the cut codes, which enter the set-up one below their number. The
// wanted pitch drops its unfinished 0x300000 and restarts from the shown -0x220000; one step of
// 0x5D17 makes it -0x21A2E9.
TEST_F(Scene17, RequestOneHoldsTheShownAnglesAndDrifts) {
  set_slot_word(kCam, kWantedPitch, 0x300000);  // an unfinished ease
  set_request(kCam, 1);
  update();
  EXPECT_EQ(phase(kCam), 1);
  // Held at the shown pitch, then one drift step (away from -0x20000: the step is positive).
  EXPECT_EQ(slot_word(kCam, kWantedPitch), -0x220000 + 0x5D17);
}

// The expected values are the start's plus one step, so the frame that takes the request already
// drifts: the distance goes from 0x500000 to 0x4FCE00.
TEST_F(Scene17, SetUpElevenDriftsItsAnglesAndDistanceWithoutACut) {
  set_request(kCam, 12);
  update();
  EXPECT_EQ(phase(kCam), 11);
  EXPECT_EQ(wanted(), (std::array<s32, 4>{-0x220000 + 0x2400, 0x2C00, 0, 0x500000 - 0x3200}));
}

// A drift stops at its target only when its step carries it there. From 0, a hundred steps of
// 0x5D17 give 0x245CFC with no clamp, and a limit added on either side would change this motion.
TEST_F(Scene17, ADriftWhoseStepPointsAwayRunsOn) {
  struct Case {
    s16 code;
    u32 word;
    s32 start, step;
  };
  // Set-up 1's pitch above -0x20000 and set-up 3's above -0x10000 grow without end.
  const Case cases[] = {{1, kWantedPitch, 0, 0x5D17}, {4, kWantedPitch, 0x10000, 0x10000}};
  for (const Case& c : cases) {
    set_request(kCam, c.code);
    update();
    // The word is set after the request's own update, since that update may rewrite the wanted
    // values and already takes one step.
    set_slot_word(kCam, c.word, c.start);
    for (int f = 0; f < 100; f++) update();
    EXPECT_EQ(slot_word(kCam, c.word), c.start + 100 * c.step) << c.code;
  }
  // And one that points at its target lands there: set-up 6's yaw.
  set_request(kCam, 7);
  update();
  // Three whole steps of 0x4000 leave a gap of 5. The fourth must be cut short to land on
  // 0xF40000, and the fifth shows that the value then stays.
  set_slot_word(kCam, kWantedYaw, 0xF40000 - 0x4000 * 3 - 5);
  for (int f = 0; f < 5; f++) update();
  EXPECT_EQ(slot_word(kCam, kWantedYaw), 0xF40000);
}

// The shake grows from 4096 by 0x200 a frame, 56 steps to 0x8000, and one more update brings the
// count to 57. The phase then falls back to 0 while the shake word keeps its widest value.
TEST_F(Scene17, SetUpFourShakesUpToItsWidestAndEnds) {
  set_request(kCam, 5);
  int frames = 0;
  do {
    update();
    frames++;
  } while (phase(kCam) == 4 && frames < 1000);
  // The cap of 1000 in the loop keeps a set-up that never ends from hanging the test; it then
  // fails on this count.
  EXPECT_EQ(frames, (0x8000 - 4096) / 0x200 + 1);
  EXPECT_EQ(slot_word(kCam, kShake), 0x8000);
  EXPECT_EQ(phase(kCam), 0);
}

// The follow target moves by 0x2600 in x and -0x2A00 in z a frame, and z is kept within the map's
// width.
TEST_F(Scene17, SetUpElevenWrapsTheFollowTarget) {
  set_request(kCam, 12);
  update();
  EXPECT_EQ(phase(kCam), 11);
  // Map 16 blocks wide: 0x8000000. A follow target just inside the far edge in z steps across.
  set_vec(kFollowTarget, 0x4CD9000 - 0x100000, -0x15C000, 0x8000000 - 0x1000);
  update();
  EXPECT_EQ(follow()[0], 0x4CD9000 - 0x100000 + 0x2600);
  EXPECT_EQ(follow()[1], -0x15C000) << "already there";
  // The last two terms cancel, so this is a plain step with no wrap: 0x7FFC600.
  EXPECT_EQ(follow()[2], 0x8000000 - 0x1000 - 0x2A00 + 0x8000000 - 0x8000000);
  set_vec(kFollowTarget, 0x4CD9000, -0x15C000, 0x10);
  update();
  // 0x10 - 0x2A00 is below zero, so one map width is added, which gives 0x7FFD610.
  EXPECT_EQ(follow()[2], 0x10 - 0x2A00 + 0x8000000) << "wrapped round to the far edge";
}

// A code without a set-up is neither cleared nor acted on. While it sits in the slot the request
// routine returns 0, so a later code cannot get in.
TEST_F(Scene17, UntakenCodesStay) {
  for (const s16 code : {13, 0x40, -2}) {
    set_request(kCam, code);
    update();
    EXPECT_EQ(request(kCam), code);
    EXPECT_EQ(run(kRequest, kCam, 2), 0u);
  }
}

// ---- Pulse actors ----

class Pulse : public Scenes151718 {
 protected:
  // Slot 5 drives object 83 in these tests. The settings tables begin with the actor in slot 3,
  // which is why the index below subtracts 3.
  static constexpr u32 kSlot = 5, kObject = 83;
  // The setting of the actor in slot 5 (entries 28 to 41) in each table.
  void setting(u32 table, std::array<s16, 14> e) {
    // As the tests use them, entries 0 to 2 are the position, 3 to 5 red, green and blue, 6 and 7
    // the red and green speeds, 10 the depth angle, 11 the width and 12 its growth.
    for (u32 k = 0; k < 14; k++) set_shalf(table + 2 * (14 * (kSlot - 3) + k), e[k]);
  }
  // Packets are 32 bytes apart and the colour word follows the 4-byte tag. Red is its low byte,
  // then green, then blue, with the GPU command in the top byte.
  u32 colour(u32 buffer, u32 k) const { return word(packets(kObject, buffer) + 32 * k + 4); }
  s32 red() const { return slot_word(kSlot, 80); }
  s32 green() const { return slot_word(kSlot, 84); }
};

// Both buffers must be prepared, since the display alternates between them and a stale packet
// would flash on every other frame.
TEST_F(Pulse, StartsBlackAndSemiTransparentInBothBuffers) {
  // 0x2C is the GPU's opaque textured quad and 0x808080 its neutral colour. The start must replace
  // both: 0x26 is a semi-transparent textured triangle, whose body of seven words is the 7 checked
  // in the tag.
  for (u32 k = 0; k < kPrimitives; k++) set(packets(kObject, 0) + 32 * k + 4, 0x2C808080);
  EXPECT_EQ(run(kPulseStart, kSlot), 1u);
  for (u32 k = 0; k < kPrimitives; k++) {
    EXPECT_EQ(memory[packets(kObject, 0) + 32 * k + 3], 7);
    EXPECT_EQ(colour(0, k), 0x26000000u);
    EXPECT_EQ(colour(1, k), 0x26000000u);
    EXPECT_EQ(half(packets(kObject, 1) + 32 * k + 22), half(packets(kObject, 0) + 32 * k + 22));
  }
  // The texture page also carries the blend mode. Without this check, two pages left at zero would
  // pass the comparison between the buffers.
  EXPECT_NE(half(packets(kObject, 0) + 22), 0);
  EXPECT_EQ(memory[packets(kObject + 1, 0) + 7], 0) << "the next object is not touched";
}

// The first entry is 100 plus the code, so the object's x shows which table was read. The colours
// step in the same frame that loads them, which is why the bounds are already met after one
// update.
TEST_F(Pulse, SettingsLoadByCodeAndColoursBounceBetweenTheirBounds) {
  run(kPulseStart, kSlot);
  struct Case {
    u32 table;
    s16 code;
  };
  for (const Case c : {Case{kPulse1, 1}, Case{kPulse2, 2}, Case{kPulse4, 4}}) {
    setting(c.table,
            {static_cast<s16>(100 + c.code), -20, 300, 250, 130, 77, 10, -6, 0, 0, 0, 4096, 0, 0});
    set_request(kSlot, c.code);
    set_s(kDisplayIndex, 1);
    run(kPulseUpdate, kSlot);
    EXPECT_EQ(request(kSlot), 0);
    EXPECT_EQ(phase(kSlot), 1);
    EXPECT_EQ(object_position(kObject), (std::array<s32, 3>{100 + c.code, -20, 300}));
    // Red 250 + 10 is past 255: held there and turned round; green 130 - 6 below 128 likewise.
    EXPECT_EQ(red(), 255) << c.code;
    EXPECT_EQ(slot_word(kSlot, 92), -10);
    EXPECT_EQ(green(), 128);
    EXPECT_EQ(slot_word(kSlot, 96), 6);
    // 0x4D80FF reads blue 77, green 128, red 255.
    EXPECT_EQ(colour(1, 2) & 0xFFFFFF, 0x4D80FFu) << "drawn in the current buffer";
  }
  // Then down to 64 and back up.
  s32 lowest = 255, highest = 0;
  // Red leaves 255 at 10 a frame, so the first update here gives 245, and the highest value is 255
  // again only if it climbs back. On the way down 65 - 10 is held at 64. A full swing takes about
  // 40 frames, so 100 cover both ends.
  for (int f = 0; f < 100; f++) {
    run(kPulseUpdate, kSlot);
    lowest = std::min(lowest, red());
    highest = std::max(highest, red());
  }
  EXPECT_EQ(lowest, 64);
  EXPECT_EQ(highest, 255);
}

// Start colours outside the bounds are pulled to the nearest one, 10 to 64 and 400 to 255. Turning
// a speed of zero round leaves zero, so the colours then stand still.
TEST_F(Pulse, OutOfBoundColoursClampOnceAndASpeedOfZeroHolds) {
  run(kPulseStart, kSlot);
  setting(kPulse1, {0, 0, 0, 10, 400, 0, 0, 0, 0, 0, 0, 4096, 0, 0});
  set_request(kSlot, 1);
  run(kPulseUpdate, kSlot);
  EXPECT_EQ(red(), 64);
  EXPECT_EQ(green(), 255);
  for (int f = 0; f < 20; f++) run(kPulseUpdate, kSlot);
  EXPECT_EQ(red(), 64);
  EXPECT_EQ(green(), 255);
  // Request 3 stops it: the colour words stay as they were and are still drawn.
  set_slot_word(kSlot, 80, 99);
  set_request(kSlot, 3);
  run(kPulseUpdate, kSlot);
  EXPECT_EQ(phase(kSlot), 0);
  EXPECT_EQ(red(), 99);
  EXPECT_EQ(colour(0, 0) & 0xFF, 99u);
}

// The width is drawn before its growth is added, so the first frame shows the setting itself.
// 0x7FF0 + 0x20 is 0x8010, whose low 15 bits are 0x10; the object shrinks to almost nothing
// instead of turning negative.
TEST_F(Pulse, TheWidthUsesItsLow15BitsAndGrowthZeroKeepsIt) {
  run(kPulseStart, kSlot);
  struct Case {
    s16 width, growth;
    s32 drawn_second;  // the width drawn in the second frame
  };
  const Case cases[] = {{0x1000, 0, 0x1000}, {0x7FF0, 0x20, 0x0010}, {0x2000, 0x100, 0x2100}};
  for (const Case& c : cases) {
    setting(kPulse2, {0, 0, 0, 128, 128, 128, 0, 0, 0, 0, 0, c.width, c.growth, 0});
    set_request(kSlot, 2);
    run(kPulseUpdate, kSlot);
    EXPECT_EQ(matrix(kObject, 0, 0), c.width) << c.width;
    run(kPulseUpdate, kSlot);
    EXPECT_EQ(matrix(kObject, 0, 0), c.drawn_second) << c.width;
    EXPECT_EQ(matrix(kObject, 1, 1), 4096);
  }
}

// The angle advances 8 a frame on a circle of 4096, hence 512 frames. 4090 + 8 is 4098, which
// wraps to 2.
TEST_F(Pulse, TheDepthPulseFollowsTheSineAndWrapsEvery512Frames) {
  run(kPulseStart, kSlot);
  setting(kPulse4, {0, 0, 0, 128, 128, 128, 0, 0, 0, 0, 4090, 4096, 0, 0});
  set_request(kSlot, 4);
  run(kPulseUpdate, kSlot);
  EXPECT_EQ(slot_word(kSlot, 108), (4090 + 8) & 0xFFF);
  // Depth 1024 (a quarter turn): six times the sine of a quarter turn.
  set_slot_word(kSlot, 108, 1024);
  run(kPulseUpdate, kSlot);
  EXPECT_EQ(matrix(kObject, 2, 2), 6 * 4096);
}

// With a null model pointer, reading on would take address 0 for a header. The count of 2 planted
// there makes such a read write over the marked packet, where a count of zero would hide it.
TEST_F(Pulse, AnObjectWithoutAModelIsLeftAlone) {
  // Objects outside the area's tables carry no model: their packets are never touched.
  set(object(kObject) + 64, 0);
  set_half(4, 2);  // what a header at address 0 would read as its count
  set(packets(kObject, 0) + 4, 0x11223344);
  run(kPulseStart, kSlot);
  setting(kPulse1, {0, 0, 0, 200, 200, 200, 0, 0, 0, 0, 0, 4096, 0, 0});
  set_request(kSlot, 1);
  run(kPulseUpdate, kSlot);
  EXPECT_EQ(word(packets(kObject, 0) + 4), 0x11223344u);
  EXPECT_EQ(red(), 200) << "the actor itself still pulses";
}

// ---- Terrain reload ----

TEST_F(Scenes151718, TheReloadWaitsFreesResetsAndStreamsUntilNothingIsQueued) {
  // The blocks are freed before the grid is reset round the new point, and a streaming step comes
  // before the queue is first counted. A count of 0 therefore still gives one round, and a count
  // of 2 gives three.
  set_vec(kPlayerPosition, 0x1234000, 0, 0x5678000);
  struct Case {
    s32 queued;
    std::vector<u32> tags;
  };
  const Case cases[] = {
      {0, {kSync, kVSync, kFreeBlocks, kResetAt, kStreamStep, kVSync, kCountQueued}},
      {2,
       {kSync, kVSync, kFreeBlocks, kResetAt, kStreamStep, kVSync, kCountQueued, kStreamStep,
        kVSync, kCountQueued, kStreamStep, kVSync, kCountQueued}},
  };
  for (const Case& c : cases) {
    set_s(kQueuedCounts, c.queued);
    set_request(8, 1);
    EXPECT_EQ(run(kReloadUpdate, 8), 1u);
    std::vector<u32> tags;
    for (const auto& call : calls()) tags.push_back(call.tag);
    EXPECT_EQ(tags, c.tags) << c.queued;
    // The reset is given x and z; the height plays no part in which blocks surround the point.
    EXPECT_EQ(calls({kResetAt})[0], logged(kResetAt, {0x1234000, 0x5678000}));
    EXPECT_EQ(request(8), 0);
  }
  set_request(8, 2);
  run(kReloadUpdate, 8);
  EXPECT_EQ(calls().size(), 0u) << "only code 1 reloads";
  EXPECT_EQ(request(8), 2);
}

// ---- Scene 18 ----

class Scene18 : public Scenes151718 {
 protected:
  // The fixed point comes first again, because the camera's start and the lift's start both place
  // themselves by it.
  void SetUp() override {
    Scenes151718::SetUp();
    set_vec(kPlayerPosition, 0x1800000, -0x100000, 0x1A00000);
    run(kCamera18Start, kCam);
    run(kLiftStart, 3);
  }
};

// Here the phase equals the code, unlike scene 17's cuts. The points are offsets from the fixed
// point: code 4 adds 0x80000 to y and takes 0x100000 from z, giving -0x80000 and 0x1900000.
TEST_F(Scene18, CameraStartsAndCutsToEachSetUp) {
  EXPECT_EQ(angle(), (std::array<s16, 3>{-32, 1024, 0}));
  EXPECT_EQ(sword(kCameraDistance), 0x960000);
  EXPECT_EQ(target(), (std::array<s32, 3>{0x1800000, -0x100000, 0x1A00000}));
  struct Case {
    s16 code, pitch, yaw;
    s32 distance;
    std::array<s32, 3> target;  // from the fixed point's target
  };
  const Case cases[] = {
      {2, 64, 416, 0x180000, {0x1800000, -0xA0000, 0x1A00000}},
      {4, -16, 2640, 0x180000, {0x1800000, -0x80000, 0x1900000}},
      {5, -256, 1648, 0x260000, {0x1800000, -0x110000, 0x1A80000}},
      {6, -128, 2672, 0x620000, {0x1800000, -0x120000, 0x1980000}},
  };
  for (const Case& c : cases) {
    // Target, follow target and slot position go back to the fixed point before each code, so a
    // row does not depend on where the row before it left the camera.
    set_vec(kCameraTarget, 0x1800000, -0x100000, 0x1A00000);
    set_vec(kFollowTarget, 0x1800000, -0x100000, 0x1A00000);
    set_position(kCam, 0x1800000, -0x100000, 0x1A00000);
    set_request(kCam, c.code);
    run(kCamera18Update, kCam);
    EXPECT_EQ(phase(kCam), c.code);
    EXPECT_EQ(sword(kCameraDistance), c.distance) << c.code;
    EXPECT_EQ(angle()[1], c.yaw) << c.code;
    EXPECT_EQ(target(), c.target) << c.code;
    EXPECT_EQ(follow(), c.target) << c.code;
    EXPECT_EQ(position(kCam), c.target) << c.code;
  }
}

// The target lands on the same x both times, but the terrain origin is moved again by -0x100000:
// 0x300000 becomes 0x200000, then 0x100000. Repeating the code is therefore not harmless to the
// origin.
TEST_F(Scene18, SetUpThreeMovesTheOriginByTheFixedPointsDistanceEachTime) {
  set_vec(kTerrainOrigin, 0x300000, 7, 0x400000);
  for (int n = 1; n <= 2; n++) {
    set_request(kCam, 3);
    run(kCamera18Update, kCam);
    EXPECT_EQ(target()[0], 0x1700000);
    EXPECT_EQ(origin(), (std::array<s32, 3>{0x300000 + n * (0x1700000 - 0x1800000), 7, 0x400000}))
        << "code 3 number " << n;
  }
  // Set-ups 4 to 6 move the origin by their own amounts.
  set_vec(kTerrainOrigin, 0, 0, 0);
  // These moves add up from one code to the next: z goes to -256, then 128, then -128.
  set_request(kCam, 4);
  run(kCamera18Update, kCam);
  EXPECT_EQ(origin(), (std::array<s32, 3>{256, 0, -256}));
  set_request(kCam, 5);
  run(kCamera18Update, kCam);
  EXPECT_EQ(origin(), (std::array<s32, 3>{256, 0, -256 + 384}));
  set_request(kCam, 6);
  run(kCamera18Update, kCam);
  EXPECT_EQ(origin(), (std::array<s32, 3>{256, 0, 128 - 256}));
}

// From the start values, pitch needs 124 steps, yaw 128 and distance 116, the last one cut short,
// so 400 frames leave ample time for the shown pitch to ease in as well.
TEST_F(Scene18, SetUpOneDriftsTowardItsWideView) {
  set_request(kCam, 1);
  run(kCamera18Update, kCam);
  EXPECT_EQ(slot_word(kCam, kWantedPitch), -0x20000 - 0x8000);
  EXPECT_EQ(slot_word(kCam, kWantedYaw), 0x400000 - 0x8000);
  EXPECT_EQ(slot_word(kCam, kWantedDistance), 0x960000 - 0xD000);
  for (int f = 0; f < 400; f++) run(kCamera18Update, kCam);
  EXPECT_EQ(slot_word(kCam, kWantedPitch), -0x400000);
  EXPECT_EQ(slot_word(kCam, kWantedYaw), 0);
  EXPECT_EQ(slot_word(kCam, kWantedDistance), 0x380000);
  EXPECT_EQ(angle()[0], -1024) << "the shown pitch has followed";
}

// Pitch climbs from -0x100000 to 0x200000 in 384 steps of 0x2000, while yaw and distance keep the
// values the cut gave them.
TEST_F(Scene18, SetUpFiveDriftsOnlyItsPitch) {
  set_request(kCam, 5);
  run(kCamera18Update, kCam);
  EXPECT_EQ(slot_word(kCam, kWantedPitch), -256 * 4096 + 0x2000);
  for (int f = 0; f < 400; f++) run(kCamera18Update, kCam);
  EXPECT_EQ(slot_word(kCam, kWantedPitch), 0x200000);
  EXPECT_EQ(slot_word(kCam, kWantedYaw), 1648 * 4096);
  EXPECT_EQ(slot_word(kCam, kWantedDistance), 0x260000);
}

// The camera's codes end at 6 and the lift's at 4. A larger one stays pending through further
// updates and blocks the slot for later requests.
TEST_F(Scene18, CodesPastTheTablesStayForGood) {
  struct Case {
    u32 slot;
    s16 code;
    u32 routine;
  };
  for (const Case c :
       {Case{kCam, 7, kCamera18Update}, Case{3, 5, kLiftUpdate}, Case{3, 9, kLiftUpdate}}) {
    set_request(c.slot, c.code);
    for (int f = 0; f < 3; f++) run(c.routine, c.slot);
    EXPECT_EQ(request(c.slot), c.code);
    EXPECT_EQ(run(kRequest, c.slot, 1), 0u) << "a later request is refused";
    // Cleared by hand, as the routine itself would leave the code in place.
    set_request(c.slot, 0);
  }
}

// Height falls as the lift rises. One frame takes 0x80000 to 0x7FC00, and shifted down by 12 bits
// that is 0x7F, the height its emitter groups are given; they start after the move, not before it.
TEST_F(Scene18, TheLiftShowsRisesAndStartsItsStagesGroups) {
  EXPECT_EQ(hidden(7), 1);
  EXPECT_EQ(hidden(8), 1);
  EXPECT_EQ(object_position(8), (std::array<s32, 3>{0x1800, 0x80, 0x1A00}));
  run(kLiftUpdate, 3);
  EXPECT_EQ(calls().size(), 0u) << "phase 0: nothing moves";
  set_request(3, 1);
  run(kLiftUpdate, 3);
  EXPECT_EQ(hidden(7), 0);
  EXPECT_EQ(hidden(8), 0);
  EXPECT_EQ(position(3)[1], 0x80000 - 1024);
  std::vector<u32> groups;
  for (const auto& c : calls({kStartEmitters})) {
    groups.push_back(c.args[0]);
    EXPECT_EQ(c.args[1], pair(0x1800, 0x7F));
  }
  EXPECT_EQ(groups, (std::vector<u32>{3, 5, 6, 7, 10}));
  // A new stage first stops exactly the groups the stage before it started, including ones it
  // starts again itself, such as 7 on the way from stage 2 to 3. A change to one stage's list must
  // be carried into the next stage's stops.
  struct Case {
    s16 code;
    std::vector<u32> stopped, started;
  };
  const Case cases[] = {
      {2, {3, 5, 6, 7, 10}, {7, 8, 9}},
      {3, {7, 8, 9}, {5, 6, 7, 10, 11, 12}},
      {4, {5, 6, 7, 10, 11, 12}, {13, 14}},
  };
  for (const Case& c : cases) {
    set_request(3, c.code);
    run(kLiftUpdate, 3);
    std::vector<u32> stopped, started;
    for (const auto& call : calls({kStopEmitters})) stopped.push_back(call.args[0]);
    for (const auto& call : calls({kStartEmitters})) started.push_back(call.args[0]);
    EXPECT_EQ(stopped, c.stopped) << c.code;
    EXPECT_EQ(started, c.started) << c.code;
    EXPECT_EQ(phase(3), c.code);
  }
  const auto ground = calls({kStartEmitters}).back();
  EXPECT_EQ(ground.args[1], pair(0x1800, 0)) << "group 14 on the ground below";
}

// The lift begins 512 short of the top, half a step of 1024, so the first update must be held at
// -0x180000. The code is requested once, yet groups 7, 8 and 9 start in all three frames: starting
// them belongs to the stage, not to taking the request.
TEST_F(Scene18, AtTheTopTheLiftStaysAndKeepsStartingItsGroups) {
  set_request(3, 2);
  set_position(3, 0x1800000, -0x180000 + 512, 0x1A00000);
  for (int f = 0; f < 3; f++) {
    run(kLiftUpdate, 3);
    EXPECT_EQ(position(3)[1], -0x180000);
    std::vector<u32> started;
    for (const auto& call : calls({kStartEmitters})) started.push_back(call.args[0]);
    EXPECT_EQ(started, (std::vector<u32>{7, 8, 9})) << f;
  }
  EXPECT_EQ(object_position(7), (std::array<s32, 3>{0x1800, -0x180, 0x1A00}));
}

}  // namespace
}  // namespace worldmap_scenes_17_18_test
}  // namespace worldmap_scenes_15_17_18_test
