// A fighter's motion through one frame: the heading turned toward the opponent, the forward
// speed made a velocity, gravity, the decaying slide, the rubber band between distant fighters
// and the push worn by the ground's friction; then the step against the floor and the stage's
// edge, with landings and knock-down bounces. Also the turning helper the arena steers with and
// the push that hits and knock-downs give.
#include "arena/motion.h"

#include "arena/actor.h"
#include "arena/effects.h"
#include "arena/fighting.h"
#include "arena/stage.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/gpu.h"

using namespace arena;

namespace {

// Turns a fighter's heading, speed, slide and push into one velocity, then moves the fighter by it
// against floor and stage edge. arena_actor_update_motion builds the velocity and
// arena_actor_apply_velocity spends it, so they run in that order. The second also records the
// floor's height and kind, which the first reads on the next frame. arena_actor_push feeds the
// push that the first wears down on the ground. Y grows downward, and a full turn is 4096.
constexpr u32 kRefreshFacing = 1u << 0;
constexpr u32 kFacingLocked = 1u << 8;
constexpr u32 kGroundKindMask = 3u << kActorFloorKindShift;

// A sixteenth of a turn, or 22.5 degrees, each frame.
constexpr s32 kTurnStep = 256;
constexpr s32 kGravity = 10;
constexpr s32 kRubberBandReach = 640;
constexpr s32 kRubberBandShare = 48;
constexpr s32 kStageRadius = 16000;
constexpr s32 kDustFrames = 15;
constexpr s32 kLandingSound = 13;
constexpr s32 kLandingVibration = 6;
constexpr s32 kBounceSpeed = 64;
constexpr s32 kFastestRise = -130;

s16 low16(s32 v) { return static_cast<s16>(static_cast<u32>(v) & 0xFFFF); }

// (-(a × b)) >> 12: negated first, so the shift rounds toward minus infinity.
s32 forward(s32 a, s32 b) { return -(a * b) >> 12; }

void add(VECTOR& v, const VECTOR& d) {
  v.vx += d.vx;
  v.vy += d.vy;
  v.vz += d.vz;
}

void copy(VECTOR& to, const VECTOR& from) {
  to.vx = from.vx;
  to.vy = from.vy;
  to.vz = from.vz;
  to.pad = from.pad;
}

// Can only reduce the byte, so the smallest request stands.
void lower(u32 address, u8 to) {
  u8& v = at<u8>(address);
  if (v > to) v = to;
}

}  // namespace

