// Lengths, headings and turns of the field's actors, with the geometry unit's squares and the
// table root, as the console computed them (the root is not always exact).
#include "field/actors/actors.h"
#include "runtime/runtime.h"
#include "system/geometry.h"

namespace {

// The root of the sum of the first `count` squares of (a, b, c), each taken as its low 16 bits.
s32 root_of_squares(s32 a, s32 b, s32 c, u32 count) {
  VECTOR v = {a, b, c, 0};
  VECTOR squares;
  Square0(address_of(&v), address_of(&squares));
  const s32 terms[3] = {squares.vx, squares.vy, squares.vz};
  s32 sum = 0;
  for (u32 i = 0; i < count; ++i) sum += terms[i];
  return SquareRoot0(sum);
}

constexpr s32 kHalfTurnBit = 0x800;

bool ahead(s32 from, s32 goal) { return ((from - goal) & kHalfTurnBit) != 0; }

}  // namespace

extern "C" {

s32 field_compute_abs_via_gte(s32 v) { return root_of_squares(v, 0, 0, 1); }
s32 field_compute_planar_length(s32 a, s32 b) { return root_of_squares(a, b, 0, 2); }
s32 field_compute_vector_length(s32 a, s32 b, s32 c) { return root_of_squares(a, b, c, 3); }

s32 field_compute_xz_heading(u32 vector) {
  const VECTOR& v = folded<VECTOR>(vector);
  return -ratan2(v.vz, v.vx) & 0xFFF;
}

// Bit 11 of the difference says on which half turn the goal lies; the turn stops on the goal.
s32 field_turn_angle_toward(s32 current, s32 goal, s32 step) {
  s32 result;
  if (ahead(current, goal)) {
    const s32 n = current + step;
    result = ahead(n, goal) ? n : goal;
  } else {
    const s32 n = current - step;
    result = ahead(n, goal) ? goal : n;
  }
  return result & 0xFFF;
}

s32 field_turn_angle_or_cut(s32 current, s32 goal, s32 step) {
  if (at<s32>(globals::kFieldCameraCutTimer) != 0) return goal & 0xFFF;
  return field_turn_angle_toward(current, goal, step);
}

}  // extern "C"
