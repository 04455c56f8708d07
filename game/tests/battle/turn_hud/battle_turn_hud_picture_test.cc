// The turn HUD's pictures: three party panels over 120 battle frames while the turn timers count,
// built with the real glyph sheet from the kit's sheet and linked with the real draw pass. The
// gauges shrink one step a tick, the numbers are rebuilt only when dirty, and at frames 0, 60
// and 119 the HUD entry walked by the reference rasteriser gives the golden, and handed to the
// GPU device as its linked list draws the same video memory pixel for pixel.
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "battle/global_addresses.h"
#include "battle_turn_hud_ids.h"
#include "qel_testkit/battle/state_dump.h"
#include "tests/battle/hud_lists/battle_hud_lists_fixture.h"
#include "tests/shared/host/gpu_picture.h"

namespace battle_turn_hud_test {
namespace {

namespace kit = qel_testkit::battle;
using battle_hud_lists_test::HudLists;
using battle_hud_lists_test::kBattleSlots;
using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using s16 = std::int16_t;
using s32 = std::int32_t;

constexpr u32 kWidth = 320, kHeight = 240;
constexpr u32 kPageX = 960, kClutRow = 480;
constexpr u32 kSlotFlags = game_globals::battle_slot_flags,
              kTimers = game_globals::battle_turn_queue + 36;
constexpr u32 kPanelLayout = game_globals::battle_party_panel_layout,
              kPanelXByLayout = game_globals::battle_panel_x_by_layout;
constexpr u32 kGlyphXPointer = game_globals::battle_panel_glyph_x_table, kGlyphX = 0x801C8000;
constexpr u32 kWork = game_globals::battle_area + 36408, kCombatantBytes = 368;
constexpr u32 kOt = 0x8017E000;
constexpr u32 kGraphics = battle_hud_test::kGraphicsBlock, kUi = battle_hud_test::kUiBlock;
constexpr u32 kShadeQuads = 1440, kFadeQuads = 1856, kMemberPanels = 33628;
constexpr u32 kHpBuffer = 147, kDirty = 124;
// The gauges' strip of the page: U = (sheet x AND 63) x 2, V = sheet y AND 255.
constexpr s32 kSheetX = kPageX + 40, kSheetY = 200, kStripU = 80, kStripV = 200;
constexpr u32 kTimerLength = 120;

// A cell: its texels' place and size in the page, its offset from the point drawn, its palette.
struct CellArt {
  u32 cell;
  u16 u, v;
  s16 w, h, x, y;
  u32 palette;
};

std::vector<CellArt> art() {
  std::vector<CellArt> out{{143, 0, 0, 80, 20, 0, 0, 0},
                           {82, 80, 0, 16, 16, -8, -8, 1},
                           {83, 96, 0, 20, 20, -10, -10, 2}};
  for (u32 d = 0; d <= 10; ++d) {
    out.push_back({103 + d, static_cast<u16>(8 * d), 32, 7, 9, 0, 0, d == 10 ? 2u : 0u});
  }
  for (u32 d = 0; d < 10; ++d) out.push_back({131 + d, static_cast<u16>(8 * d), 48, 5, 7, 0, 0, 1});
  for (u32 c : kit::kEdgeCells) out.push_back({c, 0, 64, 8, 8, 0, 0, 0});
  return out;
}

kit::GlyphCells picture_cells() {
  kit::GlyphCells cells;
  for (const CellArt& a : art()) {
    cells[a.cell] = {kit::GlyphPart{.u = a.u,
                                    .v = a.v,
                                    .w = a.w,
                                    .h = a.h,
                                    .x = a.x,
                                    .y = a.y,
                                    .mode = 0,
                                    .clut_x = static_cast<s16>(16 * a.palette),
                                    .clut_y = kClutRow,
                                    .page_x = kPageX}};
  }
  return cells;
}

// The page's texels: framed cells with the cell number shifting their stripes (a digit's
// stripes make it tell from its neighbours), and the gauges' strip as a ramp along u.
std::vector<u8> page_texels() {
  std::vector<u8> t(256 * 256, 0);
  for (const CellArt& a : art()) {
    for (s32 y = 0; y < a.h; ++y)
      for (s32 x = 0; x < a.w; ++x) {
        const bool edge = x == 0 || y == 0 || x == a.w - 1 || y == a.h - 1;
        t[256 * (a.v + y) + a.u + x] = edge ? 15
                                       : (x + 2 * y + static_cast<s32>(a.cell)) % 3 == 0
                                           ? 1 + a.cell % 13
                                           : 0;
      }
  }
  for (u32 v = 0; v < 4; ++v)
    for (u32 u = 0; u < 120; ++u) t[256 * (kStripV + v) + kStripU + u] = static_cast<u8>(1 + u / 9);
  return t;
}

u16 colour(u32 palette, u32 i) {
  if (i == 0) return 0;
  const u32 level = 10 + i;
  switch (palette) {
    case 0:
      return static_cast<u16>(level | level << 5 | 31 << 10);
    case 1:
      return static_cast<u16>(31 | level << 5 | 4 << 10);
    default:
      return static_cast<u16>(6 | 31 << 5 | level << 10);
  }
}

class TurnHudPicture : public HudLists {
 protected:
  kit::GlyphCells cells() const override { return picture_cells(); }

