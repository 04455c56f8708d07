// The computer opponent's tests and actions: health and charge tests, the far region of the
// stage, the attack and dash decisions, the guard reaction, the attack choice, and the three
// attacks it starts (a jump attack, a burst of attacks, a special move), with the story bout's
// retreat rule for the second fighter. Chances are the fighter's MoveList bytes; each draw
// compares a random byte with one.
#include "arena/actor.h"
#include "arena/brain.h"
#include "arena/camera.h"
#include "arena/fighting.h"
#include "arena/motion.h"
#include "arena/stage.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/geometry.h"

using namespace arena;

namespace {

constexpr s32 kFullShare = 255;
constexpr s32 kOverheatFrom = 4081;
constexpr s32 kHeatPerHp = 20;
constexpr s32 kChargeMargin = 512;
constexpr s32 kCloseInRange = 1535;
constexpr s32 kSpecialRange = 4096;
constexpr s32 kRetreatShotNear = 2047;
constexpr s32 kRetreatShotFar = 4096;
constexpr u32 kSlowFloor = 1;
constexpr s32 kRetreatTurn = 513;
constexpr s16 kRetreatLeft = 3072, kRetreatRight = 2048, kStraightAway = 2048;
constexpr s16 kFullDrive = 255;
constexpr u32 kSpecialMoves = 14;
constexpr u32 kSpecialInputCodes = 3;

u8 random_byte() { return static_cast<u8>(libc_rand()); }
Actor& actor_at(u32 actor) { return folded<Actor>(actor); }
Actor& opponent_of(const Actor& a) { return folded<Actor>(a.opponent); }
Brain& brain_of(const Actor& a) { return folded<Brain>(a.brain); }
u32 floor_kind(const Actor& a) { return (a.flags >> kActorFloorKindShift) & 3; }

}  // namespace

