// The round reset: the stick offsets half a turn apart, no live shot, the two shadow quads
// equal, the gauge at 127, the Brain started in the mode of the one draw, side 0 drawing before
// side 1, and the winner screen's reset drawing once more and touching nobody else.
#include "arena_rounds_fixture.h"

namespace arena_rounds_test {
namespace {

class RoundReset : public Rounds {};

TEST_F(RoundReset, RoundStartLeavesBothFightersReady) {
  for (const u32 side : {0u, 1u}) {
    for (u32 k = 0; k < 9; ++k) {
      const u32 s = kActors[side] + actor::shots + kShotSize * k;
      set_byte(s + shot::active, 1);
      set_half(s + shot::life, 20);
    }
  }
  set(g::arena_stage_shadow_u, 192);
  set(g::arena_stage_shadow_v, 64);
  set(g::arena_stage_shadow_clut, 0x7A40);
  set(g::arena_stage_shadow_tpage, 0x0025);
  round_start();
  for (const u32 side : {0u, 1u}) {
    const u32 a = kActors[side];
    EXPECT_EQ(static_cast<u16>(shalf(a + actor::unkCE) - shalf(a + actor::unkCC)), 2048);
    for (u32 k = 0; k < 8; ++k) {
      const u32 s = a + actor::shots + kShotSize * k;
      EXPECT_EQ(byte(s + shot::active), 0u);
      EXPECT_EQ(shalf(s + shot::life), 0);
    }
    // The ninth entry is not one of the slots.
    EXPECT_EQ(byte(a + actor::shots + kShotSize * 8 + shot::active), 1u);
    const u32 q = a + actor_more::backdrop;
    EXPECT_EQ(0, std::memcmp(memory + q, memory + q + 40, 40));
    EXPECT_EQ(byte(q + 3), 9u);
    EXPECT_EQ(byte(q + 7), 0x2Eu);
    EXPECT_EQ(byte(q + 4), 16u);
    EXPECT_EQ(half(q + 12), 192u | 64u << 8);
    EXPECT_EQ(half(q + 14), 0x7A40u);
    EXPECT_EQ(half(q + 20), 255u | 64u << 8);
    EXPECT_EQ(half(q + 22), 0x0025u);
    EXPECT_EQ(half(q + 28), 192u | 127u << 8);
    EXPECT_EQ(half(q + 36), static_cast<u16>(255u | 127u << 8));
    EXPECT_EQ(byte(a + actor::unkC0), 127u);
    EXPECT_EQ(shalf(a + actor::hp), 300);
    EXPECT_EQ(shalf(a + actor::unkBE), 1152);
    EXPECT_EQ(sword(brain(side, brain::unk24)), 2944);
    EXPECT_EQ(word(a + actor_more::brain), kBrains[side]);
    EXPECT_EQ(word(brain(side, brain::owner)), a);
    EXPECT_EQ(sword(brain(side, brain::unk10)), 60);
    EXPECT_EQ(sword(brain(side, brain::unk1C)), 40);
    EXPECT_EQ(flags(a) & (kCameraSide | kKnockedOut | kBusy), kCameraSide);
    EXPECT_EQ(word(a + actor::unk84), g::arena_actor_default_move_slot);
  }
  EXPECT_EQ(shalf(FIELD(unkCE)), 3072);
  EXPECT_EQ(shalf(OTHER(unkCE)), 1024);
  EXPECT_EQ(sword(FIELD(pos)), 16000);
  EXPECT_EQ(sword(OTHER(pos)), 16512);
}

TEST_F(RoundReset, TheOneDrawChoosesTheFirstModeSideZeroFirst) {
  for (const u32 seed : {1u, 2u, 3u, 40u, 500u, 6000u}) {
    set(g::system_rand_seed, seed);
    const u32 seed_before = word(g::system_rand_seed);
    Rand r{seed_before};
    const s32 first_mode = r.next() % 3;
    call(kResetForRound, {kActor});
    EXPECT_EQ(byte(brain(0, brain::mode)), static_cast<u32>(first_mode)) << seed;
    // The entry's own draws follow the reset's; side 1's choice is drawn after them.
    Rand after = rand_now();
    const s32 second_mode = after.next() % 3;
    call(kResetForRound, {kOther});
    EXPECT_EQ(byte(brain(1, brain::mode)), static_cast<u32>(second_mode)) << seed;
  }
}

TEST_F(RoundReset, TheWinnersResetDrawsOnceMoreAndLeavesTheOtherAlone) {
  round_start();
  set_half(FIELD(unkCC), 1000);
  set_half(OTHER(hp), 42);
  std::vector<u8> other(memory + kOther, memory + kOther + kActorSize);
  set(brain(1, brain::timer), 5);
  const u32 seed = word(g::system_rand_seed);
  Rand r{seed};
  const s32 mode = r.next() % 3;
  call(kResetForRound, {kActor});
  EXPECT_NE(word(g::system_rand_seed), seed);
  EXPECT_EQ(byte(brain(0, brain::mode)), static_cast<u32>(mode));
  EXPECT_EQ(shalf(FIELD(unkCC)), 1000);
  EXPECT_EQ(shalf(FIELD(unkCE)), 3048);
  EXPECT_EQ(0, std::memcmp(other.data(), memory + kOther, kActorSize));
  EXPECT_EQ(shalf(brain(1, brain::timer)), 5);
}

}  // namespace
}  // namespace arena_rounds_test
