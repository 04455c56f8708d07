// The menu widget test module's doubles: the text lookup and the text line renderer (the
// glyphs of the font the fixture staged, as wide as the synthetic measure of
// menu_widgets_entries.h gives), the dispatch of the GPU queue's runner, and the console calls
// this module does not carry.
#include "dialogue/dialogue.h"
#include "dispatch/dispatchers.h"
#include "menu_widgets_entries.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "system/gpu.h"

using namespace menu_widgets_test;

namespace {

constexpr u32 kRows = 13;
constexpr u32 kAdvance = 8;     // a narrow glyph's width
constexpr u32 kTextBytes = 40;  // no line the menus draw is longer

u32 glyph_of(u8 code);

// Whether the glyph has a pixel set.
bool drawn(u32 glyph) {
  for (u32 k = 0; glyph != 0 && k < text::kGlyphBytes; k++) {
    if (folded<u8>(glyph + k) != 0) return true;
  }
  return false;
}

// A word: one or more characters up to its end, each a space or one the font draws.
bool is_word(u32 text) {
  for (u32 n = 0; n < kTextBytes; n++) {
    const u8 c = folded<u8>(text + n);
    if (c == 0) return n > 0;
    if (c != ' ' && !drawn(glyph_of(c))) return false;
  }
  return false;
}

// The letters a text shows: a word's own, none for an empty one; any other text is a
// synthetic entry, one code byte, and shows that code in digits.
u32 shown_letters(u32 text, bool word, u8 (&letters)[kTextBytes]) {
  const u8 first = folded<u8>(text);
  if (first == 0) return 0;
  if (word) {
    u32 n = 0;
    while (folded<u8>(text + n) != 0) {
      letters[n] = folded<u8>(text + n);
      n++;
    }
    return n;
  }
  u32 n = first >= 100 ? 3 : first >= 10 ? 2 : 1;
  for (u32 k = n, v = first; k-- > 0; v /= 10) letters[k] = static_cast<u8>('0' + v % 10);
  return n;
}

// The staged font's glyph for a one-byte code, or 0 when the font has none for it.
u32 glyph_of(u8 code) {
  if (at<u32>(text::kFont) == 0) return 0;
  const s32 index = static_cast<s32>(code) - at<s32>(text::kFontFirstOneByteCode);
  if (index < 0 || index >= at<s32>(text::kFontNarrowOneByteCount)) return 0;
  return at<u32>(text::kFontGlyphs) + text::kGlyphBytes * static_cast<u32>(index);
}

// Whether the glyph of the letter under pixel (x, y) of the line has that pixel set: a glyph's
// row y - 1, its column x - 1 within the letter's cell.
bool inked(const u8 (&letters)[kTextBytes], u32 count, u32 x, u32 y) {
  const u32 k = x / kAdvance, column = x % kAdvance;
  if (k >= count || y == 0 || y > text::kGlyphRows || column == 0) return false;
  const u32 glyph = glyph_of(letters[k]);
  if (glyph == 0) return false;
  const u32 row = u32{folded<u8>(glyph + 2 * (y - 1))} << 8 | folded<u8>(glyph + 2 * (y - 1) + 1);
  return (row >> (15 - (column - 1)) & 1) != 0;
}

void log_render(u32 text, u32 image, s32 width, u32 plane) {
  const u32 n = at<u32>(kRenders);
  if (n < kRenderCapacity) {
    const u32 entry = kRenders + 4 + 16 * n;
    at<u32>(entry) = text;
    at<u32>(entry + 4) = image;
    at<u32>(entry + 8) = static_cast<u32>(width);
    at<u32>(entry + 12) = plane;
    at<u32>(kRenderTexts + 4 * n) = folded<u32>(text);
  }
  at<u32>(kRenders) = n + 1;
}

}  // namespace

extern "C" {

u32 text_get_resource_entry(u32 table, u32 n) { return table + n; }

// A row of the image holds (width | 1) + 3 16-bit units, four pixels each, as the window's. The
// line's letters set their plane's bit within its width (a word's 8 pixels a letter, as the font's
// narrow glyphs advance; a synthetic entry's the measure of menu_widgets_entries.h); the rest of
// the plane is clear.
s32 window_render_text_line(u32 text, u32 image, s16 width, u32 plane) {
  log_render(text, image, width, plane);
  const u32 pixels = 4 * ((static_cast<u32>(width) | 1) + 3);
  u8 letters[kTextBytes] = {};
  const bool word = is_word(text);
  const u32 count = shown_letters(text, word, letters);
  const u32 drawn = word ? kAdvance * count : rendered_width(folded<u8>(text));
  const u8 bit = static_cast<u8>(1u << (plane & 1));
  for (u32 y = 0; y < kRows; y++) {
    for (u32 x = 0; x < pixels; x++) {
      u8& byte = folded<u8>(image + y * pixels / 2 + x / 2);
      const u8 mask = static_cast<u8>(x % 2 == 0 ? bit : bit << 4);
      const bool set = x < drawn && inked(letters, count, x, y);
      byte = static_cast<u8>(set ? byte | mask : byte & ~mask);
    }
  }
  return static_cast<s32>(drawn);
}

void qel_spu_transfer_done() {}
void console_set_external_block(u32) {}

void qel_icall_void__aa9e61f5(u32 address) {
  if (address == gpu::kExeque) {
    _exeque();
    return;
  }
  qel_bad_call(address, 9u);
  __builtin_trap();
}

void qel_icall_i32__6bba4b70(u32 address) {
  qel_bad_call(address, 0u);
  __builtin_trap();
}

}  // extern "C"
