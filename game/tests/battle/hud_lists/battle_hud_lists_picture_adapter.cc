// The HUD lists picture's rotated sheet draw: the adapter's narrowing of the shipped program
// (whose adapter file reaches far more than this module links) over the real sheet draw.
#include "runtime/adapters.h"
#include "sprite/sprite.h"

extern "C" u32 qel_adapt_sprite_sheet_draw_rotated_i32_i32i32i32i32i32i32i32i32i32(
    u32 sheet, u32 cell, u32 area, u32 buffer, u32 x, u32 y, u32 scale_x, u32 scale_y, u32 angle) {
  return sprite_sheet_draw_rotated(sheet, cell, area, buffer, static_cast<s32>(x),
                                   static_cast<s32>(y), static_cast<s16>(scale_x),
                                   static_cast<s16>(scale_y), static_cast<s16>(angle));
}
