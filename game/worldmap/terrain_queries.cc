// The terrain's cells and surface queries: the cell word and attribute under a point, its layer
// by the shape's dividing line, whether a movement mode may enter a layer, and the ground's and
// the water's height and slope on the cell's two triangles.
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

constexpr s32 kFineSpan = 65536;   // a cell in fine units (1/512 world unit)
constexpr s32 kFineHeight = 4096;  // one raw height unit in fine units
constexpr s32 kTerrainStep = 16;   // a cell's side in raw height units
constexpr s32 kWaveStep = 128;     // a cell's side in world units
constexpr s32 kWaveCornerStep = 512;
constexpr s32 kWaveShift = 19;

s32 fine(s32 coordinate) { return (coordinate / 8) & 0xFFFF; }

// The block holding the point, by the area's row of blocks; a number past the block table (a
// point outside the area, or an area wider than the table) reads the first block, never the
// globals around the table.
u32 block_at(s32 x, s32 z) {
  const s16 n = static_cast<s16>((x >> 20) / 8 + blocks_x() * ((z >> 20) / 8));
  return cell(worldmap_terrain_blocks + 4 * static_cast<u32>(in_block_table(n) ? n : 0));
}

s32 height_at(u32 cell_word) { return folded<TerrainCell>(cell_word).height; }

const VECTOR& table_vector(u32 table, u32 index) {
  return at<VECTOR>(table + sizeof(VECTOR) * (index & 15));
}

// The cell's four corner heights, in the unit of the caller's triangle frame.
struct Corners {
  s32 h00, h01, h10, h11;
  bool split;
};

// A cell's two triangles: cut along the split diagonal, (V00, V11, V10) toward the far z corner
// and (V00, V01, V11) toward the far x corner; cut along the other, (V01, V10, V00) around the
// low corner and (V01, V11, V10) around the far one.
enum class Triangle { kSplitFarZ, kSplitFarX, kClearLow, kClearFar };

Triangle triangle_of(bool split, s32 px, s32 pz) {
  if (split) {
    const VECTOR& d = table_vector(worldmap_terrain_diagonal_normals, 1);
    return px * d.vx - pz * d.vz < 0 ? Triangle::kSplitFarZ : Triangle::kSplitFarX;
  }
  const VECTOR& d = table_vector(worldmap_terrain_diagonal_normals, 0);
  return d.vx * (px - kFineSpan) - pz * d.vz < 0 ? Triangle::kClearLow : Triangle::kClearFar;
}

// The unit normal of the triangle, from its two edges in a frame whose cell side is `step`
// (x along the columns, z against the rows).
VECTOR triangle_normal(Triangle t, const Corners& c, s32 step) {
  VECTOR e1{}, e2{};
  switch (t) {
    case Triangle::kSplitFarZ:
      e1 = {step, c.h11 - c.h00, -step, 0};
      e2 = {0, c.h10 - c.h00, -step, 0};
      break;
    case Triangle::kSplitFarX:
      e1 = {step, c.h01 - c.h00, 0, 0};
      e2 = {step, c.h11 - c.h00, -step, 0};
      break;
    case Triangle::kClearLow:
      e1 = {-step, c.h10 - c.h01, -step, 0};
      e2 = {-step, c.h00 - c.h01, 0, 0};
      break;
    case Triangle::kClearFar:
      e1 = {0, c.h11 - c.h01, -step, 0};
      e2 = {-step, c.h10 - c.h01, -step, 0};
      break;
  }
  VECTOR n{};
  OuterProduct0(address_of(&e2), address_of(&e1), address_of(&n));
  VectorNormal(address_of(&n), address_of(&n));
  return n;
}

Corners ground_corners(u32 cell_word) {
  return {height_at(cell_word), height_at(cell_word + 4), height_at(cell_word + kCellRowBytes),
          height_at(cell_word + kCellRowBytes + 4), folded<TerrainCell>(cell_word).split != 0};
}

// A triangle frame: the cell's side in the edge vectors, the far corner's x on the plane and
// a raw corner height's size on the plane.
struct Frame {
  s32 step;
  s32 far_x;
  s32 height_scale;
};
constexpr Frame kGroundFrame{kTerrainStep, kFineSpan, kFineHeight};
constexpr Frame kWaveFrame{kWaveStep, kWaveStep, 1};

