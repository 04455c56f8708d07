// The HUD's picture: windows of both corner sets (one growing, one placed in each buffer, one
// hidden), three gauge bars and two message lines over a backdrop. The host model of the
// primitives as the window, draw-pass, quad and message rules give them, drawn in the drawing
// order by the per-pixel reference rasteriser, gives the golden; the module's frame, built with
// the real glyph sheet from the kit's sheet and handed to the GPU device as its linked list,
// gives the same video memory pixel for pixel.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "battle/global_addresses.h"
#include "battle_hud_fixture.h"
#include "dialogue/global_addresses.h"
#include "qel_gpu_reference/commands.h"
#include "qel_testkit/battle/state_dump.h"
#include "qel_testkit/golden_picture.h"
#include "tests/shared/host/gpu_picture.h"

namespace battle_hud_test {
namespace battle_hud_picture_test {
namespace {

namespace kit = qel_testkit::battle;
using Packet = std::vector<u32>;

constexpr u32 kWidth = 320, kHeight = 240;
constexpr u32 kOtWord = game_globals::battle_area + 35924, kOt = 0x8017E000, kLinkMask = 0x00FFFFFF;
constexpr u32 kPlane0Clut = game_globals::text_plane0_clut,
              kPlane1Clut = game_globals::text_plane1_clut;
constexpr u32 kEntries = game_globals::battle_message_entries, kEntryBytes = 96, kEntryShown = 93,
              kEntryWidth = 94;
constexpr u32 kGaugeQuads = 1440, kGaugeQuadBytes = 52, kGaugeShown = 127, kGaugeBuffer = 132;
constexpr u8 kColour[3] = {16, 48, 120};

// Video memory: every texture in the 4-bit page at (960, 0); the palettes on row 480.
constexpr u32 kPageX = 960;
constexpr u32 kEdgeClut = 0, kCornerClut[2] = {32, 16}, kTextClut[2] = {48, 64}, kGaugeClut = 80;
constexpr u32 kClutRow = 480;
constexpr u32 kEdgeRow = 52, kCornerRow = 70, kGaugeRow = 80;
// Images 3 and 4 where their cells lie; 1 and 2 where the battle mode moves them.
constexpr s32 kImageX[4] = {960, 968, 972, 980};
constexpr u32 kCornerCells[2][4] = {{240, 242, 245, 247}, {74, 76, 79, 81}};
constexpr kit::HudImage kGaugeImage{1, 0, kGaugeClut, kClutRow, 976, kGaugeRow};

using namespace gpu_picture::words;

// A 4-bit texel of the page: the text bands (plane 0 in bits 0-1, plane 1 in bits 2-3, in
// blocks like letters), the edge strips a line along their middle, the corner cells'
// brackets and the gauge's stripes.
u32 texel(u32 u, u32 v) {
  if (v < kEdgeRow) {
    const u32 band = v / 13, row = v % 13;
    if (row < 2 || row > 10 || u % 7 > 4) return 0;
    const u32 letter = u / 7;
    const u32 plane0 = (letter + band) % 3 != 2 ? 1 + (row + letter) % 3 : 0;
    const u32 plane1 = (letter * 5 + band) % 4 != 3 ? 1 + (row / 3 + letter) % 3 : 0;
    return plane0 | plane1 << 2;
  }
  if (v < kCornerRow) {
    const u32 d = u < 16   ? (v > 60 ? v - 60 : 60 - v)
                  : u < 54 ? (u > 46 ? u - 46 : 46 - u)
                           : (u > 62 ? u - 62 : 62 - u);
    return d >= 4 ? 0 : 15 - 4 * d;
  }
  if (v < kCornerRow + 8) {
    const u32 corner = (u / 8) % 4, x = u % 8, y = v - kCornerRow;
    const u32 cx = corner % 2 == 0 ? x : 7 - x, cy = corner < 2 ? y : 7 - y;
    return cx < 2 || cy < 2 ? 15 - cx - cy : (cx == 3 && cy == 3 ? 9 : 0);
  }
  if (v >= kGaugeRow && v < kGaugeRow + 8) return 1 + (u / 3 + v) % 15;
  return 0;
}

// Palette p's colour i: 0 is transparent. The frame's colours below 15 carry the
// semi-transparency bit, so that the frame's blend rate shows on them.
u16 colour(u32 palette, u32 i) {
  if (i == 0) return 0;
  const u32 level = 8 + i;
  const u16 blended = i < 15 ? 0x8000 : 0;
  switch (palette) {
    case 0:  // edges: pale blue
      return static_cast<u16>(blended | level | (level + 4 > 31 ? 31 : level + 4) << 5 | 31 << 10);
    case 1:  // corners in the battle loop: gold
      return static_cast<u16>(blended | 31 | (level + 6 > 31 ? 31 : level + 6) << 5 | 4 << 10);
    case 2:  // corners after it: green
      return static_cast<u16>(blended | 4 | 31 << 5 | level << 10);
    case 3:  // text plane 0 (bits 0-1)
      return (i & 3) == 0 ? 0 : static_cast<u16>(31 | 31 << 5 | (20 + 3 * (i & 3)) << 10);
    case 4:  // text plane 1 (bits 2-3)
      return (i >> 2) == 0 ? 0 : static_cast<u16>((18 + 4 * (i >> 2)) | 31 << 5 | 31 << 10);
  }
  return static_cast<u16>(level << 5 | 31);  // the gauge: orange to red
}

kit::GlyphCells picture_cells() {
  kit::GlyphCells cells;
  const auto part = [](u16 u, u16 v, s16 clut_x) {
    return kit::GlyphPart{.u = u,
                          .v = v,
                          .w = 8,
                          .h = 8,
                          .mode = 0,
                          .clut_x = clut_x,
                          .clut_y = kClutRow,
                          .page_x = kPageX};
  };
  for (u32 k = 0; k < 4; ++k) {
    // Image k + 1's first part: its 16-bit column in the texel column, its row in v.
    cells[kit::kEdgeCells[k]] = {
        part(static_cast<u16>(16 * (kImageX[k] - kPageX)), kEdgeRow, kEdgeClut)};
    for (u32 set = 0; set < 2; ++set) {
      cells[kCornerCells[set][k]] = {part(static_cast<u16>(8 * (4 * set + k)), kCornerRow,
                                          static_cast<s16>(kCornerClut[set]))};
    }
  }
  return cells;
}

// The host model of the frame's primitives, added in the order the console draws them.
class FrameModel {
 public:
  explicit FrameModel(u32 blend) : blend_(blend) {}

