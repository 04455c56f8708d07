// The dialogue subsystem: the game's LZSS unpacker, the system text's tables and the decoding of
// 16-bit character codes, and the message windows with their queue, drawing and per-character
// reveal. Globals at their console addresses, with the records they and their callers share.
#pragma once

#include "dialogue/global_addresses.h"
#include "runtime/types.h"
#include "system/gpu.h"

namespace text {
constexpr u32 kSystemResources = game_globals::text_system_resources;  // u8** text_system_resources
constexpr u32 kSystemData = game_globals::text_system_data;            // u8* text_system_data

// System text tables with fixed roles.
constexpr u32 kAccessoryNames = 17;
constexpr u32 kBattleMessages = 18;
constexpr u32 kCharacterArtNames = 20;
constexpr u32 kItemNames = 22;
constexpr u32 kWeaponNames = 23;
constexpr u32 kTable24 = 24;
constexpr u32 kTable25 = 25;
constexpr u32 kEmptySlotNames = 26;
// Table 27 is the code table: a byte pair per character code.
constexpr u32 kCodeTable = 27;
constexpr u32 kGearArtNames = 48;
constexpr u32 kButtonNames = 49;
constexpr u32 kGearAccessoryNames = 50;
constexpr u32 kGearPartNames = 51;
constexpr u32 kGearFuelArtNames = 52;

// The message-text palettes: plane 0's 16 colours, then plane 1's; and the CLUTs that show them.
constexpr u32 kPalette = game_globals::text_palette;         // u16[32] text_palette
constexpr u32 kPlane0Clut = game_globals::text_plane0_clut;  // u16 text_plane0_clut
constexpr u32 kPlane1Clut = game_globals::text_plane1_clut;  // u16 text_plane1_clut
constexpr s16 kPaletteWidth = 32;

// What the reveal's number codes build: code-table indices, then the decoded characters.
constexpr u32 kNumberCodes = game_globals::text_number_codes;      // u16[14] text_number_codes
constexpr u32 kDecodedBuffer = game_globals::text_decoded_buffer;  // u8[24] text_decoded_buffer

// The game's font record and the copies of its fields that the glyph routines read.
constexpr u32 kFont = game_globals::text_font;               // FontRecord* text_font
constexpr u32 kFontGlyphs = game_globals::text_font_glyphs;  // u8* text_font_glyphs
constexpr u32 kFontTwoByteThreshold =
    game_globals::text_font_two_byte_threshold;  // s32 text_font_two_byte_threshold
constexpr u32 kFontTwoByteGlyphOffset =
    game_globals::text_font_two_byte_glyph_offset;  // s32 text_font_two_byte_glyph_offset
constexpr u32 kFontNarrowOneByteCount =
    game_globals::text_font_narrow_one_byte_count;  // s32 text_font_narrow_one_byte_count
constexpr u32 kFontNarrowTwoByteLimit =
    game_globals::text_font_narrow_two_byte_limit;  // s32 text_font_narrow_two_byte_limit
constexpr u32 kFontFirstOneByteCode =
    game_globals::text_font_first_one_byte_code;  // s32 text_font_first_one_byte_code
// The glyph that a window draws as the code pair (255, 255).
constexpr u32 kScratchGlyph = game_globals::dialogue_scratch_glyph;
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
constexpr u32 kColor = game_globals::window_color;  // u8[3] window_color: red, green, blue
constexpr u32 kSemiTransparencyMode =
    game_globals::window_semi_transparency_mode;  // s32 window_semi_transparency_mode
// The window and line that lay out one line of text on its own.
constexpr u32 kSingleLineWindow =
    game_globals::window_single_line_window;  // Window window_single_line_window
constexpr u32 kSingleLineLayout =
    game_globals::window_single_line_layout;  // WindowLine window_single_line_layout

// Window.flags.
constexpr u16 kWrapped = 0x0001;    // the line ring has wrapped on this page
constexpr u16 kNoTile = 0x0002;     // the owner draws its own frame
constexpr u16 kActive = 0x0004;     // a message is active
constexpr u16 kWaiting = 0x0008;    // waiting for the player
constexpr u16 kHeld = 0x0010;       // no reveal step while set
constexpr u16 kPageStart = 0x0020;  // page start pending
constexpr u16 kNewPage = 0x0040;    // new page once the wait ends
constexpr u16 kInserted = 0x0080;   // an inserted text is shown; `resume` holds the place
constexpr u16 kFast = 0x0100;       // this frame's step takes three times `speed`
constexpr u16 kSkippable = 0x0200;  // the timed end is cancelled by ending the wait

// Window.wait_kind.
constexpr u8 kEndOfMessage = 1;
constexpr u8 kWaitThenNewPage = 2;
constexpr u8 kWaitForPlayer = 3;

constexpr u8 kNoHighlight = 255;
constexpr s16 kLineHeight = 14;
constexpr s16 kSlotRows = 13;
constexpr s16 kHalfWidth = 64;  // units of 4 pixels in the first texture page of a line
constexpr u16 kBlockClassImage = 40;
constexpr u16 kBlockClassLayout = 41;
constexpr u16 kBlockClassQueue = 42;
}  // namespace window

