// A fighter's shots on the suite's shot kinds: eight slots, the aim's normalisation with the
// console's quotient for a zero aim, life, the floor, the nearest shot, steering, the speed
// and homing changes, and the looks' motion.
#include "arena_fighting_fixture.h"

namespace arena_fighting_test {
namespace {

constexpr u32 kShots = FIELD(shots);
constexpr u32 kStart = 0x80028000, kAim = 0x80028010;

class ArenaShots : public Fighting {
 protected:
  void SetUp() override {
    Fighting::SetUp();
    // Kind 1: no homing, look 1, life 5, speed 64, no change, sound 7.
    kind(1, 0, 1, 5, 64, 0, 7);
  }
  void kind(u32 k, u16 homing, u8 look, u8 life, u8 speed, u8 steer, u8 sound) {
    const u32 at = arena::kShotKinds + 8 * k;
    set_half(at, homing);
    set_byte(at + 2, look);
    set_byte(at + 3, life);
    set_byte(at + 4, speed);
    set_byte(at + 5, steer);
    set_byte(at + 6, sound);
  }
  u32 slot(u32 k) const { return kShots + kShotSize * k; }
  void fire(u32 kind = 1, u32 aim = kAim) {
    call(kFireShot, {kStart, aim, kActor, kind, 25, 0x99});
  }
  void update() { call(kUpdateShots, {kActor}); }
  std::array<s32, 3> dir(u32 k) const {
    return {shalf(slot(k) + shot::dir), shalf(slot(k) + shot::dir + 2),
            shalf(slot(k) + shot::dir + 4)};
  }
};

TEST_F(ArenaShots, FiringTakesTheFirstFreeSlotAndNoneOnceEightFly) {
  vec(kStart, kCentre, -100, kCentre);
  vec(kAim, kCentre, -100, kCentre - 300);  // the shot flies from the aim through the start
  for (u32 k = 0; k < 9; ++k) fire();
  for (u32 k = 0; k < 8; ++k) EXPECT_EQ(byte(slot(k) + shot::active), 1u) << k;
  EXPECT_EQ(byte(slot(8) + shot::active), 0u);
  EXPECT_EQ(calls(kCommandSound).size(), 8u);  // the ninth: no sound either
  EXPECT_EQ(dir(0)[0], 0);
  EXPECT_EQ(dir(0)[1], 0);
  EXPECT_NEAR(dir(0)[2], 4096, 8);  // the console's table normalisation
  EXPECT_EQ(shalf(slot(0) + shot::velocity + 4), 64);
  EXPECT_EQ(shalf(slot(0) + shot::unk3C), 25);
  EXPECT_EQ(sword(slot(0) + shot::unk38), 0x99);
  EXPECT_EQ(vec(slot(0) + shot::prev), vec(kStart));
  set_byte(slot(3) + shot::active, 0);
  clear_log();
  fire();
  EXPECT_EQ(byte(slot(3) + shot::active), 1u);
}

TEST_F(ArenaShots, AZeroAimFliesAlongMinusOneMinusOneMinusOne) {
  vec(kStart, kCentre, -100, kCentre);
  vec(kAim, kCentre, -100, kCentre);
  fire();
  const auto d = dir(0);
  EXPECT_EQ(d[0], d[1]);
  EXPECT_EQ(d[1], d[2]);
  EXPECT_NEAR(d[0], -2365, 8);  // 4096 / root 3, negative
  // Unaimed: toward 144 above the opponent.
  vec(OTHER(pos), kCentre, 44, kCentre);
  fire(1, 0);
  EXPECT_EQ(dir(1), dir(0));
}

TEST_F(ArenaShots, LifeTheFloorAndTheNearestShot) {
  vec(kStart, kCentre, -100, kCentre);
  vec(kAim, kCentre, -100, kCentre - 1);
  kind(2, 0, 9, 0, 0, 0, 0);  // life 0, a look that does not move
  fire(2);
  kind(3, 0, 9, 3, 0, 0, 0);
  fire(3);
  fire(3);
  vec(slot(2) + shot::pos, kCentre, 0, kCentre);  // on the floor
  set(FIELD(nearest_shot), 0x1234);
  update();
  EXPECT_EQ(byte(slot(0) + shot::active), 0u);  // never moved
  EXPECT_EQ(byte(slot(1) + shot::active), 1u);
  EXPECT_EQ(byte(slot(2) + shot::active), 1u);  // at the floor is not below it
  EXPECT_EQ(sword(FIELD(nearest_dist)), sword(slot(1) + shot::dist));
  // Equal distances: the earlier slot.
  vec(slot(2) + shot::pos, kCentre, -100, kCentre);
  update();
  EXPECT_EQ(word(FIELD(nearest_shot)), slot(1));
  vec(slot(2) + shot::pos, kCentre, 1, kCentre);  // a unit below
  clear_log();
  update();
  EXPECT_EQ(byte(slot(2) + shot::active), 0u);
  ASSERT_EQ(calls(kSparkle).size(), 1u);
  EXPECT_EQ(calls(kSparkle)[0].words, (std::vector<u32>{kCentre, 1, kCentre, 1}));
  // Life 3 moved three times, freed on the fourth update.
  update();
  EXPECT_EQ(byte(slot(1) + shot::active), 0u);
  set(FIELD(nearest_shot), 0x1234);
  update();
  EXPECT_EQ(sword(FIELD(nearest_dist)), 65536);
  EXPECT_EQ(word(FIELD(nearest_shot)), 0x1234u);
}

TEST_F(ArenaShots, SteerOneAcceleratesToTheTopStepAndSteerTwoGrowsTheHoming) {
  vec(kStart, kCentre, -100, kCentre);
  vec(kAim, kCentre, -100, kCentre - 1);
  kind(4, 0, 9, 60, 100, 1, 0);
  kind(5, 0, 9, 60, 0, 1, 0);
  kind(6, 0, 9, 40, 10, 2, 0);
  fire(4);
  fire(5);
  fire(6);
  std::vector<u32> fast, slow;
  for (int f = 0; f < 9; ++f) {
    update();
    fast.push_back(byte(slot(0) + shot::speed));
    slow.push_back(byte(slot(1) + shot::speed));
    if (f == 0) {
      EXPECT_EQ(shalf(slot(2) + shot::homing), 1536 - 48 * 39);
    }
  }
  for (int f = 9; f < 40; ++f) update();
  EXPECT_EQ(shalf(slot(2) + shot::homing), 1536);  // its last move, at life 0
  EXPECT_EQ(byte(slot(2) + shot::active), 1u);
  update();
  EXPECT_EQ(byte(slot(2) + shot::active), 0u);
  EXPECT_EQ(fast, (std::vector<u32>{116, 116, 116, 116, 116, 116, 116, 116, 116}));
  EXPECT_EQ(slow, (std::vector<u32>{16, 32, 48, 64, 80, 96, 112, 112, 112}));
}

TEST_F(ArenaShots, FullHomingTurnsTowardTheCoreAndLooksMove) {
  // A shot laid by hand: heading +x at speed 7, look 0 (two half steps).
  const u32 s = slot(0);
  vec(s + shot::pos, kCentre, -150, kCentre + 200);
  set_half(s + shot::dir, 4096);
  set_byte(s + shot::speed, 7);
  set_byte(s + shot::active, 1);
  set_half(s + shot::life, 9);
  update();
  EXPECT_EQ(sword(s + shot::pos), kCentre + 6);
  EXPECT_EQ(calls(kSparkle).size(), 2u);
  // Homing 4096 turns it fully toward the opponent's core, straight ahead along +z.
  set_half(s + shot::homing, 4096);
  vec(s + shot::pos, kCentre, -150, kCentre + 200);
  set_byte(s + shot::look, 1);
  update();
  EXPECT_EQ(dir(0)[0], 0);
  EXPECT_GT(dir(0)[2], 4000);
  // Look 2's colour steps with the slot.
  set(g::arena_mode_frame_counter, 5);
  set_byte(s + shot::look, 2);
  std::memcpy(memory + slot(1), memory + s, kShotSize);
  clear_log();
  update();
  const auto lines = calls(kLine);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].words[7], (5u * 64 - 1) & 0xFF);
  EXPECT_EQ(lines[1].words[7], (6u * 64 - 1) & 0xFF);
}

}  // namespace
}  // namespace arena_fighting_test

