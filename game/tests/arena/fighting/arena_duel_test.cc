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

#include "arena_fighting_fixture.h"

namespace arena_fighting_test {
namespace {

constexpr u32 kFrames = 1200;
constexpr u32 kAnims = kAnimCount;
constexpr u32 kPairs = kWorld + 0x2000;    // blend frames and rate by animation
constexpr u32 kPlayers = kSkeleton + 0x400, kAnimations = kSkeleton + 0x700;

enum Rule : u8 { kOnce, kLoop, kHold, kOnceAndStay };
struct Anim {
  u8 length, rule;
  s8 next;
};

class ArenaDuel : public Fighting {
 protected:
  void SetUp() override {
    Fighting::SetUp();
    call(kFixedTables);
    set(kPartPointsRelative, 1);
    set(g::arena_mode_anim_speed, 256);
    set(g::arena_mode_match_kind, 2);
    set(kPadKinds, 4);
    set(kPadKinds + 4, 1);
    set_byte(g::arena_settings + 3, 1);
    set_byte(g::arena_settings + 4, 1);
    for (u32 bits = 0; bits < 16; ++bits) {
      set_byte(pad::kDpadStickXTable + bits, (bits & 8) ? 0 : (bits & 2) ? 255 : 128);
      set_byte(pad::kDpadStickYTable + bits, (bits & 1) ? 0 : (bits & 4) ? 255 : 128);
    }
    // Combos: 0 -1-> 1, 0 -2-> 2, 1 and 2 -1-> 3, -2-> 4, 3 and 4 -1-> 5 (no move), -2-> 1.
    std::array<u8, 30> t{};
    for (u32 s = 0; s < 15; ++s) t[2 * s] = 1, t[2 * s + 1] = 2;
    t[2] = t[4] = 3, t[3] = t[5] = 4, t[6] = t[8] = 5, t[7] = t[9] = 1;
    transitions(t);
    // Animations: rule and length; moves 1 to 4 play 19 to 22.
    std::array<Anim, kAnims> anims;
    anims.fill({4, kOnce, 0});
    anims[0] = {10, kLoop, -1};
    anims[1] = {10, kLoop, -1};
    anims[2] = {10, kHold, 0};
    anims[3] = anims[4] = {12, kOnce, 0};
    anims[5] = anims[6] = anims[7] = {8, kOnce, 0};
    anims[8] = {10, kOnce, 9};
    anims[9] = {5, kHold, 0};
    anims[12] = {6, kOnce, 9};
    anims[13] = {20, kOnceAndStay, -1};
    anims[15] = {6, kHold, 0};
    anims[17] = {4, kLoop, -1};
    for (u32 m = 19; m <= 22; ++m) anims[m] = {8, kOnce, 0};
    for (u32 n = 0; n < kAnims; ++n) {
      set_byte(g::arena_actor_anim_rules + 2 * n, anims[n].rule);
      set_byte(g::arena_actor_anim_rules + 2 * n + 1, static_cast<u8>(anims[n].next));
    }
    // Shot kinds: 0 the special (look 1), 2 the move's (look 4, a draw a frame).
    shot_kind(0, 400, 1, 40, 24, 0, 20);
    shot_kind(2, 0, 4, 30, 20, 1, 0);
    for (const u32 side : {0u, 1u}) fighter(side, anims);
  }
  void shot_kind(u32 k, u16 homing, u8 look, u8 life, u8 speed, u8 steer, u8 sound) {
    const u32 at = arena::kShotKinds + 8 * k;
    set_half(at, homing);
    set_byte(at + 2, look);
    set_byte(at + 3, life);
    set_byte(at + 4, speed);
    set_byte(at + 5, steer);
    set_byte(at + 6, sound);
  }
  void fighter(u32 side, const std::array<Anim, kAnims>& anims) {
    const u32 a = side == 0 ? kActor : kOther, w = side * kSideStride;
    const s32 ahead = side == 0 ? 1 : -1;
    set(a + actor::unk7C, kPairs + w);
    // The second a little aside: knocked over the first, it never lands exactly behind it.
    if (side == 1) set(a + actor::pos, kCentre + 37);
    set_half(a + actor::unk15F4, 256);  // the speed scale the frame start takes
    set_half(a + actor::unk15F0, 56);  // a walk of 56 a frame, fast enough to dash
    set_half(a + actor::hp, 900);
    set_half(a + actor::max_hp, 900);
    set_half(a + actor::unkB8, 900);
    set(a + actor::accel, 40);
    set(a + actor::brake, 20);
    set_half(a + actor::unkBE, 1500);  // the special's heat: a few overheat
    set_byte(a + actor::unk4E, 0xEE);
    const s32 facing = side == 0 ? -1988 : 60;  // about toward the other
    set(a + actor::unk648, static_cast<u32>(facing));
    set_byte(kHeader + w + 3, 120);  // a separation wide enough that no lunge passes the other
    set_byte(kRunningSlot + w + 2, 1);
    slot(side, 1, 1, 0, 1);
    slot(side, 2, 2, 0, 1);
    slot(side, 3, 3, 0, 0);
    slot(side, 4, 4, 0, 0);
    move_list(side, 24, {100, 90, 150, 60}, 40);
    // The skeleton's players, one a number, with animations of no tracks.
    set_half(kSkeleton + w + 0x100, 4);
    set(kSkeleton + w + 0x100 + 8, kPlayers + w);
    for (u32 n = 0; n < kAnims; ++n) {
      set(kPlayers + w + 20 * n, kAnimations + w + 8 * n);
      set_half(kAnimations + w + 8 * n, anims[n].length);
      set_byte(kPairs + w + 2 * n, 2);
      set_byte(kPairs + w + 2 * n + 1, 16);
    }
    // The model's points, in front of the fighter: a blade from part 1 to part 2, the muzzle
    // part 3 with its back end part 4.
    const u32 points = kPartPoints + (side == 0 ? 0 : kSidePartPoints);
    const auto point = [&](u32 part, s32 x, s32 y, s32 z) {
      vec(points + 16 * part * kPartPointVertices, x, y, z * ahead);
    };
    point(1, -90, -160, 230);
    point(2, 90, -140, 230);
    point(3, 0, -200, 120);
    point(4, 0, -200, 60);
    // Events: swings in frames 2 to 5 of moves 1 to 3 by kinds 0, 1 and 2, a sound at frame 1,
    // move 4's shot at frame 3, the special at frame 4 of animations 3 and 4.
    const auto swing = [](u8 mode) {
      return kit::EventEntry{2, 5, {0, mode, 1, 2, 0, 0}};
    };
    const kit::EventEntry special{4, 4, {0, 32, 3, 3, 0, 0}};
    events(side, {{19, {swing(1), {1, 1, {1, 0, 21, 0, 0, 0}}}},
                  {20, {swing(2)}},
                  {21, {swing(3)}},
                  {22, {{3, 3, {0, 34, 3, 4, 0, 0}}}},
                  {3, {special}},
                  {4, {special}}});
  }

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

  std::uint64_t hash() const {
    std::uint64_t h = 1469598103934665603ull;
    const auto mix = [&](u32 from, u32 to) {
      for (u32 i = from; i < to; ++i) h = (h ^ memory[i]) * 1099511628211ull;
    };
    mix(kArenaGlobalsFirst, kArenaGlobalsEnd);
    mix(kWorld, kWorld + 2 * kSideStride);
    mix(g::system_rand_seed, g::system_rand_seed + 4);
    return h;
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
    std::printf("seed %u: %u hits, %u knock-downs, %u guarding frames, %u shots, %u specials, "
                "%u combo frames, %u dash frames, %u heat costs\n",
                seed, seen.hits, seen.knockdowns, seen.guards, seen.shots, seen.specials,
                seen.combos, seen.dashes, seen.costs);
  }
}

}  // namespace
}  // namespace arena_fighting_test
