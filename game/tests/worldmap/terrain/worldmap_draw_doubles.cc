// Doubles of the hooks the terrain drawing calls: the triangle step logs each triangle (its cell,
// texture corners, the three loaded vertices, the count it was called at, and whether both
// scratch tables held the area's palettes and pages at that call) and draws it into the held
// packet, or reports a projection error for cells with bit 31 set and leaves out cells with bit
// 30 set; the reveal hook counts its calls, the widened view's square test logs its arguments.
#include "gte/gte.h"
#include "hooks/reveals.h"
#include "hooks/scene.h"
#include "worldmap/worldmap.h"
#include "worldmap_queries_ids.h"

using namespace worldmap_queries_test;

namespace {

bool tables_hold_the_area() {
  for (u32 k = 0; k < 64; k++) {
    if (at<u16>(reveal::worldmap::kFogPalettes + 2 * k) !=
        at<u16>(worldmap::worldmap_terrain_cluts + 2 * k)) {
      return false;
    }
  }
  for (u32 k = 0; k < 7; k++) {
    if (at<u16>(reveal::worldmap::kGroundPages + 2 * k) !=
        at<u16>(worldmap::worldmap_terrain_tpages + 2 * k)) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" {

u32 qel_terrain_triangle(u32 attribute, u32 ot, u32 packet_pointer, u32 drawn_counter, u32 uv0,
                         u32 uv1, u32 uv2) {
  (void)ot;
  u32& logged = at<u32>(kTriangleCount);
  const u32 count = folded<u32>(drawn_counter);
  if (logged < kTriangleCapacity) {
    TriangleRecord& r = at<TriangleRecord>(kTriangles + sizeof(TriangleRecord) * logged);
    r.cell = attribute;
    r.uv01 = (uv0 & 0xFFFF) | (uv1 & 0xFFFF) << 16;
    r.uv2_tables = (uv2 & 0xFFFF) | (tables_hold_the_area() ? 1u : 0u) << 16;
    for (u32 v = 0; v < 3; v++) {
      r.vertices[2 * v] = static_cast<u32>(gte::data(gte::VXY0 + 2 * v));
      r.vertices[2 * v + 1] = static_cast<u32>(gte::data(gte::VZ0 + 2 * v));
    }
    r.count = count;
  }
  logged++;
  if (attribute & 0x80000000) return 2;
  if (attribute & 0x40000000) return 1;
  folded<u32>(packet_pointer) += 32;
  folded<u32>(drawn_counter) = count + 1;
  return 0;
}

void qel_terrain_reveal(u32, u32, u32, u32, u32, u32, u32, u32, u32) { at<u32>(kRevealCount) += 1; }

u32 qel_present_square_visible(s32 x, s32 y, s32 z, s32 half_size, s32 height, s32 a, s32 b) {
  const u32 n = at<u32>(kSquareCount);
  if (n < kSquareCapacity) {
    const s32 args[kSquareCallWords] = {x, y, z, half_size, height, a, b, 0};
    for (u32 k = 0; k < kSquareCallWords; k++)
      at<s32>(kSquareCalls + 4 * (kSquareCallWords * n + k)) = args[k];
  }
  at<u32>(kSquareCount) = n + 1;
  return at<u32>(kSquareResult);
}

}  // extern "C"
