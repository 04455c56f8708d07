// The debug console: opening with its font and palettes, the cursor and colours, placing glyphs
// into a double buffer of sprites, and flushing them into an ordering table.
#include "system/console.h"

#include "dialogue/dialogue.h"
#include "dispatch/dispatchers.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/gpu.h"
#include "system/system.h"

namespace {

using namespace console;

// Open flags.
constexpr u32 kSingleBuffer = 0x1;
// Folds lower case to upper even if the font has lower-case glyphs.
constexpr u32 kUpperOnly = 0x2;
constexpr u32 kFirstFit = 0x4;
// Drops a glyph that reaches the right edge instead of wrapping it to the next line.
constexpr u32 kDropOverflow = 0x8;
constexpr u32 kBackground = 0x10;
// flags2E.
constexpr u16 kFilling = 0x1;
constexpr u16 kLargeGlyphs = 0x2;
constexpr u16 kFoldCase = 0x4;
constexpr u16 kProportional = 0x8;
// Font byte 0.
constexpr u8 kFontLarge = 0x1;
constexpr u8 kFontLowerCase = 0x2;

constexpr u32 kWhite = 0x7FFF;

u32 current_address() { return at<u32>(kCurrent); }
// Does not test for address 0, so a console must be open before this is used.
Console& current() { return folded<Console>(current_address()); }
u32 field(u32 block, u32 offset) { return block + offset; }

// An external block is used as it stands and must hold the header plus all glyphs. With a capacity
// of 100, that is 212 + 32 * 100 = 3412 bytes double-buffered, or 1812 with a single buffer.
u32 allocate(s32 capacity, u32 flags) {
  if (at<u32>(kExternalBlock) != 0) return at<u32>(kExternalBlock);
  heap_set_next_class(kBlockClass);
  const u32 per_glyph = (flags & kSingleBuffer) ? kGlyphSize : 2 * kGlyphSize;
  const s32 policy = (flags & kFirstFit) ? heap::kFirstFit : heap::kFromTop;
  return heap_alloc(kHeaderSize + per_glyph * static_cast<u32>(capacity), policy);
}

// The font image's rectangle and start; sets the console's glyph flags and advances.
u32 read_font(Console& c, u32 font, u32 flags, RECT& image_rect) {
  const u8 font_flags = folded<u8>(font);
  // Heights follow from the rows write_glyph can address: small glyphs have two rows of 8, or one
  // when case is folded; large ones have three rows of 16, or two.
  s16 height = 16;
  if ((flags & kUpperOnly) || !(font_flags & kFontLowerCase)) {
    c.flags2E |= kFoldCase;
    height = 8;
  }
  if (font_flags & kFontLarge) {
    c.flags2E |= kLargeGlyphs;
    height = (c.flags2E & kFoldCase) ? 32 : 48;
  }
  image_rect.w = 32;
  image_rect.h = height;
  u32 image = font + 4;
  // A fixed advance of 0 marks a proportional font: 96 width bytes, one per glyph from the space
  // on, come before the pixels.
  if (folded<u8>(font + 2) == 0) {
    c.flags2E |= kProportional;
    for (u32 i = 0; i < 96; i++) c.widths[i] = folded<u8>(image + i);
    image += 96;
  }
  return image;
}

void set_background_tiles(Console& c) {
  u32* tile = c.tile[0];
  tile[0] = 0x03000000;
  tile[1] = 0x62000000;
  // The u16 cast keeps a negative x from spreading its sign bits into the y half of the word.
  tile[2] = static_cast<u16>(c.left) | static_cast<u32>(c.top) << 16;
  tile[3] = static_cast<u16>(c.width) | static_cast<u32>(c.height) << 16;
  // One copy per buffer; console_flush links the copy with the same index as the glyphs.
  for (u32 i = 0; i < 4; i++) c.tile[1][i] = tile[i];
}

// Fills one 16-byte sprite except its first word, the list link. Four glyphs share each texture
// cell and the palette picks one. 'A' is code 65, glyph 33: in a small font u is 8, the row is 0
// and the palette is 2; in a large font u is 16, the row is 1 and the palette is 0.
void write_glyph(Console& c, s32 code, s32 glyph) {
  const u32 entry = c.current;
  folded<u32>(entry + 4) = c.r | c.g << 8 | c.b << 16 | static_cast<u32>(c.mode) << 24;
  folded<u32>(entry + 8) = static_cast<u16>(c.x) | static_cast<u32>(c.y) << 16;
  u32 u, v, clut;
  if (c.flags2E & kLargeGlyphs) {
    u = static_cast<u32>(code & 7) * 16;
    v = c.texture_v + static_cast<u32>((glyph >> 5) & 3) * 16;
    clut = c.cluts[(code >> 3) & 3];
  } else {
    u = static_cast<u32>(code & 15) * 8;
    v = c.texture_v + static_cast<u32>((glyph >> 6) & 3) * 8;
    clut = c.cluts[(glyph >> 4) & 3];
  }
  folded<u8>(entry + 12) = static_cast<u8>(u);
  folded<u8>(entry + 13) = static_cast<u8>(v);
  folded<u16>(entry + 14) = static_cast<u16>(clut);
  c.current += kGlyphSize;
  c.unk34 += 1;
}

void new_line(Console& c) {
  c.x = c.unk36;
  c.y = static_cast<s16>(c.y + c.unk16);
}

}  // namespace