namespace arena_fighting_test {
namespace {

TEST_F(ArenaShots, LooksThreeToFiveTrailAndDrawLinesAndSteerThreeStopsHoming) {
  const u32 s = slot(0);
  const auto lay = [&](u8 look, u8 steer, s16 homing = 0) {
    vec(s + shot::pos, kCentre, -150, kCentre + 200);
    set_half(s + shot::dir, 4096);
    set_half(s + shot::dir + 2, 0);
    set_half(s + shot::dir + 4, 0);
    set_byte(s + shot::speed, 10);
    set_byte(s + shot::active, 1);
    set_byte(s + shot::look, look);
    set_byte(s + shot::steer, steer);
    set_half(s + shot::homing, static_cast<u32>(homing));
    set_half(s + shot::life, 9);
    set(s + shot::unk38, 0x4455);
  };
  set_flags(flags() | kSecondSide);
  lay(3, 0);
  clear_log();
  update();
  ASSERT_EQ(calls(kTrailSparkle).size(), 1u);
  EXPECT_EQ(calls(kTrailSparkle)[0].words,
            (std::vector<u32>{1, u32(kCentre + 10), u32(-150), u32(kCentre + 200), 0x4455, 2}));
  lay(3, 3, 700);  // steered this frame, then no more
  update();
  EXPECT_EQ(shalf(s + shot::homing), 0);
  EXPECT_GT(sword(s + shot::pos + 8), kCentre + 200);
  // Look 4: a line from the last place to the new one, its red and green one draw of rand.
  for (const u32 seed : {0x1234u, 0x9999u, 0x31337u}) {
    lay(5, 0);
    set(g::system_rand_seed, seed);
    clear_log();
    update();
    const u32 next = seed * 1103515245u + 12345u;
    const u32 v = ((next >> 16) & 0x7FFF) % 191 + 64;
    EXPECT_EQ(word(g::system_rand_seed), next);
    const auto c = calls();
    ASSERT_EQ(c.size(), 3u);  // colour, line, trail sparkle
    EXPECT_EQ(c[1].tag, kLine);
    EXPECT_EQ(c[1].words,
              (std::vector<u32>{kCentre, u32(-150), u32(kCentre + 200), u32(kCentre + 10),
                                u32(-150), u32(kCentre + 200), v, v, 255}));
    EXPECT_EQ(c[2].tag, kTrailSparkle);
  }
  // Another look leaves the shot where it is.
  lay(6, 0);
  update();
  EXPECT_EQ(vec(s + shot::pos), (std::array<s32, 3>{kCentre, -150, kCentre + 200}));
}

}  // namespace
}  // namespace arena_fighting_test
