// The arena HUD's routines: the plates and bars built from their images (the right ones
// mirrored, their width factor the game data's word), the gauge points mapped for each side,
// a gauge bar bent over one to three quadrilaterals by its length, the charge mark coloured by
// the fighter's special charge, and the overlay's draw mode linked.
#include "arena/hud.h"

#include "arena/actor.h"
#include "arena/brain.h"
#include "runtime/memory.h"

using namespace arena;

namespace {

constexpr s16 kLeftX = 103, kLeftY = 6, kRightX = 218, kRightY = 32;
constexpr s32 kPlateX = 6;

struct ImageRects {
  const RECT& palette;
  const RECT& pixels;
};
ImageRects rects(u32 image) {
  const ::TimImage& t = folded<::TimImage>(image);
  return {folded<RECT>(t.crect), folded<RECT>(t.prect)};
}

// Keeps the tag's low 24 bits, the packet's link, and sets its length to 9 words. The code draws
// the texture unshaded, so the colour bytes need no value.
POLY_FT4& begin_quad(u32 pair, const ImageRects& r) {
  POLY_FT4& q = folded<POLY_FT4>(pair);
  q.tag = 9u << 24 | (q.tag & 0xFFFFFF);
  q.code = 0x2D;
  q.clut = GetClut(r.palette.x, r.palette.y);
  q.tpage = GetTPage(0, 0, r.pixels.x, r.pixels.y);
  return q;
}

}  // namespace

