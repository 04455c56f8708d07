// The stage floor: heights under a point from the cell's two triangles, the raw cell word, the
// boundary that turns a step's outward part away, the view's row spans along an edge, and a
// fighter's ground shadow. Lookups off the defined grid (columns and rows 0 to 126) take the
// nearest cell of it.
#include "arena/stage.h"

#include "arena/actor.h"
#include "arena/scene.h"
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

using namespace arena;

namespace {

// A cell's far corners lie one column and one row on, so 126 is the last cell whose four corners
// all fall inside the 128-wide grid.
constexpr s32 kLastDefinedCell = 126;
constexpr s32 kCell = 1 << kCellShift;
constexpr s16 kKindOneDrop = 256, kKindThreeDrop = 64;
constexpr u32 kNclip = 0x4B400006;
constexpr s32 kShadowTooHigh = -4608;
constexpr s32 kShadowHalf = 144;

s32 cell_of(s32 coordinate) {
  const s32 c = coordinate >> kCellShift;
  return c < 0 ? 0 : (c > kLastDefinedCell ? kLastDefinedCell : c);
}

u32 cell_word(s32 c, s32 r) {
  return folded<u32>(at<u32>(kHeightGrid) +
                     static_cast<u32>(c + r * static_cast<s32>(kGridSide)) * 4);
}

// Y grows downward, so adding a drop lowers the corner. The kind comes from the corner's own word,
// not from the cell under the point, so floor between two kinds slopes from one level to the
// other.
s16 corner(s32 c, s32 r, bool fighter_level) {
  const u32 w = cell_word(c, r);
  s16 h = static_cast<s16>(w & 0xFFFF);
  if (fighter_level) {
    const u32 kind = (w >> kFloorKindShift) & kFloorKindMask;
    if (kind == 1) h = static_cast<s16>(h + kKindOneDrop);
    if (kind == 3) h = static_cast<s16>(h + kKindThreeDrop);
  }
  return h;
}

u32 wrap_mul(s32 a, s32 b) { return static_cast<u32>(a) * static_cast<u32>(b); }

s32 coarse_distance(const VECTOR& pos, const VECTOR& step) {
  VECTOR d = {pos.vx + step.vx - kStageCentre, 0, pos.vz + step.vz - kStageCentre, 0};
  VECTOR sq;
  Square0(address_of(&d), address_of(&sq));
  return SquareRoot0(static_cast<s32>(static_cast<u32>(sq.vx) + static_cast<u32>(sq.vz)));
}

}  // namespace

