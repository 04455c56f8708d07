// A fighter's command ring and its action step: the hit of this frame reacted to, at most one
// queued command taken when the fighter is free (combo moves through the transition table,
// the special, the jump, the back dash), the animation asked for by the movement state, the
// guard raised, and the dash paid in heat while its button is held.
#include "arena/actor.h"
#include "arena/camera.h"
#include "arena/effects.h"
#include "arena/fighting.h"
#include "arena/motion.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/geometry.h"

using namespace arena;

namespace {

// Each update takes the first route that applies: a fighter in kActorModeOut is left alone, a
// nonzero unk100 goes to react_to_hit, a nonzero unkE8 empties the ring, and otherwise the full
// step runs. In the full step unkC5 is the gate: a command is taken while it is kActionFree, and a
// move or special closes it until the animation has finished. The mode in unkC4 then picks the
// animation and the speed inputs, from which unk40 and the dash follow. Steps hand state on
// through flags, unkD4 and the combo state unk9C3.
constexpr u32 kAttackStarted = 1u << 0;
constexpr u32 kGuardRaiseShift = 3;
constexpr u32 kGuardRaiseMask = 7u << kGuardRaiseShift;
constexpr u32 kHitHeightShift = 20;
constexpr u32 kHitHeightMask = 7u << kHitHeightShift;
constexpr u32 kDashSpent = 1u << 6;  // of unkD4
// With this bit of Actor.kind clear, floor kind 1 refuses the back dash and strips the held dash.
constexpr u8 kKindDashesOnIce = 1u << 1;

constexpr u8 kActionFree = 0;

enum Anim : u8 {
  kAnimStand = 0,
  kAnimMove = 1,
  kAnimAir = 2,
  kAnimSpecialGround = 3,
  kAnimSpecialAir = 4,
  kAnimHitLow = 5,
  kAnimHitHigh = 6,
  kAnimHitAgain = 7,
  kAnimLying = 9,
  kAnimHitLying = 12,
  kAnimBackDash = 15,
  kAnimGuard = 17,
  kAnimFirstMove = 18,
};

constexpr u8 kNoSpecialModel = 41;
constexpr s32 kBackDashReach = 512;
constexpr s32 kBackDashFrames = 6;
constexpr s32 kLockOutFrames = 15;
constexpr s32 kJumpSpeed = 140;
constexpr s32 kLungeImpulse = 64;
constexpr s32 kDashCost = 32;
constexpr s32 kDashKind = 2;
constexpr s32 kDashThreshold = 48;
constexpr s32 kTurnStep = 256;
constexpr s32 kJumpSparkle = 9;
constexpr s32 kJumpSound = 10;
constexpr s32 kBackDashSound = 14;
constexpr s32 kVoiceFollowing = 2;
constexpr s16 kKnockDownWindow = 37;
constexpr s16 kChainHits = 3;

Actor& actor_at(u32 actor) { return folded<Actor>(actor); }

// Leaves unk4E alone, so the step can ask for the same animation again and again; restart, used
// for hits and commands, also sets unk4E to 255.
void request(Actor& a, u8 anim) { a.anim = anim; }
void restart(Actor& a, u8 anim) {
  a.anim = anim;
  a.unk4E = 255;
}

u32 floor_kind(const Actor& a) { return (a.flags >> kActorFloorKindShift) & 3; }

// Needs input_count above zero, since zero would wrap to 255. The tail runs freely through its 256
// values and is reduced on use: over the 32 entries of inputs, 255 reads slot 31 and the next read
// is slot 0.
u8 take(Actor& a) {
  const u8 command = a.inputs[a.input_tail % kRingSize];
  a.input_tail = static_cast<u8>(a.input_tail + 1);
  a.input_count = static_cast<u8>(a.input_count - 1);
  return command;
}

// The hit of this frame, which ends the step.
void react_to_hit(u32 actor, Actor& a) {
  const s32 kind = (a.unk100 - 1) & 7;
  // Counted before the guard test, so guarded hits add to the chain too.
  a.unkF0 = static_cast<s16>(a.unkF0 + 1);
  if (a.unkCA != 0) {
    if (a.anim == kAnimLying) {
      restart(a, kAnimHitLying);
      a.flags |= kActorBusy;
      arena_actor_vibrate_pad(actor, 4);
      return;
    }
  } else if ((a.flags & kActorGuarding) != 0) {
    arena_actor_vibrate_pad(actor, 2);
    return;
  } else {
    // Heights grow downwards, so the line lies two thirds of the way up from home to the top: with
    // home at 0 and the top at -300 it is -200, a hit at -250 is height 1 and one at -100 is
    // height 2.
    const s32 line = a.home.vy + qel_mips_div((a.unk92C.vy - a.home.vy) * 2, 3);
    const u32 height = a.hit_from.vy < line ? 1 : 2;
    const bool repeat = ((a.flags & kHitHeightMask) >> kHitHeightShift) == height;
    restart(a, repeat ? kAnimHitAgain : height == 1 ? kAnimHitHigh : kAnimHitLow);
    // A repeat clears the stored height, so three hits at one height show that height's animation,
    // then kAnimHitAgain, then the first again.
    a.flags = (a.flags & ~kHitHeightMask) | kActorBusy | (repeat ? 0 : height << kHitHeightShift);
  }

  s32 theta = ratan2(a.pos.vx - a.hit_from.vx, a.pos.vz - a.hit_from.vz);
  const u32 opponent = a.opponent;
  // An actor address passes as a vector because pos is its first member. When the hit point is
  // farther from the opponent than the fighter is, theta would push the fighter towards the
  // opponent, so half a turn (2048 of 4096) is added.
  if (arena_vector_get_flat_distance(actor, opponent) <
      arena_vector_get_flat_distance(address_of(&a.hit_from), opponent)) {
    theta += 2048;
  }
  if (kind == 2) {
    restart(a, kAnimHitHigh);
    a.flags |= kActorBusy;
    arena_actor_push(actor, theta, 12, 100);
    arena_actor_vibrate_pad(actor, 4);
  } else if (kind == 3) {
    arena_actor_start_knockdown(actor, theta, 11, 128);
    arena_actor_vibrate_pad(actor, 4);
  } else if (a.unk916 <= kKnockDownWindow && a.unkF0 <= kChainHits) {
    // unkF0 already includes this hit, so a count of 4 fails the test and knocks down, as does
    // unk916 at 38 or more.
    arena_actor_push(actor, theta, 10, kind == 1 ? 0 : 30);
    arena_actor_vibrate_pad(actor, 4);
  } else {
    arena_actor_start_knockdown(actor, theta, 10, 160);
    a.unkE8 = 0;
    a.unk916 = 0;
    arena_actor_vibrate_pad(actor, 15);
  }
}

void start_move(Actor& a, u32 slot_address, u32 state) {
  const MoveSlot& slot = folded<MoveSlot>(slot_address);
  restart(a, static_cast<u8>(kAnimFirstMove + slot.move));
  a.flags |= kAttackStarted | kActorBusy;
  a.unkC5 = kActorActionAttacking;
  a.unk84 = slot_address;
  const MoveList& moves = folded<MoveList>(a.moves);
  // Offset 9 + state puts state 1 on combo_strength[0], which lies at offset 10. The byte is a
  // percentage: strength 200 with 120 gives 240.
  a.unk644 = qel_mips_div(moves.strength * folded<u8>(a.moves + 9 + state), 100);
}

// The command taken this frame; false when the whole step ends.
bool act_on(u32 actor, Actor& a, u8 command, bool& lunge) {
  const bool airborne = (a.unkC4 & kActorModeAirborne) != 0;
  switch (command) {
    case kCommandClear:
      arena_actor_clear_inputs(actor);
      break;
    case kCommandAttackA:
    case kCommandAttackB: {
      if (a.unk914 != 0) break;
      // Two bytes per state, A then B: from state 3, A reads byte 6 and B byte 7.
      const u32 state =
          at<u8>(kComboTransitions + 2u * a.unk9C3 + (command == kCommandAttackB ? 1 : 0));
      // Stored before the airborne test, so an attack in the air moves the combo state on without
      // starting a move.
      a.unk9C3 = static_cast<u8>(state);
      if (airborne) break;
      const u32 slot = a.move_slots + 4 * state;
      if (folded<MoveSlot>(slot).move == 0) {
        // No move at this state: the combo ends, and while unk914 is nonzero the full step empties
        // the ring before taking a command.
        a.unk914 = kLockOutFrames;
        arena_actor_clear_inputs(actor);
        break;
      }
      start_move(a, slot, state);
      lunge = folded<MoveSlot>(slot).lunge != 0;
      break;
    }
    case kCommandSpecial:
      if (a.unk914 != 0 || folded<MoveList>(a.moves).special_strength == 0 ||
          a.model_id == kNoSpecialModel) {
        break;
      }
      restart(a, airborne ? kAnimSpecialAir : kAnimSpecialGround);
      a.flags |= kAttackStarted | kActorBusy;
      a.unkC5 = kActorActionAttacking;
      lunge = true;
      break;
    case kCommandJump:
      // False makes the caller return at once, before the guard flag, speed or dash is touched.
      if (a.unkCA != 0) return false;
      if (airborne) break;
      arena_effect_spawn_sparkle(address_of(&a.home), kJumpSparkle);
      a.velocity.vy -= kJumpSpeed;
      // Mode 0 becomes 2 and mode 1 becomes 3. The switch later in this step already sees the new
      // mode: 2 zeroes state, 3 keeps it.
      a.unkC4 |= kActorModeAirborne;
      arena_sound_stop_command_sound(actor, kJumpSound);
      arena_sound_play_command_sound(actor, kJumpSound, address_of(&a.home), kVoiceFollowing);
      break;
    case kCommandBackDash:
      restart(a, kAnimBackDash);
      a.flags |= kActorBusy;
      arena_sound_play_command_sound(actor, kBackDashSound, actor, kVoiceFollowing);
      a.unkC3 = kBackDashFrames;
      a.unkC5 = kActorActionBackDash;
      break;
    default:
      break;
  }
  return true;
}

void ease_turn(Actor& a) { a.unkFC = arena_angle_turn_toward(a.unkFC, a.target_angle, kTurnStep); }

void raise_guard(Actor& a) {
  request(a, kAnimGuard);
  // The first two calls count up to 2 and the third sets the flag. The count then stays at 2, so
  // later calls set it at once.
  if ((a.flags & kGuardRaiseMask) == 2u << kGuardRaiseShift) {
    a.flags |= kActorGuarding;
  } else {
    a.flags += 1u << kGuardRaiseShift;
  }
}

}  // namespace

