// The host side of the menu widget suite: one test module with the real GPU device behind it,
// the geometry tables and the heap set up, a MenuState with its flag, highlight and marker
// blocks and panel slots 0 and 1 in place (as the main menu leaves them), a synthetic sprite
// sheet whose every cell is one part of a plain colour on one 4-bit page (the digit cells 0 to 9
// their digit's glyph), the label palettes, the slice kit's font for the text renderer, and the
// records' offsets as the game lays them out.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/global_addresses.h"
#include "menu/global_addresses.h"
#include "menu_widgets_entries.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/digit_glyphs.h"
#include "qel_testkit/font_globals.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/slice/font.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"
#include "system/global_addresses.h"

namespace menu_widgets_test {

using qel_core::module::AsyncState;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;

constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kStateCurrent = game_globals::menu_state_current;
constexpr u32 kPlane0Clut = game_globals::text_plane0_clut,
              kPlane1Clut = game_globals::text_plane1_clut;
constexpr u32 kHighlightX = game_globals::menu_highlight_x_table,
              kHighlightY = game_globals::menu_highlight_y_table;
constexpr u32 kMarkerX = game_globals::menu_marker_x_table,
              kMarkerY = game_globals::menu_marker_y_table;
constexpr u32 kMode1X = game_globals::menu_label_mode1_x_table,
              kMode1Y = game_globals::menu_label_mode1_y,
              kMode2X = game_globals::menu_label_mode2_x_table;
constexpr u32 kMode2Y = game_globals::menu_label_mode2_y_table,
              kMode3Y = game_globals::menu_label_mode3_y_table,
              kMode6X = game_globals::menu_label_mode6_x_table;
constexpr u32 kMode6Y = game_globals::menu_label_mode6_y_table;
constexpr u32 kTerminator = 0x00FFFFFF;
constexpr u32 kOtEnd = game_globals::gpu_ot_end;  // the word every cleared table's entry 0 links to

// The synthetic sheet: its page and palettes in video memory.
constexpr u32 kPageX = 640, kPaletteY = 496;
constexpr u32 kSheetClutX = 0, kPlane0ClutX = 16, kPlane1ClutX = 32;
constexpr u16 kPlane0Colour = 0x001F, kPlane1Colour = 0x7C00;

// MenuState offsets.
namespace ms {
constexpr u32 kDrawBuffers = 108, kDrawBuffer = 468, kViewOffsetZ = 488, kSpriteSheet = 732;
constexpr u32 kTextResource = 736, kBufferIndex = 776, kDigits = 796, kCardState = 812;
constexpr u32 kTableDirectory = 816, kFlags = 828, kHighlight = 840, kScreenImages = 848;
constexpr u32 kSpriteLists = 852, kPanels = 868, kGrowRecords = 896, kMarkers = 1064;
constexpr u32 kScrollBar = 1084, kListCursors = 1092, kSheetEntries = 1132;
constexpr u32 kStartLabels = 1248, kLabelWork = 1368, kCommandLabels = 1760, kRowLabels = 2784;
constexpr u32 kListLabels = 4320, kEquipLabels = 5344, kDeathblowLabels = 6112;
constexpr u32 kGearCommandLabels = 6368, kSoundModeLabels = 7136, kNoticeLabels = 7648;
// The status panel pointers: rows 0 to 5 of the member list, then party slots 0 to 2.
constexpr u32 kStatusPanels = 7664, kTargetPanels = 7688;
}  // namespace ms
// MenuFlagBlock bytes.
namespace fb {
constexpr u32 kHighlightShown = 3, kHighlightSpriteShown = 4, kStartLabelsShown = 52;
constexpr u32 kRowLabels = 20, kPanelShown = 32, kPanelGrowing = 39, kNoticeShown = 46;
constexpr u32 kMarkersShown = 47, kListLabels = 56, kEquipLabels = 64, kTargetPanels = 70;
constexpr u32 kScrollBarShown = 73, kDeathblowLabel = 78, kListCursorShown = 80;
constexpr u32 kGearCommandLabels = 84, kSoundModeLabels = 92;
}  // namespace fb
// MenuPanel and MenuPanelGrow.
namespace mp {
constexpr u32 kTabQuads = 960, kFill = 1200, kFillMode = 1272, kFrameVerts = 1296;
constexpr u32 kFillVerts = 1680, kTabVerts = 1712, kPrimCursor = 1808, kInView = 1812;
constexpr u32 kDepth = 1816, kBuffer = 1820, kHasTab = 1821;
constexpr u32 kCurWidth = 8, kCurHeight = 10, kDone = 17, kGrowHasTab = 19;
}  // namespace mp
// The member change status panel block.
namespace sp {
constexpr u32 kBytes = 3052, kLabels = 0, kPortrait = 720, kName = 800, kLevel = 880;
constexpr u32 kHp = 1120, kMaxHp = 1520, kEp = 1920, kMaxEp = 2160, kCounts = 2400;
constexpr u32 kBuffer = 2405, kShown = 2406, kLabelCount = 2407;
}  // namespace sp

// One cell of the synthetic sheet: a single part of a plain colour (palette index).
struct Cell {
  u32 number;
  s16 w, h, x, y;
  u8 colour;
};
// The palette index the digit cells draw their glyphs in.
constexpr u8 kDigitColour = 14;
// The cells the widgets use, each on its own block of the page.
inline std::vector<Cell> widget_cells() {
  std::vector<Cell> cells;
  for (u32 d = 0; d < 10; ++d) cells.push_back({d, 8, 8, 0, 0, kDigitColour});
  const Cell frame[] = {{253, 16, 16, 0, 0, 5}, {255, 16, 16, 0, 0, 6}, {258, 16, 16, 0, 0, 7},
                        {260, 16, 16, 0, 0, 8}, {254, 8, 8, 0, 0, 1},   {259, 8, 8, 0, 0, 2},
                        {256, 8, 8, 0, 0, 3},   {257, 8, 8, 0, 0, 4},   {261, 8, 8, 0, 0, 9},
                        {262, 8, 8, 0, 0, 10},  {263, 8, 16, 0, 0, 11}, {264, 16, 16, 0, 0, 12}};
  for (const Cell& c : frame) cells.push_back(c);
  for (u32 f = 0; f < 5; ++f) {
    cells.push_back({347 + f, static_cast<s16>(8 + 2 * f), 8, -2, 1, 13});
  }
  return cells;
}
// A palette colour of the sheet: 15-bit, never 0, never semi-transparent.
inline u16 sheet_colour(u32 index) {
  return static_cast<u16>((index * 2) | (31 - index) << 5 | ((index * 3) % 32) << 10);
}

class MenuWidgetsTest : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    hosted.attach(imports);
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    set_half(game_globals::gpu_max_width, 1024);  // the GPU's limits, as the reset leaves them
    set_half(game_globals::gpu_max_height, 512);
    set(kOtEnd, kTerminator);
    call(kHeapInit);
    state = call(kHeapAlloc, {7832});
    std::memset(memory + state, 0, 7832);
    set(kStateCurrent, state);
    set(state + ms::kDrawBuffer, state + ms::kDrawBuffers);
    set(state + ms::kViewOffsetZ, 512);
    call(kAllocOrFree, {1, 1});
    call(kAllocOrFree, {2, 1});
    flags = word(state + ms::kFlags);
    set(state + ms::kMarkers, zeroed(332));
    set(state + ms::kLabelWork, zeroed(910));
    set(state + ms::kTextResource, kTextTable);
    for (u32 n = 0; n < 256; ++n) set_byte(kTextTable + n, static_cast<u8>(n));
    stage_font();
    set(state + ms::kSpriteSheet, kSheet);
    make_sheet(widget_cells());
    set_half(kPlane0Clut, clut(kPlane0ClutX, kPaletteY));
    set_half(kPlane1Clut, clut(kPlane1ClutX, kPaletteY));
    call(kGpuStart, {160, 112, 512});
    upload_sheet();
    call(kReadSheetEntries);
    call(kInitHighlightAndFade);
    for (u32 slot = 0; slot < 2; ++slot) {
      set(state + ms::kPanels + 4 * slot, zeroed(1824));
      set(state + ms::kGrowRecords + 4 * slot, zeroed(24));
      call(kPanelInit, {slot});
    }
    call(kClearOt);
  }

 public:
  // Memory.
  static u32 u(s32 v) { return static_cast<u32>(v); }
  static u16 clut(u32 x, u32 y) { return static_cast<u16>(y << 6 | (x >> 4 & 0x3F)); }

  // Runs.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    return qel_testkit::call_entry(module, imports, kArguments, entry, args,
                                   [entry] { return " (entry " + std::to_string(entry) + ")"; });
  }
  u32 zeroed(u32 size) {
    const u32 block = call(kHeapAlloc, {size});
    std::memset(memory + block, 0, size);
    return block;
  }

  // MenuState and its blocks.
  u32 flag(u32 offset) const { return byte(flags + offset); }
  void set_flag(u32 offset, u8 v) { set_byte(flags + offset, v); }
  u32 panel(u32 slot) const { return word(state + ms::kPanels + 4 * slot); }
  u32 grow(u32 slot) const { return word(state + ms::kGrowRecords + 4 * slot); }
  u32 buffer_index() const { return word(state + ms::kBufferIndex); }
  void set_buffer_index(u32 b) { set(state + ms::kBufferIndex, b); }
  u32 draw_buffer() const { return word(state + ms::kDrawBuffer); }
  u32 entry(u32 k) const { return draw_buffer() + 112 + 4 * k; }
  // Member change status panel k: rows 0 to 5 of the member list, then party slots 0 to 2.
  u32 status_panel(u32 k) const { return word(state + ms::kStatusPanels + 4 * k); }
  // A member change status panel's quads of its shown copy, in the order its drawing adds them:
  // the portrait, the name, the labels, then each figure's digits.
  void add_status_panel_quads(std::vector<u32>& out, u32 p) const {
    const u32 c = byte(p + sp::kBuffer);
    out.push_back(p + sp::kPortrait + 40 * c);
    out.push_back(p + sp::kName + 40 * c);
    for (u32 k = 0; k < byte(p + sp::kLabelCount); ++k) out.push_back(p + 80 * k + 40 * c);
    const u32 groups[5] = {sp::kLevel, sp::kHp, sp::kMaxHp, sp::kEp, sp::kMaxEp};
    for (u32 g = 0; g < 5; ++g) {
      for (u32 k = 0; k < byte(p + sp::kCounts + g); ++k)
        out.push_back(p + groups[g] + 80 * k + 40 * c);
    }
  }

  // A vertex of a vertex rectangle: x and y back in screen pixels.
  s32 vx(u32 verts, u32 i) const { return shalf(verts + 8 * i) + 160; }
  s32 vy(u32 verts, u32 i) const { return shalf(verts + 8 * i + 2) + 112; }

  // The primitives linked at an ordering-table entry, in drawing order.
  std::vector<u32> chain(u32 at_entry) const {
    std::vector<u32> out;
    const u32 next_entry = at_entry - 4;
    for (u32 p = word(at_entry) & kTerminator;
         p != kTerminator && (p | 0x80000000) != next_entry && out.size() < 2000;
         p = word(p | 0x80000000) & kTerminator) {
      out.push_back(p | 0x80000000);
    }
    return out;
  }
  // The primitives linked at entry 4 in the order they were added (the reverse of drawing).
  std::vector<u32> added(u32 k = 4) const {
    std::vector<u32> c = chain(entry(k));
    return {c.rbegin(), c.rend()};
  }

  // The synthetic sheet: cell n's offset at +4 + 2n for `table_cells` cells; each part on its
  // own 24 x 24 block of the page, its palette index filling the block around the part.
  static u32 block_u(u32 b) { return 24 * (b % 10) + 4; }
  static u32 block_v(u32 b) { return 24 * (b / 10) + 4; }
  void make_sheet(const std::vector<Cell>& cells, u32 table_cells = 360) {
    std::memset(memory + kSheet, 0, 0x4000);
    std::memset(memory + kSheetImage, 0, 0x8000);
    u32 at_offset = 4 + 2 * table_cells;
    for (u32 b = 0; b < cells.size(); ++b) {
      const Cell& c = cells[b];
      set_half(kSheet + 4 + 2 * c.number, static_cast<u16>(at_offset));
      const u32 cell = kSheet + at_offset;
      set_half(cell, 1);
      const u32 p = cell + 4;
      // Edge cells lie at the page's origin, so their texture words give the page itself.
      const bool edge = c.number >= 254 && c.number <= 259 && c.number != 255 && c.number != 258;
      const u16 halves[13] = {static_cast<u16>(edge ? 0 : block_u(b)),
                              static_cast<u16>(edge ? 0 : block_v(b)),
                              u16(c.w),
                              u16(c.h),
                              u16(c.x),
                              u16(c.y),
                              0,
                              0,
                              0,
                              kSheetClutX,
                              kPaletteY,
                              kPageX,
                              0};
      for (u32 i = 0; i < 13; ++i) set_half(p + 2 * i, halves[i]);
      at_offset += 4 + 28;
      if (c.number < qel_testkit::kDigitGlyphs.size()) {
        paint_digit(block_u(b), block_v(b), qel_testkit::kDigitGlyphs[c.number], c.colour);
      } else if (!edge) {
        paint(block_u(b) - 4, block_v(b) - 4, 24, 24, c.colour);
      }
    }
    // The edge strips the panel layouts read: top, bottom, left and right.
    paint(0, 128, 8, 24, 1);
    paint(8, 128, 8, 24, 2);
    paint(16, 128, 24, 12, 3);
    paint(16, 140, 24, 12, 4);
  }
  // The slice kit's font where the text renderer looks for it.
  void stage_font() {
    const std::vector<u8> font = qel_testkit::slice::font();
    ASSERT_LE(font.size(), kFontBlockBytes) << "the font is larger than its block";
    std::memcpy(memory + kFontBlock, font.data(), font.size());
    qel_testkit::install_font_globals(memory, kFontBlock);
  }
  // The text decoder's code pairs at `pairs` as the menus' figures read: the digit codes 16 to
  // 25 the digits, every other code (the blank 195 among them) a space.
  void decode_figures_as_digits(u32 pairs) {
    for (u32 c = 0; c < 256; ++c) {
      set_byte(pairs + 2 * c, 0);
      set_byte(pairs + 2 * c + 1, c >= 16 && c < 26 ? static_cast<u8>('0' + c - 16) : ' ');
    }
  }
  // A digit cell shows its digit, the kits' glyph one column in, clear around it.
  void paint_digit(u32 u0, u32 v0, const qel_testkit::GlyphRows& glyph, u8 colour) {
    for (u32 y = 0; y < qel_testkit::kGlyphRowCount; ++y) {
      for (u32 x = 0; x < qel_testkit::kGlyphColumns; ++x) {
        if (qel_testkit::glyph_texel(glyph, x, y)) paint(u0 + 1 + x, v0 + y, 1, 1, colour);
      }
    }
  }
  void paint(u32 u0, u32 v0, u32 w, u32 h, u8 colour) {
    for (u32 v = v0; v < v0 + h; ++v) {
      for (u32 u = u0; u < u0 + w; ++u) {
        u8& b = memory[kSheetImage + v * 128 + u / 2];
        b = static_cast<u8>(u % 2 == 0 ? (b & 0xF0) | colour : (b & 0x0F) | colour << 4);
      }
    }
  }
  u32 texel(u32 u, u32 v) const {
    const u8 b = memory[kSheetImage + v * 128 + u / 2];
    return u % 2 == 0 ? (b & 0xF) : b >> 4;
  }
  void upload_sheet() {
    for (u32 i = 0; i < 16; ++i) {
      set_half(kPalettes + 2 * i, i == 0 ? 0 : sheet_colour(i));
      set_half(kPalettes + 32 + 2 * i, i & 1 ? kPlane0Colour : 0);
      set_half(kPalettes + 64 + 2 * i, i & 2 ? kPlane1Colour : 0);
    }
    upload(kPageX, 0, 64, 256, kSheetImage);
    upload(kSheetClutX, kPaletteY, 16, 1, kPalettes);
    upload(kPlane0ClutX, kPaletteY, 16, 1, kPalettes + 32);
    upload(kPlane1ClutX, kPaletteY, 16, 1, kPalettes + 64);
  }
  void upload(u32 x, u32 y, u32 w, u32 h, u32 pixels) {
    const u32 rect = kArguments + 0x200;
    set_half(rect, static_cast<u16>(x));
    set_half(rect + 2, static_cast<u16>(y));
    set_half(rect + 4, static_cast<u16>(w));
    set_half(rect + 6, static_cast<u16>(h));
    call(kLoadImage, {rect, pixels});
    call(kSync);
  }
  u16 pixel(u32 x, u32 y) const { return hosted.gpu.vram()[y * 1024 + x]; }

  // What the text renderer shows for a synthetic entry of code n: n in digits, nothing for an
  // empty text (code 0).
  static std::string code_shown(u32 n) { return n == 0 ? "" : std::to_string(n); }
  // Whether the text renderer's line of `letters` sets pixel (x, y): each letter the font's own
  // five by seven drawing, a letter every 8 pixels, from two pixels in and three down.
  static bool lettered(std::string_view letters, u32 x, u32 y) {
    const u32 k = x / 8;
    if (k >= letters.size() || x % 8 < 2 || y < 3) return false;
    const auto rows = qel_testkit::slice::glyph_rows(letters[k]);
    return rows && qel_testkit::glyph_texel(*rows, x % 8 - 2, y - 3);
  }
  // The pixels of the `width` x 13 line image at (x, y) of video memory (four 4-bit pixels a
  // unit) whose plane bit differs from the drawing of `letters`.
  u32 image_unlike(u32 x, u32 y, u32 width, u32 plane, std::string_view letters) const {
    u32 wrong = 0;
    for (u32 row = 0; row < 13; ++row) {
      for (u32 i = 0; i < width; ++i) {
        const bool set = (pixel(x + i / 4, y + row) >> (4 * (i % 4) + plane) & 1) != 0;
        wrong += set != lettered(letters, i, row);
      }
    }
    return wrong;
  }
  // The pixels of the `width` x 13 screen rectangle at (x, y) whose being `colour` differs from
  // the drawing of `letters` there.
  u32 screen_unlike(s32 x, s32 y, u32 width, u16 colour, std::string_view letters) const {
    u32 wrong = 0;
    for (u32 row = 0; row < 13; ++row) {
      for (u32 i = 0; i < width; ++i) {
        const bool set = (pixel(u(x) + i, u(y) + row) & 0x7FFF) == colour;
        wrong += set != lettered(letters, i, row);
      }
    }
    return wrong;
  }

  mutable qel_testkit::HostedGpu hosted;
  u32 state = 0, flags = 0;
};

}  // namespace menu_widgets_test
