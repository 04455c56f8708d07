// Menu text and glyphs in the active language: the menu's labels rendered and uploaded as new
// pictures, its small words and letter rows respelled from the small font's cells, and the
// message windows' glyphs, from the game's font or the Japanese font the host installs.
#include "dialogue/dialogue.h"
#include "hooks/hooks.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/gpu.h"
#include "system/system.h"

namespace {

using namespace locale;

// The small font: a cell number and an advance in pixels per code.
constexpr u8 kSpace = 16;
constexpr u8 kRightPartMarker = 90;
constexpr u32 kNoCell = 0xFFFFFFFF;
constexpr u8 kUpperAdvances[26] = {7, 7, 7, 7, 6, 6, 7, 7, 4, 6, 7, 6, 8,
                                   7, 7, 7, 7, 7, 6, 6, 7, 7, 8, 7, 7, 6};
constexpr u8 kLowerAdvances[26] = {6, 6, 6, 6, 6, 5, 6, 6, 3, 4, 6, 3, 8,
                                   6, 6, 6, 6, 5, 6, 6, 6, 6, 8, 7, 6, 6};

struct SmallCell {
  u32 cell;
  u32 advance;
};

SmallCell small_cell(u32 code) {
  if (code >= 22 && code <= 31) return {code - 22, 6};
  if (code >= 32 && code <= 57) return {code - 32 + 10, kUpperAdvances[code - 32]};
  if (code >= 61 && code <= 86) return {code - 61 + 36, kLowerAdvances[code - 61]};
  if (code == 20) return {145, 3};
  return {kNoCell, 0};
}

bool narrow(u32 code) { return code == 69 || code == 72; }
// Pixels taken off between a letter and the next.
u32 kerning(u32 code, u32 next) { return narrow(next) && !narrow(code) ? 2 : 0; }

// Menu resources: a u16 offset per entry from byte 4; an entry is an s16 part count, then parts.
constexpr u32 kFirstWord = 222;
constexpr u32 kLastWord = 248;
constexpr s16 kWordParts = 12;
constexpr u32 kFirstLabel = 291;
constexpr u32 kLastLabel = 329;
constexpr s16 kLabelParts = 8;

u32 menu_entry(u32 resource, u32 n) { return resource + folded<u16>(resource + 4 + 2 * n); }
s16& part_count(u32 entry) { return folded<s16>(entry); }
MenuPart& part(u32 entry, u32 k) { return folded<MenuPart>(entry + 4 + sizeof(MenuPart) * k); }
u32 entry_bytes(s16 parts) { return 4 + sizeof(MenuPart) * static_cast<u32>(parts); }

// The entry's translation by the text key of its bytes, or 0.
u32 entry_translation(u32 entry, s16 parts) {
  const u32 found = qel_locale_lookup(entry, static_cast<s32>(entry_bytes(parts)));
  return found != 0 ? translation_of(found) : 0;
}

// The codes of a translation that holds at most `room` of them; room + 1 for a longer one.
u32 read_codes(u32 text, u32 room, u8* codes) {
  for (u32 n = 0; n <= room; n++) {
    const u8 code = folded<u8>(text + n);
    if (code == 0) return n;
    if (n < room) codes[n] = code;
  }
  return room + 1;
}

// A letter row's element: an s32 for 4-byte elements, else a u16.
s32 element(u32 array, s32 size, u32 e) {
  const u32 address = array + static_cast<u32>(size) * e;
  return size == 4 ? folded<s32>(address) : folded<u16>(address);
}
void set_element(u32 array, s32 size, u32 e, s32 value) {
  const u32 address = array + static_cast<u32>(size) * e;
  if (size == 4) {
    folded<s32>(address) = value;
  } else {
    folded<u16>(address) = static_cast<u16>(value);
  }
}

// The letters of a row's translation, each with a cell, between 1 and `count` of them.
bool letters_fit(u32 text, s32 count) {
  s32 letters = 0;
  for (u32 n = 0; n < kTextLimit; n++) {
    const u8 code = folded<u8>(text + n);
    if (code == 0) return letters >= 1 && letters <= count;
    if (code == kSpace) continue;
    if (small_cell(code).cell == kNoCell) return false;
    letters++;
  }
  return false;
}

void respell_word(u32 resource, u32 entry) {
  const s16 parts = part_count(entry);
  if (parts < 1 || parts > kWordParts) return;
  const u32 translation = entry_translation(entry, parts);
  if (translation == 0) return;
  u8 codes[kWordParts];
  const u32 count = read_codes(translation, static_cast<u32>(parts), codes);
  if (count == 0 || count > static_cast<u32>(parts)) return;
  const bool marker = codes[count - 1] == kRightPartMarker;
  const u32 letters = marker ? count - 1 : count;
  s32 width = 0;
  for (u32 k = 0; k < letters; k++) {
    const SmallCell cell = small_cell(codes[k]);
    if (cell.cell == kNoCell) return;
    const u32 next = k + 1 < letters ? codes[k + 1] : 0;
    width += static_cast<s32>(cell.advance - kerning(codes[k], next));
  }
  u32 anchor = 0;
  for (u32 k = 1; k < static_cast<u32>(parts); k++) {
    if (part(entry, k).x > part(entry, anchor).x) anchor = k;
  }
  const MenuPart kept = part(entry, anchor);
  const s16 y = part(entry, 0).y;
  s32 x = kept.x - width + (marker ? 0 : 6);
  for (u32 k = 0; k < letters; k++) {
    const SmallCell cell = small_cell(codes[k]);
    MenuPart& letter = part(entry, k);
    letter = part(menu_entry(resource, cell.cell), 0);
    letter.x = static_cast<s16>(x);
    letter.y = y;
    const u32 next = k + 1 < letters ? codes[k + 1] : 0;
    x += static_cast<s32>(cell.advance - kerning(codes[k], next));
  }
  if (marker) part(entry, letters) = kept;
  part_count(entry) = static_cast<s16>(count);
}

// The labels' work image, 13 rows of 124 bytes, and their area in video memory.
constexpr u32 kLabelImageBytes = 1612;
constexpr u32 kLabelImageStride = 62;  // halfwords
constexpr u32 kLabelRows = 13;
constexpr s32 kLabelWindowWidth = 59;
// A row of the work image holds 248 pixels: packing a wider label would read past the image.
constexpr s32 kWidestLabel = 4 * kLabelImageStride;
constexpr u32 kLabelAreaX = 448;
constexpr u32 kLabelAreaY = 256;
constexpr u32 kLabelAreaColumns = 63;
constexpr u32 kLabelAreaLines = 256;
constexpr u16 kLabelTexturePage = 465;

struct LabelCursor {
  u32 column = 0;  // halfwords from the area's left edge
  u32 row = 0;     // lines from its top
};

void clear_image(u32 image) {
  for (u32 i = 0; i < kLabelImageBytes / 4; i++) folded<u32>(image + 4 * i) = 0;
}

// Rows of m halfwords, one after another, in place: m never exceeds the image's row.
void pack_rows(u32 image, u32 m) {
  for (u32 r = 1; r < kLabelRows; r++) {
    for (u32 j = 0; j < m; j++) {
      folded<u16>(image + 2 * (r * m + j)) = folded<u16>(image + 2 * (r * kLabelImageStride + j));
    }
  }
}

void upload(u32 image, const LabelCursor& at_cursor, u32 m) {
  RECT rect{static_cast<s16>(kLabelAreaX + at_cursor.column),
            static_cast<s16>(kLabelAreaY + at_cursor.row), static_cast<s16>(m),
            static_cast<s16>(kLabelRows)};
  _addque2(gpu::kDws, reinterpret_cast<u32>(&rect), sizeof(RECT), image);
  _sync();
}

// The label becomes one part showing its picture where its parts began.
void show_label(u32 entry, s16 parts, const LabelCursor& at_cursor, s32 width) {
  s16 x = part(entry, 0).x;
  s16 y = part(entry, 0).y;
  for (u32 k = 1; k < static_cast<u32>(parts); k++) {
    if (part(entry, k).x < x) x = part(entry, k).x;
    if (part(entry, k).y < y) y = part(entry, k).y;
  }
  MenuPart& label = part(entry, 0);
  label.tex_x = static_cast<u16>(4 * at_cursor.column);
  label.tex_y = static_cast<u16>(at_cursor.row);
  label.w = static_cast<u16>(width);
  label.h = kLabelRows;
  label.x = x;
  label.y = static_cast<s16>(y - 2);
  label.unk10 = 0;
  label.unk12 = 0;
  label.unk14 = kLabelTexturePage;
  label.unk16 = kLabelAreaX;
  label.unk18 = kLabelAreaY;
  label.unk1A = 0;
  label.unk1B = 0;
  part_count(entry) = 1;
}

enum class Placed { kShown, kSkipped, kAreaFull };

Placed place_label(u32 entry, s16 parts, u32 translation, u32 image, LabelCursor& cursor) {
  clear_image(image);
  const s32 width = qel_original_window_render_text_line(translation, image, kLabelWindowWidth, 0);
  if (width <= 0 || width > kWidestLabel) return Placed::kSkipped;
  const u32 m = static_cast<u32>(width + 3) / 4;
  if (cursor.column + m > kLabelAreaColumns) {
    cursor.column = 0;
    cursor.row += kLabelRows;
  }
  if (cursor.row + kLabelRows > kLabelAreaLines) return Placed::kAreaFull;
  pack_rows(image, m);
  upload(image, cursor, m);
  show_label(entry, parts, cursor, width);
  cursor.column += m;
  return Placed::kShown;
}

// Glyph images: 4 bits a pixel, 4 pixels a halfword, pixel 0 lowest; per plane an outline bit
// above a body bit.
constexpr u32 kCellHalfwords = 3;

u32 glyph_address(s32 lead, s32 code) {
  const u32 l = static_cast<u32>(lead) & 0xFFFF;
  const u32 c = static_cast<u32>(code);
  if (l == text::kScratchLead && (c & 0xFFFF) == text::kScratchLead) return text::kScratchGlyph;
  const u32 glyphs = at<u32>(text::kFontGlyphs);
  if (l != 0) {
    const u32 page = static_cast<u32>(lead - at<s32>(text::kFontTwoByteThreshold));
    return glyphs + at<u32>(text::kFontTwoByteGlyphOffset) + c * text::kGlyphBytes +
           page * text::kTwoBytePageBytes;
  }
  return glyphs + (c - at<u32>(text::kFontFirstOneByteCode)) * text::kGlyphBytes;
}

// Four pixels of a mask (the first in bit 3) as one bit in each pixel of a halfword.
u32 spread(u32 four) {
  return (four >> 3 & 1) | (four >> 2 & 1) << 4 | (four >> 1 & 1) << 8 | (four & 1) << 12;
}

struct Plane {
  u32 outline_shift;
  u32 body_shift;
  u16 keep;  // the other plane's bits
};

void clear_row(u32 row, u16 keep) {
  for (u32 h = 0; h < kCellHalfwords; h++) folded<u16>(row + 2 * h) &= keep;
}

// Masks hold a row's pixels from bit 15 down; only pixels 0 to 11 (bits 15 to 4) are painted,
// so nothing lands past the cell's last column.
void paint_row(u32 row, const Plane& plane, u32 outline, u32 body) {
  for (u32 h = 0; h < kCellHalfwords; h++) {
    const u32 shift = 12 - 4 * h;
    const u32 bits = spread(outline >> shift & 0xF) << plane.outline_shift |
                     spread(body >> shift & 0xF) << plane.body_shift;
    folded<u16>(row + 2 * h) |= static_cast<u16>(bits);
  }
}

}  // namespace

