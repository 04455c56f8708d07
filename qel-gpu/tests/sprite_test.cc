/*
 * Checks sprite drawing in two ways: against the reference drawing of the same sprites, and
 * against pixel values worked out by hand. The comparison tests start two images equal, draw each
 * sprite into both and stop at the first difference, so a failure belongs to the sprite just
 * drawn, while earlier sprites stay as background and texture for later ones. They reach the fills
 * by ordinary selection, by naming a fill directly and by forcing a span path. The fixture and
 * rule tests at the end use small known images, where the expected value can be followed with
 * pencil and paper.
 */
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "qel_gpu/raster.h"
#include "qel_gpu_reference/reference.h"
#include "scenes.h"

namespace qel_gpu::raster {
namespace sprite_test {
namespace {

using scenes::describe;
using scenes::difference;
using scenes::view;

// The clip is already cut to both the sprite and the drawing area, with inclusive edges. It can be
// empty, and callers skip it then.
struct RandomSprite {
  ClipRect clip;
  Sprite sprite;
};

RandomSprite random_sprite(scenes::Scene& scene) {
  // The pair of zeros stands for a free size: 1 to 80 each way, or in one case out of ten up to
  // 1023 wide or 511 high, chosen separately for each side.
  const int sizes[][2] = {{1, 1}, {8, 8}, {16, 16}, {0, 0}};
  const auto& size = sizes[scene.between(0, 3)];
  const int w = size[0] ? size[0] : scene.between(1, scene.chance(10) ? 1023 : 80);
  const int h = size[1] ? size[1] : scene.between(1, scene.chance(10) ? 511 : 80);
  Sprite s;
  // Positions run past all four edges of memory. A sprite at x 1050 has its left edge beyond any
  // area's right edge, at most 1023, so its clip comes out empty.
  s.x = scene.between(-40, 1050);
  s.y = scene.between(-40, 530);
  s.u = scene.between(0, 255);
  s.v = scene.between(0, 255);
  s.du = scene.chance(30) ? -1 : 1;
  s.dv = scene.chance(30) ? -1 : 1;
  // The neutral colour is forced often because three random channels would rarely all be 128, and
  // the unmodulated fills would then be met mostly through raw textures.
  if (scene.chance(30)) {
    s.r = s.g = s.b = 128;
  } else {
    s.r = scene.colour_channel(), s.g = scene.colour_channel(), s.b = scene.colour_channel();
  }
  const ClipRect area = scene.drawing_area();
  // The last column is x + w - 1: a sprite 16 wide at x 100 ends at 115. The sprite keeps its
  // unclipped position, from which the fill can tell how far into the texture the clip starts.
  const ClipRect clip{std::max(s.x, area.left), std::max(s.y, area.top),
                      std::min(s.x + w - 1, area.right), std::min(s.y + h - 1, area.bottom)};
  return {clip, s};
}

std::string describe(const ClipRect& c, const Sprite& s) {
  char text[160];
  std::snprintf(text, sizeof text, "clip %d,%d-%d,%d at %d,%d uv %d,%d step %d,%d rgb %d %d %d",
                c.left, c.top, c.right, c.bottom, s.x, s.y, s.u, s.v, s.du, s.dv, s.r, s.g, s.b);
  return text;
}

TEST(Sprite, EverySelectedMemberAgreesWithTheReference) {
  scenes::Scene scene(21);
  reference::Image got = scene.vram();
  // Copied before anything is drawn, so both images begin with the same random pixels.
  reference::Image want = got;
  std::set<std::tuple<int, bool, bool, bool>> chosen;
  for (int i = 0; i < 10000; ++i) {
    const RandomSprite r = random_sprite(scene);
    const Shader s = scene.shader();
    if (r.clip.empty()) {
      continue;
    }
    // Asks which fill the shader and sprite select, only to record it; run_sprite is given the
    // same inputs and makes its own choice.
    const SpriteMember m = sprite_member(s, r.sprite);
    chosen.insert({m.depth, m.windowed, m.modulated, m.blended});
    run_sprite(view(got), r.clip, s, r.sprite);
    reference::fill_sprite(want, r.clip, s, r.sprite);
    const std::string diff = difference(got, want);
    ASSERT_TRUE(diff.empty()) << "sprite " << i << ": " << diff << "\n"
                              << describe(r.clip, r.sprite) << "\n"
                              << describe(s);
  }
  // Untextured sprites have 2 members, blended or not, and the three textured depths have 8 each:
  // 2 + 3 * 8 = 26. A smaller count means some member was never selected, and so never compared
  // here.
  EXPECT_EQ(chosen.size(), 26u);
}

// A 4-bit sprite reads its lookup table once, unless it draws over the table: then each entry
// is read as the fill has left it, as the reference reads it.
TEST(Sprite, LookupTableUnderTheSpriteIsReadAsDrawn) {
  for (const bool modulated : {false, true}) {
    SCOPED_TRACE(modulated ? "modulated" : "raw");
    scenes::Scene scene(23);
    reference::Image got = scene.vram();
    reference::Image want = got;
    // The 16 table entries lie at columns 32 to 47 of row 10, inside the sprite. Rows 0 to 9 read
    // the table as it was, row 10 draws over it, and rows 11 to 40 must read what row 10 left.
    const Shader s = scenes::clut4_shader(32, 10);
    const Sprite sprite{modulated ? 200 : 128, 90, modulated ? 40 : 128, 0, 0, 0, 0, 1, 1};
    const ClipRect clip{0, 0, 79, 40};
    run_sprite(view(got), clip, s, sprite);
    reference::fill_sprite(want, clip, s, sprite);
    const std::string diff = difference(got, want);
    ASSERT_TRUE(diff.empty()) << diff;
  }
}

// Calls each fill directly instead of through selection, after forcing the shader to settings that
// the fill is meant for. The reference sees only the shader, so a shader that does not match the
// member would make the two disagree for no fault of the fill.
TEST(Sprite, EachMemberAgreesWithTheReference) {
  scenes::Scene scene(22);
  reference::Image got = scene.vram();
  reference::Image want = got;
  int members = 0;
  for (int depth = 0; depth < 4; ++depth) {
    for (int flags = 0; flags < 8; ++flags) {
      // Bit 2 of flags is windowed, bit 1 modulated and bit 0 blended. Flags 5 at depth 3 is
      // windowed and blended, and a failure prints it as member 35.
      const SpriteMember m{depth, (flags & 4) != 0, (flags & 2) != 0, (flags & 1) != 0};
      // Without a texture there is nothing to window or modulate, so only flags 0 and 1 remain at
      // depth 0.
      if (depth == 0 && (m.windowed || m.modulated)) {
        continue;
      }
      ++members;
      for (int i = 0; i < 200; ++i) {
        const RandomSprite r = random_sprite(scene);
        Shader s = scene.shader();
        s.textured = depth > 0;
        // Member depths 1, 2 and 3 stand for texture depths 0, 1 and 2. Texture depth 3 shares the
        // last member, so either value is drawn for it.
        s.texture_depth = depth == 3 ? 2 + scene.between(0, 1) : depth - 1;
        // Clears any window the random shader came with, so that the members without one get none.
        s.window_and_u = s.window_and_v = 255;
        s.window_or_u = s.window_or_v = 0;
        // A draw can give mask 0 on both axes, which folds nothing, so it is repeated until the
        // shader really has a window.
        while (m.windowed && !s.windowed()) {
          scene.window(s);
        }
        // Raw texture makes the reference ignore the colour, as an unmodulated fill does.
        // Modulated members keep it off and still meet the neutral colour at times, which must
        // leave texels as they are.
        s.raw_texture = depth > 0 && !m.modulated;
        s.semi_transparent = m.blended;
        if (r.clip.empty()) {
          continue;
        }
        const Sprite& p = r.sprite;
        sprite_fill(m)(view(got), s, r.clip.left, r.clip.right, r.clip.top, r.clip.bottom, p.x, p.y,
                       p.u, p.v, p.du, p.dv, p.r, p.g, p.b);
        reference::fill_sprite(want, r.clip, s, p);
        const std::string diff = difference(got, want);
        ASSERT_TRUE(diff.empty()) << "member " << depth << flags << ": " << diff << "\n"
                                  << describe(r.clip, p) << "\n"
                                  << describe(s);
      }
    }
  }
  EXPECT_EQ(members, 26);
}

// A 4-bit sprite case: where it lies and what it reads, each meeting one edge of the rows'
// fast paths.
struct Palette4Case {
  const char* name;
  // Held apart from the sprite so that drawing can start inside it. With clip left 105 and sprite
  // x 100, the first texel is 5 steps along: 21 for a start of 16.
  ClipRect clip;
  // The colour is a placeholder of zeros in the table; the test sets it before each draw.
  Sprite sprite;
  std::uint64_t page_x, page_y, clut_x, clut_y;
};

// clang-format off
const Palette4Case kPalette4Cases[] = {
    // name, clip, sprite (r, g, b, x, y, u, v, du, dv), page x, page y, table x, table y
    {"16x16 from a whole word", {100, 40, 115, 55}, {0, 0, 0, 100, 40, 16, 32, 1, 1}, 640, 256, 0, 480},
    {"clipped on the left", {105, 40, 115, 55}, {0, 0, 0, 100, 40, 16, 32, 1, 1}, 640, 256, 0, 480},
    {"clipped on the right", {100, 40, 108, 55}, {0, 0, 0, 100, 40, 16, 32, 1, 1}, 640, 256, 0, 480},
    {"clipped above and below", {100, 45, 115, 50}, {0, 0, 0, 100, 40, 16, 32, 1, 1}, 640, 256, 0, 480},
    {"unaligned start, odd width", {200, 10, 236, 30}, {0, 0, 0, 200, 10, 3, 7, 1, 1}, 0, 256, 16, 300},
    {"one pixel wide", {50, 10, 50, 20}, {0, 0, 0, 50, 10, 9, 0, 1, 1}, 128, 0, 32, 500},
    {"row wraps the page at u 255", {300, 100, 339, 110}, {0, 0, 0, 300, 100, 240, 5, 1, 1}, 192, 256, 48, 7},
    {"wider than the page", {0, 200, 299, 203}, {0, 0, 0, 0, 200, 0, 9, 1, 1}, 320, 256, 64, 9},
    {"page at video memory's right edge", {400, 50, 463, 60}, {0, 0, 0, 400, 50, 0, 0, 1, 1}, 1000, 0, 80, 11},
    {"page wraps the bottom", {400, 20, 431, 40}, {0, 0, 0, 400, 20, 0, 250, 1, 1}, 448, 448, 96, 13},
    {"last pixels of video memory", {1001, 505, 1023, 511}, {0, 0, 0, 1001, 505, 4, 4, 1, 1}, 0, 0, 112, 15},
    {"drawn over its own page", {640, 256, 700, 270}, {0, 0, 0, 630, 256, 0, 0, 1, 1}, 640, 256, 128, 17},
    {"drawn over its page's wrapped rows", {640, 10, 700, 20}, {0, 0, 0, 630, 10, 0, 74, 1, 1}, 640, 448, 128, 17},
    {"drawn over its table", {0, 480, 40, 481}, {0, 0, 0, 0, 480, 0, 0, 1, 1}, 640, 256, 16, 480},
    {"mirrored", {100, 40, 123, 55}, {0, 0, 0, 100, 40, 31, 32, -1, 1}, 640, 256, 0, 480},
    {"mirrored, clipped on the left", {103, 40, 123, 55}, {0, 0, 0, 100, 40, 2, 32, -1, -1}, 640, 256, 0, 480},
};
// clang-format on

// 4-bit sprites through each span path this machine runs, under every blend and mask setting,
// raw and modulated, against the per-pixel reference over the same random video memory.
TEST(Sprite, Palette4RowsOfEverySpanPathAgreeWithTheReference) {
  // The span path is a setting outside the arguments of run_sprite, so the one in force is
  // remembered here and put back after the loops.
  const SpanPath before = span_path();
  int paths = 0;
  for (const SpanPath path : {SpanPath::kPlain, SpanPath::kAvx2}) {
    if (!span_path_available(path)) {
      continue;
    }
    use_span_path(path);
    ++paths;
    // Seeded afresh for each path, so every path starts from the same memory.
    scenes::Scene scene(24);
    reference::Image got = scene.vram();
    reference::Image want = got;
    for (const Palette4Case& c : kPalette4Cases) {
      // Blend -1 means opaque and 0 to 3 are the blend modes. Bit 0 of mask sets the mask bit on
      // drawn pixels, and bit 1 leaves masked pixels alone. With raw and modulated that is 5 * 4 *
      // 2 = 40 draws for each case.
      for (int blend = -1; blend < 4; ++blend) {
        for (int mask = 0; mask < 4; ++mask) {
          for (const bool modulated : {false, true}) {
            Shader s = scenes::clut4_shader(c.clut_x, c.clut_y);
            s.page_x = c.page_x;
            s.page_y = c.page_y;
            s.semi_transparent = blend >= 0;
            s.blend_mode = blend >= 0 ? static_cast<std::uint32_t>(blend) : 0;
            s.mask_or = (mask & 1) != 0 ? 0x8000 : 0;
            s.check_mask = (mask & 2) != 0;
            Sprite sprite = c.sprite;
            sprite.r = modulated ? 200 : 128, sprite.g = modulated ? 60 : 128;
            sprite.b = modulated ? 255 : 128;
            run_sprite(view(got), c.clip, s, sprite);
            reference::fill_sprite(want, c.clip, s, sprite);
            const std::string diff = difference(got, want);
            ASSERT_TRUE(diff.empty())
                << c.name << ", path " << static_cast<int>(path) << ", blend " << blend << ", mask "
                << mask << ", modulated " << modulated << ": " << diff;
          }
        }
      }
    }
    // Random sprites of every size and place; the table changes under a run of sprites of one
    // colour, which must see each new table.
    for (int i = 0; i < 3000; ++i) {
      const RandomSprite r = random_sprite(scene);
      Shader s = scenes::clut4_shader(scene.between(0, 63) * 16, scene.between(0, 511));
      // One sprite in ten takes its page from any column, not just multiples of 64, so rows start
      // at odd places and may wrap past column 1023.
      s.page_x = scene.chance(10) ? scene.between(0, 1023) : scene.between(0, 15) * 64;
      s.page_y = scene.between(0, 1) * 256;
      s.semi_transparent = scene.chance(50);
      s.blend_mode = scene.between(0, 3);
      s.mask_or = scene.chance(25) ? 0x8000 : 0;
      s.check_mask = scene.chance(25);
      if (scene.chance(10)) {
        // Changes one of the 16 entries by a plain write, with no call that would tell the drawing
        // code. The XOR is not zero, so the entry really differs. The column is at most 1008 + 15
        // = 1023, which stays on the table's row.
        want[s.clut_y * 1024 + s.clut_x + scene.between(0, 15)] ^= 0x1234;
        got = want;
      }
      if (r.clip.empty()) {
        continue;
      }
      run_sprite(view(got), r.clip, s, r.sprite);
      reference::fill_sprite(want, r.clip, s, r.sprite);
      const std::string diff = difference(got, want);
      ASSERT_TRUE(diff.empty()) << "sprite " << i << ", path " << static_cast<int>(path) << ": "
                                << diff << "\n"
                                << describe(r.clip, r.sprite) << "\n"
                                << describe(s);
    }
  }
  use_span_path(before);
  // If no path were available the loop would compare nothing and still pass.
  EXPECT_GE(paths, 1);
}

// A 15-bit page at (512, 256) whose texel (u, v) is u | v << 5, with bit 15 for odd v.
class TexturedSprite : public ::testing::Test {
 protected:
  TexturedSprite() : vram(kVramPixels, 0) {
    for (int v = 0; v < 256; ++v) {
      for (int u = 0; u < 256; ++u) {
        // At 15 bits a texel is one pixel, so the page fills columns 512 to 767 and rows 256 to
        // 511. The tests draw near (0, 0), clear of it.
        vram[(256 + v) * 1024 + 512 + u] = texel(u, v);
      }
    }
    shader.textured = true;
    shader.texture_depth = 2;
    shader.page_x = 512;
    shader.page_y = 256;
  }

