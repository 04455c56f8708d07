// A fighter's condition from frame to frame: the stun, knock-down, lock-out, chain, back-dash
// and down timers counted down, the engine cooled by the floor it drives on, the damage and the
// heat cost of the frame taken from the hit points, the HP gauge kept, the knock-out. The heat
// an action adds above the ceiling is paid in hit points, and refused when it would cost them
// all.
#include "arena/actor.h"
#include "arena/brain.h"
#include "arena/camera.h"
#include "arena/effects.h"
#include "arena/fighting.h"
#include "arena/motion.h"
#include "arena/pose.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

using namespace arena;

namespace {

constexpr u32 kHoldMayEnd = 1u << 10;
constexpr u32 kHitHeightMask = 7u << 20;
constexpr u32 kChainEnded = 3u << 20;
constexpr u32 kKnockedOut = 1u << 23;
constexpr u8 kKindCoolsOnSand = 1u << 2;

constexpr u8 kModeDriven = 1;
constexpr u8 kAnimKnockedDown = 8;
constexpr u8 kAnimLying = 9;
constexpr u8 kAnimKnockedOut = 13;
constexpr u8 kAnimBackDash = 15;
constexpr u8 kAnimAir = 2;

constexpr s32 kStunCap = 19;
constexpr s32 kStunCut = 20;
constexpr s16 kDownFrames = 60;
constexpr s16 kWindowFrames = 40;
constexpr s32 kLandingHeight = 48;
constexpr u8 kWarningFrames = 19;
constexpr s32 kWarningSound = 45;
constexpr s32 kRefusedSound = 46;
constexpr s32 kHeatPerHp = 20;
constexpr s32 kStoryFloorShare = 80;
constexpr s32 kGaugeLength = 128;
constexpr u8 kFlashStart = 240;
constexpr u8 kFlashStep = 16;
constexpr s32 kReplayState = 4;
constexpr s32 kPracticeMatch = 4;
constexpr s32 kDemonstrationMatch = 6;

bool heat_free() {
  const s32 match = at<s32>(kMatchKind);
  return match == kPracticeMatch || match == kDemonstrationMatch;
}

bool replaying() { return at<s32>(kModeState) == kReplayState; }

// Heat change per frame, negative in each case; the caller clamps the result at 0.
s32 cooling(const Actor& a) {
  if ((a.unkC4 & kModeDriven) == 0) return -8;
  switch ((a.flags >> kActorFloorKindShift) & 3) {
    case 1:
      return -6;
    case 3:
      return (a.kind & kKindCoolsOnSand) != 0 ? -8 : -2;
    default:
      return -4;
  }
}

// Runs once per knock-out, as kKnockedOut bars a repeat. The mode set here makes later updates
// return early, so kHoldMayEnd has to be raised now. The two sides are pushed in opposite
// directions along the pair's heading, by at most 8 (4096 >> 9).
void knock_out(u32 actor, Actor& a) {
  a.anim = kAnimKnockedOut;
  a.unk4E = 255;
  a.unkC4 = kActorModeOut;
  a.flags |= kActorBusy;
  a.unkC5 = 0;
  a.flags |= kHoldMayEnd;
  a.velocity.vy -= 80;
  const s32 h = at<s32>(kBoutPairHeading);
  const s32 dx = gpu_get_sin(h) >> 9;
  const s32 dz = gpu_get_cos(h) >> 9;
  if ((a.flags & kActorSecondSide) == 0) {
    a.push.vx += dx;
    a.push.vz += dz;
  } else {
    a.push.vx -= dx;
    a.push.vz -= dz;
  }
  a.flags |= kKnockedOut;
  arena_actor_vibrate_pad(actor, 20);
  a.unk100 = 0;
}

}  // namespace