extern "C" {

s32 qel_small_cell(u32 code, u32 advance) {
  const SmallCell cell = small_cell(code);
  if (cell.cell == kNoCell) return -1;
  folded<u32>(advance) = cell.advance;
  return static_cast<s32>(cell.cell);
}

void qel_locale_letter_row(u32 cells, u32 xs, s32 size, u32 start, s32 count) {
  if (active_header() == 0) return;
  const u32 found = qel_locale_lookup(cells + static_cast<u32>(size) * start, size * count);
  if (found == 0) return;
  const u32 text = translation_of(found);
  if (!letters_fit(text, count)) return;
  s32 x = element(xs, size, start);
  u32 e = start;
  for (u32 n = 0;; n++) {
    const u8 code = folded<u8>(text + n);
    if (code == 0) break;
    if (code == kSpace) {
      x += 8;
      continue;
    }
    set_element(cells, size, e, static_cast<s32>(small_cell(code).cell));
    set_element(xs, size, e, x);
    const u8 next = folded<u8>(text + n + 1);
    x += narrow(code) ? 5 : narrow(next) ? 6 : 8;
    e++;
  }
  for (const u32 end = start + static_cast<u32>(count); e < end; e++) {
    set_element(cells, size, e, element(cells, size, e - 1));
    set_element(xs, size, e, element(xs, size, e - 1));
  }
}

void qel_locale_menu_words(u32 resource) {
  if (resource == 0 || active_header() == 0) return;
  for (u32 n = kFirstWord; n <= kLastWord; n++) respell_word(resource, menu_entry(resource, n));
}

void qel_locale_menu_labels(u32 resource) {
  if (resource == 0 || active_header() == 0) return;
  u32 image = 0;
  LabelCursor cursor;
  for (u32 n = kFirstLabel; n <= kLastLabel; n++) {
    const u32 entry = menu_entry(resource, n);
    const s16 parts = part_count(entry);
    if (parts < 1 || parts > kLabelParts) continue;
    const u32 translation = entry_translation(entry, parts);
    if (translation == 0) continue;
    if (image == 0) image = heap_alloc(kLabelImageBytes, 0);
    if (image == 0) return;
    if (place_label(entry, parts, translation, image, cursor) == Placed::kAreaFull) break;
  }
  if (image != 0) heap_free(image);
}

u32 qel_font_rows(u32 font, u32 limit, u32 lead, u32 code) {
  const FontRecord& record = folded<FontRecord>(font);
  u64 offset;
  if (lead == 0) {
    if (code < record.first_one_byte) return 0;
    offset = u64{code - record.first_one_byte} * text::kGlyphBytes + record.glyphs;
  } else {
    if (lead < record.first_lead) return 0;
    offset = record.glyphs + u64{code} * text::kGlyphBytes +
             u64{lead - record.first_lead} * text::kTwoBytePageBytes + record.two_byte_offset;
  }
  if (limit < offset + text::kGlyphBytes) return 0;
  return font + static_cast<u32>(offset);
}

u32 qel_japanese_glyph(u32 lead, u32 code, u32 width) {
  if (at<u32>(kPackage) != kMagic) return 0;
  const u32 block = at<u32>(kAddedBlock);
  if (block == 0) return 0;
  const u32 font = at<u32>(block);
  const u32 limit = at<u32>(block + 4);
  const FontRecord& japanese = folded<FontRecord>(font);
  if (lead == 240) {
    const s32 narrow_index = static_cast<s32>(code) - japanese.first_one_byte;
    folded<u32>(width) = narrow_index >= japanese.narrow_one_byte_count ? 3 : 2;
    return qel_font_rows(font, limit, 0, code);
  }
  if (lead >= 241 && lead <= 247) {
    folded<u32>(width) = lead == 241 && code < japanese.narrow_two_byte_limit ? 2 : 3;
    return qel_font_rows(font, limit, japanese.first_lead + lead - 241, code);
  }
  const u32 game_font = at<u32>(text::kFont);
  if (game_font == 0) return 0;
  const s32 c = static_cast<s32>(code);
  if (lead == 248) {
    folded<u32>(width) = static_cast<u32>(qel_original_text_get_glyph_width(0, c));
    return qel_font_rows(game_font, 0xFFFFFFFF, 0, code);
  }
  if (lead == text::kScratchLead) return 0;
  if (lead >= folded<FontRecord>(game_font).first_lead && added_language_active()) {
    folded<u32>(width) =
        static_cast<u32>(qel_original_text_get_glyph_width(static_cast<s32>(lead), c));
    return qel_font_rows(game_font, 0xFFFFFFFF, lead, code);
  }
  return 0;
}

s32 qel_original_text_get_glyph_width(s32 lead, s32 code) {
  if (lead == 0) {
    return code - at<s32>(text::kFontFirstOneByteCode) < at<s32>(text::kFontNarrowOneByteCount) ? 2
                                                                                                : 3;
  }
  if (lead == at<s32>(text::kFontTwoByteThreshold)) {
    return code < at<s32>(text::kFontNarrowTwoByteLimit) ? 2 : 3;
  }
  return 3;
}

// Each set pixel of a glyph row outlines the 3 x 3 pixels around (x + 1, y + 1) and fills that
// centre: the row itself and the one two below take the pixel spread over three columns, the
// middle row its two sides as outline and the centre as body.
void qel_original_text_draw_glyph(s32 lead, s32 code, u32 destination, s32 stride, s32 plane) {
  const u32 glyph = glyph_address(lead, code);
  const Plane bits = (plane & 1) != 0 ? Plane{3, 2, 0x3333} : Plane{1, 0, 0xCCCC};
  const u32 row_bytes = 2 * static_cast<u32>(stride);
  clear_row(destination, bits.keep);
  clear_row(destination + row_bytes, bits.keep);
  for (u32 y = 0; y < text::kGlyphRows; y++) {
    const u32 row = destination + row_bytes * y;
    clear_row(row + 2 * row_bytes, bits.keep);
    const u32 pixels = u32{folded<u8>(glyph + 2 * y)} << 8 | folded<u8>(glyph + 2 * y + 1);
    const u32 around = pixels | pixels >> 1 | pixels >> 2;
    paint_row(row, bits, around, 0);
    paint_row(row + row_bytes, bits, pixels | pixels >> 2, pixels >> 1);
    paint_row(row + 2 * row_bytes, bits, around, 0);
    qel_loop_poll();
  }
}

}  // extern "C"