extern "C" {

// Moves by at most one step along the shorter way round and lands exactly on the target. The step
// must stay below half a turn for the overshoot tests to hold. From 100 toward 500 by 256 it gives
// 356, then 500.
s16 arena_angle_turn_toward(s32 angle, s32 target, s32 step) {
  const s32 d = (angle - target) & 0xFFF;
  if (d == 0) return low16(angle);
  bool up = d > 2048;
  // At exactly half a turn both ways are equally long, so chance picks one.
  if (d == 2048) up = (libc_rand() & 1) == 0;
  // A set bit 0x800 means the stepped angle is still behind the target; a clear one means it has
  // reached or passed it.
  if (up) return low16(((angle + step - target) & 0x800) != 0 ? angle + step : target);
  return low16(((angle - step - target) & 0xFFF) <= 2048 ? angle - step : target);
}

void arena_actor_update_motion(u32 actor) {
  Actor& a = folded<Actor>(actor);
  copy(a.start, a.pos);
  copy(a.start_home, a.home);

  s32 facing = at<s32>(kBoutPairHeading);
  // The second side faces the opposite way along the same line.
  if ((a.flags & kActorSecondSide) != 0) facing += 0x800;
  const s16 facing16 = low16(facing);

  const auto turn = [&] {
    a.unk648 = a.unkFC != 0 ? facing : arena_angle_turn_toward(a.unk648, facing16, kTurnStep);
  };
  if (a.unkC4 == 0) {
    turn();
    lower(kCameraEaseDivisor, 4);
  } else if (a.unkC4 == 1) {
    // Close fighters keep their heading in this mode; other values of unkC4 never turn here.
    if (at<s32>(kBoutPairFlatDistance) > 256) turn();
    lower(kCameraEaseDivisor, 2);
  }

  s32 speed = a.unk40;
  if (a.unkC5 == kActorActionBackDash) {
    a.angle = facing;
    a.unk648 = facing;
    a.unkFC = 0;
    a.unk40 = 0;
    a.unk94 = a.unk8C = a.unk88 = a.unk90 = 0;
    // The negative speed moves the fighter backward while still facing the opponent: unkC3 of 3
    // gives -80.
    speed = -((a.unkC3 * 80) / 3);
  } else {
    a.angle = a.unkFC + a.unk648;
  }

  if (a.unkC5 == kActorActionAttacking) {
    // Without a refresh the attack keeps the direction stored earlier, even if the opponent moves
    // round. Movement still follows unk648.
    if ((a.flags & kRefreshFacing) != 0 || (a.unkC4 & 2) != 0) a.unk90C = facing16;
    a.angle = a.unk90C;
    a.flags = (a.flags | kFacingLocked) & ~kActorSkidding;
  } else {
    a.flags &= ~kFacingLocked;
  }

  if ((a.flags & kActorOnGround) != 0) {
    const s32 h = a.unkFC + a.unk648;
    // On the ground the horizontal velocity is rebuilt each frame; in the air the old one carries
    // on.
    a.velocity.vx = forward(speed, gpu_get_sin(h));
    a.velocity.vz = forward(speed, gpu_get_cos(h));
  } else {
    a.flags &= ~(kActorOnGround | kActorSkidding);
  }

  // Added even when standing: the floor test is strict, so this small drop is what sets the ground
  // flag again.
  a.velocity.vy += kGravity;

  if (a.unk44 != 0 && a.pos.vy == a.floor_y) {
    // The slide keeps five eighths each frame: 64, 40, 25.
    a.unk44 = qel_mips_div(a.unk44 * 160, 256);
    a.unk30.vx = forward(gpu_get_sin(facing16), a.unk44);
    a.unk30.vz = forward(gpu_get_cos(facing16), a.unk44);
    add(a.velocity, a.unk30);
  }

  if (at<s32>(kBoutPairDistance) > kRubberBandReach && at<u8>(kBoutRubberBand) != 0) {
    const VECTOR& o = folded<Actor>(a.opponent).pos;
    // Each axis closes a forty-eighth of the gap, so 960 apart adds 20.
    a.velocity.vx += qel_mips_div(o.vx - a.pos.vx, kRubberBandShare);
    a.velocity.vy += qel_mips_div(o.vy - a.pos.vy, kRubberBandShare);
    a.velocity.vz += qel_mips_div(o.vz - a.pos.vz, kRubberBandShare);
  }

  if ((a.flags & kActorOnGround) != 0) {
    const s32 factor =
        a.unkC4 == kActorModeDown
            ? 255
            : at<s32>(kGroundFriction + 4 * ((a.flags & kGroundKindMask) >> kActorFloorKindShift));
    // The factor is out of 256, so a downed fighter at 255 loses almost nothing. Push is not worn
    // in the air.
    a.push.vx = qel_mips_div(factor * a.push.vx, 256);
    a.push.vz = qel_mips_div(factor * a.push.vz, 256);
  }

  add(a.velocity, a.push);
}

void arena_actor_apply_velocity(u32 actor) {
  Actor& a = folded<Actor>(actor);
  a.floor_y = arena_stage_get_ground_height(actor, 1);
  const u32 kind = (arena_stage_get_ground_square(actor) >> 24) & 3;
  a.flags = (a.flags & ~kGroundKindMask) | kind << kActorFloorKindShift;
  if (kind == 3) a.unk90B = kDustFrames;

  // The stage check gets the velocity's address before the floor test, so any change it makes
  // counts in both the landing and the move.
  arena_stage_keep_step_inside(actor, address_of(&a.velocity), kStageRadius);
  a.flags &= ~kActorOnGround;
  // Being greater than the floor means being below it.
  if (a.pos.vy + a.velocity.vy > a.floor_y) {
    a.flags |= kActorOnGround;
    if (a.unkC4 == kActorModeDown) {
      // The flag keeps later bounces from repeating the sound and vibration.
      if ((a.unkD4 & kActorLandingSoundPlayed) == 0) {
        arena_sound_play_command_sound(actor, kLandingSound, actor, 2);
        arena_actor_vibrate_pad(actor, kLandingVibration);
        a.unkD4 |= kActorLandingSoundPlayed;
      }
      // A fall of 90 bounces back at -30; anything under 64 stops dead.
      a.velocity.vy = a.velocity.vy >= kBounceSpeed ? -(a.velocity.vy / 3) : 0;
    } else {
      a.velocity.vy = 0;
    }
    // Snapping before the final add leaves a stopped fighter exactly on the floor, which the
    // slide's equality test relies on.
    a.pos.vy = a.floor_y;
  }
  add(a.pos, a.velocity);
}

// Adds to the push along the angle, the opposite of where a positive speed walks at that angle. A
// sine of 4096 with shift 5 adds 128.
void arena_actor_push(u32 actor, s32 angle, s32 shift, s32 lift) {
  Actor& a = folded<Actor>(actor);
  a.push.vx += gpu_get_sin(angle) >> (shift & 31);
  a.push.vz += gpu_get_cos(angle) >> (shift & 31);
  // A rise already this fast is cut to -130 and the lift ignored; otherwise the lift is capped
  // there, so -100 with lift 50 also ends at -130.
  if (a.velocity.vy <= -140) {
    a.velocity.vy = kFastestRise;
  } else {
    const s32 v = a.velocity.vy - lift;
    a.velocity.vy = v < kFastestRise ? kFastestRise : v;
  }
}

}  // extern "C"
