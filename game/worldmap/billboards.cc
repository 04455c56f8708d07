// The billboards: each terrain block's list of points in the area data, drawn each frame over
// the 5 x 5 visible window as one screen-facing quad a point, faded by depth through one of 16
// palettes; the points the picture drops at its edges are offered to the widened view.
#include "gte/gte.h"
#include "hooks/scene.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "worldmap/effects.h"
#include "worldmap/saved_gte.h"

namespace {

using namespace worldmap;

constexpr s32 kFarDepth = 0xDFF;
constexpr u32 kProjectionError = 0x80000000;
constexpr u32 kBelowPicture = 0x00D7FFFF;
constexpr u32 kPalettes = 16;
constexpr u32 kKeptShape = 9;  // the primitive's words a kept record holds

// The scratchpad work area.
constexpr u32 kCorners = 0x1F800000;     // SVECTOR[4]
constexpr u32 kViewVector = 0x1F800020;  // SVECTOR
constexpr u32 kCameraCopy = 0x1F800028;  // MATRIX
constexpr u32 kRoll = 0x1F800048;        // MATRIX
constexpr u32 kCluts = 0x1F800068;       // u16[16]

constexpr SVECTOR kShape[4] = {{-24, -72, 0, 0}, {24, -72, 0, 0}, {-24, 0, 0, 0}, {24, 0, 0, 0}};

u32 flag() { return static_cast<u32>(gte::control(31)); }

u16 palette(s32 ir0) {
  const u32 n = ir0 < 0 || ir0 > 4095 ? kPalettes - 1 : static_cast<u32>(ir0) >> 8;
  return at<u16>(kCluts + 2 * n);
}

// Offsets the short way round the wrapped world.
s32 wrapped(s32 d, s32 width) {
  if (d < -16384) d += width;
  if (d > 16383) d -= width;
  return d;
}

struct Frame {
  u32 quads;
  u32 ot;
  s32 cx, cz, wx, wz;
  s32 count;
};

// The widened view's offer of a point the picture drops: its fourth corner projected with the
// coprocessor's state kept, then a kept record of the quad when the widened view sees it.
void offer(const Frame& f, const u32* xy, s32 depth) {
  if (at<u32>(scene::kWideView + 4) == 0) return;
  SavedGte saved;
  save_gte(saved);
  gte::control(31) = 0;
  qel_gte_ldv0(kCorners + 24);
  qel_gte_rtps();
  const s32 ir0 = gte::data(gte::IR0);
  const u32 xy3 = static_cast<u32>(gte::data(gte::SXY2));
  restore_gte(saved);
  if (qel_present_face_visible(scene::projection_count(), 4, kScreenWidth, kScreenHeight) != 1)
    return;
  const u32 quad = f.quads + kPolyFt4Bytes * static_cast<u32>(f.count);
  u32 words[kKeptShape];
  for (u32 k = 0; k < kKeptShape; k++) words[k] = folded<u32>(quad + 4 + 4 * k);
  words[1] = xy[0], words[3] = xy[1], words[5] = xy[2], words[7] = xy3;
  words[2] = (words[2] & 0xFFFF) | static_cast<u32>(palette(ir0)) << 16;
  scene::write_reveal(scene::slot_link(f.ot + 4 * static_cast<u32>(depth >> 4)), 4,
                      scene::projection_count(), words, kKeptShape);
}

// Stores screen word `xy` at `address`, linked to the projection the serial names.
void store_linked_as(u32 address, u32 xy, u32 serial) {
  const s32 kept_xy = gte::data(gte::SXY0);
  const u32 kept_serial = at<u32>(gte::kSerials);
  gte::data(gte::SXY0) = static_cast<s32>(xy);
  at<u32>(gte::kSerials) = serial;
  qel_gte_store_linked(address, 0);
  gte::data(gte::SXY0) = kept_xy;
  at<u32>(gte::kSerials) = kept_serial;
}

void draw_point(Frame& f, const SVECTOR& point) {
  const s32 dx = wrapped(point.vx - f.cx, f.wx), dz = wrapped(point.vz - f.cz, f.wz);
  at<SVECTOR>(kViewVector) = {static_cast<s16>(dx), point.vy, static_cast<s16>(-dz), 0};
  qel_gte_SetRotMatrix(kCameraCopy);
  qel_gte_ldv0(kViewVector);
  qel_gte_rtv0();
  MATRIX& roll = at<MATRIX>(kRoll);
  const MATRIX& camera = at<MATRIX>(kCameraCopy);
  for (u32 i = 0; i < 3; i++)
    roll.t[i] = static_cast<s32>(static_cast<u32>(gte::data(gte::MAC1 + i)) +
                                 static_cast<u32>(camera.t[i]));
  qel_gte_SetRotMatrix(kRoll);
  qel_gte_SetTransMatrix(kRoll);
  gte::control(31) = 0;
  qel_gte_ldv3c(kCorners);
  qel_gte_rtpt();
  if ((flag() & kProjectionError) != 0) return;
  const u32 xy[3] = {static_cast<u32>(gte::data(gte::SXY0)), static_cast<u32>(gte::data(gte::SXY1)),
                     static_cast<u32>(gte::data(gte::SXY2))};
  const u32 first_serial = at<u32>(gte::kSerials);
  const s32 depth = gte::data(gte::SZ3);
  bool beside = true, beyond = true;
  for (u32 k = 0; k < 3; k++) {
    beside = beside && (xy[k] & 0xFFFF) >= static_cast<u32>(kScreenWidth);
    beyond = beyond && xy[k] > kBelowPicture;
  }
  if (beside || beyond) {
    if (depth <= kFarDepth) offer(f, xy, depth);
    return;
  }
  if (depth > kFarDepth) return;
  qel_gte_ldv0(kCorners + 24);
  qel_gte_rtps();
  const u32 quad = f.quads + kPolyFt4Bytes * static_cast<u32>(f.count);
  store_linked_as(quad + 8, xy[0], first_serial);
  qel_gte_stsxy3(quad + 16, quad + 24, quad + 32);
  folded<POLY_FT4>(quad).clut = palette(gte::data(gte::IR0));
  const u32 entry = f.ot + 4 * static_cast<u32>(depth >> 4);
  folded<u32>(quad) = folded<u32>(entry) | 0x09000000;
  folded<u32>(entry) = quad & 0xFFFFFF;
  f.count += 1;
}

}  // namespace

