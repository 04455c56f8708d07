// A fighter's shots: eight slots, a shot fired from a point toward an aim (or 144 units above
// the opponent), then moved each frame with its heading blended toward the opponent's core,
// trailing sparkles or lines by its look, until its life runs out or it sinks below the floor.
// The update also keeps the fighter's shot nearest to the opponent for the computer player.
#include "arena/actor.h"
#include "arena/effects.h"
#include "arena/fighting.h"
#include "arena/stage.h"
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/geometry.h"

using namespace arena;

namespace {

// Runs a fighter's shots from a fixed array inside its Actor. Firing claims the first inactive
// slot, takes speed, life, look, steering and sound from a row of the kind table, and sets
// heading, velocity and position. The update then ages, floor-tests, measures, steers and moves
// each slot still alive, in that order, so distance and homing use the position before the move.
// The heading is a direction scaled to 4096, and velocity is rebuilt from it and the speed every
// frame.
constexpr u32 kGpf = 0x4B98003D;  // GPF with the fraction shift
constexpr u32 kGpl = 0x4BA8003E;  // GPL with the fraction shift
constexpr s32 kAimLift = 144;
constexpr s32 kFiringPriority = 2;
constexpr s32 kFloorSparkle = 1;
constexpr s32 kTrailSizeIndex = 2;
// Speed 111 is the last to get a step, giving 111 + 16 = 127; from 112 up it stays as it is.
constexpr u8 kMostBeforeLastStep = 111;
constexpr u8 kSpeedStep = 16;

enum Look : u8 { kHalfSteps, kSparkled, kRedLine, kTrailed, kBlueLine, kBlueLineTrailed };
enum Steer : u8 { kAccelerate = 1, kHomingGrows = 2, kHomingOff = 3 };

s32 low16(s32 v) { return static_cast<s16>(static_cast<u32>(v) & 0xFFFF); }

void load_ir(s32 weight, s32 x, s32 y, s32 z) {
  gte::data(gte::IR0) = low16(weight);
  gte::data(gte::IR1) = low16(x);
  gte::data(gte::IR2) = low16(y);
  gte::data(gte::IR3) = low16(z);
}

// (v × factor) >> 12 per component through the coprocessor, limited to 16 bits.
void scale_vector(const SVECTOR& v, SVECTOR& out, s32 factor) {
  load_ir(factor, v.vx, v.vy, v.vz);
  qel_gte_execute(kGpf);
  out.vx = static_cast<s16>(gte::data(gte::IR1));
  out.vy = static_cast<s16>(gte::data(gte::IR2));
  out.vz = static_cast<s16>(gte::data(gte::IR3));
}

void copy(VECTOR& to, const VECTOR& from) {
  to.vx = from.vx;
  to.vy = from.vy;
  to.vz = from.vz;
  to.pad = from.pad;
}

void step(VECTOR& p, const SVECTOR& v) {
  p.vx += v.vx;
  p.vy += v.vy;
  p.vz += v.vz;
}

// Each half truncates toward zero, so an odd component loses a unit over two halves: 25 moves 12 +
// 12 = 24.
void half_step(VECTOR& p, const SVECTOR& v) {
  p.vx += v.vx / 2;
  p.vy += v.vy / 2;
  p.vz += v.vz / 2;
}

// The heading turned by `homing` toward t: homing × t + (4096 − homing) × dir, on the
// coprocessor.
void steer_toward(Shot& s, const SVECTOR& t) {
  load_ir(s.homing, t.vx, t.vy, t.vz);
  qel_gte_execute(kGpf);
  // GPL adds to the product GPF left in the accumulators, so nothing else may run on the
  // coprocessor between them. Homing 1024 turns dir (0, 0, 4096) with t (4096, 0, 0) into (1024,
  // 0, 3072). That is about 3238 long and is not normalised again, so a sharp turn also slows the
  // shot.
  load_ir(4096 - s.homing, s.dir.vx, s.dir.vy, s.dir.vz);
  qel_gte_execute(kGpl);
  s.dir.vx = static_cast<s16>(gte::data(gte::IR1));
  s.dir.vy = static_cast<s16>(gte::data(gte::IR2));
  s.dir.vz = static_cast<s16>(gte::data(gte::IR3));
}

void queue_line(Shot& s, u8 r, u8 g, u8 b) {
  const u8 colour[4] = {r, g, b, 0};
  arena_effect_queue_line(address_of(&s.prev), address_of(&s.pos), address_of(colour));
}

void move_and_show(const Actor& a, Shot& s, u32 slot) {
  const s32 side = (a.flags & kActorSecondSide) != 0 ? 1 : 0;
  switch (s.look) {
    case kHalfSteps:
      half_step(s.pos, s.velocity);
      arena_effect_spawn_sparkle(address_of(&s.pos), 10);
      half_step(s.pos, s.velocity);
      arena_effect_spawn_sparkle(address_of(&s.pos), 10);
      break;
    case kSparkled:
      step(s.pos, s.velocity);
      arena_effect_spawn_sparkle(address_of(&s.pos), 2);
      break;
    case kRedLine: {
      step(s.pos, s.velocity);
      // Green is 255, 63, 127 or 191 as frame plus slot is 0, 1, 2 or 3 modulo 4, so neighbouring
      // slots pulse out of step.
      const u32 g = ((at<u32>(kFrameCounter) + slot) * 64 - 1) & 0xFF;
      queue_line(s, 255, static_cast<u8>(g), 64);
      break;
    }
    case kTrailed:
      step(s.pos, s.velocity);
      // The tag given at firing is the trail key; shots sharing one would get a single trail
      // sparkle between them per displayed frame.
      arena_effect_start_trail_sparkle(side, address_of(&s.pos), s.unk38, kTrailSizeIndex);
      break;
    case kBlueLine:
    case kBlueLineTrailed: {
      step(s.pos, s.velocity);
      const u8 v = static_cast<u8>(libc_rand() % 191 + 64);
      queue_line(s, v, v, 255);
      if (s.look == kBlueLineTrailed) {
        arena_effect_start_trail_sparkle(side, address_of(&s.pos), s.unk38, kTrailSizeIndex);
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

extern "C" {

void arena_actor_fire_shot(u32 start, u32 aim, u32 actor, s32 kind, s32 damage, s32 tag) {
  Actor& a = folded<Actor>(actor);
  Shot* slot = nullptr;
  for (u32 k = 0; k < kShotSlots; k++) {
    if (a.shots[k].active == 0) {
      slot = &a.shots[k];
      break;
    }
    qel_loop_poll();
  }
  if (slot == nullptr) return;
  Shot& s = *slot;

  const VECTOR& from = folded<VECTOR>(start);
  VECTOR d;
  if (aim != 0) {
    const VECTOR& to = folded<VECTOR>(aim);
    d = {from.vx - to.vx, from.vy - to.vy, from.vz - to.vz, 0};
  } else {
    const VECTOR& o = folded<Actor>(a.opponent).pos;
    d = {o.vx - from.vx, o.vy - from.vy - kAimLift, o.vz - from.vz, 0};
  }
  const s32 m = model_get_largest_component(d.vx, d.vy, d.vz);
  // Dividing by the root of the largest component shrinks the vector but keeps its direction, so
  // the squares taken in VectorNormalS stay small: a component of 10000 becomes 100.
  const s32 r = SquareRoot0(m < 0 ? -m : m);
  d.vx = qel_mips_div(d.vx, r);
  d.vy = qel_mips_div(d.vy, r);
  d.vz = qel_mips_div(d.vz, r);
  VectorNormalS(address_of(&d), address_of(&s.dir));

  const ShotKind& k = at<ShotKind>(kShotKinds + sizeof(ShotKind) * static_cast<u32>(kind));
  s.homing = static_cast<s16>(k.homing);
  s.speed = k.speed;
  s.life = k.life;
  s.look = k.look;
  s.steer = k.steer;
  s.unk38 = tag;
  s.unk3C = static_cast<s16>(damage);
  if (k.sound != 0) {
    // The slot still holds its former position here. Mode 2 makes the voice read it through the
    // pointer at the view's update, after the copy below.
    arena_sound_play_command_sound(actor, k.sound, address_of(&s.pos), kFiringPriority);
  }
  scale_vector(s.dir, s.velocity, s.speed);
  copy(s.pos, from);
  copy(s.prev, from);
  s.active = 1;
}

void arena_actor_update_shots(u32 actor) {
  Actor& a = folded<Actor>(actor);
  // Only the distance is reset, so nearest_shot means something only while nearest_dist is below
  // kNoShotDistance.
  a.nearest_dist = kNoShotDistance;
  arena_effect_set_sparkle2_color(address_of(&a.colour));
  const VECTOR& core = folded<Actor>(a.opponent).core;
  for (u32 k = 0; k < kShotSlots; k++) {
    Shot& s = a.shots[k];
    if (s.active != 0) {
      // A life of 3 gives three moves, and the fourth update frees the slot.
      if (s.life == 0) {
        s.active = 0;
      } else {
        s.life = static_cast<s16>(s.life - 1);
        // y grows downward, so a ground height below pos.vy means the shot has sunk through the
        // floor.
        if (arena_stage_get_ground_height(address_of(&s.pos), 0) < s.pos.vy) {
          s.active = 0;
          arena_effect_spawn_sparkle(address_of(&s.pos), kFloorSparkle);
        } else {
          copy(s.prev, s.pos);
          VECTOR t = {core.vx - s.pos.vx, core.vy - s.pos.vy, core.vz - s.pos.vz, 0};
          s.dist = arena_vector_get_length(address_of(&t));
          if (s.dist < a.nearest_dist) {
            a.nearest_dist = s.dist;
            a.nearest_shot = address_of(&s);
          }
          SVECTOR unit;
          VectorNormalS(address_of(&t), address_of(&unit));
          steer_toward(s, unit);
          scale_vector(s.dir, s.velocity, s.speed);
          move_and_show(a, s, k);
          if (s.steer == kAccelerate) {
            if (s.speed <= kMostBeforeLastStep) s.speed = static_cast<u8>(s.speed + kSpeedStep);
          } else if (s.steer == kHomingGrows) {
            // Life 32 gives 0, 16 gives 768 and 0 gives 1536; the new value first steers on the
            // next update.
            s.homing = static_cast<s16>(1536 - 48 * s.life);
          } else if (s.steer == kHomingOff) {
            s.homing = 0;
          }
        }
      }
    }
    qel_loop_poll();
  }
}

}  // extern "C"
