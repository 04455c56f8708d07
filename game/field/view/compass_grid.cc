// A compass marker from the compass tables: its four corners on the ground plane from its
// column's x and its row's z, and its quad (the same in both draw buffers) textured from the
// column's u and the row's v in its style's page and palette.
#include "field/draw.h"
#include "field/view/distortion.h"
#include "field/view/screen.h"
#include "system/gpu.h"

using namespace field_compass;

namespace {

constexpr u8 kGrey = 128;

s16 table(u32 base, s32 line, u32 k) {
  return at<s16>(base + 2 * (kCorners * static_cast<u32>(line) + k));
}

}  // namespace

extern "C" void field_compass_build_grid_quad(u32 marker, s32 column, s32 row, s32 style) {
  FieldMarker& m = folded<FieldMarker>(marker);
  for (u32 k = 0; k < kCorners; ++k) {
    m.v[k] = {table(kColumnCornerX, column, k), 0, table(kRowCornerZ, row, k), 0};
  }
  const u32 quad = address_of(&m.poly[0]);
  POLY_FT4& q = m.poly[0];
  SetPolyFT4(quad);
  q.r0 = q.g0 = q.b0 = kGrey;
  const s16* page = &at<s16>(kStylePages + 2 * kStyleWords * static_cast<u32>(style));
  q.tpage = GetTPage(page[0], page[1], page[2], page[3]);
  q.clut = GetClut(page[4], page[5]);
  field_set_quad_uvs_clamped(quad, table(kColumnU, column, 0), table(kRowV, row, 0),
                             table(kColumnU, column, 1), table(kRowV, row, 1),
                             table(kColumnU, column, 2), table(kRowV, row, 2),
                             table(kColumnU, column, 3), table(kRowV, row, 3));
  m.poly[1] = q;
}