  // A window of a corner set, as its placement writes it and the draw pass orders it.
  void window(s32 x, s32 y, s32 w, s32 h, u32 corner_set) {
    packets.push_back({0xE1000000u | page_word(0, blend_, kImageX[0], kEdgeRow), 0xE2000000u});
    const u32 c = rgb(kColour[0], kColour[1], kColour[2]);
    packets.push_back(
        {0x3A000000u | c, xy(x, y), c, xy(x + w, y), c, xy(x, y + h), c, xy(x + w, y + h)});
    const s32 hw = (w - 16) / 2, hv = (h - 16) / 2;
    const s32 x0 = x + 8, xm = x0 + hw, x1 = x0 + 2 * hw;
    const s32 y0 = y + 8, ym = y0 + hv, y1 = y0 + 2 * hv;
    const auto u_of = [](u32 image) { return 2 * (kImageX[image] % 64); };
    const s32 v = kEdgeRow;
    // bottom right, left; top right, left; right lower, upper; left lower, upper.
    edge(xm, y + h - 8, x1, y + h + 8, u_of(1) - 8, v, u_of(1) - 1, v + 16);
    edge(x0, y + h - 8, xm, y + h + 8, u_of(1) - 8, v, u_of(1) - 1, v + 16);
    edge(xm, y - 8, x1, y + 8, u_of(0), v, u_of(0) + 7, v + 16);
    edge(x0, y - 8, xm, y + 8, u_of(0), v, u_of(0) + 7, v + 16);
    edge(x + w - 8, ym, x + w + 8, y1, u_of(3) + 14, v, u_of(3) + 30, v + 7);
    edge(x + w - 8, y0, x + w + 8, ym, u_of(3) + 14, v, u_of(3) + 30, v + 7);
    edge(x - 8, ym, x + 8, y1, u_of(2) + 14, v, u_of(2) + 30, v + 7);
    edge(x - 8, y0, x + 8, ym, u_of(2) + 14, v, u_of(2) + 30, v + 7);
    const s32 cx[4] = {x, x + w - 8, x, x + w - 8}, cy[4] = {y, y, y + h - 8, y + h - 8};
    for (u32 k = 4; k-- > 0;) {
      const s32 u = static_cast<s32>(8 * (4 * corner_set + k));
      textured(true, false, cx[k], cy[k], cx[k] + 8, cy[k] + 8, u, kCornerRow, u + 8,
               kCornerRow + 8, kCornerClut[corner_set], window_page());
    }
  }