extern "C" {

// The section may hold fewer than the 256 lists: only those it holds are made addresses, so a
// short one leaves the next section as it is.
void worldmap_billboards_resolve_lists() {
  const u32 table = cell(worldmap_billboard_lists);
  const u32 held = worldmap_area_section_bytes(table) / sizeof(BillboardList);
  const u32 lists = held < kBillboardLists ? held : kBillboardLists;
  for (u32 b = 0; b < lists; b++) {
    BillboardList& list = folded<BillboardList>(table + sizeof(BillboardList) * b);
    if (list.points != 0) list.points += table;
  }
  for (u32 i = 0; i < kPalettes; i++)
    at<u16>(worldmap_billboard_cluts + 2 * i) = GetClut(240, 496 + static_cast<s32>(i));
}

void worldmap_billboards_draw() {
  for (u32 k = 0; k < 4; k++) at<SVECTOR>(kCorners + 8 * k) = kShape[k];
  at<MATRIX>(kCameraCopy) = at<MATRIX>(worldmap_camera_matrix);
  at<MATRIX>(kRoll) = at<MATRIX>(worldmap_identity_matrix);
  RotMatrixZ(-at<SVECTOR>(worldmap_camera_angle).vz, kRoll);
  for (u32 i = 0; i < kPalettes; i++)
    at<u16>(kCluts + 2 * i) = at<u16>(worldmap_billboard_cluts + 2 * i);
  cell(worldmap_billboard_quad_count) = 0;
  const VECTOR& target = at<Camera>(worldmap_camera).target;
  Frame f{cell(worldmap_billboard_quads + 4 * static_cast<u32>(display_buffer_index() & 1)),
          folded<DisplayBuffer>(cell(worldmap_current_display_buffer)).ot,
          target.vx >> 12,
          target.vz >> 12,
          blocks_x() * kBlockUnits,
          blocks_z() * kBlockUnits,
          0};
  const SVECTOR& first = camera_block_cell();
  const u32 lists = cell(worldmap_billboard_lists);
  for (s32 r = 0; r < 5; r++) {
    for (s32 c = 0; c < 5; c++) {
      if (at<s16>(worldmap_terrain_visible_blocks + 2 * static_cast<u32>(r * 5 + c)) == -1)
        continue;
      // The window's corner comes from game memory: a window past the grid names no block.
      const s32 row = first.vz + r, column = first.vx + c;
      if (row < 0 || row >= kGridSide || column < 0 || column >= kGridSide) continue;
      const s32 block = grid().cells[row * kGridSide + column];
      if (!in_block_table(block)) continue;
      const BillboardList& list =
          folded<BillboardList>(lists + sizeof(BillboardList) * static_cast<u32>(block));
      for (s32 k = 0; k < list.count && f.count < kBillboardQuadLimit; k++) {
        draw_point(f, folded<SVECTOR>(list.points + 8 * static_cast<u32>(k)));
        qel_loop_poll();
      }
      cell(worldmap_billboard_quad_count) = static_cast<u32>(f.count);
    }
  }
}

}  // extern "C"
