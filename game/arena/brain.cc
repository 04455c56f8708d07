// The computer opponent's brain: a fighter whose flags mark it computer-controlled is driven by
// its side's Brain through the same command ring, guard and dash bits and drive that a pad
// gives. Four modes (idle, attack, distance, approach), each a frame of its own, then a common
// tail that holds the buttons and steers. Every draw of the game's one random sequence is made
// where the mode's frame reaches it, also those whose value nothing reads.
#include "arena/brain.h"

#include "arena/actor.h"
#include "arena/camera.h"
#include "arena/fighting.h"
#include "arena/motion.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/clib.h"

using namespace arena;

namespace {

// The wait before idle mode changes over to its charge test is 150 - 30 * unkF frames, so levels
// 0, 1 and 2 give 150, 120 and 90.
constexpr s32 kIdleWait = 150;
constexpr s32 kIdleWaitPerLevel = 30;
constexpr s32 kStepBase = 41;
constexpr s32 kStepSpread = 20;
constexpr s32 kStepPerLevel = 20;
constexpr s32 kJumpAttackPause = 3;
constexpr s32 kCloseRange = 511;
constexpr s32 kShotNear = 1023;
constexpr s32 kGuardShotFrom = 513, kGuardShotTo = 1535;
constexpr s32 kChoiceRange = 768;
constexpr s32 kSidestepRange = 1279;
constexpr s32 kReachRange = 383;
constexpr s32 kRubberReach = 1200;
constexpr s16 kFullDrive = 255;
constexpr s16 kSideways = 1024;
constexpr s16 kAwayHeading = 1280, kTowardHeading = -768;
constexpr s32 kHeadingSpread = 1536;
constexpr s32 kTurnStep = 64;
constexpr u8 kSteeringShot = 1;

Brain& brain_of(const Actor& a) { return folded<Brain>(a.brain); }
Actor& opponent_of(const Actor& a) { return folded<Actor>(a.opponent); }
// Keeps the low eight bits of a draw, 0 to 255, so a test of the form random_byte() < n holds n
// times in 256: never for 0, and still not quite certain for 255.
u8 random_byte() { return static_cast<u8>(libc_rand()); }
s32 random_below(s32 n) { return libc_rand() % n; }
// Reads the bit stored by the last roll and draws nothing. The answer stays the same from frame to
// frame until arena_brain_roll_choices runs, which any of the mode entries does.
bool coin(const Brain& b) { return (b.unk2C & kRollCoin) != 0; }

void set_bit(u32& word, u32 bit, bool on) { word = on ? (word | bit) : (word & ~bit); }

u8 sidesteps(const Brain& b) { return static_cast<u8>(b.unk2C >> kSidestepShift); }
// Replaces bits 16-23 alone, so the roll byte and the decision bits of unk2C are kept. The count
// is a u8 and wraps from 255 to 0.
void set_sidesteps(Brain& b, u8 n) {
  b.unk2C = (b.unk2C & ~kSidestepMask) | static_cast<u32>(n) << kSidestepShift;
}

// Gives 1 to 4 steps at level 0, 1 to 6 at level 1 and 1 to 8 above. The step that the attack
// entry takes itself comes on top of these.
s32 further_attack_steps(u8 level) {
  const s32 spread = level == 0 ? 4 : level == 1 ? 6 : 8;
  return 1 + random_below(spread);
}

// The opponent's closest shot is near enough to sidestep, and it steers.
bool steering_shot_near(const Actor& a, const Brain& b) {
  // The shot's address is followed only once the distance has passed, and level 0 fails the last
  // test, so it does not sidestep.
  const Actor& o = opponent_of(a);
  if (o.nearest_dist > kSidestepRange) return false;
  if (folded<Shot>(o.nearest_shot).steer != kSteeringShot) return false;
  return b.unkF != 0;
}

// The side comes from the stored coin rather than a new draw, so the fighter keeps to one side
// while the shot stays near instead of changing direction each frame.
void sidestep(Brain& b) {
  b.unkE = 1;
  b.unkA = coin(b) ? kSideways : static_cast<s16>(-kSideways);
}

// The level-2 counter-jump while sidestepping.
void counter_jump(u32 actor, Brain& b) {
  // The attack decision stands before the coin because it draws random bytes; testing the coin
  // first would skip those draws and shift the sequence for everything after it.
  if (arena_brain_decide_attack(actor) == 0 || !coin(b)) return;
  if ((libc_rand() & 3) == 0) arena_actor_queue_input(actor, kCommandJump);
  arena_brain_jump_attack(actor);
  // Both callers add one to the count right after this, so a jump leaves it at 1, not 0.
  set_sidesteps(b, 0);
}

void idle_frame(u32 actor, Actor& a, Brain& b) {
  // Cleared before the retreat rule, because that rule may store its own heading, drive and dash,
  // and these must reach the tail of update when it returns nonzero.
  b.unkC = 0;
  b.unkE = 0;
  b.unkA = 0;
  if (arena_brain_apply_retreat_rule(actor, a.brain) != 0) return;
  const Actor& o = opponent_of(a);
  if (at<s32>(kBoutPairFlatDistance) <= kCloseRange) {
    // The mode entries only set fields, and the frame goes on after them. Since they also roll
    // again, a later coin(b) in this same frame can answer differently from this one.
    if (coin(b)) {
      arena_brain_enter_attack_mode(actor);
    } else if (b.unkF != 0) {
      arena_brain_enter_distance_mode(actor);
    }
    if (o.unkC5 == kActorActionAttacking) arena_brain_react_with_guard(actor, a.brain);
    // unk30 holds unk1668 as it was at the last roll, so this fires once the value has dropped by
    // more than 2 since then: from 10, a drop to 8 is ignored and a drop to 7 starts an attack.
    if (a.unk1668 + 2 < b.unk30) arena_brain_enter_attack_mode(actor);
  }
  if (o.nearest_dist <= kShotNear) {
    arena_brain_enter_distance_mode(actor);
    // Has to follow the mode entry, which stores its own close-in decision in unkE and would
    // overwrite this.
    b.unkE = 1;
  }
  if (b.unk20 == 0) {
    b.timer = static_cast<s16>(b.timer - 1);
    // The wait ends below zero, not at it: a timer set to 150 takes 151 decrements. From then on
    // unk20 sends idle mode to the charge test in the else branch, until idle mode is entered
    // again.
    if (b.timer < 0) b.unk20 = 1;
    if (o.unkC4 == 0 && coin(b)) {
      if (arena_brain_decide_attack(actor) != 0) arena_brain_jump_attack(actor);
      arena_brain_enter_approach_mode(actor);
    }
  } else if (arena_brain_check_special_charge(actor, 0) != 0) {
    arena_brain_enter_approach_mode(actor);
  }
}

void choose_at_range(u32 actor, Actor& a, Brain& b) {
  // Of ten equal outcomes one may turn to distance mode, one idles, one tries a special move,
  // three leave it to the attack choice and four approach.
  switch (random_below(10)) {
    case 0:
      if (random_byte() >= b.unk14) arena_brain_enter_distance_mode(actor);
      return;
    case 1:
      arena_brain_enter_idle_mode(actor);
      return;
    case 2:
      if (a.move_count != 0) {
        arena_brain_use_special_move(actor, a.brain);
      } else {
        arena_brain_enter_idle_mode(actor);
      }
      return;
    case 3:
    case 4:
    case 5:
      // A nonzero result means that no attack was started, and the brain falls back to idling.
      if (arena_brain_choose_attack(actor, a.brain) != 0) arena_brain_enter_idle_mode(actor);
      return;
    default:
      arena_brain_enter_approach_mode(actor);
      return;
  }
}

void attack_frame(u32 actor, Actor& a, Brain& b) {
  if (arena_brain_apply_retreat_rule(actor, a.brain) != 0) return;
  const Actor& o = opponent_of(a);
  if (a.unkC5 != kActorActionAttacking && o.unkC5 == kActorActionAttacking) {
    arena_brain_react_with_guard(actor, a.brain);
  }
  // Only the band from 513 to 1535 raises the guard here; a shot that is closer or farther is
  // ignored, and so is any shot at level 0.
  if (o.nearest_dist >= kGuardShotFrom && o.nearest_dist <= kGuardShotTo && b.unkF != 0) {
    arena_brain_react_with_guard(actor, a.brain);
  }
  b.timer = static_cast<s16>(b.timer - 1);
  if (b.timer > 0) return;
  if (at<s32>(kBoutPairFlatDistance) > kChoiceRange) choose_at_range(actor, a, b);
  // The old count decides, so a count of 3 gives three more steps and the fourth expiry leaves for
  // distance mode. The decrement of 0 wraps to 255, but the distance entry then stores a new
  // count.
  const u8 left = b.unk9;
  b.unk9 = static_cast<u8>(left - 1);
  if (left != 0) {
    arena_brain_take_attack_step(actor, a.brain);
  } else {
    libc_rand();
    arena_brain_enter_distance_mode(actor);
  }
}

void distance_frame(u32 actor, Actor& a, Brain& b) {
  if (arena_brain_apply_retreat_rule(actor, a.brain) != 0) return;
  if (steering_shot_near(a, b)) {
    sidestep(b);
    if (b.unkF == 2) counter_jump(actor, b);
    set_sidesteps(b, static_cast<u8>(sidesteps(b) + 1));
  }
  // Comes after the sidestep so that it has the last word: with the charge above its ceiling the
  // dash is dropped, while the sideways heading stays.
  if (arena_brain_compare_charge(actor) == 0) b.unkE = 0;
  const bool rubber = at<u8>(kBoutRubberBand) != 0;
  // unk28 was drawn on entry as 256 to 1791, so the distance at which the fighter stops backing
  // off differs from visit to visit.
  if (at<s32>(kBoutPairFlatDistance) > b.unk28 ||
      (rubber && at<s32>(kBoutPairDistance) > kRubberReach)) {
    if (rubber) arena_actor_queue_input(actor, kCommandJump);
    arena_brain_use_special_move(actor, a.brain);
    arena_brain_enter_idle_mode(actor);
  }
  // A leg ends when the timer falls below zero. A zero drive also lets a new leg start at once,
  // which is how a fighter that arrives here standing still gets moving in its first frame.
  if (b.timer >= 0 && b.unkC != 0) {
    b.timer = static_cast<s16>(b.timer - 1);
    return;
  }
  // Gives 1280 to 2815, a spread around 2048, which is half of the 4096-unit turn.
  b.unkA = static_cast<s16>(kAwayHeading + random_below(kHeadingSpread));
  // The roll bit shortens the range here, 10 to 49 frames against 10 to 69, whereas in approach
  // mode it lengthens it, 10 to 129 against 10 to 109.
  b.timer =
      static_cast<s16>(10 + ((b.unk2C & kRollLongLegs) != 0 ? random_below(40) : random_below(60)));
  b.unkC = kFullDrive;
  // unk9 counts legs between attack decisions: with 3 stored, three legs count it down to 0 and
  // the fourth makes the decision.
  if (b.unk9 == 0) {
    if (arena_brain_decide_attack(actor) != 0) {
      arena_actor_queue_input(actor, kCommandJump);
      arena_brain_jump_attack(actor);
    }
    b.unk9 = static_cast<u8>(3 + random_below(5));
  } else {
    b.unk9 = static_cast<u8>(b.unk9 - 1);
  }
  b.timer = static_cast<s16>(b.timer - 1);
}

void approach_frame(u32 actor, Actor& a, Brain& b) {
  // The opponent's address is passed as a position, since the test reads the start of an Actor as
  // a VECTOR.
  if (arena_brain_is_in_far_quadrant(a.opponent) != 0 && at<u8>(kBoutSpecialRules) != 0 &&
      (a.flags & kActorSecondSide) != 0) {
    arena_brain_enter_idle_mode(actor);
    return;
  }
  if (steering_shot_near(a, b)) {
    sidestep(b);
    // The byte is drawn at level 2 only, because the level test short-circuits; swapping the two
    // would add draws at the other levels.
    if (b.unkF == 2 && random_byte() < b.unk14) counter_jump(actor, b);
    set_sidesteps(b, static_cast<u8>(sidesteps(b) + 1));
  }
  if (at<s32>(kBoutPairFlatDistance) <= kReachRange) {
    if ((libc_rand() & 3) == 0) arena_actor_queue_input(actor, kCommandJump);
    // The frame goes on with the timer that the attack step has just set, so the leg choice below
    // is normally passed over and the decrement at the end takes one frame off that pause.
    arena_brain_enter_attack_mode(actor);
  }
  if (arena_brain_compare_charge(actor) == 0) b.unkE = 0;
  // The entry sets the timer to 0, which is not yet below zero, so the first approach frame only
  // counts down and the second picks a heading, from -768 to 767 around straight ahead.
  if (b.timer < 0) {
    b.unkA = static_cast<s16>(kTowardHeading + random_below(kHeadingSpread));
    b.timer = static_cast<s16>(
        10 + ((b.unk2C & kRollLongLegs) != 0 ? random_below(120) : random_below(100)));
    b.unkC = kFullDrive;
    if (b.unk9 != 0) {
      b.unk9 = static_cast<u8>(b.unk9 - 1);
    } else {
      if ((libc_rand() & 3) == 0) arena_actor_queue_input(actor, kCommandJump);
      if (arena_brain_choose_attack(actor, a.brain) != 0) arena_brain_enter_idle_mode(actor);
      b.unk9 = static_cast<u8>(1 + random_below(4));
    }
  }
  b.timer = static_cast<s16>(b.timer - 1);
}

void update(u32 actor, bool keep_level) {
  Actor& a = folded<Actor>(actor);
  if ((a.flags & kActorComputer) == 0) return;
  Brain& b = brain_of(a);
  // Reloaded each frame, so a changed setting works at once. The keeping variant skips this, or
  // the level stored by a practice command would be lost.
  if (!keep_level) b.unkF = at<ArenaSettings>(kSettings).level;
  switch (b.mode) {
    case kBrainIdle:
      idle_frame(actor, a, b);
      break;
    case kBrainAttack:
      attack_frame(actor, a, b);
      break;
    case kBrainDistance:
      distance_frame(actor, a, b);
      break;
    case kBrainApproach:
      approach_frame(actor, a, b);
      break;
    default:
      break;
  }
  // The tail runs after every mode, also when a mode's frame returned early. It only sets the two
  // held bits and does not clear them.
  if (b.unkE != 0) a.flags |= kActorDashHeld;
  if ((b.unk2C & kRollDefending) != 0) a.flags |= kActorGuardHeld;
  arena_brain_steer(actor, b.unkA, b.unkC);
}

}  // namespace

