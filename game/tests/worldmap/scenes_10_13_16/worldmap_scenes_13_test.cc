// Scene 13's actors in the translated module: the director over its cue table, the swooping
// camera with its steady shake and dying jolt, the effects and the growing halo. Expected
// frames and values are written from the scene's rules.
#include "worldmap_scenes_10_13_16_fixture.h"

namespace worldmap_scenes_10_13_16_test {
namespace worldmap_scenes_13_test {
namespace {

// Slot numbers, which are also the places the director's cues post to: the camera in 2, the
// effects in 3 and the halo in 4.
constexpr u32 kDirector = 1, kCam = 2, kEffects = 3, kHalo = 4;

class Scene13 : public SceneActors {
 protected:
  void SetUp() override {
    SceneActors::SetUp();
    set_vec(kPlayerPosition, 0x4100000, -0x80000, 0x13C0000);
  }
  // Fills the two parallel tables of halfwords, codes and durations, from entry 0. Entries after
  // the given ones keep what they held, so a test that runs on needs the end code 64.
  void cues(std::initializer_list<std::pair<s16, s16>> entries) {
    u32 k = 0;
    for (const auto& [code, frames] : entries) {
      set_half(kCues13 + 2 * k, static_cast<u16>(code));
      set_half(kDurations13 + 2 * k, static_cast<u16>(frames));
      k++;
    }
  }
  void director_frame() { EXPECT_EQ(call(kDirector13Update, kDirector), 1u); }
};

// The phase doubles as the cue code: loading an entry puts its code in the phase and its duration
// in the counter, and acting changes the phase to 1, the wait.
TEST_F(Scene13, EntryZeroActsTwiceAndAWaitOfDLastsDPlusOneFrames) {
  cues({{2, 3}, {6, 0}, {64, 0}});
  set(kLoopRunning, 1);
  EXPECT_EQ(call(kDirector13Start, kDirector), 1u);
  EXPECT_EQ(phase(kDirector), 2);
  EXPECT_EQ(counter(kDirector), 3);
  // Frame of each effects request (slot 3) and jolt request (slot 2).
  std::vector<int> effects, jolts;
  int ended = 0;
  for (int n = 1; n <= 30 && ended == 0; n++) {
    // The camera and the effects don't run here, so their codes are cleared by hand; otherwise a
    // request from one frame would be counted again in the next.
    set_half(slot(kEffects) + 4, 0);
    set_half(slot(kCam) + 4, 0);
    director_frame();
    if (request(kEffects) == 1) effects.push_back(n);
    if (request(kCam) == 3) jolts.push_back(n);
    if (word(kLoopRunning) == 0) ended = n;
  }
  // Acts in frame 1, waits 4 frames (3 + 1), loads entry 0 again in frame 5 and acts in 6;
  // another 4 frames, entry 1 loaded in 10, acts in 11; duration 0 holds one frame (12), and
  // the end code acts in 13.
  EXPECT_EQ(effects, (std::vector<int>{1, 6}));
  EXPECT_EQ(jolts, (std::vector<int>{11}));
  EXPECT_EQ(ended, 13);
  EXPECT_EQ(word(kLoopResult), 0u);
  EXPECT_EQ(phase(kDirector), 0);
}

// One row per code, each played from a table with a single entry. Codes 0 and 9 stand for those
// without an action.
TEST_F(Scene13, EachCodeTakesItsActionThenWaits) {
  struct Case {
    s16 code;
    s16 slot0, slot2, slot3, slot4;  // requests posted
    s32 rate, step;                  // the fade's, 0 for untouched
    bool sounds;
  };
  const Case cases[] = {
      {2, 0, 0, 1, 0, 0, 0, false},    {3, 0, 2, 0, 0, 0, 0, false},
      {4, 13, 0, 0, 0, 1, 128, false}, {5, 12, 0, 0, 1, 1, 128, false},
      {6, 0, 3, 0, 0, 0, 0, false},    {7, 13, 0, 0, 0, 2, 4, false},
      {8, 0, 0, 0, 0, 0, 0, true},     {0, 0, 0, 0, 0, 0, 0, false},
      {9, 0, 0, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    // Fresh slots for each case, since nobody takes the posted requests and they would carry over
    // into the next row.
    run(kAllocSlots);
    set(kFadeRate, 0);
    set(kFadeStep, 0);
    cues({{c.code, 5}});
    call(kDirector13Start, kDirector);
    director_frame();
    EXPECT_EQ(request(0), c.slot0) << c.code;
    EXPECT_EQ(request(2), c.slot2) << c.code;
    EXPECT_EQ(request(3), c.slot3) << c.code;
    EXPECT_EQ(request(4), c.slot4) << c.code;
    EXPECT_EQ(sword(kFadeRate), c.rate) << c.code;
    EXPECT_EQ(sword(kFadeStep), c.step) << c.code;
    const Calls sounds =
        c.sounds ? Calls{logged(kPlayEffect, {effect(22)}), logged(kPlayEffect, {effect(23)}),
                         logged(kPlayEffect, {effect(24)})}
                 : Calls{};
    EXPECT_EQ(calls({kPlayEffect}), sounds) << c.code;
    const bool acted = c.code >= 2 && c.code <= 8;
    // After an action the phase is 1, while a code without one stays in the phase as it is and the
    // director does nothing more with it in that frame.
    EXPECT_EQ(phase(kDirector), acted ? 1 : c.code) << c.code;
    // The acting frame leaves the duration at 5, so the wait starts counting in the next one.
    EXPECT_EQ(counter(kDirector), 5) << c.code;
  }
}

// Ten plain waits of duration 0 fill the table with no end code among them, so the stop must come
// from the entry index kept at offset 80.
TEST_F(Scene13, ATableWithoutItsEndCodeEndsTheSceneAfterItsTenEntries) {
  for (u32 k = 0; k < 10; k++) {
    set_half(kCues13 + 2 * k, 1);
    set_half(kDurations13 + 2 * k, 0);
  }
  set(kLoopRunning, 1);
  call(kDirector13Start, kDirector);
  int n = 0;
  while (word(kLoopRunning) == 1 && n < 100) {
    director_frame();
    n++;
  }
  EXPECT_EQ(word(kLoopRunning), 0u);
  // The entries are 0 to 9, so an index of 10 means the table has run out.
  EXPECT_EQ(own(kDirector, 80), 10);
}

// Starts the camera for every test. The view kind is set to 5 beforehand so that its reset to 0
// can be seen.
class Camera13 : public Scene13 {
 protected:
  void SetUp() override {
    Scene13::SetUp();
    set(kViewKind, 5);
    EXPECT_EQ(call(kCamera13Start, kCam), 1u);
  }
  void frame() { EXPECT_EQ(call(kCamera13Update, kCam), 1u); }
  // The shake's size with 12 fraction bits: 4096 stands for 1, the resting value.
  s32 shake() const { return own(kCam, 124); }
};

// The start only posts code 1 to its own slot. Phase 0 remains until the first update takes that
// code.
TEST_F(Camera13, StartAimsAtThePlayerAndAsksItselfToSwoop) {
  EXPECT_EQ(word(kViewKind), 0u);
  EXPECT_EQ(shake(), 4096);
  EXPECT_EQ(sword(kViewCenterY), 120);
  EXPECT_EQ(vec(kCamera), (std::array<s32, 3>{0x4100000, -0x80000, 0x13C0000}));
  EXPECT_EQ(vec(kFollowTarget), (std::array<s32, 3>{0x4100000, -0x80000, 0x13C0000}));
  EXPECT_EQ(request(kCam), 1);
  EXPECT_EQ(phase(kCam), 0);
}

// A frame places the orbit first and prepares the next values afterwards, so each placement shows
// what the frame before worked out.
TEST_F(Camera13, TheFirstSwoopFrameIsPlacedAtTheStartValues) {
  frame();
  EXPECT_EQ(phase(kCam), 1);
  EXPECT_EQ(request(kCam), 0);
  EXPECT_EQ(calls({kPlaceOrbit}), (Calls{logged(kPlaceOrbit, {0x800000, pair(16, 2272), 0})}));
  // Prepared for the next frame: each wanted value one step on, the shown ones eased.
  EXPECT_EQ(own(kCam, 80), 0x7F0000);
  // The shown distance closes 1/32 of the gap to the wanted one: a gap of 0x10000 moves it by
  // 0x800, to 0x7FF800.
  EXPECT_EQ(sword(kCameraDistance), 0x800000 - (0x10000 >> 5));
  EXPECT_EQ(own(kCam, 84), 0xC000);
  EXPECT_EQ(own(kCam, 88), 0x10000 - (0x4000 >> 4));
  EXPECT_EQ(own(kCam, 92), (2272 << 12) - 0x10000);
  EXPECT_EQ(own(kCam, 96), (2272 << 12) - (0x10000 >> 5));
  // The angles drop the 12 fraction bits, rounding down. The first is eased to 0xFC00 and the
  // second to 0x8DF800, so both already read one lower, 15 and 2271.
  EXPECT_EQ(svec(kCameraAngle), (std::array<s16, 3>{15, 2271, 0}));
  frame();
  EXPECT_EQ(calls({kPlaceOrbit}),
            (Calls{logged(kPlaceOrbit, {0x800000 - 0x800, pair(15, 2271), 0})}));
}

TEST_F(Camera13, TheSwoopSettlesAtItsLimitsAndNeverEndsByItself) {
  // At the first frame's steps the limits are 80, 68 and 96 frames away, so 2000 frames leave
  // ample time for the eased values to catch up.
  for (int n = 0; n < 2000; n++) frame();
  EXPECT_EQ(phase(kCam), 1);
  EXPECT_EQ(own(kCam, 80), 0x300000);
  EXPECT_EQ(own(kCam, 84), -0x100000);
  EXPECT_EQ(own(kCam, 92), 0x2E0000);
  // Eased by arithmetic shifts: within a shift's reach of the limits.
  EXPECT_NEAR(sword(kCameraDistance), 0x300000, 32);
  EXPECT_NEAR(shalf(kCameraAngle), -256, 1);
  EXPECT_NEAR(shalf(kCameraAngle + 2), 736, 1);
}

TEST_F(Camera13, ACodeOtherThanOneToThreeStaysForGood) {
  // Takes the code 1 left by the start, so that the swoop is running before the other codes
  // arrive.
  frame();
  for (const s16 code : {4, 7, -1}) {
    post(kCam, code);
    for (int n = 0; n < 5; n++) frame();
    EXPECT_EQ(request(kCam), code);
    EXPECT_EQ(phase(kCam), 1);
    EXPECT_EQ(shake(), 4096);
  }
}

// The offset is a draw modulo the whole part of the size, less half of it. For 0x8000 that is 0 to
// 7 less 4; for 4096 the modulus is 1, which leaves 0.
TEST_F(Camera13, ShakeSizesGiveTheirOffsetRanges) {
  struct Case {
    s16 code;
    s32 size, low, high;
  };
  // 4,096 gives 0 for ever; 0x8000 gives -4 to 3.
  for (const Case c : {Case{0, 4096, 0, 0}, Case{2, 0x8000, -4, 3}}) {
    // Code 0 marks the case that posts nothing and keeps the size set by the start.
    if (c.code != 0) post(kCam, c.code);
    for (int n = 0; n < 200; n++) {
      Rand r = rand_now();
      const s32 want = r.next() % (c.size >> 12) - c.size / 8192;
      frame();
      ASSERT_EQ(shake(), c.size);
      EXPECT_EQ(shalf(kViewSetup + 2), kOrbitEye[1] + want) << c.size;
      EXPECT_EQ(shalf(kViewSetup + 10), kOrbitAt[1] + want) << c.size;
      EXPECT_GE(want, c.low);
      EXPECT_LE(want, c.high);
      // The shake is vertical only: x stays as the double placed it, while eye and look-at point
      // share the y offset.
      EXPECT_EQ(shalf(kViewSetup), kOrbitEye[0]);
    }
  }
}

// The size falls by 0x4000 per frame from 0x80000. Frame 1 has 0x7C000, giving -62 to 61, and
// frame 31 has 0x4000, giving -2 to 1. In frame 32 it would reach 0, so the jolt ends there and
// the size returns to 4096, which keeps the modulus from being 0.
TEST_F(Camera13, TheJoltDiesInThirtyTwoFrames) {
  frame();
  post(kCam, 3);
  int frames = 0;
  s32 widest = 0;
  while (frames < 100) {
    Rand r = rand_now();
    frame();
    frames++;
    // The ending frame has already left phase 3 and restored the size, so the checks for a dying
    // jolt don't apply to it.
    if (phase(kCam) != 3) break;
    // The size of the frame is the one just lowered.
    EXPECT_EQ(shake(), 0x80000 - 0x4000 * frames);
    const s32 want = r.next() % (shake() >> 12) - shake() / 8192;
    EXPECT_EQ(shalf(kViewSetup + 2), kOrbitEye[1] + want);
    widest = std::max(widest, std::abs(want));
  }
  EXPECT_EQ(frames, 32);
  EXPECT_EQ(phase(kCam), 0);
  EXPECT_EQ(shake(), 4096);
  // Wider than the steady shake's reach of 4, which proves that the jolt's own size was used.
  EXPECT_GT(widest, 4);
  EXPECT_LE(widest, 64);
  // Still: placed with the last values, no more swoop.
  const s32 distance = sword(kCameraDistance);
  frame();
  EXPECT_EQ(sword(kCameraDistance), distance);
}

TEST_F(Scene13, TheEffectsStartThreeGroupsOnCodeOneOnly) {
  EXPECT_EQ(call(kEffectsStart, kEffects), 1u);
  post(kEffects, 2);
  call(kEffectsUpdate, kEffects);
  EXPECT_EQ(count(kStartEmitters), 0u);
  // An unwanted code is left in the slot and starts nothing; it takes the overwriting post below
  // to get the effects going.
  EXPECT_EQ(request(kEffects), 2);
  post(kEffects, 1);
  call(kEffectsUpdate, kEffects);
  const u32 xy = pair(0x4100, -0x80), z = pair(0x13C0, 0);
  EXPECT_EQ(calls({kStartEmitters}),
            (Calls{logged(kStartEmitters, {40, xy, z}), logged(kStartEmitters, {41, xy, z}),
                   logged(kStartEmitters, {42, xy, z})}));
  EXPECT_EQ(request(kEffects), 0);
}

TEST_F(Scene13, TheHaloFadesFrom128To0InThirtyThreeFrames) {
  // The player's height is changed to an odd value to show that the halo takes only x and z from
  // the player and keeps its own height of -0x80000.
  set_vec(kPlayerPosition, 0x4100000, -0x12345, 0x13C0000);
  EXPECT_EQ(call(kHaloStart, kHalo), 3u);
  EXPECT_EQ(vec(slot(kHalo) + 40), (std::array<s32, 3>{0x4100000, -0x80000, 0x13C0000}));
  for (const u32 n : {0u, 1u}) {
    EXPECT_EQ(memory[packets(n, 0) + 7], 0x2E) << n;
    EXPECT_EQ(bytes(packets(n, 1), 3 * kQuadBytes), bytes(packets(n, 0), 3 * kQuadBytes)) << n;
  }
  use_buffer(1);
  // Taken after the start, which restyles this array, so any later difference would come from the
  // updates. With buffer 1 current, they must write to the second arrays only.
  const auto other = bytes(packets(0, 0), kArrayBytes);
  post(kHalo, 1);
  std::vector<s32> colours;
  std::vector<u32> results;
  for (int n = 0; n < 40; n++) {
    results.push_back(call(kHaloUpdate, kHalo));
    colours.push_back(memory[packets(1, 1) + 4]);
    // Byte 6 of the third quad of the other object, compared with byte 4 of the first quad: both
    // objects and their quads get the same level.
    EXPECT_EQ(memory[packets(0, 1) + 2 * kQuadBytes + 6], colours.back());
    if (results.back() == 3) break;
  }
  std::vector<s32> want;
  // From 128 down to 0 in steps of 4 makes 33 levels, so black is drawn once before the halo
  // rests.
  for (s32 level = 128; level >= 0; level -= 4) want.push_back(level);
  EXPECT_EQ(colours, want);
  EXPECT_EQ(results.size(), 33u);
  EXPECT_EQ(results.back(), 3u);
  EXPECT_EQ(std::count(results.begin(), results.end(), 1u), 32);
  EXPECT_EQ(bytes(packets(0, 0), kArrayBytes), other);  // the other buffer's array untouched
  // Both objects at the halo's place; object 1 mirrored at first.
  EXPECT_EQ(vec(object(0) + 8), (std::array<s32, 3>{0x4100, -0x80, 0x13C0}));
  EXPECT_EQ(vec(object(1) + 8), (std::array<s32, 3>{0x4100, -0x80, 0x13C0}));
}

// The code 5 doesn't stop the halo from running, it just stays in the slot. Scales are applied
// first and raised by 384 afterwards.
TEST_F(Scene13, TheHalosRequestIsClearedOnlyWhenOneAndItsScalesGrow) {
  call(kHaloStart, kHalo);
  post(kHalo, 5);
  EXPECT_EQ(call(kHaloUpdate, kHalo), 1u);
  EXPECT_EQ(request(kHalo), 5);
  // First frame: object 0 by 0, object 1 by -2048 (mirrored).
  EXPECT_EQ(
      calls({kScaleMatrix}),
      (Calls{logged(kScaleMatrix, {0, 4096, 0}),
             logged(kScaleMatrix, {static_cast<u32>(-2048), 4096, static_cast<u32>(-2048)})}));
  // A negative scale on both x and z turns object 1 half round. At 384 per frame it passes zero
  // after six steps, going from -128 to 256.
  EXPECT_EQ(matrix(object(1) + 32), (std::array<s16, 9>{-2048, 0, 0, 0, 4096, 0, 0, 0, -2048}));
  EXPECT_EQ(own(kHalo, 80), 384);
  EXPECT_EQ(own(kHalo, 84), -2048 + 384);
  for (int n = 0; n < 100; n++) call(kHaloUpdate, kHalo);
  // Without a limit 101 frames would give 38784, which no longer fits the matrix's signed 16-bit
  // entries and would turn negative. The scales stop at 0x7FFF instead.
  EXPECT_EQ(own(kHalo, 80), 0x7FFF);
  EXPECT_EQ(own(kHalo, 84), 0x7FFF);
  // Still 0 long after the 33 frames of the fade, so it doesn't run on below zero.
  EXPECT_EQ(own(kHalo, 88), 0);
}

}  // namespace
}  // namespace worldmap_scenes_13_test
}  // namespace worldmap_scenes_10_13_16_test
