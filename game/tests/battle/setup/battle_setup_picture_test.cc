// Phase 3's panel primitives as a picture: the members' glyph cells (a two-part glyph at half
// scale, its subtracted shadow), portraits (one mirrored), the two number glyphs, a shaded quad,
// a gauge quad, the twelve white lines and a darkening quad with its draw mode, from a glyph sheet
// of the kit's. A host model of the primitives as the panel and sheet rules give them, drawn by the
// per-pixel reference rasteriser, gives the golden; the module's primitives, linked in the same
// order and handed to the GPU device, give the same video memory pixel for pixel. And what the ten
// digit images hold, against the glyph rule's host drawing.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "battle_setup_fixture.h"
#include "dialogue/global_addresses.h"
#include "qel_gpu_reference/commands.h"
#include "qel_testkit/battle/hud.h"
#include "qel_testkit/battle/state_dump.h"
#include "qel_testkit/golden_picture.h"
#include "tests/shared/host/glyph_reference.h"
#include "tests/shared/host/gpu_picture.h"

namespace battle_setup_test {
namespace battle_setup_picture_test {
namespace {

using Packet = std::vector<u32>;
using s32 = std::int32_t;

constexpr u32 kWidth = 320, kHeight = 64;
constexpr u32 kPageX = 768, kClutRow = 480;
constexpr u32 kEndOfList = 0xFFFFFF;

using namespace gpu_picture::words;

kit::GlyphPart part(u16 u, u16 v, s16 w, s16 h, s16 x, s16 y, s16 clut_x, bool mirror = false) {
  return {.u = u,
          .v = v,
          .w = w,
          .h = h,
          .x = x,
          .y = y,
          .mode = 0,
          .clut_x = clut_x,
          .clut_y = kClutRow,
          .page_x = kPageX,
          .page_y = 0,
          .mirror_x = mirror};
}

// The panel's glyphs: 82 in two parts, its shadow 83, the portraits 97 to 99 (98 mirrored),
// the number glyphs 144 and 145 (two parts), and the sheet's texture glyph 92.
kit::GlyphCells panel_cells() {
  kit::GlyphCells c;
  c[82] = {part(0, 0, 16, 16, 0, 0, 0), part(16, 0, 16, 8, 16, 4, 0)};
  c[83] = {part(32, 0, 32, 16, -4, 8, 16)};
  c[92] = {part(0, 0, 1, 1, 0, 0, 0)};
  for (u16 m = 0; m < 3; ++m) {
    c[97 + m] = {part(static_cast<u16>(64 + 24 * m), 16, 24, 24, 0, 0, 32, m == 1)};
  }
  c[144] = {part(0, 40, 12, 8, 0, 0, 48)};
  c[145] = {part(16, 40, 8, 8, 0, 0, 64), part(24, 40, 8, 8, 8, 1, 64)};
  return c;
}

// A 4-bit texel of the page: diagonal stripes with holes (colour 0 is transparent).
u32 texel(u32 u, u32 v) { return (u / 3 + v / 3) % 4 == 0 ? 0 : 1 + (u + 2 * v) % 15; }
// Palette p's colour i.
u16 colour(u32 p, u32 i) {
  if (i == 0) return 0;
  const u32 level = 10 + i;
  switch (p) {
    case 0:
      return static_cast<u16>(31 | level << 5 | 4 << 10);
    case 1:
      return static_cast<u16>(level | 31 << 5 | 31 << 10);
    case 2:
      return static_cast<u16>(level | level << 5 | 31 << 10);
    case 3:
      return static_cast<u16>(31 | 31 << 5 | level << 10);
  }
  return static_cast<u16>(4 | 31 << 5 | level << 10);
}

// The host model: each primitive's words in drawing order.
class PanelModel {
 public:
  // A glyph's parts as the sheet's scaled drawing places them: offsets and sizes times
  // scale / 4096, mirrored parts with their edges swapped and the mirrored edge's texture
  // adjustment; raw texture, or the half-grey subtractive shadow.
  void glyph(const std::vector<kit::GlyphPart>& parts, s32 x, s32 y, s32 scale, bool shadow) {
    for (const kit::GlyphPart& p : parts) {
      s32 left = x + scale * p.x / 4096, top = y + scale * p.y / 4096;
      s32 right = left + scale * p.w / 4096, bottom = top + scale * p.h / 4096;
      u32 u0 = p.u & 255, width = static_cast<u32>(p.w) & 255;
      if (p.mirror_x) {
        std::swap(left, right);
        u0 = p.u >= 1 && p.u <= 0x8000 ? p.u - 1u : 0;
        if (p.u == 0) width -= 1;
        u0 &= 255;
      }
      const u32 u1 = (u0 + width) & 255, v0 = p.v & 255, v2 = (v0 + (p.h & 255)) & 255;
      const u32 page = page_word(0, shadow ? 2 : 0, kPageX, 0);
      const u32 command = shadow ? 0x2E000000u | rgb(64, 64, 64) : 0x2D000000u;
      packets.push_back({command, xy(left, top), uv(u0, v0, clut_word(p.clut_x, kClutRow)),
                         xy(right, top), uv(u1, v0, page), xy(left, bottom), uv(u0, v2),
                         xy(right, bottom), uv(u1, v2)});
    }
  }
  std::vector<Packet> packets;
};

// Where the test places the quads the battle frame places later: corners and texels.
struct Place {
  s32 l, t, r, b;
};
constexpr Place kShade{0, 0, 100, 16}, kFade{110, 2, 210, 14}, kDarken{300, 0, 320, 24};
constexpr u32 kShadeU = 0, kShadeV = 48, kShadeClut = 64;

class BattleSetupPicture : public BattleSetup {
 protected:
  u32 g(u32 offset) { return word(kGraphicsPointer) + offset; }
  void place_corners(u32 at, u32 first, u32 stride, const Place& p) {
    const s32 x[4] = {p.l, p.r, p.l, p.r}, y[4] = {p.t, p.t, p.b, p.b};
    for (u32 c = 0; c < 4; ++c) set(at + first + stride * c, xy(x[c], y[c]));
  }
  void load_textures() {
    pic.load_backdrop([](u32 x, u32 y) {
      return static_cast<u16>(((x / 8 + y / 8) % 2 ? 8 : 4) | (6 + y / 4) << 5 |
                              (8 + x / 20) << 10);
    });
    pic.load_page_4bit(kPageX, texel);
    pic.load_palettes(5, kClutRow, colour);
  }

