// The height of a triangle's plane under a point, from the unit edges' cross product; the
// field's walk mesh measures its floors with it.
#include "battle/battle.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/geometry.h"

namespace {

// The unit vector from a to b.
VECTOR unit_edge(const SVECTOR& a, const SVECTOR& b) {
  VECTOR d = {b.vx - a.vx, b.vy - a.vy, b.vz - a.vz, 0};
  VECTOR u;
  VectorNormal(address_of(&d), address_of(&u));
  return u;
}

}  // namespace

extern "C" void battle_compute_plane_height(u32 a, u32 b, u32 c, u32 point, u32 normal) {
  const SVECTOR& va = folded<SVECTOR>(a);
  const VECTOR u1 = unit_edge(va, folded<SVECTOR>(b));
  const VECTOR u2 = unit_edge(va, folded<SVECTOR>(c));
  OuterProduct12(address_of(&u1), address_of(&u2), normal);
  const VECTOR& n = folded<VECTOR>(normal);
  SVECTOR& p = folded<SVECTOR>(point);
  if (n.vy == 0) {
    p.vy = 0;
    return;
  }
  const s32 rise = n.vx * (va.vx - p.vx) + n.vz * (va.vz - p.vz);
  p.vy = static_cast<s16>(va.vy + qel_mips_div(rise, n.vy));
}
