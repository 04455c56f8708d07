// Sprite movement: the velocity of a direction, one step under the rate, the fall with its
// landing and rebound, and the ground direction between two packed points.
#include "sprite_fixture.h"

namespace sprite_test {
namespace {

// Set in the render word, this bit makes the vertical move skip both the ground search and the
// landing.
constexpr u32 kNoGround = 1u << 26;

class SpriteMovement : public SpriteTest {
 protected:
  // A bare sprite: the default motion word (divisor 256) and nothing else.
  u32 sprite() {
    // The same record serves each case, so clearing it removes what the last one left. Its
    // renderer and image pointers are 0, which limits it to routines that do not follow them.
    const u32 s = kRecords;
    fill(s, 180, 0);
    set(s + off::kMotion, 256u << 7);
    return s;
  }
  // The casts to u16 keep a negative x from spilling its sign into the z half: packed(100, -50) is
  // 0xFFCE0064.
  static u32 packed(s16 x, s16 z) {
    return static_cast<u16>(x) | static_cast<u32>(static_cast<u16>(z)) << 16;
  }
  // Overwrites the whole frame word, which is harmless on a bare sprite. The bounce counts in
  // 256ths: 256 returns the full speed, 128 half of it.
  void set_bounce(u32 s, u32 bounce) { set(s + off::kFrameBits, bounce << 1); }
};

TEST_F(SpriteMovement, AStepScalesTheSpeedsByTheRateAfterDroppingTheirLowBits) {
  struct Case {
    s32 speed;
    u16 rate;
    s32 moved;
  };
  // A rate of 0 means unscaled, the same as 1024. The low four bits go first: -1 shifted right by
  // four is still -1, which comes back as -16 unscaled, while half of it divides toward zero and
  // leaves 0.
  for (const Case c :
       {Case{0x10000, 0, 0x10000}, Case{0x10000, 1024, 0x10000}, Case{0x10000, 512, 0x8000},
        Case{15, 0, 0}, Case{-1, 0, -16}, Case{-1, 512, 0}, Case{0x10000, 2048, 0x20000}}) {
    const u32 s = sprite();
    set(s + off::kRender, kNoGround);
    set(s + off::kSpeedX, u(c.speed));
    set(s + off::kSpeedZ, u(c.speed));
    set_half(s + off::kRate, c.rate);
    set(s + off::kX, 0x50000);
    call(kMove, {s});
    // X starts at 0x50000 and Z at 0, so the pair shows that the step is added to the position and
    // does not replace it.
    EXPECT_EQ(sword(s + off::kX) - 0x50000, c.moved) << c.speed << " " << c.rate;
    EXPECT_EQ(sword(s + off::kZ), c.moved) << c.speed << " " << c.rate;
    // The bare scaling keeps the low bits that the move drops: 15 at rate 0 returns 15 here but
    // moves the sprite by 0.
    EXPECT_EQ(call(kScaleByRate, {s, u(c.speed)}),
              u(c.rate == 0 ? c.speed : c.speed * c.rate / 1024));
  }
}

TEST_F(SpriteMovement, AFallLandsOnTheGroundAndReboundsByTheBounce) {
  struct Case {
    s32 y, speed_y, gravity;
    u32 bounce;
    s32 y_after, speed_after;
  };
  constexpr s32 kGround = 10;
  // The ground is stored in whole units and the position with 16 fraction bits, so 10 becomes
  // 0xA0000. Y grows downwards: a smaller y is above the ground and a positive speed falls.
  const s32 g16 = kGround << 16;
  // On landing the rebound comes from the speed before gravity is added: 0x20000 * 128 / 256 gives
  // -0x10000 whatever the 100 of gravity. With bounce 1 the rebound is 512, less than the gravity
  // of 1000, so the sprite rests.
  for (const Case c : {
           Case{g16 - 0x10000, 0x20000, 1, 256, g16, -0x20000},  // full rebound
           Case{g16 - 0x10000, 0x20000, 1, 0, g16, 0},           // no rebound
           Case{g16 - 0x10000, 0x20000, 1000, 1, g16, 0},        // smaller than gravity: rest
           Case{g16 - 0x10000, 0x20000, 100, 128, g16, -0x10000},
           Case{g16, 0x20000, 1, 256, g16, 0x20000},                          // resting: kept
           Case{g16 - 0x40000, 0x20000, 5, 256, g16 - 0x20000, 0x20005},      // still above
           Case{g16 - 0x10000, -0x8000, 0x100, 256, g16 - 0x18000, -0x7F00},  // rising
           Case{g16 - 0x8000, 0x10000, 0, 256, g16, 0x10000},  // no gravity: held at the ground
       }) {
    const u32 s = sprite();
    set(s + off::kY, u(c.y));
    set(s + off::kSpeedY, u(c.speed_y));
    set(s + off::kGravity, u(c.gravity));
    set_half(s + off::kGround, kGround);
    set_bounce(s, c.bounce);
    // The log would otherwise still hold the earlier cases' ground searches, and the check below
    // compares all of it.
    clear_calls();
    call(kMoveVertically, {s});
    EXPECT_EQ(sword(s + off::kY), c.y_after) << c.y << " " << c.speed_y << " " << c.bounce;
    EXPECT_EQ(sword(s + off::kSpeedY), c.speed_after) << c.y << " " << c.speed_y << " " << c.bounce;
    // The ground under the sprite is searched first.
    EXPECT_EQ(calls(), (std::vector<Call>{{kCallGround, s, 0, 0}}));
  }
}

TEST_F(SpriteMovement, WithoutGroundASpriteFallsThroughAndAsksForNone) {
  const u32 s = sprite();
  set(s + off::kRender, kNoGround);
  set(s + off::kY, u(9 << 16));
  set(s + off::kSpeedY, 0x20000);
  set(s + off::kGravity, 0x100);
  set_half(s + off::kGround, 10);
  // The position moves by the old speed before gravity is added, so the two calls add 0x20000 and
  // then 0x20100. The first already passes the ground, from 9 to 11.
  call(kMoveVertically, {s});
  call(kMoveVertically, {s});
  EXPECT_EQ(sword(s + off::kY), (9 << 16) + 0x20000 + 0x20100);
  EXPECT_EQ(sword(s + off::kSpeedY), 0x20200);
  EXPECT_TRUE(calls().empty());
}

TEST_F(SpriteMovement, TheVelocityFollowsDirectionSpeedAndDivisor) {
  struct Case {
    s16 direction;
    u32 divisor;
    s32 speed_x, speed_z;
  };
  // Direction 300 traced: 3670 >> 2 is 917 and 917 * 64 is 58688; 1819 >> 2 is 454 and 454 * 64 is
  // 29056, negative because z runs against the sine. Halving the divisor doubles the speed.
  for (const Case c : {Case{0, 256, 0x10000, 0}, Case{1024, 256, 0, -0x10000},
                       Case{2048, 256, -0x10000, 0}, Case{3072, 256, 0, 0x10000},
                       Case{0, 128, 0x20000, 0}, Case{-1024, 256, 0, 0x10000}, Case{0, 0, -16, 0},
                       // cos 3670 and sin 1819 lose their low two bits before the product
                       Case{300, 256, 58688, -29056}}) {
    const u32 s = sprite();
    set_divisor(s, c.divisor);
    set(s + off::kSpeed, 0x10000);
    set(s + off::kSpeedY, 77);
    call(kSetDirection, {s, u(c.direction)});
    // The direction is stored as given and not reduced to 0 to 4095: -1024 stays -1024, though its
    // velocity equals that of 3072.
    EXPECT_EQ(shalf(s + off::kDirection), c.direction);
    EXPECT_EQ(sword(s + off::kSpeedX), c.speed_x) << c.direction << " " << c.divisor;
    EXPECT_EQ(sword(s + off::kSpeedZ), c.speed_z) << c.direction << " " << c.divisor;
    EXPECT_EQ(word(s + off::kSpeedY), 77u);
  }
}

TEST_F(SpriteMovement, TheGroundDirectionIsTheDirectionThatReachesThePoint) {
  struct Case {
    s16 x, z;
    u32 direction;
  };
  const u32 origin = packed(100, -50);
  // Identical points have no direction between them; the expected answer is 0.
  for (const Case c : {Case{110, -50, 0}, Case{100, -60, 1024}, Case{90, -50, 2048},
                       Case{100, -40, 3072}, Case{100, -50, 0}}) {
    EXPECT_EQ(call(kGetGroundDirection, {packed(c.x, c.z), origin}), c.direction)
        << c.x << " " << c.z;
  }
  // A sprite moving with direction d from the origin reaches points in direction d.
  for (s16 d = 0; d < 4096; d += 320) {
    const u32 s = sprite();
    set(s + off::kSpeed, 0x10000);
    call(kSetDirection, {s, u(d)});
    // At one unit per step, 64 steps put the point about 64 units from the origin, rounded down to
    // whole units.
    const s32 x = 100 + (sword(s + off::kSpeedX) * 64 >> 16);
    const s32 z = -50 + (sword(s + off::kSpeedZ) * 64 >> 16);
    const s32 got = static_cast<s32>(
        call(kGetGroundDirection, {packed(static_cast<s16>(x), static_cast<s16>(z)), origin}));
    // Wraps the difference into -2048 to 2047, so that 4090 against 0 counts as -6 and not as
    // nearly a full circle.
    const s32 error = ((got - d + 2048) & 4095) - 2048;
    // The tolerance covers the rounding of the point: one unit sideways at a distance of 64 turns
    // the direction by about 10.
    EXPECT_LE(std::abs(error), 16) << d;
  }
}

}  // namespace
}  // namespace sprite_test
