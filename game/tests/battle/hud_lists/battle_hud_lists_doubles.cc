// The HUD lists suite's rotated sheet draw: logged, and marking the parts of the count the host
// sets per cell as the scaled draw's double does (x0, y0 the point, u0 the cell, v0 the part).
#include "battle_hud_lists_ids.h"
#include "runtime/adapters.h"
#include "runtime/memory.h"
#include "system/gpu.h"
#include "tests/shared/module/call_log_append.h"

using namespace battle_hud_lists_test;

extern "C" u32 qel_adapt_sprite_sheet_draw_rotated_i32_i32i32i32i32i32i32i32i32i32(
    u32, u32 cell, u32 area, u32 buffer, u32 x, u32 y, u32 scale_x, u32 scale_y, u32 angle) {
  append_call(kLog, kLogCapacity,
              {kTagRotated, cell, area, buffer, x, y, (scale_x & 0xFFFF) | scale_y << 16, angle});
  const u32 parts = at<u8>(kCellParts + (cell & 255));
  for (u32 k = 0; k < parts; ++k) {
    POLY_FT4& q = at<POLY_FT4>(area + 80 * k + 40 * buffer);
    q.x0 = static_cast<s16>(x);
    q.y0 = static_cast<s16>(y);
    q.u0 = static_cast<u8>(cell);
    q.v0 = static_cast<u8>(k);
  }
  return parts;
}