extern "C" {

void arena_actor_update_status(u32 actor) {
  Actor& a = folded<Actor>(actor);
  // Placed before the knocked-out return so that the flash still fades then. From 240 in steps of
  // 16 it reaches exactly 0 after 15 updates.
  if (a.level != 0) a.level = static_cast<u8>(a.level - kFlashStep);
  if (a.unkC4 == kActorModeOut) return;

  // A long stun is cut short: the 40 set by a knock-down becomes 19 on the next update, then
  // counts down by one. Busy is cleared on the update after it reaches 0.
  if (a.unkE8 > kStunCut) {
    a.unkE8 = kStunCap;
  } else if (a.unkE8 != 0) {
    a.unkE8 -= 1;
  } else {
    a.flags &= ~kActorBusy;
  }
  if (a.unk916 != 0) a.unk916 = static_cast<s16>(a.unk916 - 1);
  if (a.unk914 != 0) a.unk914 = static_cast<s16>(a.unk914 - 1);
  if (a.unkC8 != 0) {
    a.unkC8 = static_cast<s16>(a.unkC8 - 1);
  } else {
    a.unkF0 = 0;
    a.flags = (a.flags & ~kHitHeightMask) | kChainEnded;
  }
  if (a.unkC3 != 0) {
    // Set before the count drops, so the action lasts through the frame in which the timer reaches
    // 0 and is cleared on the next.
    a.unkC5 = kActorActionBackDash;
    a.unkC3 = static_cast<u8>(a.unkC3 - 1);
  } else if (a.unkC5 == kActorActionBackDash) {
    a.unkC5 = 0;
  }
  if (a.unkCA != 0) a.unkCA = static_cast<s16>(a.unkCA - 1);
  if (a.charge != 0) {
    const s32 c = a.charge + cooling(a);
    a.charge = static_cast<s16>(c < 0 ? 0 : c);
  }

  if (a.unkC4 == kActorModeDown) {
    if (a.unkCA == 0) {
      a.unkC4 = 0;
      a.unkC5 = 0;
    }
  } else if (a.unkC4 < kActorModeDown) {
    // Y grows downward, so this holds within 48 units above the floor or anywhere below it: with
    // the floor at 0, -40 lands and -48 does not.
    if (a.floor_y - kLandingHeight < a.pos.vy) a.unkC4 &= static_cast<u8>(~kActorModeAirborne);
    a.unkC4 = static_cast<u8>(a.state != 0 ? a.unkC4 | kModeDriven : a.unkC4 & ~kModeDriven);
  }

  if ((a.flags & kActorAnimFinished) != 0) {
    const bool ends = (a.hold_anim == kAnimLying && a.unkCA == 0) ||
                      (a.hold_anim == kAnimBackDash && a.unkC5 != kActorActionBackDash) ||
                      (a.hold_anim == kAnimAir && (a.unkC4 & kActorModeAirborne) != 0);
    if (ends) a.flags |= kHoldMayEnd;
  }

  a.hp = static_cast<s16>(a.hp - a.unkBA - a.unk970);
  // While heat is being paid for in hit points, the warning sounds on the first frame and every
  // 20th after it. A frame without cost resets the count, so the next cost sounds at once.
  if (a.unkBA != 0) {
    if (a.unk910 != 0) {
      a.unk910 = static_cast<u8>(a.unk910 - 1);
    } else {
      if (!replaying()) arena_sound_play_effect(kWarningSound);
      a.unk910 = kWarningFrames;
    }
  } else {
    a.unk910 = 0;
  }

  // Under the special rules the second side is held at 80/256 of its maximum, for example 312 of
  // 1000, which keeps it from the knock-out test below.
  if (at<u8>(kBoutSpecialRules) != 0 && (a.flags & kActorSecondSide) != 0 &&
      arena_brain_is_hp_above_fraction(actor, kStoryFloorShare) == 0) {
    const s32 floor = qel_mips_div(a.max_hp * kStoryFloorShare, 256);
    a.hp = static_cast<s16>(floor < 0 ? 0 : floor);
  } else if (a.hp < 0) {
    a.hp = 0;
  }

  if (a.hp != a.unkB8) {
    a.unkB8 = a.hp;
    // Rounds up, so a fighter with any hit points left never shows an empty gauge: 1 of 1000 gives
    // 1, which is then widened to 2, and full health gives 128.
    const s32 g = qel_mips_div(a.max_hp + a.hp * kGaugeLength - 1, a.max_hp);
    a.unkC1 = a.unkC0;
    a.unkC0 = static_cast<u8>((g & 0xFF) == 1 ? 2 : g);
    a.level = kFlashStart;
  }
  // Both amounts were taken from the hit points above and are cleared so that they count only
  // once.
  a.unkBA = 0;
  a.unk970 = 0;

  if (!heat_free() && a.hp == 0 && (a.flags & kKnockedOut) == 0) knock_out(actor, a);
}

// Heat above the ceiling costs one hit point per full 20: 59 over costs 2, 19 over costs nothing.
// The cost is only noted in unkBA; arena_actor_update_status takes it from hp. A cost that would
// use up all hp puts the old charge back and returns 0, except in a replay, which returns 1
// without the sound.
s32 arena_actor_add_charge(u32 actor, s32 amount, s32 kind) {
  if (heat_free()) return 1;
  Actor& a = folded<Actor>(actor);
  const s16 old = a.charge;
  a.charge = static_cast<s16>(old + amount);
  if (a.charge <= kHeatCeiling) return 1;
  const s32 cost = static_cast<s32>(static_cast<u32>(a.charge - kHeatCeiling) / kHeatPerHp);
  if (cost >= a.hp) {
    a.charge = old;
    a.unkBA = 0;
    if (replaying()) return 1;
    arena_sound_play_effect(kRefusedSound);
    return 0;
  }
  a.charge = kHeatCeiling;
  a.unkBA = static_cast<s16>(cost);
  if (kind == 1) a.unk1654 += cost;
  if (kind == 2) a.unk1658 += cost;
  return 1;
}

void arena_actor_start_knockdown(u32 actor, s32 angle, s32 shift, s32 lift) {
  Actor& a = folded<Actor>(actor);
  a.anim = kAnimKnockedDown;
  a.unk4E = 255;
  // This timer alone ends the down mode: arena_actor_update_status returns the mode to 0 on the
  // update that brings it to 0, the 60th.
  a.unkCA = kDownFrames;
  a.unk916 = kWindowFrames;
  a.unkE8 = kWindowFrames;
  a.unkC4 = kActorModeDown;
  a.unkC5 = 0;
  a.flags |= kActorBusy;
  a.unkD4 &= ~kActorLandingSoundPlayed;
  a.flags &= ~kHoldMayEnd;
  arena_actor_push(actor, angle, shift, lift);
}

}  // extern "C"
