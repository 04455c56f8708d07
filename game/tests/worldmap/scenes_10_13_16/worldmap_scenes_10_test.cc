// Scene 10's actors in the translated module: the director's timeline and shakes, the landing
// rig's descent, bounce, slide and wait, the burst, the trail, the growing objects and the
// floating object. Expected frames and values are written from the scene's rules.
#include "worldmap_scenes_10_13_16_fixture.h"

namespace worldmap_scenes_10_13_16_test {
namespace worldmap_scenes_10_test {
namespace {

// Slot numbers of the actors under test. Slot 0 is not run here; the tests only read and clear the
// codes 12 and 13 that the director posts to it along with the fade.
constexpr u32 kDirector = 1, kRig = 2, kGrow = 3, kTrail = 4, kBurst = 5, kFloat = 6;

class Scene10 : public SceneActors {
 protected:
  void SetUp() override {
    SceneActors::SetUp();
    // Positions carry 12 fraction bits, so x and z are 0x2000 whole units and y is -0x300. The odd
    // fourth word lets the trail test see that the whole 16-byte vector is copied.
    set_vec(kPlayerPosition, 0x2000000, -0x300000, 0x2000000);
    set(kPlayerPosition + 12, 0x7777);
    // A start value other than zero, so that the rig's descent can be checked as a change to the
    // terrain origin and not as a fresh write.
    set_vec(kTerrainOrigin, 0, 0, 0x400000);
  }
  // The director's phase after each of its frames, until it leaves `from`.
  int frames_in(s16 from, int limit = 1000) {
    // The count includes the frame that changes the phase, so a phase left at once gives 1.
    for (int n = 1; n <= limit; n++) {
      call(kScript10Update, kDirector);
      if (phase(kDirector) != from) return n;
    }
    // Zero can't be a real count, as leaving takes at least one frame, so reaching the limit fails
    // the caller's comparison.
    return 0;
  }
};

// Phase 16 is the wait for the rig. The unwanted code is tried first, for 300 frames, and only
// then replaced by code 1, which shows that the wait itself has no time limit.
TEST_F(Scene10, TheDirectorWaitsForCodeOneOnlyAndForEverOnAnother) {
  EXPECT_EQ(call(kScript10Start, kDirector), 1u);
  EXPECT_EQ(phase(kDirector), 16);
  EXPECT_EQ(svec(kCameraAngle), (std::array<s16, 3>{-192, 1664, 0}));
  EXPECT_EQ(sword(kCameraDistance), 0x200000);
  EXPECT_EQ(sword(kViewCenterY), 120);
  post(kDirector, 2);
  for (int n = 0; n < 300; n++) call(kScript10Update, kDirector);
  EXPECT_EQ(phase(kDirector), 16);
  EXPECT_EQ(request(kDirector), 2);  // stays, so every later request to it fails
  EXPECT_EQ(request(0), 0);
  // Each frame of the wait still places the orbit.
  EXPECT_EQ(calls({kPlaceOrbit}), (Calls{logged(kPlaceOrbit, {0x200000, pair(-192, 1664), 0})}));

  post(kDirector, 1);
  call(kScript10Update, kDirector);
  EXPECT_EQ(phase(kDirector), 17);
  EXPECT_EQ(request(kDirector), 0);
  EXPECT_EQ(request(0), 13);
  EXPECT_EQ(sword(kFadeRate), 1);
  EXPECT_EQ(sword(kFadeStep), 32);
  EXPECT_EQ(calls({kSlideEffectVolume}), (Calls{logged(kSlideEffectVolume, {effect(54), 0, 8})}));
}

// Follows the phases in the order 17, 18, 0, 1, 2, 3, 4, 5, 6. The lengths add up to 8 + 16 + 1 +
// 32 + 32 + 48 + 40 + 120 + 90, and with the last 80 frames the loop stops 467 frames after code 1
// was taken.
TEST_F(Scene10, TheDirectorsTimelineFromTheFlashToTheEnd) {
  call(kScript10Start, kDirector);
  post(kDirector, 1);
  call(kScript10Update, kDirector);
  set(kLoopRunning, 1);
  set(kLoopResult, 9);
  // Nothing runs slot 0 here to take its code, and a pending 13 would make the director's next
  // request to that slot fail, so the test takes it itself. The same is done again before the
  // closing fade.
  set_half(slot(0) + 4, 0);

  EXPECT_EQ(frames_in(17), 8);
  EXPECT_EQ(sword(kCameraDistance), 0x960000);
  EXPECT_EQ(svec(kCameraAngle), (std::array<s16, 3>{-48, 64, 0}));
  EXPECT_EQ(frames_in(18), 16);
  EXPECT_EQ(request(0), 12);
  EXPECT_EQ(sword(kFadeStep), 128);
  EXPECT_EQ(sword(kFadeRate), 1);
  // Phase 0 lasts a single frame, which starts both sounds and wakes the burst.
  EXPECT_EQ(frames_in(0), 1);
  EXPECT_EQ(request(kBurst), 1);
  EXPECT_EQ(state(kBurst), 1);
  EXPECT_EQ(calls({kPlayEffect}),
            (Calls{logged(kPlayEffect, {effect(98)}), logged(kPlayEffect, {effect(99)})}));
  EXPECT_EQ(frames_in(1), 32);
  EXPECT_EQ(request(kGrow), 1);
  // The trail is woken one phase later than the growing objects, together with the rig's and the
  // floating object's requests.
  EXPECT_EQ(request(kTrail), 0);
  EXPECT_EQ(frames_in(2), 32);
  for (const u32 n : {kTrail, kRig, kFloat}) EXPECT_EQ(request(n), 1) << n;
  // The frame that enters the hard shake places no orbit.
  EXPECT_EQ(frames_in(3), 48);
  EXPECT_EQ(count(kPlaceOrbit), 0u);
  EXPECT_EQ(frames_in(4), 40);
  EXPECT_EQ(
      calls({kPlayEffect, kSlideEffectVolume}),
      (Calls{logged(kPlayEffect, {effect(121)}), logged(kSlideEffectVolume, {effect(98), 0, 256}),
             logged(kSlideEffectVolume, {effect(99), 0, 256})}));
  EXPECT_EQ(count(kPlaceOrbit), 1u);
  // The last light shake frame places the orbit twice, the second time without shake.
  EXPECT_EQ(frames_in(5), 120);
  EXPECT_EQ(count(kPlaceOrbit), 2u);
  // The second placement of that frame overwrites the shaken view, so eye values equal to the
  // double's plain ones prove that no offset is left behind when the shake ends.
  EXPECT_EQ(svec(kViewSetup), (std::array<s16, 3>{kOrbitEye[0], kOrbitEye[1], kOrbitEye[2]}));
  set_half(slot(0) + 4, 0);
  EXPECT_EQ(frames_in(6), 90);
  EXPECT_EQ(request(0), 13);
  EXPECT_EQ(sword(kFadeRate), 2);
  EXPECT_EQ(sword(kFadeStep), 4);
  EXPECT_EQ(calls({kSlideEffectVolume}),
            (Calls{logged(kSlideEffectVolume, {effect(121), 0, 256})}));
  // Seventy-nine frames must leave the loop running and the eightieth stops it. The loop's result
  // was seeded with 9, so the 0 read afterwards was written by the module.
  for (int n = 1; n < 80; n++) {
    call(kScript10Update, kDirector);
    ASSERT_EQ(word(kLoopRunning), 1u) << n;
  }
  call(kScript10Update, kDirector);
  EXPECT_EQ(word(kLoopRunning), 0u);
  EXPECT_EQ(word(kLoopResult), 0u);
  EXPECT_EQ(counter(kDirector), 0);
}

// Sets phases 4 and 5 directly and predicts every offset from the seed. Eye and look-at point get
// the same offset, so the view shifts without turning.
TEST_F(Scene10, ShakesOfRangeTwelveThenFourMoveEyeAndPointAlike) {
  call(kScript10Start, kDirector);
  set_half(slot(kDirector) + 32, 4);
  set_half(slot(kDirector) + 34, 40);
  struct Case {
    s16 phase;
    s32 range;
  };
  for (const Case c : {Case{4, 12}, Case{5, 4}}) {
    set_half(slot(kDirector) + 32, static_cast<u16>(c.phase));
    // A counter of 100, renewed for each case, keeps the 30 frames clear of the phase's end, where
    // the last light shake frame would place the orbit twice.
    set_half(slot(kDirector) + 34, 100);
    for (int n = 0; n < 30; n++) {
      Rand r = rand_now();
      // The x offset takes the first draw and y the second, so the order of these two lines
      // matters. A range of 12 gives -6 to 5 and a range of 4 gives -2 to 1; the upper bound is
      // not reached.
      const s32 dx = r.next() % c.range - c.range / 2;
      const s32 dy = r.next() % c.range - c.range / 2;
      call(kScript10Update, kDirector);
      ASSERT_EQ(count(kPlaceOrbit), 1u);
      EXPECT_EQ(svec(kViewSetup),
                (std::array<s16, 3>{static_cast<s16>(kOrbitEye[0] + dx),
                                    static_cast<s16>(kOrbitEye[1] + dy), kOrbitEye[2]}))
          << c.range;
      EXPECT_EQ(svec(kViewSetup + 8),
                (std::array<s16, 3>{static_cast<s16>(kOrbitAt[0] + dx),
                                    static_cast<s16>(kOrbitAt[1] + dy), kOrbitAt[2]}))
          << c.range;
      EXPECT_GE(dx, -c.range / 2);
      EXPECT_LT(dx, c.range / 2);
    }
  }
}

// The rig's whole-unit position as the emitters get it.
std::array<u32, 2> at_units(s32 x, s32 y, s32 z) {
  // The shift rounds down for negative values too: -0x300000 gives -0x300. The upper half of the
  // second word is unused and stays 0.
  return {pair(x >> 12, y >> 12), pair(z >> 12, 0)};
}

// From -0x300000 at 0x4000 per frame, 186 frames add 0x2E8000 and reach -0x18000, the height at
// which the bounce begins. The terrain origin moves back in step with the rig's z, by 0x8000 per
// frame.
TEST_F(Scene10, TheRigDescendsIn186FramesAndBouncesIn129) {
  EXPECT_EQ(call(kRig10Start, kRig), 1u);
  EXPECT_EQ(svec(object(0) + 24), (std::array<s16, 3>{-256, 0, -64}));
  EXPECT_EQ(calls({kPlayEffect}), (Calls{logged(kPlayEffect, {effect(54)})}));
  int n = 0;
  s32 y = -0x300000, z = 0x2000000;
  while (phase(kRig) == 0 && n < 400) {
    // Worked out before the call, because the emitters start at the old place and the rig moves
    // afterwards.
    const auto p = at_units(0x2000000, y, z);
    call(kRig10Update, kRig);
    n++;
    y += 0x4000;
    z -= 0x8000;
    // Group 11 at the place before the frame's move.
    const Calls emitted = calls({kStartEmitters});
    // At least one start, not exactly one: only the first is compared, so a further group in the
    // same frame is allowed.
    ASSERT_GE(emitted.size(), 1u);
    EXPECT_EQ(emitted[0], logged(kStartEmitters, {11, p[0], p[1]})) << n;
  }
  EXPECT_EQ(n, 186);
  EXPECT_EQ(own(kRig, 44), -0x18000);
  EXPECT_EQ(sword(kTerrainOrigin + 8), 0x400000 - 186 * 0x8000);
  EXPECT_EQ(counter(kRig), 32);
  EXPECT_EQ(own(kRig, 60), -0x4000);
  EXPECT_EQ(calls({kPlayEffect}), (Calls{logged(kPlayEffect, {effect(113)})}));
  const s32 min_y = own(kRig, 44);
  // Height grows towards negative y, as the descent adds to y, so the highest point is the
  // minimum.
  s32 highest = min_y;
  int bounce = 0;
  while (phase(kRig) == 1 && bounce < 400) {
    call(kRig10Update, kRig);
    bounce++;
    highest = std::min(highest, own(kRig, 44));
    // The dust stops once the counter has run out, and again in every later frame.
    EXPECT_EQ(count(worldmap_scenes_10_13_16_test::kStopEmitters), bounce >= 32 ? 1u : 0u)
        << bounce;
  }
  EXPECT_EQ(bounce, 129);
  EXPECT_LT(highest, min_y);
  EXPECT_GE(own(kRig, 44), -0x18000);
  EXPECT_EQ(own(kRig, 64), -0x8000);
  // The tilt turns by 4 and 2 units per bounce frame, ending at 260 and 194. Exactly 129 steps
  // show that the descent didn't turn the rig at all.
  EXPECT_EQ(svec(object(0) + 24), (std::array<s16, 3>{-256 + 4 * 129, 0, -64 + 2 * 129}));
  // Object 0 follows the rig, the camera target with it.
  EXPECT_EQ(vec(object(0) + 8),
            (std::array<s32, 3>{own(kRig, 40) >> 12, own(kRig, 44) >> 12, own(kRig, 48) >> 12}));
  EXPECT_EQ(vec(kCamera), vec(slot(kRig) + 40));
}

// Runs director and rig together in slot order, lower slot first. That order is why a request from
// the rig reaches the director one frame later.
TEST_F(Scene10, TheRigSlidesToItsMarkAsksTwiceAndTheSecondRequestStays) {
  call(kScript10Start, kDirector);
  call(kRig10Start, kRig);
  int frame = 0, slide_end = 0, settle_end = 0, director_left = 0;
  for (; frame < 1000 && settle_end == 0; frame++) {
    call(kScript10Update, kDirector);
    // The loop counts from 0, so 1 is added to give frame numbers from 1. The zero start value
    // means not reached yet, which also keeps later frames from overwriting the first hit.
    if (director_left == 0 && phase(kDirector) == 17) director_left = frame + 1;
    call(kRig10Update, kRig);
    if (slide_end == 0 && phase(kRig) == 3) {
      slide_end = frame + 1;
      EXPECT_LE(own(kRig, 48), 0x1580000);
      EXPECT_EQ(request(kDirector), 1);
    }
    if (phase(kRig) == 4) settle_end = frame + 1;
  }
  ASSERT_GT(slide_end, 186 + 129);
  // Posted to a lower slot, taken in the next frame.
  EXPECT_EQ(director_left, slide_end + 1);
  // The rig asks again after 8 settling frames, when the director has already left phase 16, the
  // only place where the tests see it take a code.
  EXPECT_EQ(settle_end, slide_end + 8);
  // Nothing takes it: it stays through the director's later frames.
  EXPECT_EQ(request(kDirector), 1);
  for (int n = 0; n < 50; n++) call(kScript10Update, kDirector);
  EXPECT_EQ(request(kDirector), 1);
  EXPECT_NE(phase(kDirector), 16);
}

TEST_F(Scene10, AnyCodeEndsTheRigsWaitAndHidesItsObjects) {
  call(kRig10Start, kRig);
  // Jumps straight to the wait phase, which saves running the descent, bounce and slide.
  set_half(slot(kRig) + 32, 4);
  for (int n = 0; n < 5; n++) call(kRig10Update, kRig);
  for (u32 i = 0; i <= 13; i++) EXPECT_EQ(shalf(object(i)), 0) << i;
  post(kRig, 7);
  call(kRig10Update, kRig);
  EXPECT_EQ(request(kRig), 0);
  for (u32 i = 0; i <= 13; i++) EXPECT_EQ(shalf(object(i)), 1) << i;
  // Objects 0 to 13 belong to the rig; the growing objects start at 14 and must keep their own
  // flag. A flag of 1 hides an object.
  EXPECT_EQ(shalf(object(14)), 0);
  EXPECT_EQ(calls({kStopEmitters}), (Calls{logged(kStopEmitters, {11})}));
}

TEST_F(Scene10, TheBurstReadsObjectZeroAsSixteenBitValues) {
  set_vec(object(0) + 8, 0x12345, -0x20001, 0x7FFF0);
  post(kBurst, 1);
  // The actor routines return 1 while they have more frames to run and 3 when they rest until the
  // next request.
  EXPECT_EQ(call(kBurstUpdate, kBurst), 3u);
  EXPECT_EQ(request(kBurst), 0);
  // Only the low 16 bits of each position word are used: 0x12345 becomes 0x2345, -0x20001 becomes
  // -1 and 0x7FFF0 becomes -16.
  EXPECT_EQ(calls({kStartEmitters}),
            (Calls{logged(kStartEmitters, {10, pair(0x2345, static_cast<s16>(0xFFFF)),
                                           pair(static_cast<s16>(0xFFF0), 0)})}));
}

TEST_F(Scene10, TheTrailRunsNinetyFiveFramesThenRestartsFromThePlayersPlace) {
  set_vec(object(0) + 8, 100, -24, 5000);
  EXPECT_EQ(call(kTrailStart, kTrail), 3u);
  EXPECT_EQ(counter(kTrail), 96);
  post(kTrail, 1);
  // The step of 32 comes before the start of the emitters, so frame 1 is already at 5032 and frame
  // 95 at 8040. The counter of 96 leaves its last frame for the stop and the restart.
  for (int n = 1; n <= 95; n++) {
    ASSERT_EQ(call(kTrailUpdate, kTrail), 1u) << n;
    EXPECT_EQ(calls({kStartEmitters}),
              (Calls{logged(kStartEmitters, {9, pair(100, -24), pair(5000 + 32 * n, 0)})}))
        << n;
  }
  EXPECT_EQ(call(kTrailUpdate, kTrail), 3u);
  EXPECT_EQ(calls({kStopEmitters}), (Calls{logged(kStopEmitters, {9})}));
  EXPECT_EQ(counter(kTrail), 96);
  EXPECT_EQ(vec(slot(kTrail) + 40), (std::array<s32, 3>{0x2000000, -0x300000, 0x2000000}));
  EXPECT_EQ(word(slot(kTrail) + 52), 0x7777u);
  // Woken without code 1, it runs on from the player's place.
  post(kTrail, 2);
  EXPECT_EQ(call(kTrailUpdate, kTrail), 1u);
  EXPECT_EQ(calls({kStartEmitters}),
            (Calls{logged(kStartEmitters, {9, pair(0x2000, -0x300), pair(0x2000 + 32, 0)})}));
}

TEST_F(Scene10, TheGrowingObjectsWidenThenEndFlatWithBothScalesZero) {
  EXPECT_EQ(call(kGrowStart, kGrow), 3u);
  // Both objects' quads restyled translucent and copied to the second array.
  for (const u32 n : {14u, 15u}) {
    EXPECT_EQ(memory[packets(n, 0) + 7], 0x2E) << n;
    // The two arrays were filled with different bytes, so equality here can only come from the
    // copy.
    EXPECT_EQ(bytes(packets(n, 1), 3 * kQuadBytes), bytes(packets(n, 0), 3 * kQuadBytes)) << n;
  }
  set_vec(object(0) + 8, 11, -22, 33);
  set(object(0) + 20, 0x44);
  post(kGrow, 1);
  int frames = 0;
  u32 result = 1;
  int second_from = 0;
  // Ends when the routine rests; the limit of 500 frames turns a routine that never rests into a
  // failed count instead of a hang.
  while (result == 1 && frames < 500) {
    result = call(kGrowUpdate, kGrow);
    frames++;
    if (second_from == 0 && own(kGrow, 112) > 0) second_from = frames;
  }
  EXPECT_EQ(frames, 106);
  EXPECT_EQ(second_from, 11);
  EXPECT_EQ(result, 3u);
  EXPECT_EQ(own(kGrow, 108), 0);
  EXPECT_EQ(own(kGrow, 112), 0);
  EXPECT_EQ(request(kGrow), 0);
  EXPECT_EQ(calls({kScaleMatrix}),
            (Calls{logged(kScaleMatrix, {0, 4096, 0}), logged(kScaleMatrix, {0, 4096, 0})}));
  // The scale of 4096, which is 1.0, stays in the middle entry only, so the objects have no width
  // or depth in their last frame.
  const std::array<s16, 9> flat{0, 0, 0, 0, 4096, 0, 0, 0, 0};
  EXPECT_EQ(matrix(object(14) + 32), flat);
  EXPECT_EQ(matrix(object(15) + 32), flat);
  for (const u32 n : {14u, 15u}) {
    EXPECT_EQ(vec(object(n) + 8), (std::array<s32, 3>{11, -22, 33})) << n;
    EXPECT_EQ(word(object(n) + 20), 0x44u) << n;
  }
  // A frame before the end: the first scale at 192 per frame, the second from frame 11 on.
  call(kGrowStart, kGrow);
  post(kGrow, 1);
  // After 20 frames the first scale has had 20 steps of 192, or 3840, and the second, which joins
  // in frame 11, ten steps of 256, or 2560.
  for (int n = 0; n < 20; n++) call(kGrowUpdate, kGrow);
  EXPECT_EQ(calls({kScaleMatrix}), (Calls{logged(kScaleMatrix, {20 * 192, 4096, 20 * 192}),
                                          logged(kScaleMatrix, {10 * 256, 4096, 10 * 256})}));
}

TEST_F(Scene10, TheFloatingObjectRidesTheWaterAndAnyCodeHidesIt) {
  EXPECT_EQ(call(kFloatStart, kFloat), 1u);
  EXPECT_EQ(svec(object(16) + 24), (std::array<s16, 3>{0, 1920, 0}));
  set_s(worldmap_scenes_10_13_16_test::kWaveHeightResult, -0x5000);
  EXPECT_EQ(call(kFloatUpdate, kFloat), 1u);
  EXPECT_EQ(calls({kWaveHeight}), (Calls{logged(kWaveHeight, {0x2000000, 0x1500000})}));
  // The object's height is the wave's height plus 0x18000: -0x5000 gives 0x13000, which is 0x13 in
  // whole units.
  EXPECT_EQ(own(kFloat, 44), -0x5000 + 0x18000);
  EXPECT_EQ(vec(object(16) + 8), (std::array<s32, 3>{0x2000, 0x13, 0x1500}));
  EXPECT_EQ(shalf(object(16)), 0);
  for (const s16 code : {1, 5, -3}) {
    // Shown again before each code, so that the flag of 1 must come from this code and not from
    // the one before.
    set_half(object(16), 0);
    post(kFloat, code);
    call(kFloatUpdate, kFloat);
    EXPECT_EQ(shalf(object(16)), 1) << code;
    EXPECT_EQ(request(kFloat), 0) << code;
  }
}

}  // namespace
}  // namespace worldmap_scenes_10_test
}  // namespace worldmap_scenes_10_13_16_test
