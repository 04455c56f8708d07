// The view's stage phase: the frame's stage colours (fog, back and model colours, the sky's
// gradient, the clear tiles), the eighth of the wall circle that faces the camera, the fighters'
// shadows, the fan of ground cells the camera can see widened into the row spans, and the ground
// drawn two triangles a cell through the ground packet routines, each grid point's perspective
// step taken once and kept for the triangles sharing it. The spans come from the stage's
// row limits (disc data): a span is cut to the cells that exist, columns 0 to 126, so the ground
// never reads past a row nor writes past the packet area sized for every cell.
#include "arena/actor.h"
#include "arena/scene.h"
#include "arena/stage.h"
#include "gte/gte.h"
#include "hooks/scene.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"

using namespace arena;

namespace {

constexpr s32 kWallRadius = 16256;
constexpr s16 kWallFoot = 0, kWallMiddle = -656, kWallTop = -1312;
constexpr s32 kWallSegments = 32;
constexpr s32 kWallFarthest = 7167;
constexpr u32 kWallTag = 9u << 24;
constexpr u32 kWallCode = 0x2C, kWallColourCode = 0x28, kGroundColourCode = 0x24;
constexpr u32 kCorners = 0x1F800100;    // A, B, C, D of the cell being drawn
constexpr u32 kDrawTable = 0x1F800120;  // the draw table's copy: 4 UV groups of 4
constexpr u32 kTextureWords = 0x1F800140;
constexpr u32 kDrawTableBytes = 48;
constexpr u32 kRows = 128;

u8 buffer() { return at<u8>(kBufferIndex) & 1; }

s16 low(s32 v) { return static_cast<s16>(v); }

// Environment colours for this frame and the next frame's fighters.
void set_colours() {
  const u32 record = kStageColorTable + kStageRecordBytes * at<u8>(kStageIndex);
  at<u32>(kStageEnvironment) = record;
  const Environment& e = folded<Environment>(record);
  at<s32>(kViewBackR) = e.ambient[0];
  at<s32>(kViewBackG) = e.ambient[1];
  at<s32>(kViewBackB) = e.ambient[2];
  model_set_color(e.back[0], e.back[1], e.back[2]);
  SetFarColor(e.bottom[0], e.bottom[1], e.bottom[2]);
  for (u32 b = 0; b < 2; b++) {
    POLY_G4& sky = at<POLY_G4>(kSkyGradients + b * sizeof(POLY_G4));
    sky.r0 = sky.r1 = e.top[0];
    sky.g0 = sky.g1 = e.top[1];
    sky.b0 = sky.b1 = e.top[2];
    sky.r2 = sky.r3 = e.bottom[0];
    sky.g2 = sky.g3 = e.bottom[1];
    sky.b2 = sky.b3 = e.bottom[2];
    const u32 tile = display_buffer(b) + __builtin_offsetof(ArenaDisplayBuffer, screen_tile) + 4;
    for (u32 k = 0; k < 3; k++) at<u8>(tile + k) = e.bottom[k];
  }
  SetFogNearFar(2048, 6144, 192);
}

void load_model_colour(u8 code) {
  at<u8>(models::kModelColor + 3) = code;
  qel_gte_ldrgb(models::kModelColor);
}

// A wall point at angle t and height y, relative to the view origin in x and z.
SVECTOR wall_point(s32 t, s16 y, const VECTOR& origin) {
  return {low(kWallRadius - origin.vx + ((gpu_get_sin(t) * kWallRadius) >> 12)), y,
          low(kWallRadius - origin.vz + ((gpu_get_cos(t) * kWallRadius) >> 12)), 0};
}

u32 sxy(u32 slot) { return static_cast<u32>(gte::data(gte::SXY0 + slot)); }

void put_corners(POLY_FT4& q, const u32 (&xy)[4]) {
  for (u32 k = 0; k < 4; k++) folded<u32>(address_of(&q) + 8 + 8 * k) = xy[k];
}

void draw_walls(u32 ot) {
  const VECTOR& origin = at<VECTOR>(kViewOrigin);
  const VECTOR& camera = at<VECTOR>(kCameraPosition);
  const u32 quads = at<u32>(kWallQuads + 4 * buffer());
  const s32 a = ratan2(camera.vx - kStageCentre, camera.vz - kStageCentre) & 0xFFF0;
  for (s32 i = 0; i < kWallSegments; i++) {
    qel_loop_poll();
    const s32 t = a - 240 + 16 * i, t0 = t - 16;
    const SVECTOR near[3] = {wall_point(t0, kWallFoot, origin), wall_point(t, kWallFoot, origin),
                             wall_point(t0, kWallMiddle, origin)};
    qel_gte_ldv3(address_of(&near[0]), address_of(&near[1]), address_of(&near[2]));
    qel_gte_rtpt();
    const u32 foot0 = sxy(0), foot1 = sxy(1), middle0 = sxy(2);
    s32 zmax = gte::data(gte::SZ1);
    if (gte::data(gte::SZ2) > zmax) zmax = gte::data(gte::SZ2);
    if (gte::data(gte::SZ3) > zmax) zmax = gte::data(gte::SZ3);
    qel_gte_dpcs();
    const u32 colour = (static_cast<u32>(gte::data(gte::RGB2)) & 0xFFFFFF) | kWallCode << 24;
    const SVECTOR far[3] = {wall_point(t, kWallMiddle, origin), wall_point(t0, kWallTop, origin),
                            wall_point(t, kWallTop, origin)};
    qel_gte_ldv3(address_of(&far[0]), address_of(&far[1]), address_of(&far[2]));
    qel_gte_rtpt();
    if (gte::data(gte::SZ3) > zmax) zmax = gte::data(gte::SZ3);
    if (zmax > kWallFarthest) continue;
    const u32 middle1 = sxy(0), top0 = sxy(1), top1 = sxy(2);
    POLY_FT4& lower = folded<POLY_FT4>(quads + static_cast<u32>(2 * i) * sizeof(POLY_FT4));
    POLY_FT4& upper = folded<POLY_FT4>(quads + static_cast<u32>(2 * i + 1) * sizeof(POLY_FT4));
    put_corners(lower, {foot0, foot1, middle0, middle1});
    put_corners(upper, {middle0, middle1, top0, top1});
    const u32 entry = ot + static_cast<u32>(zmax >> 4) * 4;
    POLY_FT4* const both[2] = {&lower, &upper};
    for (POLY_FT4* q : both) {
      folded<u32>(address_of(q) + 4) = colour;
      q->tag = (q->tag & 0xFFFFFF) | kWallTag;
      AddPrim(entry, address_of(q));
    }
  }
}

// The fan of cells in front of the camera, widened into the row spans edge by edge.
struct Cell {
  s32 x, z;
};

void widen_fan(const Cell* points, u32 count) {
  for (u32 k = 0; k + 1 < count; k++) {
    arena_stage_widen_row_spans(points[k].x, points[k].z, points[k + 1].x, points[k + 1].z);
    qel_loop_poll();
  }
  arena_stage_widen_row_spans(points[0].x, points[0].z, points[count - 1].x, points[count - 1].z);
  qel_loop_poll();
}

void mark_visible_cells() {
  const u32 right = at<u32>(kSpanRightColumns), left = at<u32>(kSpanLeftColumns);
  for (u32 r = 0; r < kRows; r++) {
    folded<u8>(right + r) = 0;
    folded<u8>(left + r) = 255;
    qel_loop_poll();
  }
  const VECTOR& camera = at<VECTOR>(kCameraPosition);
  const VECTOR& focus = at<VECTOR>(kCameraFocus);
  const s32 cx = camera.vx >> kCellShift, cz = camera.vz >> kCellShift;
  const s32 h = ratan2(camera.vx - focus.vx, camera.vz - focus.vz);
  const auto f = [&](s32 t, s32 n) {
    return Cell{cx + ((gpu_get_sin(t) * n) >> 12), cz + ((gpu_get_cos(t) * n) >> 12)};
  };
  if (at<s32>(kNarrowFan) != 0) {
    const Cell p[5] = {f(h + 256, 16), f(h + 1930, 32), f(h + 2047, 32), f(h + 2164, 32),
                       f(h - 256, 16)};
    widen_fan(p, 5);
  } else {
    Cell q[8];
    q[0] = f(h + 640, 10);
    for (s32 i = 0; i < 6; i++) q[1 + i] = f(h + 1408 + 256 * i, 24);
    q[7] = f(h - 640, 10);
    widen_fan(q, 8);
  }
}

s16 height_at(u32 grid, u32 r, u32 c) { return folded<s16>(grid + 512 * r + 4 * c); }

struct GroundRow {
  u32 ot;
  u32 start;  // the row's first packet address, 24 bits
};

// A grid point's perspective step is the same in each of the six triangles that share it, as
// the view stays put over the pass: each is kept from its first triangle on. Grid line g's
// points are kept in half g & 1, each entry marked with the line it holds plus one, so that a
// row's two lines never share a half; the marks start cleared every pass.
struct KeptPoints {
  KeptProjection point[2][kRows];
  u8 line[2][kRows];
};

void forget_points(KeptPoints& kept) {
  for (u32 h = 0; h < 2; h++) {
    for (u32 c = 0; c < kRows; c++) kept.line[h][c] = 0;
  }
}

// The kept step of grid point (line, column), whose short vector is at `vertex`.
u32 kept_point(KeptPoints& kept, u32 line, u32 column, u32 vertex) {
  KeptProjection& k = kept.point[line & 1][column];
  u8& mark = kept.line[line & 1][column];
  if (mark != line + 1) {
    qel_gte_project_kept(vertex, address_of(&k));
    mark = static_cast<u8>(line + 1);
  }
  return address_of(&k);
}

void ground_triangle(const GroundRow& row, u32& p, u32 v0, u32 v1, u32 v2, u32 k0, u32 k1, u32 k2,
                     u16 uv_offset, u32 uv_group, u32 tex_word, u32 uv1, u32 uv2) {
  qel_gte_rtpt_kept_nclip(v0, v1, v2, k0, k1, k2);
  if (gte::data(gte::MAC0) > 0) {
    qel_ground_packet(row.ot, address_of(&p), uv_offset, uv_group, tex_word, uv1, uv2);
  } else {
    qel_ground_sliver(row.start, p, uv_offset, uv_group, tex_word, uv1, uv2);
  }
}

void draw_ground_cell(const GroundRow& row, u32& p, u32 grid, u32 r, u32 c, KeptPoints& kept) {
  const VECTOR& focus = at<VECTOR>(kCameraFocus);
  const s16 x0 = low(256 * static_cast<s32>(c) - focus.vx),
            z0 = low(256 * static_cast<s32>(r) - focus.vz);
  const s16 x1 = low(x0 + 256), z1 = low(z0 + 256);
  SVECTOR* v = &at<SVECTOR>(kCorners);
  v[0] = {x0, height_at(grid, r, c), z0, 0};          // A
  v[1] = {x1, height_at(grid, r + 1, c + 1), z1, 0};  // B
  v[2] = {x1, height_at(grid, r, c + 1), z0, 0};      // C
  v[3] = {x0, height_at(grid, r + 1, c), z1, 0};      // D
  const u32 w = folded<u32>(grid + 512 * r + 4 * c);
  const u16 uv_offset = static_cast<u16>((w >> 16) & 0xF0F0);
  const u32 uv_group = kDrawTable + 8 * ((w >> 16) & 3);
  const u32 tex_word = at<u32>(kTextureWords + 4 * ((w >> 18) & 3));
  const u32 a = kCorners, b = kCorners + 8, cc = kCorners + 16, d = kCorners + 24;
  const u32 ka = kept_point(kept, r, c, a), kb = kept_point(kept, r + 1, c + 1, b);
  const u32 kc = kept_point(kept, r, c + 1, cc), kd = kept_point(kept, r + 1, c, d);
  ground_triangle(row, p, a, b, cc, ka, kb, kc, uv_offset, uv_group, tex_word, 6, 2);
  ground_triangle(row, p, a, d, b, ka, kd, kb, uv_offset, uv_group, tex_word, 4, 6);
}

// Records of this pass still tied to the area's end (made where no packet followed) go with
// the last packet written; without any packet the pass's records go.
void settle_reveals(u32 n0, u32 area, u32 p) {
  WideViewSettings& wide = scene::wide_view();
  const u32 e = p & 0xFFFFFF;
  const u32 bytes = e - (area & 0xFFFFFF);
  if (bytes <= 31) {
    wide.reveal_count = n0;
    return;
  }
  u32 made = wide.reveal_count - n0;
  if (made > scene::kRingEntries) made = scene::kRingEntries;
  for (u32 k = 0; k < made; k++) {
    RevealEntry& r =
        at<RevealEntry>(scene::kReveals + ((n0 + k) & scene::kRingMask) * scene::kRevealBytes);
    if (r.link == e) r.link = e - kGroundPacketBytes;
  }
  at<s32>(models::kDrawnPrimitiveCount) += static_cast<s32>(bytes / kGroundPacketBytes);
}

void draw_ground(u32 ot) {
  load_model_colour(kGroundColourCode);
  for (u32 k = 0; k < kDrawTableBytes; k += 4)
    at<u32>(kDrawTable + k) = at<u32>(kGroundDrawTable + k);
  const u32 area = at<u32>(kGroundPackets + 4 * buffer());
  u32 p = area;
  const u32 n0 = scene::wide_view().reveal_count;
  const u32 grid = at<u32>(kHeightGrid);
  const u32 right = at<u32>(kSpanRightColumns), left = at<u32>(kSpanLeftColumns);
  KeptPoints kept;
  forget_points(kept);
  for (u32 r = 0; r <= static_cast<u32>(kLastGroundCell); r++) {
    u32 end = folded<u8>(right + r);
    const u32 first = folded<u8>(left + r);
    if (end > static_cast<u32>(kLastGroundCell) + 1) end = kLastGroundCell + 1;
    if (end == 0 || end <= first) continue;
    at<s32>(models::kSubmittedPrimitiveCount) += static_cast<s32>(end - first);
    const GroundRow row{ot, p & 0xFFFFFF};
    for (u32 c = first; c < end; c++) draw_ground_cell(row, p, grid, r, c, kept);
  }
  settle_reveals(n0, area, p);
}

}  // namespace

extern "C" {

void arena_view_draw_stage(u32 view) {
  const VECTOR& origin = at<VECTOR>(kViewOrigin);
  MATRIX stage = at<MATRIX>(kIdentityMatrix);
  stage.t[0] = 0;
  stage.t[1] = -origin.vy;
  stage.t[2] = 0;
  CompMatrix(view, address_of(&stage), address_of(&stage));
  qel_gte_SetRotMatrix(address_of(&stage));
  qel_gte_SetTransMatrix(address_of(&stage));
  set_colours();
  load_model_colour(kWallColourCode);
  const u32 ot = at<u32>(kLayerOt);
  draw_walls(ot);
  arena_stage_draw_shadow(kFirstActor, ot, address_of(&stage));
  arena_stage_draw_shadow(kSecondActor, ot, address_of(&stage));
  qel_gte_SetRotMatrix(address_of(&stage));
  qel_gte_SetTransMatrix(address_of(&stage));
  mark_visible_cells();
  draw_ground(ot);
}

}  // extern "C"
