// The HUD lists' pictures: the party panels with the turn marker in flight, and a gear's turn
// with the landed marker, the gear HUD and the stepped line, over a backdrop. The module's HUD
// entry, built with the real glyph sheet from the kit's sheet, walked by the reference
// rasteriser gives the golden; handed to the GPU device as its linked list it draws the same
// video memory pixel for pixel.
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "battle/global_addresses.h"
#include "battle_hud_lists_fixture.h"
#include "qel_gpu_reference/commands.h"
#include "qel_testkit/battle/state_dump.h"
#include "tests/shared/host/gpu_picture.h"

namespace battle_hud_lists_test {
namespace {

namespace kit = qel_testkit::battle;
using namespace gpu_picture::words;

constexpr u32 kWidth = 320, kHeight = 240;
constexpr u32 kPageX = 960, kClutRow = 480;
constexpr u32 kPanelXTable = game_globals::battle_panel_x_by_layout,
              kFixedGlyphIds = game_globals::battle_gear_hud_fixed_glyph_ids,
              kEndPoints = game_globals::battle_stepped_line_end_points;
constexpr u32 kEnded = game_globals::battle_stepped_line_ended;
constexpr u32 kState = 144, kMoveSteps = 169, kSpinSteps = 171;

// A cell: its texels' place and size in the page, its offset from the point drawn, its palette
// and the pattern its texels hold.
struct CellArt {
  u32 cell;
  u16 u, v;
  s16 w, h, x, y;
  u32 palette;
  u32 pattern;  // 0 framed stripes, 1 a diamond
};

std::vector<CellArt> art() {
  std::vector<CellArt> out{
      {143, 0, 0, 80, 20, 0, 0, 0, 0},     {82, 80, 0, 16, 16, -8, -8, 1, 1},
      {83, 96, 0, 20, 20, -10, -10, 2, 1}, {20, 0, 100, 24, 24, -30, -30, 1, 0},
      {21, 24, 100, 24, 24, 6, -30, 1, 0}, {22, 48, 100, 24, 24, -30, 6, 2, 0},
      {23, 72, 100, 24, 24, 6, 6, 2, 0},   {168, 96, 100, 24, 24, -12, -12, 0, 1}};
  u32 k = 0;
  const auto small = [&](u32 cell, s16 x, s16 y, u32 palette) {
    out.push_back({cell, static_cast<u16>(12 * (k % 20)), static_cast<u16>(32 + 12 * (k / 20)), 12,
                   12, x, y, palette, 0});
    ++k;
  };
  for (u32 c : {160u, 161u}) small(c, -40, 20, 2);
  for (u32 c = 163; c <= 167; ++c) small(c, 28, 20, 1);
  for (u32 c = 219; c <= 223; ++c) small(c, 28, -40, 2);
  for (u32 c = 146; c <= 157; ++c) small(c, 0, 0, 0);
  small(162, 0, 0, 1);
  for (u32 c = 196; c <= 200; ++c) small(c, 0, 0, 1);
  for (u32 c = 169; c <= 184; ++c) small(c, -6, -46, 0);
  small(185, -6, -6, 1);
  small(130, 4, 4, 0);
  for (u32 c = 186; c <= 195; ++c) small(c, 0, 0, 2);
  for (u32 c = 201; c <= 216; ++c) small(c, -4, -4, 2);
  for (u32 c : kit::kEdgeCells) small(c, 0, 0, 0);  // the HUD images the set-up reads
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

// The page's texels: each cell's pattern, the cell number shifting its stripes.
std::vector<u8> page_texels() {
  std::vector<u8> t(256 * 256, 0);
  for (const CellArt& a : art()) {
    for (s32 y = 0; y < a.h; ++y)
      for (s32 x = 0; x < a.w; ++x) {
        u8 i = 0;
        if (a.pattern == 0) {
          const bool edge = x == 0 || y == 0 || x == a.w - 1 || y == a.h - 1;
          i = edge ? 15 : (x + 2 * y + static_cast<s32>(a.cell)) % 5 == 0 ? 1 + a.cell % 13 : 0;
        } else {
          const s32 d = std::abs(2 * x + 1 - a.w) + std::abs(2 * y + 1 - a.h);
          i = d <= a.w ? static_cast<u8>(1 + d * 14 / (a.w + 1)) : 0;
        }
        t[256 * (a.v + y) + a.u + x] = i;
      }
  }
  return t;
}

// Three palettes: grey-blue, gold and green ramps, colours below 15 semi-transparent.
u16 colour(u32 palette, u32 i) {
  if (i == 0) return 0;
  const u32 level = 10 + i;
  const u16 semi = i < 15 ? 0x8000 : 0;
  switch (palette) {
    case 0:
      return static_cast<u16>(semi | level | level << 5 | 31 << 10);
    case 1:
      return static_cast<u16>(semi | 31 | level << 5 | 4 << 10);
    default:
      return static_cast<u16>(semi | 6 | 31 << 5 | level << 10);
  }
}

class ListsPicture : public HudLists {
 protected:
  kit::GlyphCells cells() const override { return picture_cells(); }

  void SetUp() override {
    HudLists::SetUp();
    static const std::vector<u8> texels = page_texels();
    pic.load_backdrop([](u32 x, u32 y) {
      return static_cast<u16>((4 + x / 20) | (3 + y / 16) << 5 |
                              (((x / 32 + y / 24) % 2) ? 12 : 6) << 10);
    });
    pic.load_page_4bit(kPageX, [](u32 u, u32 v) { return texels[256 * v + u]; });
    pic.load_palettes(3, kClutRow, colour);
    load_sheet_draw_tables();
    for (u32 s = 0; s < 3; ++s) set_half(kPanelXTable + 2 * s, 0);
    for (u32 s = 0; s < 3; ++s) memory[kUiBlock + kState + s] = 0;
  }
  void panels_frame(u32 b) {
    buffer(b);
    memory[kUiBlock + kMoveSteps] = static_cast<u8>(memory[kUiBlock + kMoveSteps] + 6);
    memory[kUiBlock + kSpinSteps] = static_cast<u8>(memory[kUiBlock + kSpinSteps] + 1);
    call(kPanels);
  }
  // The HUD entry walked by the reference against the golden, then by the device.
  void check(const char* golden, u32 least_packets) {
    auto ram = module.memory();
    EXPECT_GE(pic.draw_reference_list(ram, kOt + 4, 4096), least_packets);
    pic.expect_golden(std::filesystem::path(QEL_BATTLE_HUD_GOLDEN_DIR) / golden,
                      [](const std::string& png) { return kit::digest_of(png); });
    pic.draw_module(ram, kOt + 4);
    EXPECT_EQ(pic.differing(), 0u);
  }

  gpu_picture::PictureMemory pic{kWidth, kHeight};
};

// Slot 0's marker five frames into its flight from the panel, the other two panels at rest.
TEST_F(ListsPicture, PanelsWithTheMarkerInFlight) {
  memory[kUiBlock + kState] = 3;
  for (u32 f = 0; f < 5; ++f) panels_frame(f & 1);
  ASSERT_EQ(ui(kState), 2);
  reset_entry();
  call(kLinkPanels);
  check("battle_hud_lists_flight.png", 6);
}

// A gear's turn in slot 1: its HUD shown, the stepped line travelling, slot 0's marker landed.
TEST_F(ListsPicture, AGearsTurnWithTheLandedMarkerTheGearHudAndTheSteppedLine) {
  for (u32 i = 0; i < 4; ++i) memory[kFixedGlyphIds + i] = static_cast<u8>(20 + i);
  memory[kSlotStates + 8] = 2;
  const u32 g = gear(1);
  set_half(g + 56, 7), set_half(g + 58, 640);
  memory[g + 60] = 40, memory[g + 63] = 3, memory[g + 18] = 5, memory[g + 152] = 12;
  memory[g + 153] = 45;
  set(g + 96, 500), set(g + 100, 1000);
  set_half(g + 124, 0x0110);
  set_half(kGameFlags, 0x4000);
  memory[combatant(1) + 98] = 55, memory[combatant(1) + 84] = 4;
  memory[combatant(1) + 328] = 2;
  memory[kUiBlock + kState] = 1;
  buffer(0);
  call(kGearShow, {1});
  // The marker's targets, and a line under way from the middle.
  const s32 xs[5] = {40, 90, 200, 250, 280}, ys[5] = {40, 70, 130, 160, 190};
  for (u32 i = 0; i < 5; ++i) set(kEndPoints + 4 * i, xs[i]), set(kEndPoints + 20 + 4 * i, ys[i]);
  memory[kEnded] = 1;
  set(kRandSeed, 4242);
  for (u32 f = 0; f < 400 && (memory[kEnded] == 1 || f < 60); ++f) {
    buffer(f & 1);
    call(kSteppedLine, {1});
  }
  ASSERT_EQ(memory[kEnded], 0) << "the line travels";
  buffer(1);
  reset_entry();
  call(kListsFrame);
  call(kLinkPanels);
  check("battle_hud_lists_gear_turn.png", 40);
}

}  // namespace
}  // namespace battle_hud_lists_test