// The y at (x, -, z) on the plane of the point's triangle, which passes through the split's
// corner: the low corner when split, else the far corner in x.
s32 plane_y(const Corners& c, const Frame& f, s32 x, s32 z, s32 px, s32 pz) {
  VECTOR n = triangle_normal(triangle_of(c.split, px, pz), c, f.step);
  VECTOR plane = c.split ? VECTOR{0, c.h00 * f.height_scale, 0, 0}
                         : VECTOR{f.far_x, c.h01 * f.height_scale, 0, 0};
  VECTOR point{x, 0, z, 0};
  worldmap_set_height_on_plane(address_of(&point), address_of(&plane), address_of(&n));
  return point.vy;
}

}  // namespace

extern "C" {

u32 worldmap_terrain_get_cell(s32 x, s32 z) {
  const u32 qx = static_cast<u32>(x >> 22) & 1, qz = static_cast<u32>(z >> 22) & 1;
  const s32 k = (((x >> 12) & 2047) - 1024 * static_cast<s32>(qx)) >> 7;
  const s32 r = (((z >> 12) & 2047) - 1024 * static_cast<s32>(qz)) >> 7;
  return block_at(x, z) + kQuarterBytes * (qx + 2 * qz) + kCellRowBytes * static_cast<u32>(r) +
         4 * static_cast<u32>(k);
}

s16 worldmap_terrain_get_attribute(u32 position) {
  const VECTOR& p = folded<VECTOR>(position);
  const u32 row = static_cast<u32>(p.vz >> kCellShift) & 15,
            column = static_cast<u32>(p.vx >> kCellShift) & 15;
  return folded<s16>(block_at(p.vx, p.vz) + kAttributeGrid + 32 * row + 2 * column);
}

s32 worldmap_terrain_get_layer(u32 position) {
  const VECTOR& p = folded<VECTOR>(position);
  const s16 a = worldmap_terrain_get_attribute(position);
  const u32 shape = static_cast<u32>(a) & 15;
  const VECTOR& point = table_vector(worldmap_terrain_split_points, shape);
  const VECTOR& normal = table_vector(worldmap_terrain_split_normals, shape);
  const s32 s =
      (((fine(p.vx) - point.vx) * normal.vx) >> 12) + (((fine(p.vz) - point.vz) * normal.vz) >> 12);
  return s > 0 ? (a >> 4) & 7 : (a >> 7) & 7;
}

s16 worldmap_terrain_can_mode_enter_layer(s32 mode, s32 layer) {
  return folded<s16>(worldmap_terrain_passable_layers + static_cast<u32>(16 * mode + 2 * layer));
}

void worldmap_set_height_on_plane(u32 point, u32 plane_point, u32 normal) {
  VECTOR& p = folded<VECTOR>(point);
  const VECTOR& q = folded<VECTOR>(plane_point);
  const VECTOR& n = folded<VECTOR>(normal);
  p.vy = q.vy + qel_mips_div(n.vz * (q.vz - p.vz) + n.vx * (q.vx - p.vx), n.vy);
}

void worldmap_terrain_get_normal(u32 normal, s32 x, s32 z) {
  const Corners corners = ground_corners(worldmap_terrain_get_cell(x, z));
  const VECTOR n =
      triangle_normal(triangle_of(corners.split, fine(x), fine(z)), corners, kTerrainStep);
  VECTOR& out = folded<VECTOR>(normal);
  out.vx = n.vx;
  out.vy = n.vy;
  out.vz = n.vz;
}

s32 worldmap_terrain_get_height(s32 x, s32 z) {
  const Corners corners = ground_corners(worldmap_terrain_get_cell(x, z));
  const s32 px = fine(x), pz = fine(z);
  return plane_y(corners, kGroundFrame, px, -pz, px, pz) * 8;
}

s32 worldmap_terrain_get_wave_height(s32 x, s32 z) {
  const s32 column = (x >> kCellShift) & 7, row = (z >> kCellShift) & 7;
  const s32 phase_x = word(worldmap_wave_phase_x), phase_z = word(worldmap_wave_phase_z);
  const auto wave = [&](s32 dr, s32 dk) {
    return (gpu_get_sin(phase_x + kWaveCornerStep * (column + dk)) *
            gpu_get_sin(phase_z + kWaveCornerStep * (row + dr))) >>
           kWaveShift;
  };
  const Corners raw = ground_corners(worldmap_terrain_get_cell(x, z));
  const Corners corners{8 * raw.h00 + wave(0, 0), 8 * raw.h01 + wave(0, 1),
                        8 * raw.h10 + wave(1, 0), 8 * raw.h11 + wave(1, 1), raw.split};
  return plane_y(corners, kWaveFrame, (x >> 12) & 127, -((z >> 12) & 127), fine(x), fine(z)) << 12;
}

}  // extern "C"
