// The duel's world, shared with the bout suite: both fighters on the kit's flat stage with the
// suite's moves (a combo table, four moves, the special), their animation rules and lengths, shot
// kinds, the model's points and frame events (swings, a sound, a move's shot, the special), an
// analog pad on port 0 and a direction pad on port 1; and the hash of what a frame may change.
#pragma once

#include "tests/arena/fighting/arena_fighting_fixture.h"

namespace arena_fighting_test {

constexpr u32 kAnims = kAnimCount;
constexpr u32 kPairs = kWorld + 0x2000;  // blend frames and rate by animation
constexpr u32 kPlayers = kSkeleton + 0x400, kAnimations = kSkeleton + 0x700;

enum Rule : u8 { kOnce, kLoop, kHold, kOnceAndStay };
struct Anim {
  u8 length, rule;
  s8 next;
};

class DuelWorld : public Fighting {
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
    set_half(a + actor::unk15F0, 56);   // a walk of 56 a frame, fast enough to dash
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
    const auto swing = [](u8 mode) { return kit::EventEntry{2, 5, {0, mode, 1, 2, 0, 0}}; };
    const kit::EventEntry special{4, 4, {0, 32, 3, 3, 0, 0}};
    events(side, {{19, {swing(1), {1, 1, {1, 0, 21, 0, 0, 0}}}},
                  {20, {swing(2)}},
                  {21, {swing(3)}},
                  {22, {{3, 3, {0, 34, 3, 4, 0, 0}}}},
                  {3, {special}},
                  {4, {special}}});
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
};

}  // namespace arena_fighting_test
