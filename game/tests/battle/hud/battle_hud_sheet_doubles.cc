// The battle HUD suite's glyph sheet: every call logged, and marked parts of the counts the host
// sets per cell: part k of a cell drawn at (x, y) gets x0 = x, y0 = y, u0 = the cell's low byte
// and v0 = k in the buffer's quad.
#include "battle_hud_ids.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"
#include "system/gpu.h"
#include "tests/shared/module/call_log_append.h"

using namespace battle_hud_test;

namespace {

u32 draw_parts(u32 cell, u32 area, u32 buffer, s16 x, s16 y) {
  const u32 parts = at<u8>(kCellParts + (cell & 255));
  for (u32 k = 0; k < parts; ++k) {
    POLY_FT4& q = at<POLY_FT4>(area + 80 * k + 40 * buffer);
    q.x0 = x;
    q.y0 = y;
    q.u0 = static_cast<u8>(cell);
    q.v0 = static_cast<u8>(k);
  }
  return parts;
}

}  // namespace

extern "C" {

u32 sprite_sheet_draw_scaled(u32 sheet, u32 cell, u32 area, u32 buffer, s16 x, s16 y, u16 scale) {
  append_call(
      kLog, kLogCapacity,
      {kTagDraw, sheet, cell, area, buffer, static_cast<u32>(x), static_cast<u32>(y), scale});
  return draw_parts(cell, area, buffer, x, y);
}

u32 sprite_sheet_draw_scaled_flip(u32 sheet, u32 cell, u32 area, u32 buffer, s16 x, s16 y) {
  append_call(
      kLog, kLogCapacity,
      {kTagDrawFlip, sheet, cell, area, buffer, static_cast<u32>(x), static_cast<u32>(y), 0});
  return draw_parts(cell, area, buffer, x, y);
}

}  // extern "C"