  void SetUp() override {
    HudLists::SetUp();
    load_sheet_draw_tables();
    for (u32 i = 0; i < 268; ++i) memory[kUi + i] = 0;
    memory[kPanelLayout] = 0;
    for (u32 k = 0; k < 9; ++k) set_half(kPanelXByLayout + 2 * k, 8);
    set(kGlyphXPointer, kGlyphX);
    // Per slot, in its own column: three hit-point digits, the separator, three more, five gear
    // digits.
    const s16 places[12] = {0, 8, 16, 26, 34, 42, 50, 0, 8, 16, 24, 32};
    for (u32 s = 0; s < 3; ++s)
      for (u32 k = 0; k < 24; ++k) {
        set_half(kGlyphX + 2 * (24 * s + k),
                 static_cast<u16>(k < 12 ? 96 * s + 12 + places[k] : 0));
      }
    set(kGraphics + 41540, kSheetX);
    set(kGraphics + 41544, kSheetY);
    for (u32 k = 0; k < 4; ++k) {
      set_half(kGraphics + 41644 + 2 * k, gpu_picture::words::clut_word(16 * (k % 3), kClutRow));
    }
    init_quads();
    // Slot 0 on foot, slot 1 in its gear, slot 2 on foot with low hit points.
    const u16 hp[3] = {123, 0, 9}, max_hp[3] = {200, 0, 80};
    for (u32 s = 0; s < 3; ++s) {
      const u32 rec = kWork + kCombatantBytes * s;
      set_half(rec + 76, hp[s]), set_half(rec + 78, max_hp[s]);
      memory[kSlotFlags + 8 * s] = static_cast<u8>(20 + 5 * s);
      memory[kSlotFlags + 8 * s + 1] = s == 1;
      memory[kGraphics + kMemberPanels + 484 * s + 481] = s == 1 ? 2 : 1;
      set_half(kTimers + 2 * s, kTimerLength);
      set_half(kTimers + 22 + 2 * s, 0);
      memory[kUi + 204 + s] = 1;
      memory[kUi + kDirty + s] = 1;
    }
    const u32 gear = kWork + kCombatantBytes + 164;
    set_half(gear + 56, 300), set_half(gear + 58, 400);
    set(gear + 96, 1234), set(gear + 100, 5000);
  }
  // The gauges' quads as the set-up leaves them: textured shaded quads with the sheet's page,
  // bright at vertices 0 and 1, and the shaded gauge bars fading at vertices 2 and 3.
  void init_quads() {
    for (u32 k = 0; k < 8; ++k) {
      const u32 q = kGraphics + kShadeQuads + 52 * k;
      set(q, 12u << 24);
      memory[q + 7] = 0x3C;
      for (u32 v = 0; v < 4; ++v) {
        const u8 grey = v < 2 ? 128 : 0;
        memory[q + 4 + 12 * v] = memory[q + 5 + 12 * v] = memory[q + 6 + 12 * v] = grey;
      }
      set_half(q + 26, gpu_picture::words::page_word(0, 0, kPageX, 0));
    }
    for (u32 k = 0; k < 6; ++k) {
      const u32 g = kGraphics + kFadeQuads + 36 * k;
      set(g, 8u << 24);
      memory[g + 7] = 0x38;
      for (u32 v = 2; v < 4; ++v)
        memory[g + 4 + 8 * v] = memory[g + 5 + 8 * v] = memory[g + 6 + 8 * v] = 79;
    }
  }
  std::unique_ptr<gpu_picture::PictureMemory> fresh_picture() const {
    static const std::vector<u8> texels = page_texels();
    auto pic = std::make_unique<gpu_picture::PictureMemory>(kWidth, kHeight);
    pic->load_backdrop([](u32 x, u32 y) {
      return static_cast<u16>((3 + x / 24) | (4 + y / 20) << 5 |
                              (((x / 40 + y / 30) % 2) ? 10 : 5) << 10);
    });
    pic->load_page_4bit(kPageX, [](u32 u, u32 v) { return texels[256 * v + u]; });
    pic->load_palettes(3, kClutRow, colour);
    return pic;
  }
  void check(const char* golden) {
    auto ram = module.memory();
    auto pic = fresh_picture();
    EXPECT_GE(pic->draw_reference_list(ram, kOt + 4, 4096), 20u);
    pic->expect_golden(std::filesystem::path(QEL_BATTLE_HUD_GOLDEN_DIR) / golden,
                       [](const std::string& png) { return kit::digest_of(png); });
    pic->draw_module(ram, kOt + 4);
    EXPECT_EQ(pic->differing(), 0u);
  }
  s32 gauge_width(u32 s, u32 b) const {
    const u32 q = kGraphics + kShadeQuads + 52 * (2 * s + b);
    return shalf(q + 20) - shalf(q + 8);
  }
};

TEST_F(TurnHudPicture, ThreePanelsOver120FramesOfCountingTimers) {
  for (u32 frame = 0; frame < 120; ++frame) {
    const u32 b = frame & 1;
    call(kSetBuffer, {b});
    for (u32 s = 0; s < 3; ++s) set_half(kTimers + 22 + 2 * s, static_cast<u16>(frame));
    if (frame == 61) {
      set_half(kWork + 76, 40);
      memory[kUi + kDirty] = 1;
    }
    reset_entry();
    clear_log();
    call(kTurnHudStep);
    // One tick is one step of the timer: p = 100 t / 120, the width (100 - p) x 56 / 100.
    const s32 p = static_cast<s32>(100 * frame / kTimerLength);
    for (u32 s = 0; s < 3; ++s) EXPECT_EQ(gauge_width(s, b), (100 - p) * 56 / 100) << frame;
    // The numbers are rebuilt in frame 0 (buffer 0) and slot 0's again in frame 61 (buffer 1).
    EXPECT_EQ(ui(kHpBuffer), frame >= 61 ? 1 : 0) << frame;
    EXPECT_EQ(ui(kHpBuffer + 1), 0) << frame;
    EXPECT_EQ(ui(kDirty), 0);
    if (frame == 0) check("battle_turn_hud_frame0.png");
    if (frame == 60) check("battle_turn_hud_frame60.png");
    if (frame == 119) check("battle_turn_hud_frame119.png");
  }
}

}  // namespace
}  // namespace battle_turn_hud_test
