// The host hooks of the game program that follow the translation package: text and place
// lookups with the routines that substitute a text, and the menu pictures and glyphs drawn in
// the active language. The package's fields lie at fixed module addresses.
#pragma once

#include "mode/mode.h"
#include "runtime/types.h"

namespace locale {
// The translation package, written by the host between frames.
constexpr u32 kPackage = 0x20000000;
constexpr u32 kMagic = 0x32434C51;  // "QLC2"
constexpr u32 kActiveLanguage = 0x20000004;
constexpr u32 kBuiltInCount = 0x20000008;
constexpr u32 kAddedGlyphs = 0x2000000C;      // AddedGlyph records, or 0
constexpr u32 kAddedGlyphCount = 0x20000010;  // (the word before language 1's header)
constexpr u32 kAddedBlock = 0x20000014;       // the added language's block, or 0
constexpr u32 kBuiltInHeaders = 0x20000010;   // 16 bytes a language, from language 1
constexpr u32 kAddedHeader = 8;               // from the added block's start

// Game text: where console RAM ends, and how far a text may run.
constexpr u32 kRamStart = 0x80000000;
constexpr u32 kRamEnd = 0x80200000;
constexpr u32 kTextLimit = 4096;
constexpr u32 kNoLength = 0;

// GameData.names: 31 slots of 20 bytes.
constexpr u32 kNameSlots = mode::kGameData + __builtin_offsetof(GameData, names);
constexpr u32 kNameSlotBytes = 20;
constexpr u32 kNameSlotCount = 31;
}  // namespace locale

// One language's tables.
struct LocaleHeader {
  u32 text_entries;
  u32 text_count;
  u32 place_entries;
  u32 place_count;
};
static_assert(sizeof(LocaleHeader) == 16);

// One translation, in tables sorted by key.
struct LocaleEntry {
  u64 key;
  u32 translation;  // game text
  u8 width;         // the window the translation needs
  u8 height;
  u8 unk0E[2];
};
static_assert(sizeof(LocaleEntry) == 16);

// A glyph the translation adds to the game's font: a base glyph with rows dropped, turned and
// overlaid. Rows as the font's: pixels 0 to 7 in the first byte, pixel 0 in bit 7.
struct AddedGlyph {
  u8 base;      // a one-byte code of the game's font
  u8 flags;     // bit 0: width 3 (else 2); bit 1: the base turned by 180 degrees
  u16 drop;     // bit r removes base row r
  u16 replace;  // bit r replaces row r with the record's, else ORs it
  u8 rows[22];
};
static_assert(sizeof(AddedGlyph) == 28);

// A sprite part of a menu resource entry (an s16 part count, 2 bytes, then the parts).
struct MenuPart {
  u16 tex_x;  // in pixels
  u16 tex_y;
  u16 w, h;
  s16 x, y;  // on screen
  u8 unk0C[4];
  u16 unk10, unk12, unk14, unk16, unk18;
  u8 unk1A, unk1B;
};
static_assert(sizeof(MenuPart) == 28);

extern "C" {
// Text substitution.
s32 qel_text_length(u32 text);
u32 qel_locale_lookup(u32 text, s32 length);
u32 qel_locale_place(u32 text, s32 index, s32 offset, s32 count);
u32 qel_translate(u32 text);
u32 qel_locale_message(u32 table, u32 n);
u32 qel_original_text_get_resource_entry(u32 table, u32 n);
u32 text_get_resource_entry(u32 table, u32 n);
s32 qel_original_window_render_text_line(u32 text, u32 image, s32 width, u32 plane);
s32 window_render_text_line(u32 text, u32 image, s16 width, u32 plane);

// Menu text and glyphs.
s32 qel_small_cell(u32 code, u32 advance);
void qel_locale_letter_row(u32 cells, u32 xs, s32 size, u32 start, s32 count);
void qel_locale_menu_words(u32 resource);
void qel_locale_menu_labels(u32 resource);
u32 qel_font_rows(u32 font, u32 limit, u32 lead, u32 code);
u32 qel_japanese_glyph(u32 lead, u32 code, u32 width);
s32 qel_original_text_get_glyph_width(s32 lead, s32 code);
void qel_original_text_draw_glyph(s32 lead, s32 code, u32 destination, s32 stride, s32 plane);
}

namespace locale {
// The active language's header, or 0 when nothing is to be translated.
u32 active_header();
// Whether the active language is the one the host added to the package.
bool added_language_active();
// The translated text of an entry.
inline u32 translation_of(u32 entry) { return at<LocaleEntry>(entry).translation; }
}  // namespace locale
