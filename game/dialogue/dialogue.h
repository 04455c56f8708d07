// The dialogue subsystem's text resources: the game's LZSS unpacker and the decoding of 16-bit
// character codes into game text, with the globals they and their callers share.
#pragma once

#include "runtime/types.h"

namespace text {
constexpr u32 kSystemResources = 0x80059360;  // u8** text_system_resources
constexpr u32 kSystemData = 0x80059368;       // u8* text_system_data
// System text table 27 is the code table: a byte pair per character code.
constexpr u32 kCodeTable = 27;

// The game's font record and the copies of its fields that the glyph routines read.
constexpr u32 kFont = 0x8005936C;                    // FontRecord* text_font
constexpr u32 kFontGlyphs = 0x8005935C;              // u8* text_font_glyphs
constexpr u32 kFontTwoByteThreshold = 0x8005934C;    // s32 text_font_two_byte_threshold
constexpr u32 kFontTwoByteGlyphOffset = 0x80059350;  // s32 text_font_two_byte_glyph_offset
constexpr u32 kFontNarrowOneByteCount = 0x80059354;  // s32 text_font_narrow_one_byte_count
constexpr u32 kFontNarrowTwoByteLimit = 0x80059358;  // s32 text_font_narrow_two_byte_limit
constexpr u32 kFontFirstOneByteCode = 0x80059364;    // s32 text_font_first_one_byte_code
// The glyph that a window draws as the code pair (255, 255).
constexpr u32 kScratchGlyph = 0x800501D0;
constexpr u32 kScratchLead = 255;
constexpr u32 kGlyphBytes = 22;
constexpr u32 kGlyphRows = 11;
constexpr u32 kTwoBytePageBytes = 256 * kGlyphBytes;
}  // namespace text

// A font record: the game's own, and the Japanese one the host installs, share this layout.
struct FontRecord {
  u16 unk00;
  u16 glyphs;                 // offset of the glyph data from the record
  u16 first_lead;             // first lead byte of two-byte codes
  u16 two_byte_offset;        // of the two-byte glyph pages from the glyph data
  u16 narrow_one_byte_count;  // narrow one-byte glyphs
  u16 narrow_two_byte_limit;  // first second byte of the full-width glyphs under the first lead
  u16 first_one_byte;         // first one-byte code with a glyph
};
static_assert(sizeof(FontRecord) == 14);

namespace window {
constexpr u32 kColor = 0x800594D4;                 // u8[3] window_color: red, green, blue
constexpr u32 kSemiTransparencyMode = 0x800595A0;  // s32 window_semi_transparency_mode
// The window and line that lay out one line of text on its own.
constexpr u32 kSingleLineWindow = 0x80059FD8;  // Window window_single_line_window
constexpr u32 kSingleLineLayout = 0x8005A068;  // WindowLine window_single_line_layout
}  // namespace window

// A message window, the fields the text hooks set.
struct Window {
  s16 x, y;
  u8 unk04[4];
  u16 unk08;  // the width in pixels, rounded to an odd halfword count
  s16 width;  // in halfwords of the image
  s16 lines;
  u8 unk0E[2];
  u16 flags;
  s16 stride;  // halfwords per image row
  u8 unk14[8];
  u32 text;
  u8 unk20[8];
  u32 layout;  // WindowLine*
  u32 image;
  u8 unk30[0x38];
  u8 unk68, unk69, unk6A, unk6B, unk6C;
  u8 unk6D[0x17];
  u16 unk84;
  u8 unk86[10];
};
static_assert(sizeof(Window) == 144);
static_assert(__builtin_offsetof(Window, text) == 0x1C);
static_assert(__builtin_offsetof(Window, layout) == 0x28);
static_assert(__builtin_offsetof(Window, unk68) == 0x68);
static_assert(__builtin_offsetof(Window, unk84) == 0x84);

// One line of a window's layout.
struct WindowLine {
  u8 unk00[0x58];
  s16 width;  // drawn so far, in halfwords of the image
  u8 plane;   // which of the image's two planes the line draws into
  u8 unk5B[5];
};
static_assert(sizeof(WindowLine) == 96);

extern "C" {
void text_unpack_lzss(u32 source, u32 destination);
void text_decode_codes(u32 codes, u32 destination, s32 count);
}
