// The heading and angle functions the actors share: the heading and unit direction toward a
// point, the ground distance, a direction turned along a reference, and a rotation matrix
// taken apart into its three angles.
#include "system/geometry.h"
#include "system/gpu.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

constexpr s32 kQuarterTurn = 1024;
constexpr s32 kAngleMask = 0xFFF;

MATRIX& matrix_at(u32 address) { return at<MATRIX>(address); }

}  // namespace

extern "C" {

// Heading 0 faces -z and a quarter turn faces +x: a target straight along +x gives an angle of 0,
// so a heading of 1024. The direction's vy is left as it was.
void worldmap_get_heading_to(u32 from, u32 to, u32 direction, u32 heading) {
  const VECTOR& f = folded<VECTOR>(from);
  const VECTOR& t = folded<VECTOR>(to);
  const s32 a = ratan2(t.vz - f.vz, t.vx - f.vx);
  s16& h = folded<s16>(heading);
  // The mask also wraps negatives: an angle of -2000 becomes 3120.
  h = static_cast<s16>((a + kQuarterTurn) & kAngleMask);
  VECTOR& d = folded<VECTOR>(direction);
  d.vx = gpu_get_sin(h);
  d.vz = -gpu_get_cos(h);
}

s32 worldmap_get_ground_distance(u32 a, u32 b) {
  const VECTOR& p = folded<VECTOR>(a);
  const VECTOR& q = folded<VECTOR>(b);
  // Taking abs before the shift makes both signs round alike: -4097 gives 1, not -2.
  const s32 dx = static_cast<s32>(abs(p.vx - q.vx)) >> 12;
  const s32 dz = static_cast<s32>(abs(p.vz - q.vz)) >> 12;
  return SquareRoot0(dx * dx + dz * dz);
}

void worldmap_orient_to_direction(u32 reference, u32 out, u32 direction) {
  const VECTOR& r = folded<VECTOR>(reference);
  const VECTOR v = folded<VECTOR>(direction);
  VECTOR& o = folded<VECTOR>(out);
  const s32 d = r.vz * v.vz + r.vx * v.vx;
  // Only the dot product's sign counts: along (1, 0), (-3, 5) turns into (3, -5), and a
  // perpendicular direction becomes zero.
  const s32 side = d > 0 ? 1 : d < 0 ? -1 : 0;
  o.vx = side * v.vx;
  o.vy = 0;
  o.vz = side * v.vz;
}

void worldmap_get_matrix_angles(u32 matrix, u32 angles) {
  const MATRIX& m = folded<MATRIX>(matrix);
  // With both terms zero there is no angle about y to read, so the output stays unwritten.
  if (m.m[2][0] == 0 && m.m[2][2] == 0) return;
  SVECTOR& out = folded<SVECTOR>(angles);
  out.vy = static_cast<s16>(ratan2(m.m[2][0], m.m[2][2]) & kAngleMask);
  matrix_at(kAnglesWork) = m;
  matrix_at(kAnglesRotation) = at<MATRIX>(worldmap_identity_matrix);
  RotMatrixY(out.vy, kAnglesRotation);
  // Undoing the y turn clears m[2][0], leaving x readable from row 1.
  MulMatrix0(kAnglesWork, kAnglesRotation, kAnglesProduct);
  const MATRIX& n = matrix_at(kAnglesProduct);
  out.vx = static_cast<s16>(ratan2(n.m[1][2], n.m[1][1]));
  // RotMatrixX turns the matrix it is given, so the y turn must be reset first.
  matrix_at(kAnglesRotation) = at<MATRIX>(worldmap_identity_matrix);
  RotMatrixX(out.vx, kAnglesRotation);
  MulMatrix0(kAnglesProduct, kAnglesRotation, kAnglesWork);
  const MATRIX& w = matrix_at(kAnglesWork);
  out.vz = static_cast<s16>(-ratan2(w.m[1][0], w.m[1][1]));
}

}  // extern "C"
