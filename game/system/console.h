// The debug text console: a rectangle of the screen that its printf fills with glyphs of a small
// font kept in video memory. Its globals lie at their console addresses.
#pragma once

#include "runtime/types.h"
#include "system/global_addresses.h"

namespace console {
constexpr u32 kCurrent = game_globals::console_current;  // Console*
constexpr u32 kExternalBlock =
    game_globals::console_external_block;                     // block to use instead of allocating
constexpr u32 kFontCluts = game_globals::console_font_cluts;  // u16[64]
constexpr u32 kFontClutRect = game_globals::console_font_clut_rect;  // RECT
constexpr u32 kCharOutput =
    game_globals::console_char_output;  // code address of the per-character routine
constexpr u32 kPackedFont = game_globals::console_packed_font;
constexpr u32 kFormatDefaults = game_globals::console_format_defaults;  // FormatSpec
constexpr u32 kPrintfAddress = 0x8003700C;
constexpr u32 kDrawCharAddress = 0x800370DC;
constexpr u32 kBlockClass = 50;
constexpr u32 kHeaderSize = 212;
constexpr u32 kGlyphSize = 16;
}  // namespace console

struct Console {
  u16 flags;
  s16 tpage_id;
  u32 buffer[2];
  s16 left, top, width, height;
  s16 unk14, unk16;
  u8 r, g, b, mode;
  u32 tpage[2][2];
  s16 capacity;
  u16 flags2E;
  s16 x, y;
  s16 unk34, unk36;
  u32 current;
  u16 cluts[4];
  u32 tile[2][4];
  u8 widths[96];
  u32 ot[2];
  s16 saved_x, saved_y, saved_36;
  u8 texture_v;
  u8 pad;
};
static_assert(sizeof(Console) == console::kHeaderSize);

extern "C" {
void console_set_external_block(u32 block);
void console_open(s32 x, s32 y, s32 w, s32 h, s32 capacity, u32 flags, s32 tex_x, s32 tex_y,
                  s32 clut_x, s32 clut_y);
void console_load_font_cluts(u32 background);
void console_set_color(u32 red, u32 blue);
void console_place_cursor_and_line_start(s32 x, s32 y);
void console_home_cursor();
void console_draw_char(s32 code);
void console_output_char(s32 code);
void console_flush(u32 target);
void console_close();
s32 console_printf(u32 format, u32 arguments);
s32 console_vprintf(u32 format, u32 arguments);
}