  // A gauge bar: bright along its top, black along its bottom.
  void bar(s32 x, s32 y, s32 w, s32 h, s32 u, s32 v) {
    const u32 top = rgb(128, 128, 128), clut = clut_word(kGaugeClut, kClutRow);
    packets.push_back({0x3C000000u | top, xy(x, y), uv(u, v, clut), top, xy(x + w, y),
                       uv(u + w, v, page_word(0, 0, kGaugeImage.x, kGaugeImage.y)), 0, xy(x, y + h),
                       uv(u, v + h), 0, xy(x + w, y + h), uv(u + w, v + h)});
  }

  // A message line of entry n: a raw 13-row quad from its pair's band with its plane's palette.
  void line(u32 n, s32 x, s32 y, s32 width) {
    textured(false, true, x, y, x + width, y + 13, 0, static_cast<s32>(13 * (n / 2)), width,
             static_cast<s32>(13 * (n / 2) + 13), kTextClut[n & 1], page_word(0, 0, kPageX, 0));
  }

  // The draw modes the battle mode built: HUD image 0's page; a texture window of 256 by 256
  // masks nothing, wherever it starts.
  void draw_mode() { packets.push_back({0xE1000000u | gauge_page(), 0xE2000000u}); }

  std::vector<Packet> packets;

 private:
  u16 window_page() const { return page_word(0, blend_ != 0 ? 2 : 0, kPageX, 0); }
  u16 gauge_page() const { return page_word(0, 0, kGaugeImage.x, kGaugeImage.y); }

  void edge(s32 l, s32 t, s32 r, s32 b, s32 u0, s32 v0, s32 u1, s32 v1) {
    textured(true, false, l, t, r, b, u0, v0, u1, v1, kEdgeClut, window_page());
  }
  // A textured quad, its corners (l, t), (r, t), (l, b), (r, b) and texels following.
  void textured(bool semi, bool raw, s32 l, s32 t, s32 r, s32 b, s32 u0, s32 v0, s32 u1, s32 v1,
                u32 clut_x, u16 page) {
    const u32 command = 0x2C000000u | (semi ? 1u << 25 : 0) | (raw ? 1u << 24 : 0);
    packets.push_back({command | rgb(128, 128, 128), xy(l, t),
                       uv(u0, v0, clut_word(clut_x, kClutRow)), xy(r, t), uv(u1, v0, page),
                       xy(l, b), uv(u0, v1), xy(r, b), uv(u1, v1)});
  }

  u32 blend_;
};

class BattleHudPicture : public BattleHud {
 protected:
  kit::GlyphCells cells() const override { return picture_cells(); }
  kit::HudImage gauge_image() const override { return kGaugeImage; }

  void SetUp() override {
    BattleHud::SetUp();
    memory[kWindowColour] = kColour[0];
    memory[kWindowColour + 1] = kColour[1];
    memory[kWindowColour + 2] = kColour[2];
    set_half(kPlane0Clut, clut_word(kTextClut[0], kClutRow));
    set_half(kPlane1Clut, clut_word(kTextClut[1], kClutRow));
    set(kOtWord, kOt);
    set(kOt, kLinkMask);
    pic.load_backdrop([](u32 x, u32 y) {
      return static_cast<u16>(((x / 16 + y / 16) % 2 ? 6 : 3) | (4 + y / 12) << 5 |
                              (10 + x / 24) << 10);
    });
    pic.load_page_4bit(kPageX, texel);
    pic.load_palettes(6, kClutRow, colour);
  }

  void place_bar(u32 k, u32 copy, s32 x, s32 y, s32 u) {
    const u32 q = kGraphicsBlock + kGaugeQuads + kGaugeQuadBytes * (2 * k + copy);
    const s32 w = 96, h = 5, v = kGaugeRow;
    const s32 corners[4][4] = {
        {x, y, u, v}, {x + w, y, u + w, v}, {x, y + h, u, v + h}, {x + w, y + h, u + w, v + h}};
    for (u32 c = 0; c < 4; ++c) {
      set(q + 8 + 12 * c, xy(corners[c][0], corners[c][1]));
      set_half(q + 12 + 12 * c, static_cast<u16>(uv(corners[c][2], corners[c][3])));
    }
    set_half(q + 14, clut_word(kGaugeClut, kClutRow));
  }

  void check_frame(u32 blend, const char* golden_name);

