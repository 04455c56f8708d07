// The arena's glyph text: a line becomes one textured quad a character, queued in the frame's
// quad array (100 a frame, the rest dropped) for the menu overlay to link. The font has the
// digits, the capitals, seven signs and the space; every other character is left out. Strings
// come from the disc: none is read past kTextLongestString characters.
#include "arena/menus.h"
#include "runtime/memory.h"
#include "runtime/poll_point.h"
#include "system/pad.h"

using namespace arena;

namespace {

// The glyph index of a character, or -1.
s32 glyph_index(u32 c) {
  if (c >= '0' && c <= '9') return static_cast<s32>(c - '0');
  if (c >= 'A' && c <= 'Z') return static_cast<s32>(c - 'A') + 10;
  // The signs and the space follow the letters, in this order.
  constexpr char kSigns[] = "!:-/# '";
  for (s32 i = 0; kSigns[i] != 0; i++) {
    if (c == static_cast<u8>(kSigns[i])) return 36 + i;
  }
  return -1;
}

s32 advance(const Glyph& g) { return ((at<s32>(kTextWidthScale) * g.width) >> 8) + 2; }

s16& cursor_x() { return at<s16>(kTextCursorX); }
s16& cursor_y() { return at<s16>(kTextCursorY); }

// Draws the string from the cursor x moved left by `shift`, then goes to the next line.
void draw_line_from(u32 text, s32 shift) {
  const s16 x = cursor_x();
  cursor_x() = static_cast<s16>(x - shift);
  for (s32 i = 0; i < kTextLongestString; i++) {
    const u8 c = folded<u8>(text + static_cast<u32>(i));
    if (c == 0) break;
    arena_text_draw_char(c);
    loop_poll_point();
  }
  cursor_x() = x;
  cursor_y() = static_cast<s16>(cursor_y() + kTextLineHeight);
}

void set_colour(u8 r, u8 g, u8 b) {
  at<u8>(kTextRed) = r;
  at<u8>(kTextGreen) = g;
  at<u8>(kTextBlue) = b;
}

}  // namespace

extern "C" {

u32 arena_text_find_glyph(u32 c) {
  const s32 i = glyph_index(c & 0xFF);
  return i < 0 ? 0 : kGlyphs + static_cast<u32>(i) * sizeof(Glyph);
}

s32 arena_text_measure_width(u32 text) {
  s32 width = 0;
  for (s32 i = 0; i < kTextLongestString; i++) {
    const u8 c = folded<u8>(text + static_cast<u32>(i));
    if (c == 0) break;
    const u32 g = arena_text_find_glyph(c);
    if (g != 0) width += advance(at<Glyph>(g));
    loop_poll_point();
  }
  return width;
}

void arena_text_draw_char(u32 c) {
  s32& count = at<s32>(kTextQuadCount);
  // A count from a save state outside the array queues nothing.
  if (count < 0 || count >= kTextQuadLimit) return;
  const u32 glyph = arena_text_find_glyph(c);
  if (glyph == 0) return;
  const Glyph& g = at<Glyph>(glyph);
  const u32 array = at<u32>(kTextQuads + 4 * (at<u8>(kBufferIndex) & 1));
  POLY_FT4& q = folded<POLY_FT4>(array + static_cast<u32>(count) * sizeof(POLY_FT4));
  const s16 x = cursor_x(), y = cursor_y();
  const u8 w = g.width | 3;
  const s16 s = static_cast<s16>((at<s32>(kTextWidthScale) * w) >> 8);
  const u8 u1 = static_cast<u8>(g.u + w), v2 = static_cast<u8>(g.v + g.height + 1);
  q.x0 = x, q.y0 = y, q.u0 = g.u, q.v0 = g.v, q.clut = at<u16>(kTextClut);
  q.x1 = static_cast<s16>(x + s), q.y1 = y, q.u1 = u1, q.v1 = g.v, q.tpage = at<u16>(kTextTpage);
  q.x2 = x, q.y2 = static_cast<s16>(y + g.height), q.u2 = g.u, q.v2 = v2;
  q.x3 = q.x1, q.y3 = q.y2, q.u3 = u1, q.v3 = v2;
  q.tag = 9u << 24 | (q.tag & 0xFFFFFF);
  q.r0 = at<u8>(kTextRed), q.g0 = at<u8>(kTextGreen), q.b0 = at<u8>(kTextBlue);
  q.code = 0x2C;
  count += 1;
  cursor_x() = static_cast<s16>(x + advance(g));
}

void arena_text_draw_line(u32 text) { draw_line_from(text, 0); }

void arena_text_draw_line_centered(u32 text) {
  draw_line_from(text, arena_text_measure_width(text) / 2);
}

void arena_text_draw_line_right_aligned(u32 text) {
  draw_line_from(text, arena_text_measure_width(text));
}

void arena_text_move_cursor(s32 x, s32 y) {
  cursor_x() = static_cast<s16>(x);
  cursor_y() = static_cast<s16>(y);
}

void arena_text_set_highlight(s32 on) {
  if (on == 0) return set_colour(255, 255, 255);
  set_colour(static_cast<u8>(at<s32>(pad::kVblankCount) * 20), 255, 0);
}

void arena_text_set_blue_highlight(s32 on) {
  if (on == 0) return set_colour(255, 255, 255);
  const u8 fade = static_cast<u8>(-20 * at<s32>(pad::kVblankCount) - 1);
  set_colour(fade, fade, 255);
}

void arena_text_set_width_scale(s32 scale) { at<s32>(kTextWidthScale) = scale; }

void arena_text_drop_quads() { at<s32>(kTextQuadCount) = 0; }

}  // extern "C"