// One line of a window's ring: its sprites by drawing buffer, then by half (0 the first 256
// pixels, 1 the rest), and the VRAM slot that holds its image.
struct WindowLine {
  SPRT sprite[2][2];
  RECT rect;
  s16 width;  // drawn, in 4-pixel units; 0 = empty
  u8 plane;   // which 2-bit plane of the slot holds the line
  u8 slot;
  u8 row;  // texture v of the slot
  u8 unk5D;
  u16 clut;
};
static_assert(sizeof(WindowLine) == 96);
static_assert(__builtin_offsetof(WindowLine, rect) == 80);
static_assert(__builtin_offsetof(WindowLine, width) == 88);
static_assert(__builtin_offsetof(WindowLine, clut) == 94);

// A message waiting in a window's queue.
struct WindowQueue {
  u32 next;     // WindowQueue*, 0 at the tail
  u32 message;  // text, already translated
};
static_assert(sizeof(WindowQueue) == 8);

// A message window. Other records embed it at fixed offsets and the host reads its screen
// fields by address, so the layout is the game's.
struct Window {
  s16 x;  // cursor column in the current line, 4-pixel units
  s16 y;  // ring index of the line being written
  s16 screen_x, screen_y;
  s16 image_width;  // pixels: width x 4
  s16 width;        // 4-pixel units, odd
  s16 lines;        // displayed lines, the size of the ring
  s16 image_row;    // VRAM y of the first pair of line slots
  u16 flags;
  s16 stride;  // halfwords of a line slot: width + 3
  s16 line_height;
  s16 top;         // ring index shown in the top row
  s16 page_lines;  // lines begun on this page
  u8 unk1A[2];
  u32 text;
  u32 resume;  // where an inserted text goes back to
  u8 unk24[4];
  u32 layout;  // WindowLine[lines]
  u32 image;   // the line image the reveal draws into
  DR_MODE left_mode;
  DR_MODE right_mode;
  TILE tile[2];
  u8 speed;
  u8 budget;
  u8 saved_speed;
  u8 wait_kind;
  u8 ending;
  u8 mark;
  u8 highlight;   // displayed row drawn colour-modulated
  u8 nested;      // insertions made inside inserted texts since the message started
  s32 values[4];  // what the number codes print
  s16 selection;  // what the item code names: kind in the high byte, entry in the low
  s16 queued;
  s16 hold;  // frames the reveal is held
  s16 delay;
  s16 delay_frames;
  u8 unk8A[2];
  u32 queue;  // WindowQueue*
};
static_assert(sizeof(Window) == 144);
static_assert(__builtin_offsetof(Window, text) == 28);
static_assert(__builtin_offsetof(Window, layout) == 40);
static_assert(__builtin_offsetof(Window, left_mode) == 48);
static_assert(__builtin_offsetof(Window, tile) == 72);
static_assert(__builtin_offsetof(Window, speed) == 104);
static_assert(__builtin_offsetof(Window, values) == 112);
static_assert(__builtin_offsetof(Window, selection) == 128);
static_assert(__builtin_offsetof(Window, hold) == 132);
static_assert(__builtin_offsetof(Window, queue) == 140);

extern "C" {
// Unpacking and the text resources.
void text_unpack_lzss(u32 source, u32 destination);
u32 text_unpack_lzss_alloc(u32 source, s32 placement);
void text_relocate_offset_table(u32 block);
void text_decode_codes(u32 codes, u32 destination, s32 count);
void text_load_palette(s32 x, s32 y);
u32 text_get_system_resource_entry(u32 table, u32 n);
u32 text_get_accessory_name(u32 n);
u32 text_get_battle_message(u32 n);
u32 text_get_character_art_name(u32 n);
u32 text_get_item_name(u32 n);
u32 text_get_weapon_name(u32 n);
u32 text_get_gear_art_name(u32 n);
u32 text_get_gear_accessory_name(u32 n);
u32 text_get_gear_part_name(u32 n);
u32 text_get_gear_fuel_art_name(u32 n);

// Message windows.
void window_open(u32 window, s32 image_x, s32 image_row, s32 screen_x, s32 screen_y, s32 width,
                 s32 lines);
void window_queue_message(u32 window, u32 text);
void window_insert_text(u32 window, u32 text);
void window_end_wait(u32 window);
u8 window_get_wait_state(u32 window);
void window_highlight_line(u32 window, u32 row);
void window_set_color(u32 window, u32 r, u32 g, u32 b);
void window_reset(u32 window);
void window_reset_if_idle(u32 window);
void window_release_queue_if_idle(u32 window);
void window_close(u32 window);
void window_draw_frame(u32 window, u32 ot, s32 buffer);
void window_reveal_text(u32 window);
}
