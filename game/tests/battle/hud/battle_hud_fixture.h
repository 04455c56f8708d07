// The host side of the battle HUD suite: a fresh module with the HUD records, the glyph sheet,
// the HUD image table and the message entries' text images set up by the battle kit as the
// battle mode leaves them, and helpers that read the window blocks' primitives by buffer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_hud_ids.h"
#include "dialogue/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/battle/hud.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "tests/shared/host/call_log.h"

namespace battle_hud_test {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
using s64 = std::int64_t;
using call_log::Call;

// Battle and window globals.
constexpr u32 kUi = game_globals::battle_ui, kGraphics = game_globals::battle_graphics,
              kGlyphTable = game_globals::battle_glyph_table;
constexpr u32 kDrawingBuffer = game_globals::battle_drawing_buffer_byte,
              kFrameMode = game_globals::battle_frame_mode;
constexpr u32 kWindowBlocks = game_globals::battle_window_blocks,
              kWindowRects = game_globals::battle_window_rects;
constexpr u32 kWindowColour = game_globals::window_color,
              kWindowBlend = game_globals::window_semi_transparency_mode;
// BattleUi's window bytes and the list page's glyph list.
constexpr u32 kShown = 176, kGrowing = 184, kGrowDone = 191;
constexpr u32 kListShown = 157, kListBuffer = 166, kListCount = 252;
constexpr u32 kListGlyphs = 7784;
// WindowBlock.
constexpr u32 kBlockBytes = 1448, kRectBytes = 14;
constexpr u32 kTopEdge = 320, kBottomEdge = 480, kLeftEdge = 640, kRightEdge = 800;
constexpr u32 kBackground = 960, kDrawMode = 1032, kCornerCount = 1440, kPlacedBuffer = 1444;
constexpr u32 kQuadBytes = 40, kG4Bytes = 36, kDrModeBytes = 12;
// POLY_FT4 and POLY_G4 fields.
constexpr u32 kColour = 4, kCode = 7, kClut = 14, kTpage = 22;
constexpr u32 kFt4X[4] = {8, 16, 24, 32}, kFt4U[4] = {12, 20, 28, 36};
constexpr u32 kG4X[4] = {8, 16, 24, 32}, kG4Colour[4] = {4, 12, 20, 28};

// The four edge images the set-up leaves: video-memory position, texture mode, CLUT position;
// images 1 and 2 moved to (960, 52) and (968, 52), 3 and 4 where their cells' first parts lie.
struct Image {
  s32 x, y, mode, clut_x, clut_y;
};
constexpr Image kEdgeImages[4] = {{960, 52, 0, 768, 480},
                                  {968, 52, 1, 784, 481},
                                  {970, 100, 0, 800, 482},
                                  {1000, 300, 1, 816, 483}};

// The edge cells 75, 80, 77 and 78 of the suite's sheet: image 3 at column 10 of the 4-bit page
// at 960 and row 100; image 4 at column 40 of the 8-bit page at 960 and row 44 of the second
// row of pages.
inline qel_testkit::battle::GlyphCells edge_cells() {
  using qel_testkit::battle::GlyphPart;
  return {{75, {{.u = 16, .v = 8, .mode = 0, .clut_x = 768, .clut_y = 480, .page_x = 640}}},
          {80, {{.u = 32, .v = 8, .mode = 1, .clut_x = 784, .clut_y = 481, .page_x = 640}}},
          {77, {{.u = 160, .v = 100, .mode = 0, .clut_x = 800, .clut_y = 482, .page_x = 960}}},
          {78,
           {{.u = 160,
             .v = 44,
             .mode = 1,
             .clut_x = 816,
             .clut_y = 483,
             .page_x = 960,
             .page_y = 256}}}};
}

inline const call_log::Log kCalls{kLog, kLogWords, kLogCapacity};

struct Vertex {
  s32 x, y, u, v;
  bool operator==(const Vertex&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const Vertex& v) {
  return o << "(" << v.x << ", " << v.y << " / " << v.u << ", " << v.v << ")";
}

class BattleHud : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    imports.on("yield", [](const auto&, auto&) { return qel_core::module::ImportResult::done(); });
    auto ram = module.memory();
    const auto done = qel_testkit::battle::set_up_hud(ram,
                                                      {.ui = kUiBlock,
                                                       .graphics = kGraphicsBlock,
                                                       .sheet = kSheet,
                                                       .text_images = kTextImages,
                                                       .gauge_image = gauge_image()},
                                                      cells());
    ASSERT_TRUE(done) << done.error();
    memory[kWindowColour] = 10;
    memory[kWindowColour + 1] = 20;
    memory[kWindowColour + 2] = 30;
    set(kFrameMode & ~3u, 0);
    memory[kFrameMode] = 1;
    for (u32 c = 0; c < 256; ++c) memory[kCellParts + c] = 1;
    set(kWindowBlend, 0);
    set(kDrawingBuffer, 0);
    set(kHeapNext, 0);
    for (u32 s = 0; s < 7; ++s) set(kWindowBlocks + 4 * s, 0), set(kWindowRects + 4 * s, 0);
    clear_log();
  }

  // The sheet the set-up writes: the edge cells unless a suite needs more.
  virtual qel_testkit::battle::GlyphCells cells() const { return edge_cells(); }
  virtual qel_testkit::battle::HudImage gauge_image() const { return {}; }

  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 k = 0;
    for (const u32 a : args) set(kArgs + 4 * k++, a);
    const auto r = qel_testkit::call_test(module, entry);
    EXPECT_TRUE(r) << "entry " << entry << ": " << (r ? "" : r.error().message());
    return r.value_or(0);
  }
  std::vector<Call> logged(std::initializer_list<u32> tags) const {
    return kCalls.read(memory, tags);
  }
  void clear_log() { set(kLog, 0); }

  // Entry 1 of the ordering table at ot in drawing order, at most 512 links (a loop shows as a
  // full list).
  std::vector<u32> entry_one_of(u32 ot) const {
    constexpr u32 kLinkMask = 0x00FFFFFF;
    std::vector<u32> out;
    for (u32 p = word(ot + 4) & kLinkMask; p != (ot & kLinkMask) && out.size() < 512;
         p = word(0x80000000u | p) & kLinkMask) {
      out.push_back(0x80000000u | p);
    }
    return out;
  }
  u8 ui(u32 offset) const { return byte(kUiBlock + offset); }
  u32 block(u32 slot) const { return word(kWindowBlocks + 4 * slot); }
  u32 rect(u32 slot) const { return word(kWindowRects + 4 * slot); }
  void buffer(u32 b) { set(kDrawingBuffer, b); }

  Vertex ft4(u32 quad, u32 k) const {
    return {shalf(quad + kFt4X[k]), shalf(quad + kFt4X[k] + 2), byte(quad + kFt4U[k]),
            byte(quad + kFt4U[k] + 1)};
  }
  std::vector<Vertex> ft4(u32 quad) const {
    return {ft4(quad, 0), ft4(quad, 1), ft4(quad, 2), ft4(quad, 3)};
  }
  // The background of buffer b as left, top, right, bottom.
  std::vector<s32> background(u32 slot, u32 b) const {
    const u32 g = block(slot) + kBackground + kG4Bytes * b;
    return {shalf(g + kG4X[0]), shalf(g + kG4X[0] + 2), shalf(g + kG4X[3]), shalf(g + kG4X[3] + 2)};
  }
};

}  // namespace battle_hud_test