extern "C" {

void arena_actor_queue_input(u32 actor, u8 command) {
  Actor& a = actor_at(actor);
  // A full ring drops the new command and keeps the older ones.
  if (a.input_count > kRingSize - 1) return;
  a.inputs[a.input_head % kRingSize] = command;
  a.input_head = static_cast<u8>(a.input_head + 1);
  a.input_count = static_cast<u8>(a.input_count + 1);
}

void arena_actor_clear_inputs(u32 actor) {
  Actor& a = actor_at(actor);
  a.input_count = 0;
  a.input_head = 0;
  a.input_tail = 0;
  // The combo state goes with the ring, so every clear also restarts the combo.
  a.unk9C3 = 0;
}

void arena_actor_queue_back_dash(u32 actor) {
  Actor& a = actor_at(actor);
  if (at<s32>(kBoutPairFlatDistance) > kBackDashReach) return;
  if (a.unkC5 == kActorActionBackDash) return;
  if ((a.flags & (kActorOnGround | kActorStickBack)) != kActorOnGround) return;
  if ((actor_at(a.opponent).flags & kActorOnGround) == 0) return;
  if (floor_kind(a) == 1 && (a.kind & kKindDashesOnIce) == 0) return;
  // Emptying first discards pending commands and guarantees room for the back dash.
  arena_actor_clear_inputs(actor);
  arena_actor_queue_input(actor, kCommandBackDash);
}

void arena_actor_mark_skidding(u32 actor) { actor_at(actor).flags |= kActorSkidding; }

void arena_actor_update_action(u32 actor) {
  Actor& a = actor_at(actor);
  if (a.unkC4 == kActorModeOut) return;
  // Comes before the guard flag is cleared below, so react_to_hit judges the hit by the guard an
  // earlier step raised.
  if (a.unk100 != 0) {
    react_to_hit(actor, a);
    return;
  }
  if (a.unkE8 != 0) {
    arena_actor_clear_inputs(actor);
    return;
  }
  // Lowered before a command is taken, so a start in this step leaves it set.
  a.flags &= ~kAttackStarted;
  if (a.unk914 != 0) arena_actor_clear_inputs(actor);
  // A finished animation does not free a back dash.
  if ((a.flags & kActorAnimFinished) != 0 && a.unkC5 != kActorActionBackDash) a.unkC5 = kActionFree;

  bool lunge = false;
  if (a.unkC5 == kActionFree && a.unkC4 != kActorModeDown) {
    // A combo goes on only if the next command is already waiting when the fighter becomes free;
    // an empty ring at that moment resets the combo state.
    if (a.input_count == 0) {
      arena_actor_clear_inputs(actor);
    } else if (!act_on(actor, a, take(a), lunge)) {
      return;
    }
  }

  a.unk52 = 0;
  // The guard has to be raised anew in each full step, which happens only in mode 0, free and with
  // the guard held.
  a.flags &= ~kActorGuarding;
  switch (a.unkC4) {
    case 0:
      a.target_angle = 0;
      if (a.unkC5 == kActorActionAttacking) {
        if (lunge) a.unk44 += kLungeImpulse;
      } else if (a.unkC5 == kActorActionBackDash) {
        arena_actor_mark_skidding(actor);
      } else if (a.unkC5 == kActionFree) {
        if ((a.flags & kActorGuardHeld) != 0) {
          raise_guard(a);
        } else {
          request(a, kAnimStand);
        }
      }
      ease_turn(a);
      break;
    case 1:
      a.unk52 = static_cast<u8>(qel_mips_div(a.state * a.unk15F2, 4096));
      if (a.unkC5 == kActorActionAttacking) {
        if (lunge) a.unk44 += kLungeImpulse;
      } else if (a.unkC5 == kActorActionBackDash) {
        arena_actor_mark_skidding(actor);
      } else if (a.unkC5 == kActionFree) {
        request(a, kAnimMove);
      }
      ease_turn(a);
      if (floor_kind(a) == 1 && (a.kind & kKindDashesOnIce) == 0) a.flags &= ~kActorDashHeld;
      break;
    case 2:
      // A zero state also makes unk40 zero below, so no dash can start in mode 2.
      a.state = 0;
      a.unk44 = 0;
      a.target_angle = 0;
      if (a.unkC5 == kActionFree) request(a, kAnimAir);
      break;
    case 3:
      if (a.unkC5 == kActionFree) request(a, kAnimAir);
      break;
    case kActorModeDown:
      a.state = 0;
      break;
    default:
      break;
  }

  // Multiplied unsigned so that overflow wraps, then shifted as signed. State 4096 with factors 80
  // and 16 gives 5242880, and >> 16 leaves 80, enough to pass kDashThreshold.
  a.unk40 = static_cast<s32>(static_cast<u32>(a.state) * static_cast<u32>(a.unk15F0) *
                             static_cast<u32>(a.unk15F2)) >>
            16;

  if ((a.flags & kActorDashHeld) == 0) {
    a.unkD4 &= ~kDashSpent;
  } else if (a.unkC5 == kActionFree && (a.unkD4 & kDashSpent) == 0 && a.unk40 > kDashThreshold) {
    if ((a.unkC4 & kActorModeAirborne) != 0) return;
    if (arena_actor_add_charge(actor, kDashCost, kDashKind) != 0) {
      a.unk40 *= 2;
      a.unk52 = static_cast<u8>(a.unk52 * 2);
    } else {
      // A refused charge sets kDashSpent, which blocks further attempts until a step arrives here
      // with the held flag down.
      a.flags &= ~kActorDashHeld;
      a.unkD4 |= kDashSpent;
    }
    u8& divisor = at<u8>(kCameraEaseDivisor);
    if (divisor > 1) divisor = 1;
  }
  // The held flag outlives the step only in a nonzero mode with the dash not spent.
  if (a.unkC4 != 0 && (a.unkD4 & kDashSpent) == 0) return;
  a.flags &= ~kActorDashHeld;
}

}  // extern "C"
