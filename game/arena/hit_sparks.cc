// The hit sparks: once per drawn frame the burst the fighters asked for is given directions and
// speeds, placed by the emitter's rule, then every live spark falls, bounces off the plane y = 0
// and is drawn. The count is not used up here: the bout clears it at each frame's start.
#include "arena/effects.h"
#include "dispatch/dispatchers.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/clib.h"

using namespace arena;

namespace {

constexpr u32 kInterpolate = 0x198003D;
s16 low(s32 v) { return static_cast<s16>(v); }

}  // namespace

extern "C" {

// Three passes over the slots: the first gives dead slots a velocity, the second places them and
// sets their life, the third moves and draws what lives. The first must leave life at 0, because
// the second finds the same slots again by that test, in the same order.
void arena_effect_emit_hit_sparks(u32 ot, u32 view) {
  const u32 emitter = at<u32>(kHitSparkEmitter);
  Emitter& e = folded<Emitter>(emitter);
  const s32 n = at<s32>(kHitSparkCount);
  const VECTOR& impact = at<VECTOR>(kHitSparkPosition);
  e.base = {low(impact.vx), low(impact.vy), low(impact.vz), e.base.pad};
  e.angles = {0, 0, 0, e.angles.pad};

  MATRIX place = at<MATRIX>(kIdentityMatrix);
  e.origin = {low(e.base.vx + place.t[0]), low(e.base.vy + place.t[1]), low(e.base.vz + place.t[2]),
              e.origin.pad};
  MATRIX turn;
  gpu_build_rotation_matrix(emitter + __builtin_offsetof(Emitter, angles), address_of(&turn));
  libgte_multiply_matrix_in_place(address_of(&place), address_of(&turn));
  MATRIX direction;
  gpu_build_rotation_matrix(emitter + __builtin_offsetof(Emitter, turn), address_of(&direction));
  libgte_multiply_matrix_in_place(address_of(&direction), address_of(&place));
  qel_gte_SetRotMatrix(address_of(&direction));

  s32 left = n;
  for (s32 i = 0; i < e.count; i++) {
    const u32 s = e.sparks + static_cast<u32>(i * e.size);
    Spark& k = folded<Spark>(s);
    if (k.life == 0) {
      if (left == 0) break;
      // theta leans away from the emitter's axis and phi turns around it, with 4096 as one. At
      // theta 0, st is 0 and d is (0, -4096, 0), straight up, since y grows downwards.
      const s32 theta = qel_mips_rem(libc_rand(), e.spread);
      const s32 phi = libc_rand();
      const s32 st = gpu_get_sin(theta);
      const SVECTOR d = {low((st * gpu_get_sin(phi)) >> 12), low(-gpu_get_cos(theta)),
                         low((st * gpu_get_cos(phi)) >> 12), 0};
      qel_gte_ldv0(address_of(&d));
      qel_gte_rtv0();
      // IR0 takes the speed, and the command multiplies the rotated vector in IR1 to IR3 by it,
      // dropping 12 bits: a component of 2048 at speed 40 is stored as 20.
      qel_gte_lddp(static_cast<u32>(e.speed + qel_mips_rem(libc_rand(), e.speed_range)));
      qel_gte_execute(kInterpolate);
      qel_gte_stsv(s + __builtin_offsetof(Spark, vx));
      left--;
    }
    qel_loop_poll();
  }

  qel_gte_SetRotMatrix(address_of(&place));
  left = n;
  for (s32 i = 0; i < e.count && left > 0; i++) {
    const u32 s = e.sparks + static_cast<u32>(i * e.size);
    if (folded<Spark>(s).life == 0) {
      qel_icall_void_i32i32_c1e15438(e.place, emitter, s);
      folded<Spark>(s).life = e.life;
      qel_icall_void_i32_6a4c9609(e.reset, s);
      left--;
    }
    qel_loop_poll();
  }

  // The placing pass needed its own rotation, so the view's can be loaded only now, before the
  // draws.
  qel_gte_SetRotMatrix(view);
  qel_gte_SetTransMatrix(view);
  at<u32>(kSparkGteScratch) = kScratchOrigin;
  at<u32>(kSparkViewOrigin) = kScratchSparkOrigin;
  const VECTOR& o = at<VECTOR>(kViewOrigin);
  at<SVECTOR>(kScratchSparkOrigin) = {low(o.vx), low(o.vy), low(o.vz), 0};
  if (e.count < 1) return;

  for (s32 i = 0; i < e.count; i++) {
    const u32 s = e.sparks + static_cast<u32>(i * e.size);
    Spark& k = folded<Spark>(s);
    if (k.life != 0) {
      // Life drops before the draw, so a spark reaching 0 here is still drawn once; its slot is
      // free at the next call.
      k.life = low(k.life - 1);
      k.vy = low(k.vy + e.gravity);
      k.x = low(k.x + k.vx);
      k.y = low(k.y + k.vy);
      k.z = low(k.z + k.vz);
      if (k.y > 0) {
        // The bounce turns vy round and keeps two thirds of it, truncated: 9 becomes -6 and the
        // spark lives on, while 5 becomes -3 and ends it.
        k.vy = low((-2 * k.vy) / 3);
        if (k.vy >= -3 && k.vy <= 3) k.life = 0;
      }
      qel_icall_void_i32i32_c1e15438(e.draw, s, ot);
    }
    qel_loop_poll();
  }
}

}  // extern "C"