extern "C" {

// Solves the triangle's plane for y at the point's x and z. With a level normal the sum is n.vy *
// (p0.vy - p.vy), so the division and p.vy give back p0.vy. The normal stays in kGroundNormal for
// arena_stage_draw_shadow. A point off the grid is measured on the nearest cell's plane, extended.
s32 arena_stage_get_ground_height(u32 pos, s32 fighter_level) {
  const VECTOR& p = folded<VECTOR>(pos);
  const s32 c = cell_of(p.vx), r = cell_of(p.vz);
  const s16 x0 = static_cast<s16>(c * kCell), z0 = static_cast<s16>(r * kCell);
  const bool level = fighter_level != 0;
  const SVECTOR p0 = {x0, corner(c, r, level), z0, 0};
  const SVECTOR p1 = {static_cast<s16>(x0 + kCell), corner(c + 1, r + 1, level),
                      static_cast<s16>(z0 + kCell), 0};
  const SVECTOR p2 = {static_cast<s16>(x0 + kCell), corner(c + 1, r, level), z0, 0};
  const SVECTOR p3 = {x0, corner(c, r + 1, level), static_cast<s16>(z0 + kCell), 0};
  // The diagonal runs from p0 to p1: offsets (200, 50) take the triangle with p2, (50, 200) the
  // one with p3. Both are wound the same way, so their normals face the same side.
  const bool upper = (p.vx - x0) > (p.vz - z0);
  const SVECTOR& b = upper ? p1 : p3;
  const SVECTOR& cc = upper ? p2 : p1;
  model_compute_face_normal(address_of(&p0), address_of(&b), address_of(&cc), kGroundNormal);
  const SVECTOR& n = at<SVECTOR>(kGroundNormal);
  const u32 sum =
      wrap_mul(n.vx, p0.vx - p.vx) + wrap_mul(n.vy, p0.vy - p.vy) + wrap_mul(n.vz, p0.vz - p.vz);
  return static_cast<s32>(static_cast<u32>(p.vy) +
                          static_cast<u32>(qel_mips_div(static_cast<s32>(sum), n.vy)));
}

u32 arena_stage_get_ground_square(u32 pos) {
  const VECTOR& p = folded<VECTOR>(pos);
  return cell_word(cell_of(p.vx), cell_of(p.vz));
}

void arena_stage_keep_step_inside(u32 pos, u32 step, s32 limit) {
  const VECTOR& p = folded<VECTOR>(pos);
  VECTOR& st = folded<VECTOR>(step);
  if (coarse_distance(p, st) <= limit) return;
  VECTOR d = {p.vx + st.vx - kStageCentre, 0, p.vz + st.vz - kStageCentre, 0};
  SVECTOR n;
  VectorNormalS(address_of(&d), address_of(&n));
  // R turns the outward direction onto +z.
  MATRIX r = {};
  r.m[0][0] = n.vz;
  r.m[0][2] = static_cast<s16>(-n.vx);
  r.m[1][1] = 4096;
  r.m[2][0] = n.vx;
  r.m[2][2] = n.vz;
  VECTOR s;
  // The step is split while it still holds the caller's value, since the loop below overwrites it
  // in place. Clearing s.vz then leaves the part that runs along the boundary, plus y.
  ApplyMatrixLV(address_of(&r), step, address_of(&s));
  MATRIX back;
  libgte_transpose_matrix(address_of(&r), address_of(&back));
  set_rotation(address_of(&back));
  s.vz = 0;
  const s32 pull = limit + 8;
  for (bool first = true;; first = false) {
    if (!first) qel_loop_poll();
    rotate_long_vector(address_of(&s), step);
    const s32 dd = coarse_distance(p, st);
    if (dd <= limit) return;
    s.vz += pull - dd;
  }
}

// Walks the edge from its lower row to its higher one in 24.8 fixed point, leaving out the end
// row. From (10, 4) to (13, 6) the slope is 384, so row 4 gets column 10 and row 5 column 11. Rows
// below 0 are still stepped through, to keep x on the edge.
void arena_stage_widen_row_spans(s32 x1, s32 row1, s32 x2, s32 row2) {
  if (row1 == row2) return;
  s32 x, row, end, slope;
  if (row2 < row1) {
    x = x2;
    row = row2;
    end = row1;
    slope = qel_mips_div((x1 - x2) << 8, row1 - row2);
  } else {
    x = x1;
    row = row1;
    end = row2;
    slope = qel_mips_div((x2 - x1) << 8, row2 - row1);
  }
  x <<= 8;
  const u32 left = at<u32>(kSpanLeftColumns), right = at<u32>(kSpanRightColumns);
  for (; row < end; row++, x += slope) {
    if (row > static_cast<s32>(kGridSide) - 1) return;
    if (row >= 0) {
      s32 column = x >> 8;
      u8& l = folded<u8>(left + static_cast<u32>(row));
      u8& rr = folded<u8>(right + static_cast<u32>(row));
      if (column < l) {
        const s32 limit = at<u8>(kRowLeftLimits + static_cast<u32>(row));
        column = column > limit ? column : limit;
        l = static_cast<u8>(column);
      }
      if (column > rr) {
        // The right column is exclusive, as the ground drawing stops before it, so one past the
        // limit still lets the limit's own cell be drawn.
        const s32 limit = at<u8>(kRowRightLimits + static_cast<u32>(row)) + 1;
        rr = static_cast<u8>(column < limit ? column : limit);
      }
    }
    qel_loop_poll();
  }
}

void arena_stage_draw_shadow(u32 actor, u32 ot, u32 view) {
  Actor& a = folded<Actor>(actor);
  if (((a.flags >> kActorFloorKindShift) & kFloorKindMask) == 1) return;
  const s32 l = a.unk92C.vy + a.home.vy;
  if (l <= kShadowTooHigh) return;
  // The shadow shrinks with height: 144 at l = 0 and 1 at l = -4607. The cut at -4608 above keeps
  // the half-size positive.
  const s16 s = static_cast<s16>(kShadowHalf + l / 32);
  VECTOR m = {(a.unk92C.vx + a.home.vx) / 2, 0, (a.unk92C.vz + a.home.vz) / 2, 0};
  // This call must come before the normal is used below, as it is what fills kGroundNormal. With
  // m.vy at 0 the result is the floor's own y, without the floor-kind drops.
  const s32 h = arena_stage_get_ground_height(address_of(&m), 0);
  const SVECTOR& n = at<SVECTOR>(kGroundNormal);
  const SVECTOR corners[4] = {{static_cast<s16>(-s), 0, static_cast<s16>(-s), 0},
                              {static_cast<s16>(-s), 0, s, 0},
                              {s, 0, static_cast<s16>(-s), 0},
                              {s, 0, s, 0}};
  MATRIX local = {};
  // The corners have y = 0, so x and z pass through unchanged and only the normal's x and z parts
  // tilt the flat quad to the slope.
  local.m[0][0] = 4096;
  local.m[1][0] = n.vx;
  local.m[1][1] = n.vy;
  local.m[1][2] = n.vz;
  local.m[2][2] = 4096;
  const VECTOR& origin = at<VECTOR>(kViewOrigin);
  local.t[0] = m.vx - origin.vx;
  local.t[1] = h;
  local.t[2] = m.vz - origin.vz;
  CompMatrix(view, address_of(&local), address_of(&local));
  qel_gte_SetRotMatrix(address_of(&local));
  qel_gte_SetTransMatrix(address_of(&local));
  qel_gte_ldv3c(address_of(&corners[0]));
  qel_gte_rtpt();
  qel_gte_execute(kNclip);
  s32 facing = 0;
  qel_gte_stopz(address_of(&facing));
  if (facing < 0) return;
  POLY_FT4& q = a.backdrop[at<u8>(kBufferIndex) & 1];
  s32 z[4];
  // The first three corners must be stored before the fourth is projected, because RTPS pushes the
  // GTE's screen and depth queues along.
  qel_gte_stsz3(address_of(&z[0]), address_of(&z[1]), address_of(&z[2]));
  qel_gte_stsxy3(address_of(&q.x0), address_of(&q.x1), address_of(&q.x2));
  qel_gte_ldv0(address_of(&corners[3]));
  qel_gte_rtps();
  qel_gte_stsz(address_of(&z[3]));
  qel_gte_stsxy2(address_of(&q.x3));
  s32 nearest = z[0];
  for (s32 d : z) nearest = d < nearest ? d : nearest;
  AddPrim(ot + static_cast<u32>(nearest >> 4) * 4, address_of(&q));
}

}  // extern "C"
