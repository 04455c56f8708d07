// The battle camera in the module: modes, easing with its clamp and snap, the view's angles,
// the look-at matrix, framing a slot mask, start moves under the hold; the camera channels; the
// camera sprites with takeover, neutralised sprites, double steps and the resume mode.
#include <cmath>

#include "battle_camera_fixture.h"

namespace battle_camera_test {
namespace battle_camera_test_unit {
namespace {

// The fixed scratch spots stay apart: a look-at matrix takes 32 bytes, nine halfwords and then
// three words from byte 20, so it ends at 0x220, below the eye input at 0x240. Each input vector
// has eight bytes to itself.
constexpr u32 kSpriteA = kStaging, kSpriteB = kStaging + 0x100, kMatrixOut = kStaging + 0x200;
constexpr u32 kEyeIn = kStaging + 0x240, kTargetIn = kStaging + 0x248;
constexpr u32 kScriptBytes = kStaging + 0x300;
constexpr u32 kPool = kStaging + 0x400;

using Camera = BattleCameraTest;

// An angle in 4096ths of a turn, as an arc tangent of y over x.
s32 ratan_like(double y, double x) {
  // The result is rounded to the nearest unit, with 4096 units to the full turn. For example (4,
  // 3) is 53.13 degrees and gives 605, and (12, 5) is 67.38 degrees and gives 767.
  return static_cast<s32>(std::lround(std::atan2(y, x) * 4096 / (2 * M_PI)));
}

// ---- Easing and angles ----

struct EaseCase {
  // In 4096ths of the way: 512 is an eighth, 8192 twice the distance.
  s32 fraction;
  Vec3 view, wanted, expected;
};

// Each axis moves by difference x fraction >> 12, and the shift rounds down. With 512, a
// difference of 800 gives 100 and one of 7 gives 0, yet -1 already gives -1. A small positive
// remainder therefore never closes by itself, which is why the view jumps to the wanted point once
// no axis moves.
TEST_F(Camera, EasingStepsAFractionOfTheWayClampsAndSnapsWhenEveryStepIsZero) {
  const EaseCase cases[] = {
      {512, {0, 0, 0}, {7, 0, 0}, {7, 0, 0}},      // step 0 everywhere: snap
      {512, {0, 0, 0}, {-1, 0, 0}, {-1, 0, 0}},    // -512 >> 12 = -1
      {512, {0, 0, 0}, {800, 7, 0}, {100, 0, 0}},  // y left behind while x moves
      {512, {10, 20, 30}, {-790, 20, 30}, {-90, 20, 30}},
      {8192, {-30000, 0, 0}, {30000, 0, 0}, {2767, 0, 0}},  // 120000 clamped to 32767
  };
  for (const EaseCase& c : cases) {
    set(kEaseFraction, w(c.fraction));
    set(kMode, 0);
    set(kEaseMode, 1);
    set_vector(kViewEye, c.view);
    set_vector(kWantedEye, c.wanted);
    // The view target already equals the wanted one, so its own steps are zero and the eye's
    // result comes from the eye's numbers alone.
    set_vector(kViewTarget, {0, 0, 1000});
    set_vector(kWantedTarget, {0, 0, 1000});
    call(kStep);
    EXPECT_EQ(vector(kViewEye), c.expected) << c.wanted;
  }
}

struct AngleCase {
  // The angles are those of the line from eye to target. Pitch is positive when the target has the
  // smaller y, and yaw falls as the target's z grows, so a target straight along z stands at
  // -1024.
  Vec3 eye, target;
  s32 range, pitch, yaw;
};

// Pitch is measured against the horizontal length, not against one axis. In the fourth case the
// offsets are 3, 12 and 4: the horizontal length is 5, the range 13, and the pitch comes from 12
// over 5. The last case has an x difference of 60000, which does not fit a signed halfword, so the
// differences must be taken in wider numbers.
TEST_F(Camera, TheAnglesAndRangeFollowTheViewPoints) {
  const AngleCase cases[] = {
      {{0, 0, 0}, {100, 0, 0}, 100, 0, 0},
      {{0, 0, 0}, {0, 0, 100}, 100, 0, -1024},
      {{0, 0, 0}, {0, -100, 0}, 100, 1024, 0},
      {{10, 10, 10}, {13, 22, 14}, 13, -ratan_like(12, 5), -ratan_like(4, 3)},
      {{-30000, 0, 0}, {30000, 0, 30000}, 67082, 0, -ratan_like(30000, 60000)},
  };
  for (const AngleCase& c : cases) {
    set(kEaseMode, 5);  // no easing: the angles come from the view points as they are
    set_vector(kViewEye, c.eye);
    set_vector(kViewTarget, c.target);
    call(kStep);
    EXPECT_EQ(sword(kRange), c.range) << c.target;
    EXPECT_NEAR(shalf(kAngles), c.pitch, 2) << c.target;
    EXPECT_NEAR(shalf(kAngles + 2), c.yaw, 2) << c.target;
    EXPECT_EQ(shalf(kAngles + 4), 0);
  }
}

// ---- Look-at ----

struct LookAtCase {
  // The nine entries are row by row with 4096 as one, and the translation is the eye turned by
  // those rows and negated. For the eye at (1000, 0, 0) the forward row is (-4096, 0, 0), which
  // gives -1000 and so a z of 1000.
  Vec3 eye, target;
  std::array<s32, 9> rows;
  Vec3 t;
};

TEST_F(Camera, TheLookAtMatrixHasTheRightAndUpAndForwardRowsAndMovesTheEyeToTheOrigin) {
  const LookAtCase cases[] = {
      {{0, 0, -1000}, {0, 0, 0}, {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0, 0, 1000}},
      {{1000, 0, 0}, {0, 0, 0}, {0, 0, 4096, 0, 4096, 0, -4096, 0, 0}, {0, 0, 1000}},
      {{50, 70, 300}, {50, 70, 900}, {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {-50, -70, -300}},
  };
  for (const LookAtCase& c : cases) {
    set_vector(kEyeIn, c.eye);
    set_vector(kTargetIn, c.target);
    call(kLookAt, {kMatrixOut, kEyeIn, kTargetIn});
    // The library's normalisation comes from its root table: within half a percent.
    for (u32 k = 0; k < 9; ++k) EXPECT_NEAR(shalf(kMatrixOut + 2 * k), c.rows[k], 24) << k;
    // The translation words start at byte 20, because the nine halfwords end at 18 and the next
    // word boundary is 20.
    EXPECT_NEAR(sword(kMatrixOut + 20), c.t.x, 6);
    EXPECT_NEAR(sword(kMatrixOut + 24), c.t.y, 6);
    EXPECT_NEAR(sword(kMatrixOut + 28), c.t.z, 6);
  }
}

// ---- Framing ----

TEST_F(Camera, FramingOneSlotLooksAtItsSpriteFromTwiceTheProjectionDistance) {
  // Slot 0 answers to bit 0 of the mask. With no spread the distance stays at 512, twice the
  // projection distance of 256, and the eye lands at z 200 - 512 = -312.
  put_in_slot(0, place_sprite(kSpriteA, {100, -50, 200}));
  call(kFrameSlots, {1});
  EXPECT_EQ(word(kFramedSlots), 1u);
  EXPECT_EQ(vector(kWantedTarget), (Vec3{100, -50, 200}));
  EXPECT_EQ(sword(kFramedRange), 512);  // its projection sits on (160, 164): spread 0
  EXPECT_EQ(vector(kWantedEye), (Vec3{100, -50, 200 - 512}));  // framing angles 0: straight back
}

TEST_F(Camera, FramingPitchedBackKeepsTheDistanceAlongTheTurnedOffset) {
  // The pitch has to be set before the framing call, since the wanted eye is worked out from the
  // framing angles during that call.
  call(kSetFramingPitch);
  EXPECT_EQ(shalf(kFramingAngles), 192);
  put_in_slot(4, place_sprite(kSpriteA, {-300, 0, 40}));
  call(kFrameSlots, {1u << 4});
  const Vec3 eye = vector(kWantedEye);
  const double dy = eye.y, dz = eye.z - 40;
  EXPECT_EQ(eye.x, -300);
  // The turn shares the 512 units between height and depth: 192 of 4096 is 16.9 degrees, about 149
  // units in y and 490 in z. The small tolerances take up the rounding of whole coordinates.
  EXPECT_NEAR(std::hypot(dy, dz), 512, 2);
  // Pitched by 192 of 4096: the eye leaves the ground plane by sin(192/4096 turn) of the way.
  EXPECT_NEAR(std::abs(dy), 512 * std::sin(2 * M_PI * 192 / 4096), 3);
  EXPECT_LT(dz, 0);
}

// Three ways to frame nobody: a slot past the framed ones, an empty mask, and a full mask whose
// filled slots are both passed over. Slot 2 is put in with its third argument true, and the
// expectations require it to be left out just as slot 10 is.
TEST_F(Camera, MasksWithNoUsableSlotChangeNothingButTheFramedSlots) {
  put_in_slot(10, place_sprite(kSpriteA, {500, 0, 500}));  // slot 10 is never framed
  put_in_slot(2, place_sprite(kSpriteB, {-500, 0, 0}), true);
  // Values that no framing of these sprites would give, so that a write to any of the three
  // results shows.
  set_vector(kWantedEye, {1, 2, 3});
  set_vector(kWantedTarget, {4, 5, 6});
  set(kFramedRange, 777);
  for (const u32 mask : {1u << 10, 0u, 0xFFFFFFFFu}) {
    call(kFrameSlots, {mask});
    // The mask is recorded even when it frames nothing; only the points and the range are kept
    // back.
    EXPECT_EQ(word(kFramedSlots), mask);
    EXPECT_EQ(vector(kWantedEye), (Vec3{1, 2, 3})) << mask;
    EXPECT_EQ(vector(kWantedTarget), (Vec3{4, 5, 6})) << mask;
    EXPECT_EQ(sword(kFramedRange), 777) << mask;
  }
}

TEST_F(Camera, GearSlotsAreMeasuredAtTheirHeadUnlessTheFlagSkipsIt) {
  // The head 1000 units above the foot projects 125 pixels above (160, 164) from 8H: spread 500.
  const s32 spread_distance = static_cast<s32>(2u * 256u * ((500u << 14) / 120u) >> 14);
  struct Case {
    bool gear;
    u8 skip;
    s32 low, high;
  } cases[] = {{true, 0, spread_distance - 20, spread_distance + 20},
               {true, 1, 512, 512},
               {false, 0, 512, 512}};
  for (const Case& c : cases) {
    // The sprite always gets the height of 1000, so the three cases differ only in the slot's gear
    // mark and the skip byte. Both must be right before the height counts.
    put_in_slot(1, place_sprite(kSpriteA, {0, 0, 0}, 1000), false, c.gear);
    set_byte(kSkipGearHeights, c.skip);
    call(kFrameSlots, {2});
    EXPECT_GE(sword(kFramedRange), c.low) << c.gear << " " << int(c.skip);
    EXPECT_LE(sword(kFramedRange), c.high) << c.gear << " " << int(c.skip);
    // The head changes the distance but not the centre: the camera still looks at the foot
    // position.
    EXPECT_EQ(vector(kWantedTarget), (Vec3{0, 0, 0}));
  }
}

TEST_F(Camera, FramingCentresOnTheMiddleOfTheSlotsExtent) {
  put_in_slot(0, place_sprite(kSpriteA, {-1101, 10, 0}));
  put_in_slot(9, place_sprite(kSpriteB, {1300, 30, -50}));
  // All bits are set, but only slots 0 and 9 hold sprites here. The centre is half the sum of the
  // extremes on each axis: -1101 and 1300 give 199 / 2 = 99, with the fraction dropped.
  call(kFrameSlots, {w(-1)});
  EXPECT_EQ(vector(kWantedTarget), (Vec3{99, 20, -25}));
  EXPECT_GT(sword(kFramedRange), 512);  // both sprites lie off the screen point
}

TEST_F(Camera, ModeOneReframesEveryStepAndTheViewEasesTowardTheFraming) {
  put_in_slot(0, place_sprite(kSpriteA, {0, 0, 0}));
  call(kStartMove, {1});
  EXPECT_EQ(word(kMode), 1u);
  EXPECT_EQ(half(kModeRange), 512);
  // The view points are set after the start move, so the single step below accounts for their
  // whole change. The expected values need an ease fraction of 512: 80 x 512 >> 12 = 10.
  set_vector(kViewEye, {0, 0, 0});
  set_vector(kViewTarget, {0, 0, 0});
  place_sprite(kSpriteA, {80, 0, 0});  // the sprite moves; the camera follows it
  call(kStep);
  EXPECT_EQ(vector(kWantedTarget), (Vec3{80, 0, 0}));
  EXPECT_EQ(vector(kViewTarget), (Vec3{10, 0, 0}));
  EXPECT_EQ(vector(kViewEye), (Vec3{10, 0, -64}));  // -512 x 512 >> 12
}

TEST_F(Camera, AHeldCameraOnlyRefreshesTheRangeOnAStartMove) {
  set(kFramedRange, 0x12345);
  set(kMode, 4);
  // The hold is set before the start move. The mode and the wanted points must then stay as they
  // were, while the mode's range still takes the low half of the framed range, so 0x12345 becomes
  // 0x2345.
  set_byte(kHeld, 1);
  set_vector(kWantedEye, {1, 2, 3});
  put_in_slot(0, place_sprite(kSpriteA, {100, 0, 0}));
  call(kStartMove, {1});
  EXPECT_EQ(word(kMode), 4u);
  EXPECT_EQ(vector(kWantedEye), (Vec3{1, 2, 3}));
  EXPECT_EQ(half(kModeRange), 0x2345);
}

TEST_F(Camera, ModeFourLeavesTheViewPointsButTheAnglesStillFollowThem) {
  call(kSetMode, {4});
  EXPECT_EQ(word(kEaseMode), 5u);
  set_vector(kViewEye, {0, 0, 0});
  set_vector(kViewTarget, {0, 0, 300});
  // A wanted eye far from the view: had the step eased, the view eye would have moved. The range
  // of 300 then shows that the angles' part of the step still ran, on the view points.
  set_vector(kWantedEye, {900, 900, 900});
  call(kStep);
  EXPECT_EQ(vector(kViewEye), (Vec3{0, 0, 0}));
  EXPECT_EQ(sword(kRange), 300);
}

TEST_F(Camera, ModeTwoTakesTheWholePartsOfTheSpriteCameraVectors) {
  set_vector(kWantedEye, {-7, 8, 9});
  set_vector(kWantedTarget, {1, -2, 3});
  call(kSetMode, {2});
  // Entering the mode seeds both sprite vectors from the wanted points, as 16.16 fixed point, so
  // the camera does not jump before a sprite has moved them.
  EXPECT_EQ(long_vector(kSpriteEye), (Vec3{-(7 << 16), 8 << 16, 9 << 16}));
  EXPECT_EQ(long_vector(kSpriteLookAt), (Vec3{1 << 16, -(2 << 16), 3 << 16}));
  set(kSpriteEye, w(-0x12345));  // -1.14: its whole part is -2
  set(kSpriteLookAt + 8, 0x7FFFF);
  // The step copies the other way and rounds down, not toward zero: -0x12345 becomes -2, and
  // 0x7FFFF, just under 8, becomes 7. The untouched axes come back exactly.
  call(kStep);
  EXPECT_EQ(vector(kWantedEye), (Vec3{-2, 8, 9}));
  EXPECT_EQ(vector(kWantedTarget), (Vec3{1, -2, 7}));
}

// The circle lies in the plane of y and z, with x kept from the sprite. The eye is at y - 400 sin
// and z - 400 cos of the angle: for the sprite at (10, 20, 30), angle 0 gives z -370, 1024 gives y
// -380 and 2048 gives z 430.
TEST_F(Camera, ModeThreeCirclesItsSpriteAndWithoutOneLeavesThePoints) {
  set_vector(kWantedEye, {1, 2, 3});
  set_vector(kWantedTarget, {4, 5, 6});
  call(kSetMode, {3});
  call(kStep);
  EXPECT_EQ(vector(kWantedEye), (Vec3{1, 2, 3}));
  EXPECT_EQ(vector(kWantedTarget), (Vec3{4, 5, 6}));
  place_sprite(kSpriteA, {10, 20, 30});
  set(kCircledSprite, kSpriteA);
  set(kCircleDistance, 400);
  for (const auto& [angle, eye] :
       {std::pair{0, Vec3{10, 20, -370}}, {1024, Vec3{10, -380, 30}}, {2048, Vec3{10, 20, 430}}}) {
    set_half(kCircleAngle, static_cast<u16>(angle));
    call(kStep);
    EXPECT_EQ(vector(kWantedTarget), (Vec3{10, 20, 30}));
    EXPECT_EQ(vector(kWantedEye), eye) << angle;
  }
}

// ---- Channels ----

TEST_F(Camera, ARestartedChannelKeepsItsEntryAndTakesTheNewValues) {
  call(kCreatePool, {kPool, 4});
  const u32 entries = word(kPool);
  call(kStartChannel, {kPool, 3, 1, 2, 10, 11, 12, 13, 14, 15, 30});
  const u32 e = word(kChannels + 12);
  ASSERT_NE(e, 0u);
  // The frame count is moved off zero first, so that the restart has something to reset.
  set_half(e + 16, 9);  // nine frames on
  call(kStartChannel, {kPool, 3, 5, 6, 20, 21, 22, 23, 24, 25, 40});
  EXPECT_EQ(word(kChannels + 12), e);
  const u8 expected_head[] = {1, 0, 5, 6};
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(byte(e + k), expected_head[k]) << k;
  for (u32 k = 0; k < 6; ++k) EXPECT_EQ(half(e + 4 + 2 * k), 20 + k);
  EXPECT_EQ(half(e + 16), 0);
  EXPECT_EQ(half(e + 18), 40);
  // The first byte of each 20-byte entry marks it as taken. A sum of one shows that the restart
  // reused channel 3's entry and did not take a second from the pool.
  u32 used = 0;
  for (u32 k = 0; k < 4; ++k) used += byte(entries + 20 * k);
  EXPECT_EQ(used, 1u);
}

TEST_F(Camera, ReleasingFreesTheHeldEntriesAndClearsEveryChannel) {
  // Two entries for three channels: the third start finds the pool empty and must leave its
  // channel at zero.
  call(kCreatePool, {kPool, 2});
  const u32 entries = word(kPool);
  call(kStartChannel, {kPool, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5});
  call(kStartChannel, {kPool, 8, 0, 0, 0, 0, 0, 0, 0, 0, 5});
  call(kStartChannel, {kPool, 4, 0, 0, 0, 0, 0, 0, 0, 0, 5});  // the pool is spent
  EXPECT_EQ(word(kChannels + 16), 0u);
  call(kReleaseChannels, {kPool});
  for (u32 n = 0; n < 9; ++n) EXPECT_EQ(word(kChannels + 4 * n), 0u) << n;
  EXPECT_EQ(byte(entries), 0);
  EXPECT_EQ(byte(entries + 20), 0);
  EXPECT_EQ(half(kPool + 4), 0);  // the pool's next entry is the lowest freed
}

TEST_F(Camera, HeldCamerasAndChannelNumbersOutsideTheNineStartNothing) {
  call(kCreatePool, {kPool, 2});
  set_byte(kHeld, 1);
  call(kStartChannel, {kPool, 1, 0, 0, 0, 0, 0, 0, 0, 0, 5});
  EXPECT_EQ(word(kChannels + 4), 0u);
  set_byte(kHeld, 0);
  // Channel 9 would be the word straight after the table of nine, so that word is watched. The
  // first pool entry, still free afterwards, shows that none of the three bad numbers claimed an
  // entry either.
  const u32 after = word(kChannels + 36);
  for (const s32 n : {9, -1, 1000}) call(kStartChannel, {kPool, w(n), 0, 0, 0, 0, 0, 0, 0, 0, 5});
  EXPECT_EQ(word(kChannels + 36), after);
  EXPECT_EQ(byte(word(kPool)), 0);
  call(kClearChannels);
  for (u32 n = 0; n < 9; ++n) EXPECT_EQ(word(kChannels + 4 * n), 0u);
}

// ---- Camera sprites ----

TEST_F(Camera, AnEyeSpriteTakesTheEmptySlotSavesTheEyeAndDrivesTheCamera) {
  // The wanted eye goes to two places on registering: the saved eye, to be put back when the
  // sprite ends, and the sprite eye, where the sprite-driven mode starts from.
  set_vector(kWantedEye, {5, 6, 7});
  const u32 t = camera_sprite(10, 0, kScriptBytes, sprite::kMirror);
  call(kRegisterSprite, {t});
  EXPECT_EQ(word(kEyeTask), t);
  EXPECT_EQ(vector(kSavedEye), (Vec3{5, 6, 7}));
  EXPECT_EQ(byte(kSpriteCount), 1);
  EXPECT_EQ(word(kMode), 2u);
  EXPECT_EQ(long_vector(kSpriteEye), (Vec3{5 << 16, 6 << 16, 7 << 16}));
  EXPECT_EQ(shalf(t + sprite::kInTask + sprite::kDirection), 2048);
  EXPECT_EQ(word(t + task::kUpdate), kCameraSpriteUpdate);
  EXPECT_EQ(word(t + task::kDestroy), kCameraSpriteDestroy);
}

TEST_F(Camera, ASpriteRunsItsScriptMovesTheCameraPointAndEndsWithItsScript) {
  // Two ticks of script: the first steps past the 0, the second reads the end byte and clears the
  // script pointer.
  set_byte(kScriptBytes, 0);
  set_byte(kScriptBytes + 1, kScriptEnd);
  set(kResumeMode, 1);
  set_vector(kWantedTarget, {40, 0, 0});
  const u32 t = camera_sprite(11, 0, kScriptBytes);
  set(t + sprite::kInTask + sprite::kSpeedX, 3 << 16);
  call(kRegisterSprite, {t});
  EXPECT_EQ(word(kTargetTask), t);
  // The wanted target is changed after registering, so the 40 found at the end can only come from
  // the point saved at registration.
  set_vector(kWantedTarget, {99, 99, 99});
  call(kRunMainList);
  EXPECT_EQ(sword(kSpriteLookAt), 3 << 16);
  EXPECT_EQ(word(kTargetTask), t);
  call(kRunMainList);  // the tick that reads the end byte
  // The move still runs on the tick that ends the script, so the point reaches 6 before the sprite
  // is taken down. It follows the sprite's own position from 0, not the wanted target of 40.
  EXPECT_EQ(sword(kSpriteLookAt), 6 << 16);
  EXPECT_EQ(word(kTargetTask), 0u);
  EXPECT_EQ(vector(kWantedTarget), (Vec3{40, 0, 0}));  // restored from the saved point
  EXPECT_EQ(byte(kSpriteCount), 0);
  EXPECT_EQ(word(kMode), 1u);  // the resume mode: framing again
  EXPECT_FALSE(linked(kMainList, t));
  EXPECT_FALSE(linked(kDrawList, t + task::kDrawNode));
}

TEST_F(Camera, ADoubleStepSpriteTicksAndMovesTwiceAFrame) {
  const u32 t = camera_sprite(10, 0, kScriptBytes, sprite::kDoubleStep);
  set(t + sprite::kInTask + sprite::kSpeedX, 1 << 16);
  call(kRegisterSprite, {t});
  set(kTickCount, 0);
  set(kMoveCount, 0);
  call(kRunMainList);
  EXPECT_EQ(word(kTickCount), 2u);
  EXPECT_EQ(word(kMoveCount), 2u);
  EXPECT_EQ(sword(kSpriteEye), 2 << 16);
}

TEST_F(Camera, ASecondSpriteWithoutTakeoverIsNeutralisedCountedAndEndsAtItsFirstUpdate) {
  const u32 first = camera_sprite(10, 0, kScriptBytes);
  call(kRegisterSprite, {first});
  const u32 second = camera_sprite(10, 0, kScriptBytes);
  set(second + sprite::kInTask + sprite::kX, 77 << 16);
  call(kRegisterSprite, {second});
  EXPECT_EQ(word(kEyeTask), first);
  EXPECT_EQ(byte(kSpriteCount), 2);
  // Clearing the script is what ends the sprite: the tick double returns at once on 0, and the
  // first update then takes the sprite out. It has to be counted until then, because its end
  // lowers the count by one.
  EXPECT_EQ(word(second + sprite::kInTask + sprite::kScript), 0u);
  EXPECT_EQ(half(second + sprite::kInTask + sprite::kCountdown), 0);
  EXPECT_EQ(word(kMode), 2u);
  call(kRunMainList);
  EXPECT_EQ(byte(kSpriteCount), 1);
  EXPECT_EQ(word(kEyeTask), first);
  EXPECT_EQ(word(kMode), 2u);
  EXPECT_FALSE(linked(kMainList, second));
  EXPECT_TRUE(linked(kMainList, first));
}

TEST_F(Camera, ATakeoverSpriteDestroysTheRunningOneAndTakesItsSlot) {
  set_vector(kWantedEye, {1, 1, 1});
  const u32 old = camera_sprite(10, 0, kScriptBytes);
  call(kRegisterSprite, {old});
  // The two wanted eyes tell the order apart. The old sprite saved (1, 1, 1) and must be
  // destroyed, restoring it, before the new one saves. Were the new one to save first, it would
  // hold (2, 2, 2).
  set_vector(kWantedEye, {2, 2, 2});
  const u32 t = camera_sprite(10, 1, kScriptBytes);
  call(kRegisterSprite, {t});
  EXPECT_EQ(word(kEyeTask), t);
  EXPECT_EQ(byte(kSpriteCount), 1);
  EXPECT_EQ(vector(kWantedEye), (Vec3{1, 1, 1}));  // the old sprite's end restored it
  EXPECT_EQ(vector(kSavedEye), (Vec3{1, 1, 1}));
  EXPECT_EQ(word(kMode), 2u);
  EXPECT_FALSE(linked(kMainList, old));
  EXPECT_NE(word(t + sprite::kInTask + sprite::kScript), 0u);
}

TEST_F(Camera, LeavingSpriteDrivenModeDestroysTheSpritesAndTheResumeModeRemains) {
  set(kResumeMode, 0);
  const u32 eye = camera_sprite(10, 0, kScriptBytes);
  const u32 look = camera_sprite(11, 0, kScriptBytes);
  call(kRegisterSprite, {eye});
  call(kRegisterSprite, {look});
  // Mode 1 is asked for but mode 0 results: taking down the last sprite sets the resume mode, and
  // that outlasts the mode requested.
  call(kSetMode, {1});
  EXPECT_EQ(word(kMode), 0u);
  EXPECT_EQ(word(kEyeTask), 0u);
  EXPECT_EQ(word(kTargetTask), 0u);
  EXPECT_EQ(byte(kSpriteCount), 0);
  EXPECT_FALSE(linked(kMainList, eye));
  EXPECT_FALSE(linked(kMainList, look));
}

}  // namespace
}  // namespace battle_camera_test_unit
}  // namespace battle_camera_test