extern "C" {

// Must be called before console_open to have an effect; console_close forgets the block again.
void console_set_external_block(u32 block) { at<u32>(kExternalBlock) = block; }

void console_open(s32 x, s32 y, s32 w, s32 h, s32 capacity, u32 flags, s32 tex_x, s32 tex_y,
                  s32 clut_x, s32 clut_y) {
  const u32 block = allocate(capacity, flags);
  Console& c = folded<Console>(block);
  c.buffer[0] = block + kHeaderSize;
  // With a single buffer both entries point at the same glyphs, so later code can index them
  // without a test.
  c.buffer[1] = (flags & kSingleBuffer)
                    ? c.buffer[0]
                    : block + kHeaderSize + kGlyphSize * static_cast<u32>(capacity);
  const u32 font = text_unpack_lzss_alloc(kPackedFont, heap::kFirstFit);
  c.unk14 = folded<u8>(font + 2);
  c.unk16 = folded<u8>(font + 3);
  c.left = c.x = static_cast<s16>(x);
  c.top = c.y = static_cast<s16>(y);
  c.width = static_cast<s16>(w);
  c.height = static_cast<s16>(h);
  c.flags = static_cast<u16>(flags);
  c.r = c.g = c.b = 255;
  c.capacity = static_cast<s16>(capacity);
  c.unk34 = 0;
  // Has to be cleared before read_font, which adds its glyph flags to this field.
  c.flags2E = 0;
  c.mode = (folded<u8>(font) & kFontLarge) ? 0x7D : 0x75;
  c.texture_v = static_cast<u8>(tex_y);
  RECT image_rect{static_cast<s16>(tex_x), static_cast<s16>(tex_y), 0, 0};
  const u32 image = read_font(c, font, flags, image_rect);
  LoadImage(reinterpret_cast<u32>(&image_rect), image);
  c.tpage_id = static_cast<s16>(GetTPage(0, 0, tex_x, tex_y));
  // Four palettes of 16 colours side by side; console_load_font_cluts uploads through this
  // rectangle, so it is set first.
  at<RECT>(kFontClutRect) = {static_cast<s16>(clut_x), static_cast<s16>(clut_y), 64, 1};
  for (s32 k = 0; k < 4; k++) c.cluts[k] = GetClut(clut_x + 16 * k, clut_y);
  console_load_font_cluts(0);
  for (u32 i = 0; i < 2; i++) SetDrawTPage(field(block, 28 + 8 * i), 0, 0, c.tpage_id);
  set_background_tiles(c);
  // console_home_cursor works on the current console, so the block is published before that call.
  at<u32>(kCurrent) = block;
  console_home_cursor();
  // The upload may still wait in the queue: it reads the unpacked font when it runs.
  _sync();
  // A failed unpack leaves nothing to free; freeing 0 would be a fatal error, and the fatal
  // error screen opens this console again.
  if (font != 0) heap_free(font);
}

// Palette k shows bit k of the texel as white, so one 4-bit image carries four one-bit glyph sets.
// Texel 5 (binary 0101) is white in palettes 0 and 2 and background in 1 and 3.
void console_load_font_cluts(u32 background) {
  for (u32 k = 0; k < 4; k++) {
    for (u32 i = 0; i < 16; i++) {
      at<u16>(kFontCluts + 2 * (16 * k + i)) =
          ((i >> k) & 1) ? kWhite : static_cast<u16>(background);
      qel_loop_poll();
    }
  }
  LoadImage(kFontClutRect, kFontCluts);
}

void console_set_color(u32 red, u32 blue) {
  Console& c = current();
  c.r = static_cast<u8>(red);
  c.g = 255;
  c.b = static_cast<u8>(blue);
  // Bit 0 of mode turns shading off. Red 200 with blue 128 sets it; red 64 clears it and the
  // colour tints the glyphs. Glyphs already placed keep their colour.
  const bool unshaded = (red & 0xFF) >= 128 && (blue & 0xFF) >= 128;
  c.mode = static_cast<u8>((c.mode & ~1) | (unshaded ? 1 : 0));
}

// Coordinates are relative to the console's corner, and negative ones count as 0. The new line
// start lasts until the cursor is homed.
void console_place_cursor_and_line_start(s32 x, s32 y) {
  if (current_address() == 0) return;
  Console& c = current();
  c.x = static_cast<s16>(c.left + (x > 0 ? x : 0));
  c.unk36 = c.x;
  c.y = static_cast<s16>(c.top + (y > 0 ? y : 0));
}

void console_home_cursor() {
  Console& c = current();
  // Follows kFilling, so console_flush has to flip that flag before it homes the cursor.
  c.current = c.buffer[c.flags2E & kFilling];
  c.unk34 = 0;
  c.mode = static_cast<u8>(c.mode & ~1);
  c.x = c.unk36 = c.saved_x = c.saved_36 = c.left;
  c.y = c.saved_y = c.top;
}

void console_draw_char(s32 code) {
  if (current_address() == 0) return;
  Console& c = current();
  // A line that ends exactly on the bottom edge is still drawn; one that would pass it is ignored.
  if (c.top + c.height < c.y + c.unk16) return;
  if (c.unk34 >= c.capacity) return;
  if (code < 32) {
    if (code == 10) new_line(c);
    return;
  }
  // Maps 96 to 127 onto 64 to 95, so 'a' (97) becomes 'A' (65).
  if (code > 95 && (c.flags2E & kFoldCase)) code -= 32;
  const s32 glyph = code - 32;
  const s32 advance = (c.flags2E & kProportional) ? c.widths[glyph] : c.unk14;
  // Reaching the edge exactly also counts: with left 0, width 80 and an advance of 8, the glyph at
  // x 72 wraps.
  if (c.x + advance >= c.left + c.width) {
    if (c.flags & kDropOverflow) return;
    new_line(c);
  }
  // A space moves the cursor but uses no sprite, so it does not count against the capacity.
  if (glyph != 0) write_glyph(c, code, glyph);
  c.x = static_cast<s16>(c.x + advance);
}

void console_output_char(s32 code) {
  qel_icall_void_i32_67cb7ab2(at<u32>(kCharOutput), static_cast<u32>(code));
}

void console_flush(u32 target) {
  if (current_address() == 0) return;
  const u32 block = current_address();
  Console& c = current();
  // Taken before the flip: this is the buffer to draw, while new glyphs go to the other one.
  const u32 filled = c.flags2E & kFilling;
  c.flags2E = (c.flags & kSingleBuffer) ? (c.flags2E & ~kFilling) : (c.flags2E ^ kFilling);
  const bool own_table = target == 0 || target == 0xFFFFFFFF;
  const u32 entry = own_table ? field(block, 196 + 4 * filled) : target;
  if (own_table) {
    _sync();
    TermPrim(entry);
  }
  const u32 glyphs = c.buffer[filled];
  for (s32 i = 0; i < c.unk34; i++) {
    gpu_ot_link_tile(entry, glyphs + kGlyphSize * static_cast<u32>(i));
    qel_loop_poll();
  }
  // AddPrim inserts at the front of the list, so the texture page, linked after the glyphs, takes
  // effect before them.
  AddPrim(entry, field(block, 28 + 8 * filled));
  if (c.flags & kBackground) gpu_ot_link_tile(entry, field(block, 68 + 16 * filled));
  console_home_cursor();
  // With a caller's table, drawing is left to the caller.
  if (own_table) DrawOTag(entry);
}

void console_close() {
  if (current_address() != 0) {
    // Heap reports go to the console's printer from now on.
    at<u32>(heap::kReportOutput) = kPrintfAddress;
    // An external block belongs to whoever supplied it and is not freed here.
    if (at<u32>(kExternalBlock) == 0) heap_free(current_address());
    at<u32>(kCurrent) = 0;
  }
  at<u32>(kExternalBlock) = 0;
}

}  // extern "C"
