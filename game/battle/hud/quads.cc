// The battle HUD's quad initialisers and placements, and the glyph-sheet cells built into part
// pairs for the current drawing buffer.
#include "battle/hud/hud.h"
#include "dialogue/dialogue.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"
#include "system/gpu.h"

namespace {

using namespace battle::hud;

// Sets up textured quads and builds glyph-sheet cells into part pairs. The initialisers work on
// the quad's present texture page word, so a page written after them would wipe their blend bits.
// The glyph builders return how many parts they wrote, and callers such as
// battle_build_message_frame add these up to find where the next cell goes.
constexpr u16 kBlendRateBit0 = 0x20;
constexpr u16 kBlendRateBit1 = 0x40;
constexpr u8 kFullBrightness = 128;
constexpr u8 kHalfBrightness = 64;
constexpr u16 kFullScale = 4096;
constexpr u16 kHalfScale = 2048;
constexpr s32 kTextRowHeight = 13;
// The list page's bracket: its caps and middle pieces down the left edge of the list windows.
constexpr u32 kBracketCapCell = 100;
constexpr u32 kBracketMiddleCell = 101;
constexpr s16 kBracketX = 32;
constexpr s32 kBracketPieceHeight = 8;

// Semi-transparent and shaded at a grey level; the blend rate bits only ever added here.
POLY_FT4& blended(u32 quad, u8 level) {
  // A 0 here turns shading on, so the level below counts: 128 leaves texels at their own
  // brightness and 64 halves them.
  SetSemiTrans(quad, 1);
  SetShadeTex(quad, 0);
  POLY_FT4& q = at<POLY_FT4>(quad);
  q.r0 = q.g0 = q.b0 = level;
  return q;
}

s32 build_scaled(u32 cell, u32 destination, s32 x, s32 y, u16 scale) {
  return static_cast<s32>(sprite_sheet_draw_scaled(at<u32>(battle::kGlyphTable), cell, destination,
                                                   drawing_buffer(), static_cast<s16>(x),
                                                   static_cast<s16>(y), scale));
}

}  // namespace

extern "C" {

void battle_quad_init_full_additive(u32 quad) {
  // Bit 0x20 gives plain addition only while 0x40 is clear; with both set the GPU adds a quarter
  // of the texel instead.
  blended(quad, kFullBrightness).tpage |= kBlendRateBit0;
}

void battle_quad_init_full_subtractive(u32 quad) {
  blended(quad, kFullBrightness).tpage |= kBlendRateBit1;
}

void battle_quad_init_full_window_blend(u32 quad) {
  POLY_FT4& q = blended(quad, kFullBrightness);
  // Unlike the other initialisers this one also clears its bit, so running it again after the mode
  // changes brings the quad into line.
  if (at<s32>(window::kSemiTransparencyMode) != 0) {
    q.tpage |= kBlendRateBit1;
  } else {
    q.tpage &= static_cast<u16>(~kBlendRateBit1);
  }
}

void battle_quad_init_half_subtractive(u32 quad) {
  blended(quad, kHalfBrightness).tpage |= kBlendRateBit1;
}

void battle_quad_init_semi_transparent(u32 primitive) {
  SetSemiTrans(primitive, 1);
  SetShadeTex(primitive, 0);
}

void battle_quad_place(u32 quad, s32 x, s32 y, s32 u, s32 v, s32 width, s32 height) {
  POLY_FT4& q = at<POLY_FT4>(quad);
  const s16 left = static_cast<s16>(x), top = static_cast<s16>(y);
  const s16 right = static_cast<s16>(x + width), bottom = static_cast<s16>(y + height);
  const u8 u0 = static_cast<u8>(u), v0 = static_cast<u8>(v);
  // The far texture edge is kept in a byte, so u + width and v + height must not pass 255: 200 +
  // 55 gives 255, but 200 + 56 gives 0.
  const u8 u1 = static_cast<u8>(u + width), v1 = static_cast<u8>(v + height);
  q.x0 = left, q.y0 = top, q.u0 = u0, q.v0 = v0;
  q.x1 = right, q.y1 = top, q.u1 = u1, q.v1 = v0;
  q.x2 = left, q.y2 = bottom, q.u2 = u0, q.v2 = v1;
  q.x3 = right, q.y3 = bottom, q.u3 = u1, q.v3 = v1;
}

void battle_quad_place_text_row(u32 quad, s32 x, s32 y, s32 u, s32 v, s32 width) {
  battle_quad_place(quad, x, y, u, v, width, kTextRowHeight);
}

s32 battle_build_glyph(u32 cell, u32 destination, s32 x, s32 y) {
  return build_scaled(cell, destination, x, y, kFullScale);
}

s32 battle_build_glyph_half_scale(u32 cell, u32 destination, s32 x, s32 y) {
  return build_scaled(cell, destination, x, y, kHalfScale);
}

void battle_build_message_frame(s32 top_y, s32 bottom_y, s32 first_middle_y, s32 middle_count) {
  BattleUi& u = ui();
  const u32 list = at<u32>(battle::kGraphics) + __builtin_offsetof(BattleGraphics, list_glyphs);
  u.list_glyph_count = 0;
  // Reads the count afresh at each call, so every cell lands right after the parts already built;
  // each count must be added before the next cell is placed.
  auto next = [&] { return list + kPartPairBytes * static_cast<u32>(u.list_glyph_count); };
  // Three pieces from y 40 land at 40, 48 and 56; a count of zero or less leaves just the two
  // caps.
  for (s32 i = 0; i < middle_count; ++i) {
    u.list_glyph_count += battle_build_glyph(kBracketMiddleCell, next(), kBracketX,
                                             first_middle_y + kBracketPieceHeight * i);
  }
  u.list_glyph_count += battle_build_glyph(kBracketCapCell, next(), kBracketX, top_y);
  u.list_glyph_count += static_cast<s32>(
      sprite_sheet_draw_scaled_flip(at<u32>(battle::kGlyphTable), kBracketCapCell, next(),
                                    drawing_buffer(), kBracketX, static_cast<s16>(bottom_y)));
  // Records which copy of each pair has just been built.
  u.list_glyphs_buffer = static_cast<u8>(drawing_buffer());
  u.list_glyphs_shown = 1;
}

}  // extern "C"