  // Texel (11, 9) is 11 | 9 << 5 | 0x8000 = 0x812B. Texel (0, 0) would come out as 0, which is
  // transparent, so it is made 1 to be drawn at all.
  static std::uint16_t texel(int u, int v) {
    return static_cast<std::uint16_t>(
        ((u & 31) | ((v & 31) << 5) | ((u >> 5) << 10) | ((v & 1) << 15)) |
        (u == 0 && v == 0 ? 1 : 0));
  }

  void draw(ClipRect clip, Sprite s) { run_sprite(view(vram), clip, shader, s); }
  std::uint16_t at(int x, int y) const { return vram[y * 1024 + x]; }

  reference::Image vram;
  Shader shader;
};

TEST_F(TexturedSprite, MirroredSpriteRunsItsTexelsBackwards) {
  // The texture coordinate starts at 15 and steps by -1, so pixel 0 shows texel 15 and pixel 15
  // shows texel 0.
  draw({0, 0, 15, 15}, Sprite{128, 128, 128, 0, 0, 15, 0, -1, 1});
  for (int x = 0; x < 16; ++x) {
    EXPECT_EQ(at(x, 2), texel(15 - x, 2)) << x;
  }
}

TEST_F(TexturedSprite, LeftClipStartsFurtherAlongTheTexture) {
  draw({5, 0, 15, 0}, Sprite{128, 128, 128, 0, 0, 0, 4, 1, 1});
  EXPECT_EQ(at(5, 0), texel(5, 4));
  // Mirrored, the five clipped pixels step back from 0 to -5, which wraps within the page to 251.
  draw({5, 1, 15, 1}, Sprite{128, 128, 128, 0, 1, 0, 4, -1, 1});
  EXPECT_EQ(at(5, 1), texel(251, 4));
}

TEST_F(TexturedSprite, WideSpriteRepeatsItsTexture) {
  draw({0, 0, 299, 0}, Sprite{128, 128, 128, 0, 0, 0, 6, 1, 1});
  // Pixel 256 is back at texel 0, and pixel 299 shows texel 43.
  for (int x = 256; x < 300; ++x) {
    EXPECT_EQ(at(x, 0), texel(x - 256, 6)) << x;
  }
}

TEST_F(TexturedSprite, NeutralColourWritesTexelsWithTheirMaskBit) {
  draw({0, 0, 7, 7}, Sprite{128, 128, 128, 0, 0, 8, 9, 1, 1});
  EXPECT_EQ(at(3, 0), texel(11, 9));
  // Row 9 is odd, so its texels carry bit 15, which must survive although the shader does not set
  // it.
  EXPECT_TRUE(at(3, 0) & 0x8000);
}

TEST_F(TexturedSprite, SemiTransparentSpriteBlendsOnlyMaskedTexels) {
  // Background grey 10; texels: opaque colour, transparent 0, black semi-transparent 0x8000.
  std::fill(vram.begin(), vram.begin() + 4 * 1024, static_cast<std::uint16_t>(10 * 0x421));
  // Replaces the first four texels of the page, one for each outcome checked below.
  vram[256 * 1024 + 512] = 0x0007;
  vram[256 * 1024 + 513] = 0x0000;
  vram[256 * 1024 + 514] = 0x8000;
  vram[256 * 1024 + 515] = 0x8000 | 4;
  shader.semi_transparent = true;
  shader.blend_mode = 0;
  draw({0, 0, 3, 0}, Sprite{128, 128, 128, 0, 0, 0, 0, 1, 1});
  EXPECT_EQ(at(0, 0), 0x0007);              // opaque
  EXPECT_EQ(at(1, 0), 10 * 0x421);          // skipped
  EXPECT_EQ(at(2, 0), 0x8000 | 5 * 0x421);  // blended with black
  // Red is (10 + 4) / 2 = 7, while green and blue are (10 + 0) / 2 = 5. Bit 15 comes from the
  // texel.
  EXPECT_EQ(at(3, 0), 0x8000 | ((10 + 4) >> 1) | 5 << 5 | 5 << 10);
}

TEST_F(TexturedSprite, ModulationClampsAtFullBrightness) {
  // Red is full and green is 1. Results are on a scale of 255 and lose 3 bits when packed: 255
  // gives 31 and 15 gives 1.
  vram[256 * 1024 + 512] = 31 | (1 << 5);
  draw({0, 0, 0, 0}, Sprite{255, 255, 255, 0, 0, 0, 0, 1, 1});
  // 31 * 255 / 16 = 494 clamps to 255; 1 * 255 / 16 = 15 packs to 1.
  EXPECT_EQ(at(0, 0), 31 | (1 << 5));
}

TEST_F(TexturedSprite, TextureWindowFoldsCoordinates) {
  // Coordinates become (u & 7) | 16: 0 and 8 both give 16, and 255 gives 23.
  shader.window_and_u = 7;  // mask 31, offset 2
  shader.window_or_u = 16;
  draw({0, 0, 255, 0}, Sprite{128, 128, 128, 0, 0, 0, 2, 1, 1});
  EXPECT_EQ(at(0, 0), texel(16, 2));
  EXPECT_EQ(at(8, 0), texel(16, 2));
  EXPECT_EQ(at(255, 0), texel(23, 2));
}

TEST(SpriteRules, CheckMaskKeepsMaskedPixelsAndMaskBitIsSet) {
  reference::Image vram(kVramPixels, 0);
  vram[0] = 0x8123;
  vram[1] = 0x0123;
  Shader s;
  s.check_mask = true;
  s.mask_or = 0x8000;
  s.semi_transparent = true;
  s.blend_mode = 1;
  // Colour 8 packs to 1 in each channel, 0x0421, which mode 1 adds to the background. The first
  // pixel has bit 15 set and is kept; the second becomes 0x0544 with bit 15 added.
  run_sprite(view(vram), {0, 0, 1, 0}, s, Sprite{8, 8, 8});
  EXPECT_EQ(vram[0], 0x8123);
  EXPECT_EQ(vram[1], 0x8000 | (0x0123 + 0x0421));
}

TEST(SpriteRules, BlendModesSaturate) {
  struct Case {
    std::uint32_t mode;
    std::uint16_t back;
    int colour;
    std::uint16_t want;
  };
  // Only red is used, so the wanted number is the whole pixel. A colour of 80 packs to 10 and 255
  // packs to 31, and mode 3 adds a quarter of it, 31 / 4 = 7.
  const Case cases[] = {
      {0, 20, 80, 15},   // (20 + 10) / 2
      {1, 25, 80, 31},   // 25 + 10 saturates
      {2, 5, 80, 0},     // 5 - 10 stops at 0
      {2, 25, 80, 15},   // 25 - 10
      {3, 30, 255, 31},  // 30 + 31 / 4 saturates
      {3, 20, 255, 27},  // 20 + 7
  };
  for (const Case& c : cases) {
    // A new image for each case, since blending reads what is already there.
    reference::Image vram(kVramPixels, 0);
    vram[0] = c.back;
    Shader s;
    s.semi_transparent = true;
    s.blend_mode = c.mode;
    run_sprite(view(vram), {0, 0, 0, 0}, s, Sprite{c.colour, 0, 0});
    EXPECT_EQ(vram[0], c.want) << "mode " << c.mode;
  }
}

TEST(SpriteRules, DitherFlagDoesNotAffectSprites) {
  reference::Image vram(kVramPixels, 0);
  Shader s;
  s.dither = true;
  run_sprite(view(vram), {0, 0, 3, 3}, s, Sprite{100, 100, 100});
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(vram[y * 1024 + x], 12 * 0x421);
    }
  }
}

}  // namespace
}  // namespace sprite_test
}  // namespace qel_gpu::raster