extern "C" {

// The share k is in 255ths, and the comparison is strict. With max_hp 1000 and k 128 the limit is
// 128000 / 255 = 501, so 502 passes and 501 does not.
s32 arena_brain_is_hp_above_fraction(u32 actor, s32 k) {
  const Actor& a = actor_at(actor);
  return a.hp > qel_mips_div(k * a.max_hp, kFullShare) ? 1 : 0;
}

s32 arena_brain_check_special_charge(u32 actor, s32 allow_overheat) {
  const Actor& a = actor_at(actor);
  // Without overheat the cost unkBE must leave the sum strictly below the ceiling; with it, a sum
  // equal to the ceiling passes too.
  if (allow_overheat == 0) return a.charge < kHeatCeiling - a.unkBE ? 1 : 0;
  const s32 s = a.charge + a.unkBE;
  if (s <= kHeatCeiling) return 1;
  // Each full 20 units from 4081 on count as one hp, and the fighter must have more than that: a
  // sum of 4181 gives 5 and needs 6 hp. The subtraction is unsigned, so kHeatCeiling must not be
  // below 4080, or a small sum would wrap to a huge number.
  const u32 overheat = qel_mips_divu(static_cast<u32>(s - kOverheatFrom), kHeatPerHp);
  return static_cast<s32>(overheat) < a.hp ? 1 : 0;
}

// Returns 2 with at least 512 to spare below unk24, 1 up to and including it, and 0 above. The
// callers here only tell zero from nonzero.
s32 arena_brain_compare_charge(u32 actor) {
  const Actor& a = actor_at(actor);
  const s32 ceiling = brain_of(a).unk24;
  if (a.charge <= ceiling - kChargeMargin) return 2;
  return a.charge <= ceiling ? 1 : 0;
}

s32 arena_brain_is_in_far_quadrant(u32 position) {
  const VECTOR& p = folded<VECTOR>(position);
  if (p.vx > kFarCorner && p.vz > kFarCorner) return 1;
  // A place outside the corner counts as well if its ground square has floor kind 1, so a nonzero
  // result does not prove that both coordinates are above kFarCorner.
  return ((arena_stage_get_ground_square(position) >> kFloorKindShift) & 3) == kSlowFloor ? 1 : 0;
}

s32 arena_brain_decide_attack(u32 actor) {
  const Actor& a = actor_at(actor);
  const Actor& o = opponent_of(a);
  const Brain& b = brain_of(a);
  const s32 r1 = random_byte();
  // The factor 20 makes this branch certain from unk10 = 13 on, as 260 exceeds any byte. Failing
  // it leaves a second chance through unk1C, which skips the charge and hp tests.
  if (r1 >= 20 * b.unk10) {
    if (random_byte() >= 20 * b.unk1C) return 0;
  } else if (arena_brain_check_special_charge(actor, 0) == 0 &&
             arena_brain_is_hp_above_fraction(actor, 192) == 0) {
    // Reached when the charge is short and hp is at most 192/255 of the maximum. If this draw
    // fails as well, the attack needs hp above 128/255 and more hp than the opponent.
    if (random_byte() >= 12 * b.unk1C) {
      if (arena_brain_is_hp_above_fraction(actor, 128) == 0) return 0;
      if (o.hp >= a.hp) return 0;
    }
  }
  // The remaining unk18 in 256 cases hold back from an opponent who is down, or who is at 32/255
  // of its hp or less and has less than the fighter.
  if (random_byte() >= b.unk18) return 1;
  if (o.unkC4 == kActorModeDown) return 0;
  if (arena_brain_is_hp_above_fraction(a.opponent, 32) != 0) return 1;
  return o.hp >= a.hp ? 1 : 0;
}

s32 arena_brain_decide_close_in(u32 actor, s32 cancel_when_close) {
  const Brain& b = brain_of(actor_at(actor));
  if (cancel_when_close != 0) {
    // Drawn before the distance is looked at, so the number of draws does not depend on how far
    // apart the fighters are.
    const s32 r = random_byte();
    if (r < b.unk10 && at<s32>(kBoutPairFlatDistance) <= kCloseInRange) return 0;
  }
  if (arena_brain_compare_charge(actor) != 0) return 1;
  return random_byte() < b.unk1C ? 1 : 0;
}

// Returns 1 when it has taken over the frame. The mode's frame then returns at once, and the tail
// of update steers with the unkA and unkC left here.
s32 arena_brain_apply_retreat_rule(u32 actor, u32 brain) {
  Actor& a = actor_at(actor);
  Brain& b = folded<Brain>(brain);
  if (at<u8>(kBoutSpecialRules) == 0 || (a.flags & kActorSecondSide) == 0) return 0;
  if (arena_brain_is_in_far_quadrant(actor) != 0) {
    // The mask folds the signed angle into 0 to 4095, so the comparison below works for a fighter
    // on either side of the corner.
    const s32 h = ratan2(a.pos.vx - kFarCorner, a.pos.vz - kFarCorner) & 0xFFF;
    const s16 heading = static_cast<s16>(at<s32>(kBoutPairHeading));
    // Takes the pair's heading off a fixed direction: h = 300 with a pair heading of 1000 gives
    // 3072 - 1000 = 2072, and h = 600 gives 2048 - 1000 = 1048.
    b.unkA = static_cast<s16>((h < kRetreatTurn ? kRetreatLeft : kRetreatRight) - heading);
    b.unkC = kFullDrive;
    return 1;
  }
  if (arena_brain_is_in_far_quadrant(a.opponent) == 0) return 0;
  // Up to 2047 the fighter dashes off, above 4096 it stands still, and between the two the normal
  // mode runs.
  const s32 d = opponent_of(a).nearest_dist;
  if (d <= kRetreatShotNear) {
    a.flags |= kActorDashHeld;
    b.unkE = 1;
    b.unkC = kFullDrive;
    b.unkA = kStraightAway;
    // Set directly, so the turn is complete at once instead of taking 64-unit steps in
    // arena_brain_steer.
    a.target_angle = kStraightAway;
    return 1;
  }
  if (d <= kRetreatShotFar) return 0;
  // Both the flag and unkE have to go: the tail of update would set the flag again from unkE.
  a.flags &= ~kActorDashHeld;
  b.unkE = 0;
  b.unkC = 0;
  a.target_angle = kStraightAway;
  return 1;
}

void arena_brain_react_with_guard(u32 actor, u32 brain) {
  const Brain& b = folded<Brain>(brain);
  const u8 roll = static_cast<u8>(b.unk2C & kRollByte);
  // Uses the stored roll byte, so the answer holds until the next roll. Level 0 guards on
  // multiples of 6, 43 of 256 values, level 1 on odd ones, and higher levels on all.
  const bool takes = b.unkF == 0 ? roll % 6 == 0 : b.unkF == 1 ? (roll & 1) != 0 : true;
  if (!takes) return;
  actor_at(actor).flags |= kActorGuardHeld;
  arena_actor_clear_inputs(actor);
}

// Returns 1 when nothing was started, which callers take as a cue to idle, and 0 otherwise. A
// refused jump attack still falls through to the special move if the pair is within 4096.
s32 arena_brain_choose_attack(u32 actor, u32 brain) {
  if (actor_at(actor).move_count == 0) {
    if (arena_brain_decide_attack(actor) == 0) return 1;
    arena_brain_jump_attack(actor);
    return 0;
  }
  if ((libc_rand() & 1) == 0) return 1;
  if ((libc_rand() & 1) != 0 && arena_brain_decide_attack(actor) != 0) {
    arena_brain_jump_attack(actor);
    return 0;
  }
  if (at<s32>(kBoutPairFlatDistance) <= kSpecialRange) {
    arena_brain_use_special_move(actor, brain);
    return 0;
  }
  return 1;
}

void arena_brain_jump_attack(u32 actor) {
  const Actor& a = actor_at(actor);
  // Against an opponent on floor kind 1 three tries in four end here with nothing queued; the byte
  // is drawn only in that case.
  if (floor_kind(opponent_of(a)) == kSlowFloor && (libc_rand() & 3) != 0) return;
  if (at<u8>(kBoutRubberBand) != 0) {
    arena_actor_queue_back_dash(actor);
    arena_actor_queue_input(actor, kCommandJump);
  } else if (floor_kind(a) == kSlowFloor) {
    arena_actor_queue_input(actor, kCommandJump);
  }
  arena_actor_queue_input(actor, kCommandSpecial);
}

void arena_brain_queue_random_attacks(u32 actor) {
  const s32 b = libc_rand() % 10;
  // One attack in 2 of 10 cases, two in 3 and three in 5.
  const s32 n = b < 2 ? 1 : b < 5 ? 2 : 3;
  for (s32 i = 0; i < n; ++i) {
    // Picks between two neighbouring command codes, so the two attack commands must stay adjacent.
    arena_actor_queue_input(actor, static_cast<u8>(kCommandAttackA + (libc_rand() & 1)));
    qel_loop_poll();
  }
}

void arena_brain_use_special_move(u32 actor, u32 brain) {
  const Actor& a = actor_at(actor);
  // Also guards the modulo below against a zero divisor. The timer and the roll are left alone in
  // this case.
  if (a.move_count == 0) return;
  s32 k = libc_rand() % a.move_count;
  const MoveList& list = folded<MoveList>(a.moves);
  for (u32 i = 0; i < kSpecialMoves; ++i) {
    qel_loop_poll();
    // Unusable slots are skipped before k is counted down, so k indexes the usable ones: k = 2
    // takes the third of them. If there are fewer than that, nothing is queued, but the pause and
    // the roll below still follow.
    if (list.combo_strength[i] == 0 || folded<MoveSlot>(a.move_slots + 4 * i).unk3 == 0) continue;
    if (k-- != 0) continue;
    for (u32 c = 0; c < kSpecialInputCodes; ++c) {
      const u8 code = at<u8>(kBrainSpecialInputs + kSpecialInputCodes * i + c);
      // Zero entries are passed over, which lets an input use fewer than three codes.
      if (code != 0) arena_actor_queue_input(actor, code);
    }
    break;
  }
  Brain& b = folded<Brain>(brain);
  b.timer = static_cast<s16>(41 + libc_rand() % 20 - 20 * b.unkF);
  arena_brain_roll_choices(brain);
}

}  // extern "C"
