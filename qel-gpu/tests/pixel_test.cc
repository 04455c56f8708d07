/*
 * Checks the rasteriser's pixel arithmetic at two levels. The first two tests call the packed
 * blend templates directly: the single-pixel form is held against plain integer arithmetic, then
 * the four-lane form against the single-pixel one, so the second test leans on the first. The
 * others draw a one-pixel sprite or a small triangle and read back single pixels at index y * 1024
 * + x. The random seeds are fixed, so a failure repeats.
 */
#include "raster/pixel.h"

#include <gtest/gtest.h>

#include <random>

#include "qel_gpu/raster.h"
#include "qel_gpu_reference/reference.h"
#include "scenes.h"

namespace qel_gpu::raster {
namespace pixel_test {
namespace {

using scenes::view;

int channel(std::uint32_t c, int i) { return (c >> (5 * i)) & 31; }

// The packed blends against plain per-channel arithmetic, over every channel pair in every
// field with random neighbours (carries must never cross fields).
TEST(PixelRules, PackedBlendsEqualPerChannelArithmetic) {
  std::mt19937 random(5);
  for (int field = 0; field < 3; ++field) {
    for (std::uint32_t b = 0; b < 32; ++b) {
      for (std::uint32_t f = 0; f < 32; ++f) {
        for (int n = 0; n < 8; ++n) {
          const std::uint32_t noise_b = random() & 0x7FFF, noise_f = random() & 0x7FFF;
          // For field 1 this is 0x7C1F: the neighbours keep their noise, the field under test is
          // cleared for b or f, and bit 15 starts clear.
          const std::uint32_t keep = ~(31u << (5 * field)) & 0x7FFF;
          const std::uint32_t back = (noise_b & keep) | (b << (5 * field));
          const std::uint32_t front = (noise_f & keep) | (f << (5 * field));
          const std::uint16_t got[4] = {pixel::blend<0>(back, front), pixel::blend<1>(back, front),
                                        pixel::blend<2>(back, front), pixel::blend<3>(back, front)};
          for (int i = 0; i < 3; ++i) {
            const int cb = channel(back, i), cf = channel(front, i);
            ASSERT_EQ(channel(got[0], i), (cb + cf) >> 1);
            ASSERT_EQ(channel(got[1], i), std::min(31, cb + cf));
            ASSERT_EQ(channel(got[2], i), std::max(0, cb - cf));
            ASSERT_EQ(channel(got[3], i), std::min(31, cb + (cf >> 2)));
          }
          // A carry out of the top field, such as 31 + 31, would land in bit 15, which the
          // per-channel checks above do not read.
          for (const std::uint16_t g : got) {
            ASSERT_EQ(g & 0x8000, 0);
          }
        }
      }
    }
  }
}

// Four pixels in one 64-bit word blend as four separate pixels would.
TEST(PixelRules, FourLaneBlendsEqualSinglePixelBlends) {
  std::mt19937 random(6);
  for (int n = 0; n < 20000; ++n) {
    std::uint64_t back = 0, front = 0;
    for (int lane = 0; lane < 4; ++lane) {
      // Widened before the shift, because lanes 2 and 3 move by 32 and 48 bits.
      back |= std::uint64_t{random() & 0x7FFFu} << (16 * lane);
      front |= std::uint64_t{random() & 0x7FFFu} << (16 * lane);
    }
    const std::uint64_t got[4] = {
        pixel::blend_lanes<0>(back, front), pixel::blend_lanes<1>(back, front),
        pixel::blend_lanes<2>(back, front), pixel::blend_lanes<3>(back, front)};
    for (int lane = 0; lane < 4; ++lane) {
      const std::uint32_t b = (back >> (16 * lane)) & 0xFFFF, f = (front >> (16 * lane)) & 0xFFFF;
      const std::uint16_t want[4] = {pixel::blend<0>(b, f), pixel::blend<1>(b, f),
                                     pixel::blend<2>(b, f), pixel::blend<3>(b, f)};
      for (int mode = 0; mode < 4; ++mode) {
        // All 16 bits are compared, so a carry or borrow that leaks into bit 15 or the next lane
        // fails too.
        ASSERT_EQ((got[mode] >> (16 * lane)) & 0xFFFF, want[mode]) << "mode " << mode;
      }
    }
  }
}

TEST(PixelRules, DitherClampsAtBothEnds) {
  // The image starts white, so a zero at pixel 0 also proves that the triangle was drawn there.
  reference::Image vram(kVramPixels, 0x7FFF);
  Shader s;
  s.gouraud = true;
  s.dither = true;
  run_triangle(view(vram), {0, 0, 15, 15}, s,
               Triangle{{Vertex{0, 0}, Vertex{16, 0}, Vertex{0, 16}}, 256});
  EXPECT_EQ(vram[0], 0);  // black at offset -4 stays black
  reference::Image white(kVramPixels, 0);
  run_triangle(view(white), {0, 0, 15, 15}, s,
               Triangle{{Vertex{0, 0, 255, 255, 255}, Vertex{16, 0, 255, 255, 255},
                         Vertex{0, 16, 255, 255, 255}},
                        256});
  // Pixel (2, 1): 255 + 3 = 258, and 258 >> 3 = 32 would spill out of its five bits without the
  // clamp.
  EXPECT_EQ(white[1 * 1024 + 2], 0x7FFF);  // 255 at offset +3 stays 255
}

TEST(PixelRules, IndexedTexelsComeThroughTheLookupTable) {
  reference::Image vram(kVramPixels, 0);
  // 4-bit page at (64, 0): u = 5 is nibble 1 of column 65; lookup table at (16, 480).
  vram[64 + 1] = 0x0A30;
  // Nibble 1 of 0x0A30 is 3, hence entry 16 + 3 of the table.
  vram[480 * 1024 + 16 + 3] = 0x1234;
  // 8-bit page at (128, 256): u = 7 is the high byte of column 131, table at (32, 200).
  vram[256 * 1024 + 128 + 3] = 0xC800;
  vram[200 * 1024 + 32 + 0xC8] = 0x0777;
  Shader s;
  s.textured = true;
  s.raw_texture = true;
  s.page_x = 64;
  s.clut_x = 16;
  s.clut_y = 480;
  // The clip is the sprite's own origin, pixel (0, 10), so exactly one texel is read, at u = 5, v
  // = 0.
  run_sprite(view(vram), {0, 10, 0, 10}, s, Sprite{0, 0, 0, 0, 10, 5, 0, 1, 1});
  EXPECT_EQ(vram[10 * 1024], 0x1234);
  s.texture_depth = 1;
  s.page_x = 128;
  s.page_y = 256;
  s.clut_x = 32;
  s.clut_y = 200;
  run_sprite(view(vram), {1, 10, 1, 10}, s, Sprite{0, 0, 0, 1, 10, 7, 0, 1, 1});
  EXPECT_EQ(vram[10 * 1024 + 1], 0x0777);
}

TEST(PixelRules, TexelsAndLookupTablesWrapAroundVideoMemory) {
  reference::Image vram(kVramPixels, 0);
  vram[511 * 1024] = 0x0042;  // (0, 511): u = 64 from page column 960, v = 255 of row 256
  Shader s;
  s.textured = true;
  s.raw_texture = true;
  s.texture_depth = 2;
  s.page_x = 960;
  s.page_y = 256;
  // Column 960 + 64 = 1024 must wrap to column 0 of the same row, 511, and not run on into the
  // next one.
  run_sprite(view(vram), {0, 0, 0, 0}, s, Sprite{0, 0, 0, 0, 0, 64, 255, 1, 1});
  EXPECT_EQ(vram[0], 0x0042);
}

TEST(PixelRules, OpaqueTexelWithMaskBitIsWrittenUnblendedWithBitFifteen) {
  reference::Image vram(kVramPixels, 0);
  vram[256 * 1024 + 512] = 0x8000 | 9;
  // A background other than 0 makes a blend visible: 20 and 9 would average to 14 or add up to 29.
  vram[0] = 20;
  Shader s;
  s.textured = true;
  s.raw_texture = true;
  s.texture_depth = 2;
  s.page_x = 512;
  s.page_y = 256;
  run_sprite(view(vram), {0, 0, 0, 0}, s, Sprite{0, 0, 0, 0, 0, 0, 0, 1, 1});
  EXPECT_EQ(vram[0], 0x8000 | 9);
}

}  // namespace
}  // namespace pixel_test
}  // namespace qel_gpu::raster