  gpu_picture::PictureMemory pic{kWidth, kHeight};
};

// The frame with the window blend setting given, against the golden of that name.
void BattleHudPicture::check_frame(u32 blend, const char* golden_name) {
  set(kWindowBlend, blend);
  call(kHudPrims);
  for (u32 n = 0; n < 8; ++n) call(kMessageInit, {kEntries + kEntryBytes * n, n});
  // After the battle loop: the name window and slot 3 with the second corner set.
  memory[kFrameMode] = 0;
  buffer(0);
  call(kOpen, {5, 8, 36, 112, 18, 0, 0});
  call(kOpen, {3, 196, 126, 104, 58, 0, 0});
  // In the loop: the message window, two overlapping windows, slot 2 moved in buffer 1, a
  // growing window two steps in, and a window hidden.
  memory[kFrameMode] = 1;
  call(kOpen, {4, 32, 200, 244, 18, 0, 0});
  call(kOpen, {0, 24, 80, 150, 70, 0, 0});
  call(kOpen, {2, 40, 10, 100, 40, 0, 0});
  call(kOpen, {6, 250, 60, 50, 50, 0, 0});
  memory[kUiBlock + kShown + 6] = 0;
  call(kOpen, {1, 200, 10, 110, 60, 1, 0});
  call(kGrow, {1});
  buffer(1);
  call(kGrow, {1});
  call(kOpen, {2, 120, 100, 160, 60, 0, 0});
  // Bars 0 to 2 shown, each from the copy its buffer byte names; the other copies lie elsewhere.
  for (u32 k = 0; k < 4; ++k) {
    const u8 copy = k == 1 ? 1 : 0;
    place_bar(k, copy, 180, 160 + 7 * static_cast<s32>(k), 8 * static_cast<s32>(k));
    place_bar(k, 1 - copy, 10, 10, 0);
    memory[kUiBlock + kGaugeShown + k] = k < 3 ? 1 : 0;
    memory[kUiBlock + kGaugeBuffer + k] = copy;
  }
  // The name line (plane 0 of pair 0) and the pending message (plane 1 of pair 3).
  memory[kEntries + kEntryWidth] = 64;
  memory[kEntries + kEntryShown] = 1;
  memory[kEntries + kEntryBytes * 7 + kEntryWidth] = 100;
  call(kShowWindow, {7});
  call(kHudFrame);

  // Drawn first what was added last: the draw pass's windows from slot 6 down, the gauge draw
  // mode, the bars from 3 down and the HUD draw mode; then the message lines from entry 7 down.
  FrameModel model(blend);
  model.window(8, 36, 112, 18, 0);     // slot 5
  model.window(32, 200, 244, 18, 1);   // slot 4
  model.window(196, 126, 104, 58, 0);  // slot 3
  model.window(120, 100, 160, 60, 1);  // slot 2, its buffer-1 copy
  model.window(223, 10, 64, 60, 1);    // slot 1: 64 by 60 about the centre (255, 40)
  model.window(24, 80, 150, 70, 1);    // slot 0, on top of the other windows
  model.draw_mode();
  for (u32 k = 3; k-- > 0;) {
    model.bar(180, 160 + 7 * static_cast<s32>(k), 96, 5, 8 * static_cast<s32>(k), kGaugeRow);
  }
  model.draw_mode();
  model.line(7, 104, 202, 100);
  model.line(0, 32, 44, 64);
  qel_gpu::reference::DrawState state;
  for (const Packet& p : model.packets) {
    ASSERT_TRUE(qel_gpu::reference::draw_packet(pic.vram, p, state, pic.area()));
  }

  pic.expect_golden(std::filesystem::path(QEL_BATTLE_HUD_GOLDEN_DIR) / golden_name,
                    [](const std::string& png) { return kit::digest_of(png); });

  auto ram = module.memory();
  pic.draw_module(ram, kOt + 4);
  EXPECT_EQ(pic.differing(), 0u);
}

// Blend setting 0: backgrounds, edges and corners half back plus half front.
TEST_F(BattleHudPicture, TheModulesFrameDrawsTheModelsGoldenPicture) {
  check_frame(0, "battle_hud_frame.png");
}

// Blend setting 1: backgrounds added to the scene, edges and corners taken from it.
TEST_F(BattleHudPicture, AnotherWindowBlendDrawsItsOwnGoldenPicture) {
  check_frame(1, "battle_hud_frame_blend1.png");
}

}  // namespace
}  // namespace battle_hud_picture_test
}  // namespace battle_hud_test