extern "C" {

void arena_brain_update(u32 actor) { update(actor, false); }

void arena_brain_update_keeping_level(u32 actor) { update(actor, true); }

void arena_brain_roll_choices(u32 brain) {
  Brain& b = folded<Brain>(brain);
  // Starts from the old word so that the practice guard bit and the sidestep count, which no line
  // below touches, survive the roll.
  u32 w = b.unk2C;
  set_bit(w, kRollJumpAttack, random_byte() < b.unk10);
  set_bit(w, kRollLongLegs, random_byte() < b.unk14);
  set_bit(w, kRollCoin, (libc_rand() & 1) != 0);
  set_bit(w, kRollNoJumpAttack, random_byte() < b.unk18);
  // The second draw happens only if the first passes, so a roll uses a varying number of draws.
  const bool spare = random_byte() < b.unk10 && random_below(10) < 3;
  set_bit(w, kRollSpare, spare);
  w = (w & ~kRollByte) | random_byte();
  b.unk2C = w;
  // Snapshot for idle mode's test of how far unk1668 has dropped.
  b.unk30 = folded<Actor>(b.owner).unk1668;
}

void arena_brain_enter_idle_mode(u32 actor) {
  Brain& b = brain_of(folded<Actor>(actor));
  b.unk20 = 0;
  b.mode = kBrainIdle;
  b.timer = static_cast<s16>(kIdleWait - kIdleWaitPerLevel * b.unkF);
  arena_brain_roll_choices(folded<Actor>(actor).brain);
}

void arena_brain_enter_attack_mode(u32 actor) {
  const u32 brain = folded<Actor>(actor).brain;
  Brain& b = folded<Brain>(brain);
  b.mode = kBrainAttack;
  // Runs before the new count and the final roll. Against a downed opponent the step reads the
  // jump bits of the previous roll, and then rolls itself, so one entry rolls twice.
  arena_brain_take_attack_step(actor, brain);
  b.unk9 = static_cast<u8>(further_attack_steps(b.unkF));
  b.unkC = 0;
  b.unkE = 0;
  arena_brain_roll_choices(brain);
}

void arena_brain_enter_distance_mode(u32 actor) {
  const u32 brain = folded<Actor>(actor).brain;
  Brain& b = folded<Brain>(brain);
  b.mode = kBrainDistance;
  if (random_below(3) == 0) arena_actor_queue_back_dash(actor);
  b.unk28 = 256 + random_below(1536);
  b.timer = 0;
  b.unk9 = static_cast<u8>(3 + random_below(5));
  arena_brain_roll_choices(brain);
  // Decided after the roll to keep the order of the draws; the stored value then holds the dash
  // from frame to frame until a mode's frame changes it.
  b.unkE = static_cast<u8>(arena_brain_decide_close_in(actor, 0));
  set_sidesteps(b, 0);
}

void arena_brain_enter_approach_mode(u32 actor) {
  const u32 brain = folded<Actor>(actor).brain;
  Brain& b = folded<Brain>(brain);
  b.mode = kBrainApproach;
  b.unk9 = static_cast<u8>(1 + random_below(4));
  b.timer = 0;
  arena_brain_roll_choices(brain);
  b.unkE = static_cast<u8>(arena_brain_decide_close_in(actor, 1));
  set_sidesteps(b, 0);
}

void arena_brain_take_attack_step(u32 actor, u32 brain) {
  Brain& b = folded<Brain>(brain);
  // With the opponent down, the timer is set only if a jump attack is tried. Otherwise an expired
  // pause stays expired, and the next attack frame tries again with fresh bits.
  if (opponent_of(folded<Actor>(actor)).unkC4 == kActorModeDown) {
    if ((b.unk2C & kRollJumpAttack) != 0 && (b.unk2C & kRollNoJumpAttack) == 0) {
      arena_brain_jump_attack(actor);
      b.timer = kJumpAttackPause;
    }
    arena_brain_roll_choices(brain);
    return;
  }
  arena_brain_queue_random_attacks(actor);
  // Gives 41 to 60 frames at level 0, 21 to 40 at level 1 and 1 to 20 at level 2. A level above 2
  // could make the pause negative.
  b.timer = static_cast<s16>(kStepBase + random_below(kStepSpread) - kStepPerLevel * b.unkF);
  arena_brain_roll_choices(brain);
}

void arena_brain_steer(u32 actor, s32 heading, s32 speed) {
  Actor& a = folded<Actor>(actor);
  const s32 gain = a.accel;
  const bool guard_brake = (a.flags & kActorGuardBrake) != 0;
  // Under the guard brake the loss is two thirds, truncated: a brake of 10 gives 20 / 3 = 6 per
  // step. Drive is ignored meanwhile, so the fighter can only slow down.
  const s32 loss = guard_brake ? qel_mips_div(2 * a.brake, 3) : a.brake;
  const bool drive = !guard_brake && speed != 0;
  // Two steps per call double the rates: with accel 20 and speed 255, state goes from 0 to 40. It
  // is capped at speed when driving, also at once if speed is the lower, and stops at 0 when
  // braking.
  for (u32 step = 0; step < 2; ++step) {
    if (drive) {
      a.state = a.state + gain < speed ? a.state + gain : speed;
    } else {
      a.state = a.state - loss > 0 ? a.state - loss : 0;
    }
    qel_loop_poll();
  }
  a.target_angle = arena_angle_turn_toward(a.target_angle, heading, kTurnStep);
  a.unkCE = 0;
}

}  // extern "C"
