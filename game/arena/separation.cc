// Keeping the two fighters apart: when their anchor spans overlap in height and the anchors,
// moved by this frame's motion, lie closer than the two ground radii, both are pushed apart along
// the line between their start positions, the slower one taking the larger share.
#include "arena/separation.h"

#include "arena/actor.h"
#include "arena/camera.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"

using namespace arena;

namespace {

// Pushes the fighters apart once per call, working from start positions, anchors and this frame's
// motion. Cheap tests on distance and height come first; then a line midway between the fighters
// decides which anchor of each one matters. The anchors, carried along by the motion, give the
// depth of overlap, which is shared out by speed and written straight into both positions. Start
// positions, anchors and velocities must therefore be current before the call.
constexpr s32 kReach = 768;
constexpr u32 kRadiusByte = 3;  // of the scene header

// The sign of (p - m) × (q - m) in x-z, every product and sum wrapping at 32 bits.
s32 side(const VECTOR& m, const VECTOR& p, const VECTOR& q) {
  const u32 g = static_cast<u32>(p.vz) * static_cast<u32>(m.vx) +
                static_cast<u32>(q.vx) * static_cast<u32>(m.vz - p.vz) +
                static_cast<u32>(q.vz) * static_cast<u32>(p.vx - m.vx);
  const u32 c = static_cast<u32>(m.vz) * static_cast<u32>(p.vx);
  const s32 v = static_cast<s32>(g - c);
  return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

bool between(s32 low, s32 x, s32 high) { return low < x && x < high; }

}  // namespace

extern "C" {

// Picks the anchor that reaches furthest over the line through m and p, judged against the side
// the fighter started on. If both are across, the one farther from m wins; if neither is, the
// nearer one; ties go to home. The result written to out is an address inside the fighter's
// record, not a copy.
void arena_actor_pick_anchor_across_line(u32 m, u32 p, u32 fighter, u32 out) {
  const Actor& a = folded<Actor>(fighter);
  const VECTOR& mv = folded<VECTOR>(m);
  const VECTOR& pv = folded<VECTOR>(p);
  const s32 st = side(mv, pv, a.start);
  const bool foot_across = side(mv, pv, a.home) * st == -1;
  const bool top_across = side(mv, pv, a.unk92C) * st == -1;
  const u32 home = address_of(&a.home), top = address_of(&a.unk92C);
  u32 chosen;
  if (top_across && foot_across) {
    chosen = arena_vector_get_flat_distance(top, m) > arena_vector_get_flat_distance(home, m)
                 ? top
                 : home;
  } else if (top_across) {
    chosen = top;
  } else if (foot_across) {
    chosen = home;
  } else {
    chosen = arena_vector_get_flat_distance(top, m) < arena_vector_get_flat_distance(home, m)
                 ? top
                 : home;
  }
  at<u32>(out) = chosen;
}

void arena_actors_push_apart() {
  if (at<s32>(kBoutPairFlatDistance) > kReach) return;
  Actor& f1 = folded<Actor>(kFirstActor);
  Actor& f2 = folded<Actor>(kSecondActor);
  const s32 e = f1.unk92C.vy, b = f1.home.vy, c = f2.unk92C.vy, d = f2.home.vy;
  // One span's end must lie strictly inside the other span, so spans that merely touch do not
  // count. For example, -700 to 0 overlaps -1000 to -200 because -700 lies between the latter two.
  if (!between(d, b, c) && !between(c, e, d) && !between(b, d, e) && !between(e, c, b)) return;

  VECTOR m = {}, p = {};
  m.vx = qel_mips_div(f2.start.vx + f1.start.vx, 2);
  m.vz = qel_mips_div(f1.start.vz + f2.start.vz, 2);
  // Turns the line between the starts by a quarter about its midpoint: starts at (0, 0) and (200,
  // 0) give m (100, 0) and p (100, 200).
  p.vx = m.vx + f1.start.vz - f2.start.vz;
  p.vz = m.vz + f2.start.vx - f1.start.vx;
  const s32 r = folded<u8>(f1.header + kRadiusByte) + folded<u8>(f2.header + kRadiusByte);

  u32 a1 = 0, a2 = 0;
  arena_actor_pick_anchor_across_line(address_of(&m), address_of(&p), kFirstActor, address_of(&a1));
  arena_actor_pick_anchor_across_line(address_of(&m), address_of(&p), kSecondActor,
                                      address_of(&a2));
  const VECTOR& v1 = folded<VECTOR>(a1);
  const VECTOR& v2 = folded<VECTOR>(a2);
  VECTOR t1 = {v1.vx + f1.pos.vx - f1.start.vx, v1.vy + f1.pos.vy - f1.start.vy,
               v1.vz + f1.pos.vz - f1.start.vz, v1.pad};
  VECTOR t2 = {v2.vx + f2.pos.vx - f2.start.vx, v2.vy + f2.pos.vy - f2.start.vy,
               v2.vz + f2.pos.vz - f2.start.vz, v2.pad};
  s32 dist = arena_vector_get_flat_distance(address_of(&t1), address_of(&t2));
  if (dist >= r) return;
  const u32 s1start = address_of(&f1.start);
  if (arena_vector_get_flat_distance(s1start, address_of(&t2)) >=
      arena_vector_get_flat_distance(s1start, address_of(&t1))) {
    // Anchors that have not passed each other get r minus the distance, and those that have get
    // the sum. With r 300 and distance 100, the depth is 200 or 400.
    dist = -dist;
  }
  const s32 heading = ratan2(f1.start.vx - f2.start.vx, f1.start.vz - f2.start.vz);
  const s32 depth = (r + dist) << 8;
  const s32 s1 = arena_vector_get_flat_length(address_of(&f1.velocity));
  const s32 s2 = arena_vector_get_flat_length(address_of(&f2.velocity));
  s32 q1, q2;
  // With neither fighter moving there is no speed to divide by, so each takes half.
  if (s1 + s2 == 0) {
    q1 = q2 = qel_mips_div(depth, 2);
  } else {
    // Each share uses the other's speed: speeds 30 and 10 with a depth of 200 move the first by 50
    // and the second by 150.
    q1 = qel_mips_div(s2 * depth, s1 + s2);
    q2 = qel_mips_div(s1 * depth, s1 + s2);
  }
  const s32 sn = gpu_get_sin(heading), cs = gpu_get_cos(heading);
  // The shift by 20 removes the depth's 8 fraction bits and the sine's 12. The heading points from
  // the second fighter to the first, hence the opposite signs.
  f1.pos.vx += (q1 * sn) >> 20;
  f1.pos.vz += (q1 * cs) >> 20;
  f2.pos.vx -= (q2 * sn) >> 20;
  f2.pos.vz -= (q2 * cs) >> 20;
}

}  // extern "C"