extern "C" {

void arena_hud_build_tim_quad(u32 image, s32 y, u32 pair) {
  const ImageRects r = rects(image);
  POLY_FT4& q = begin_quad(pair, r);
  const s32 pw = r.pixels.w, px = r.pixels.x, py = r.pixels.y, ph = r.pixels.h;
  q.x0 = q.x2 = kPlateX;
  // The pixel rectangle's width is in 16-bit words, each holding four 4-bit texels: a w of 16
  // gives 64 pixels, from x 6 to 70.
  q.x1 = q.x3 = static_cast<s16>(kPlateX + 4 * pw);
  q.y0 = q.y1 = static_cast<s16>(y);
  q.y2 = q.y3 = static_cast<s16>(y + ph);
  // The cast keeps the offset within the 256-texel page: a px of 330 gives 1320, which becomes 40,
  // ten words past the page's start at 320.
  q.u0 = q.u2 = static_cast<u8>(4 * px);
  q.u1 = q.u3 = static_cast<u8>(4 * px + 4 * pw);
  q.v0 = q.v1 = static_cast<u8>(py);
  q.v2 = q.v3 = static_cast<u8>(py + ph);
  // Copied last, when the first quad is complete, so that both of the pair are the same.
  folded<POLY_FT4>(pair + sizeof(POLY_FT4)) = q;
}

void arena_hud_build_mirrored_tim_quad(u32 image, s32 x, s32 y, u32 pair) {
  const ImageRects r = rects(image);
  POLY_FT4& q = begin_quad(pair, r);
  const s32 f = at<s32>(kHudFactor);
  const s32 pw = r.pixels.w, px = r.pixels.x, py = r.pixels.y, ph = r.pixels.h;
  // The image's left edge goes to the right corners, which turns it round. With a factor of 4, a w
  // of 16 and x at 250, the quad runs from 250 to 314 and its u falls from left to right.
  q.x1 = q.x3 = static_cast<s16>(x);
  q.x0 = q.x2 = static_cast<s16>(x + f * pw);
  q.y0 = q.y1 = static_cast<s16>(y);
  q.y2 = q.y3 = static_cast<s16>(y + ph);
  q.u0 = q.u2 = static_cast<u8>(f * px - 1);
  q.u1 = q.u3 = static_cast<u8>(f * (px + pw) - 1);
  q.v0 = q.v1 = static_cast<u8>(py);
  q.v2 = q.v3 = static_cast<u8>(py + ph);
  folded<POLY_FT4>(pair + sizeof(POLY_FT4)) = q;
}

// Returns 0 with the mark untouched when the check with 0 succeeds. Otherwise it prepares the
// mark, yellow if the check with 1 succeeds and red if not, and returns 1; linking it is left to
// the caller.
s32 arena_hud_color_charge_mark(u32 actor, u32 mark) {
  if (arena_brain_check_special_charge(actor, 0) != 0) return 0;
  POLY_F4& m = folded<POLY_F4>(mark);
  m.tag = 5u << 24 | (m.tag & 0xFFFFFF);
  const bool level1 = arena_brain_check_special_charge(actor, 1) != 0;
  m.r0 = 255, m.g0 = level1 ? 255 : 0, m.b0 = 0, m.code = 0x28;
  return 1;
}

// Only the moving corners are written, so the others must have been set beforehand. The length is
// cut to its low byte.
void arena_hud_draw_gauge_bar(u32 ot, u32 bar, u32 length, s32 side) {
  const s32 c = static_cast<u8>(length);
  const u32 q0 = bar, q1 = bar + sizeof(POLY_F4), q2 = bar + 2 * sizeof(POLY_F4);
  auto x1 = [](u32 q) { return address_of(&folded<POLY_F4>(q).x1); };
  auto x3 = [](u32 q) { return address_of(&folded<POLY_F4>(q).x3); };
  if (c <= 55) {
    arena_hud_set_gauge_x(side, x1(q0), c);
    arena_hud_set_gauge_x(side, x3(q0), c - 4);
    AddPrim(ot, q0);
    return;
  }
  arena_hud_set_gauge_x(side, x1(q0), 56);
  arena_hud_set_gauge_x(side, x3(q0), 52);
  AddPrim(ot, q0);
  if (c <= 71) {
    arena_hud_set_gauge_x(side, x1(q1), c);
    // The slanted end leans further as the bar grows: at 64, x1 is 64, x3 is 58 and y3 is 12. At
    // 72 these reach 72, 64 and 16, where the third quad takes over.
    arena_hud_set_gauge_x(side, x3(q1), c - 4 - (c - 56) / 4);
    arena_hud_set_gauge_y(side, address_of(&folded<POLY_F4>(q1).y3), 8 + (c - 56) / 2);
    AddPrim(ot, q1);
    return;
  }
  arena_hud_set_gauge_x(side, x1(q1), 72);
  arena_hud_set_gauge_x(side, x3(q1), 64);
  arena_hud_set_gauge_y(side, address_of(&folded<POLY_F4>(q1).y3), 16);
  AddPrim(ot, q1);
  arena_hud_set_gauge_x(side, x1(q2), c);
  arena_hud_set_gauge_x(side, x3(q2), c - 8);
  AddPrim(ot, q2);
}

void arena_hud_link_overlay_tpage() {
  const u32 b = at<u8>(kBufferIndex) & 1;
  // Skips the buffer's first DR_TPAGE to reach overlay_mode. AddPrim puts a packet at the head of
  // its entry, so this mode governs packets linked there earlier.
  const u32 mode = kHudOverlayBuffers + b * sizeof(HudOverlay) + sizeof(DR_TPAGE);
  AddPrim(at<u32>(kOrderTable), mode);
}

void arena_hud_place_left_gauge_point(u32 point, u32 vertex) {
  const s16 x = folded<s16>(point), y = folded<s16>(point + 2);
  folded<s16>(vertex) = static_cast<s16>(x + 24 + 79);
  folded<s16>(vertex + 2) = static_cast<s16>(y + kLeftY);
}

// A half turn of the left mapping: the point (10, 4) lands at (113, 10) on the left and at (208,
// 28) here.
void arena_hud_place_right_gauge_point(u32 point, u32 vertex) {
  const s16 x = folded<s16>(point), y = folded<s16>(point + 2);
  folded<s16>(vertex) = static_cast<s16>(139 - x + 79);
  folded<s16>(vertex + 2) = static_cast<s16>(kRightY - y);
}

// Uses the same origins as the point mappings, so moved corners stay in line with the placed ones:
// 56 becomes 159 on the left and 162 on the right.
void arena_hud_set_gauge_x(s32 side, u32 address, s32 value) {
  folded<s16>(address) = static_cast<s16>(side == 0 ? value + kLeftX : kRightX - value);
}

void arena_hud_set_gauge_y(s32 side, u32 address, s32 value) {
  folded<s16>(address) = static_cast<s16>(side == 0 ? value + kLeftY : kRightY - value);
}

}  // extern "C"