  gpu_picture::PictureMemory pic{kWidth, kHeight};
};

TEST_F(BattleSetupPicture, ThePanelsPrimitivesDrawTheModelsGoldenPicture) {
  const kit::GlyphCells cells = panel_cells();
  const u32 buffer = panel_with_sheet(cells);
  const kit::SetupBattle b = sample_battle();

  // The quads the frame places later: the shaded quad's corners and texels, the gauge quad's
  // and the darkening quad's corners.
  const u32 shade = g(1440), fade = g(1856), darken = g(25544), mode = g(25592);
  place_corners(shade, 8, 12, kShade);
  const u32 su[4] = {kShadeU, kShadeU + 100, kShadeU, kShadeU + 100};
  const u32 sv[4] = {kShadeV, kShadeV, kShadeV + 16, kShadeV + 16};
  for (u32 c = 0; c < 4; ++c) set_half(shade + 12 + 12 * c, static_cast<u16>(uv(su[c], sv[c])));
  set_half(shade + 14, clut_word(kShadeClut, kClutRow));
  place_corners(fade, 8, 8, kFade);
  place_corners(darken, 8, 4, kDarken);
  // The twelve white lines' ends: steep, shallow, level and upright ones across the panel.
  const u32 lines = g(2312);
  s32 ends[12][4];
  for (s32 k = 0; k < 12; ++k) {
    const s32 x = 6 + 26 * k;
    const s32 e[4] = {x, 18, x + 8 * (k % 3) - 8, 58 - 6 * (k % 4)};
    for (u32 i = 0; i < 4; ++i) ends[k][i] = e[i];
    set(lines + 16 * k + 8, xy(e[0], e[1]));
    set(lines + 16 * k + 12, xy(e[2], e[3]));
  }

  // The module's primitives in drawing order: the shaded, gauge, lines, each member's cells, the
  // portraits, the number glyphs, the darkening mode and quad.
  std::vector<u32> list{shade, fade};
  for (u32 k = 0; k < 12; ++k) list.push_back(lines + 16 * k);
  for (u32 m = 0; m < 3; ++m) {
    for (u32 c = 0; c < byte(word(kUiPointer) + 120 + m); ++c)
      list.push_back(g(480 * m + 80 * c + 40 * buffer));
  }
  for (u32 m = 0; m < 3; ++m) list.push_back(g(2072 + 80 * m + 40 * buffer));
  for (u32 m = 0; m < 3; ++m) {
    const u32 panel = g(33628 + 484 * m);
    for (u32 c = 0; c < byte(panel + 482); ++c) list.push_back(panel + 80 * c + 40 * buffer);
    for (u32 c = 0; c < byte(panel + 483); ++c) list.push_back(panel + 160 + 80 * c + 40 * buffer);
  }
  list.push_back(mode);
  list.push_back(darken);
  for (std::size_t k = 0; k < list.size(); ++k) {
    const u32 next = k + 1 < list.size() ? list[k + 1] & kEndOfList : kEndOfList;
    set(list[k], (word(list[k]) & 0xFF000000u) | next);
  }

  // The model from the panel's rules: each member's column X = panel_x[layout 2 x 3 + m] + 96 m.
  PanelModel model;
  const u32 top = rgb(128, 128, 128), grey = rgb(79, 79, 79);
  const u16 sheet_page = page_word(0, 0, kPageX, 0);
  model.packets.push_back(
      {0x3C000000u | top, xy(kShade.l, kShade.t), uv(su[0], sv[0], clut_word(kShadeClut, kClutRow)),
       top, xy(kShade.r, kShade.t), uv(su[1], sv[1], sheet_page), 0, xy(kShade.l, kShade.b),
       uv(su[2], sv[2]), 0, xy(kShade.r, kShade.b), uv(su[3], sv[3])});
  model.packets.push_back({0x38000000u, xy(kFade.l, kFade.t), 0, xy(kFade.r, kFade.t), grey,
                           xy(kFade.l, kFade.b), grey, xy(kFade.r, kFade.b)});
  for (const auto& e : ends) {
    model.packets.push_back({0x40000000u | rgb(255, 255, 255), xy(e[0], e[1]), xy(e[2], e[3])});
  }
  s32 column[3];
  for (u32 m = 0; m < 3; ++m) column[m] = b.tables.panel_x[6 + m] + 96 * static_cast<s32>(m);
  for (u32 m = 0; m < 3; ++m) {
    model.glyph(cells.at(82), column[m] + 68, 36, 2048, false);
    model.glyph(cells.at(83), column[m] + 68, 36, 2048, true);
  }
  for (u32 m = 0; m < 3; ++m) model.glyph(cells.at(97 + m), column[m] + 28, 20, 4096, false);
  for (u32 m = 0; m < 3; ++m) {
    model.glyph(cells.at(144), column[m] + 56, 39, 4096, false);
    model.glyph(cells.at(145), column[m] + 60, 39, 4096, false);
  }
  model.packets.push_back({0xE1000000u | page_word(0, 2, kPageX, 0), 0xE2000000u});
  const u32 white = 0x2A000000u | rgb(255, 255, 255);
  model.packets.push_back({white, xy(kDarken.l, kDarken.t), xy(kDarken.r, kDarken.t),
                           xy(kDarken.l, kDarken.b), xy(kDarken.r, kDarken.b)});
  EXPECT_EQ(list.size(), model.packets.size());

  load_textures();
  qel_gpu::reference::DrawState state;
  for (const Packet& p : model.packets) {
    ASSERT_TRUE(qel_gpu::reference::draw_packet(pic.vram, p, state, pic.area()));
  }
  pic.expect_golden(std::filesystem::path(QEL_BATTLE_SETUP_GOLDEN_DIR) / "battle_setup_panel.png",
                    [](const std::string& png) { return kit::digest_of(png); });

  pic.draw_module(memory(), list.front());
  EXPECT_EQ(pic.differing(), 0u);
}

// The ten digit images hold their digits' glyphs: with a font of the test's own, each image's
// plane 0 over the 12-pixel cell of its first character is the glyph drawn by the glyph rule,
// outline and body; the renderer's row is the single-line window's, (2 | 1) + 3 halfwords.
TEST_F(BattleSetup, TheDigitImagesHoldTheDigitsGlyphs) {
  constexpr u32 kFontGlyphs = game_globals::text_font_glyphs,
                kTwoByteThreshold = game_globals::text_font_two_byte_threshold,
                kNarrowOneByteCount = game_globals::text_font_narrow_one_byte_count,
                kFirstOneByteCode = game_globals::text_font_first_one_byte_code;
  constexpr u32 kFirstCode = 32, kCodes = 26, kStride = 6, kRows = 13, kCellPixels = 12;
  boot_battle(sample_battle());
  through_phase_2();
  // Codes 32 to 57, narrow; the digits' glyphs differ from one another in every row.
  std::vector<hooks_test::Glyph> glyphs(kCodes);
  Bytes font;
  for (u32 c = 0; c < kCodes; ++c) {
    for (u32 r = 0; r < 11; ++r) {
      glyphs[c][2 * r] = static_cast<u8>((0x80u >> ((r + c) % 8)) | (r == c % 11 ? 0x3C : 0));
      glyphs[c][2 * r + 1] = static_cast<u8>(r % 3 == c % 3 ? 0xF0u >> (c % 4) : 0);
    }
    font.insert(font.end(), glyphs[c].begin(), glyphs[c].end());
  }
  set(kFontGlyphs, block_of(font));
  set(kFirstOneByteCode, kFirstCode);
  set(kNarrowOneByteCount, kCodes);
  set(kTwoByteThreshold, 240);
  phase(3);
  for (u32 d = 0; d < 10; ++d) {
    SCOPED_TRACE(d);
    const u32 image = word(kit::kDigitTextImages + 4 * d);
    hooks_test::GlyphImage model(kStride, kRows);
    hooks_test::draw_glyph_reference(glyphs['0' + d - kFirstCode], model, 0, 0);
    u32 differing = 0, set_pixels = 0;
    for (u32 y = 0; y < kRows; ++y) {
      for (u32 x = 0; x < kCellPixels; ++x) {
        const u32 shown = half(image + 2 * (kStride * y + x / 4)) >> 4 * (x % 4) & 3;
        differing += shown != (model.pixel(x, y) & 3);
        set_pixels += shown != 0;
      }
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(set_pixels, 20u);
  }
}

}  // namespace
}  // namespace battle_setup_picture_test
}  // namespace battle_setup_test
