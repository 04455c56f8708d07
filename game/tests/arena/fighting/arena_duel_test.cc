// A scripted duel on the kit's flat stage: pad scripts for both sides (an analog pad and a
// direction pad) over 1,200 frames of the bout's frame as far as it is built, with walks,
// combos, the special, shots, guards, dashes and knock-downs on the suite's moves and events.
// Every frame: HP falls only by the damage of the hits reported and the heat cost the status
// step pays, charge stays within 0 to 4,096, the ring never holds more than 32, and the random
// state equals the host's count of the draws (one a frame for each moving shot of the
// rand-coloured look); a second run leaves the same memory every frame. On several seeds. The
// sticks only go ahead or ahead and aside, so no
// heading is ever half a turn from its target: the turns draw nothing. (Nobody jumps, and the
// second stands a little aside, so a fighter carried over the other never faces it exactly
// the other way.)
#include <random>

#include "arena_duel_world.h"

namespace arena_fighting_test {
namespace {

constexpr u32 kFrames = 1200;

class ArenaDuel : public DuelWorld {
 protected:
  // This frame's pad for a side, by the script.
  void pad(u32 side, u32 frame, std::mt19937& rng) {
    std::uniform_real_distribution<double> p(0, 1);
    const u32 phase = (frame / 60 + side * 2) % 5;
    u32 held = 0, pressed = 0;
    enum Way { kStill, kAhead, kAside } way = kStill;
    switch (phase) {
      case 0:
      case 1:
        way = kAhead;
        if (phase == 1) held |= 0x40;  // dash
        if (p(rng) < 0.15) pressed |= 0x10;
        if (p(rng) < 0.10) pressed |= 0x20;
        break;
      case 2:
        held |= 0x04;  // guard
        break;
      case 3:
        way = frame % 60 < 20 ? kAside : kAhead;
        if (p(rng) < 0.06) pressed |= 0x08;
        break;
      case 4:
        if (p(rng) < 0.2) pressed |= 0x20;
        if (p(rng) < 0.2) pressed |= 0x10;
        if (p(rng) < 0.04) pressed |= 0x08;
        break;
    }
    const u32 port = side * pad::kPortStride;
    if (side == 0) {
      set_byte(pad::kPort0LeftStickX + port, way == kAside ? 220 : 128);
      set_byte(pad::kPort0LeftStickY + port, way == kStill ? 128 : way == kAside ? 60 : 0);
    } else {
      held |= way == kAhead ? 0x1000 : way == kAside ? 0x1000 | 0x2000 : 0;
    }
    set_half(pad::kPort0Held + port, held | pressed);
    set_half(pad::kPort0Pressed + port, pressed);
  }

  struct Seen {
    u32 hits = 0, knockdowns = 0, guards = 0, shots = 0, specials = 0, combos = 0, dashes = 0,
        costs = 0;
  };

  // One run of the script; the hashes of every frame.
  std::vector<std::uint64_t> run(u32 seed, Seen& seen) {
    SetUp();
    std::mt19937 rng(seed);
    u32 rand_state = word(g::system_rand_seed);
    std::vector<std::uint64_t> hashes;
    for (u32 frame = 0; frame < kFrames; ++frame) {
      s32 hp[2], cost[2];
      bool out[2];
      u32 draws = 0;
      for (const u32 side : {0u, 1u}) {
        const u32 a = side == 0 ? kActor : kOther;
        hp[side] = shalf(a + actor::hp);
        cost[side] = shalf(a + actor::unkBA);
        out[side] = byte(a + actor::unkC4) == 5;
        for (u32 k = 0; k < 8; ++k) {
          const u32 s = a + actor::shots + kShotSize * k;
          if (byte(s + shot::active) != 0 && shalf(s + shot::life) != 0 &&
              sword(s + shot::pos + 4) <= 0 && byte(s + shot::look) == 4) {
            ++draws;
          }
        }
        pad(side, frame, rng);
      }
      clear_log();
      call(kBoutFrame);
      for (u32 d = 0; d < draws; ++d) rand_state = rand_state * 1103515245u + 12345u;
      EXPECT_EQ(word(g::system_rand_seed), rand_state) << "frame " << frame;
      for (const u32 side : {0u, 1u}) {
        const u32 a = side == 0 ? kActor : kOther;
        const s32 damage = sword(kHitRecord + 4 * side);
        const s32 expected = out[side] ? hp[side] : std::max(0, hp[side] - damage - cost[side]);
        EXPECT_EQ(shalf(a + actor::hp), expected) << "frame " << frame << " side " << side;
        const s32 charge = shalf(a + actor::charge);
        EXPECT_GE(charge, 0);
        EXPECT_LE(charge, 4096);
        EXPECT_LE(byte(a + actor::input_count), 32u);
        if (damage > 0 && !out[side]) ++seen.hits;
        if (cost[side] > 0 && !out[side]) ++seen.costs;
        if (byte(a + actor::unkC4) == 4 && shalf(a + actor::unkCA) == 60) ++seen.knockdowns;
        if ((flags(a) & kGuarding) != 0) ++seen.guards;
        if ((flags(a) & kDashHeld) != 0 && sword(a + actor::unk40) > 48) ++seen.dashes;
        if (byte(a + actor::unk9C3) >= 3) ++seen.combos;
        for (u32 k = 0; k < 8; ++k) {
          const u32 s = a + actor::shots + kShotSize * k;
          if (byte(s + shot::active) != 0 && shalf(s + shot::life) == 29) ++seen.shots;
          if (byte(s + shot::active) != 0 && shalf(s + shot::life) == 39) ++seen.specials;
        }
      }
      hashes.push_back(hash());
    }
    return hashes;
  }
};

TEST_F(ArenaDuel, TwelveHundredScriptedFramesKeepTheBooksAndRepeat) {
  for (const u32 seed : {1u, 77u, 4242u}) {
    Seen seen, again;
    const auto first = run(seed, seen);
    const auto second = run(seed, again);
    ASSERT_EQ(first.size(), second.size());
    for (u32 f = 0; f < first.size(); ++f) {
      ASSERT_EQ(first[f], second[f]) << "seed " << seed << " frame " << f;
    }
    EXPECT_GT(seen.hits, 0u) << seed;
    EXPECT_GT(seen.knockdowns, 0u) << seed;
    EXPECT_GT(seen.guards, 0u) << seed;
    EXPECT_GT(seen.shots, 0u) << seed;
    EXPECT_GT(seen.specials, 0u) << seed;
    EXPECT_GT(seen.combos, 0u) << seed;
    EXPECT_GT(seen.dashes, 0u) << seed;
    EXPECT_GT(seen.costs, 0u) << seed;
    std::printf(
        "seed %u: %u hits, %u knock-downs, %u guarding frames, %u shots, %u specials, "
        "%u combo frames, %u dash frames, %u heat costs\n",
        seed, seen.hits, seen.knockdowns, seen.guards, seen.shots, seen.specials, seen.combos,
        seen.dashes, seen.costs);
  }
}

}  // namespace
}  // namespace arena_fighting_test
