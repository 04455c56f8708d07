/*
 * Checks the picture a Gpu shows: its size, position and flags as set by GP1 words, the expansion
 * of video memory to RGBA bytes, and what a vertical blank does to the field and the trace. Pixels
 * get into memory either directly through pixels_mut or as GP0 draws, and are read back through
 * display_rgba8, vram_rgba8 or vram. The colour table is pinned to absolute values once, and both
 * picture tests then compare against the converter. Tests that look at the displayed pixels must
 * first switch the display on with GP1 0x03.
 */
#include "qel_gpu/display.h"

#include <gtest/gtest.h>

#include "qel_gpu/gpu.h"

namespace qel_gpu {
namespace {

using raster::kVramWidth;

// The shift is where the second bound starts in the register: 12 for the horizontal range, 10 for
// the vertical one.
std::uint32_t range(std::uint32_t first, std::uint32_t second, int shift) {
  return first | second << shift;
}

TEST(Display, SizeFromRangesAndMode) {
  const struct {
    std::uint32_t mode;
    std::uint32_t horizontal;
    std::uint32_t vertical;
    std::uint32_t width, height, nominal;
  } cases[] = {
      {0x00, kHorizontalRangeAtReset, kVerticalRangeAtReset, 256, 240, 256},
      {0x01, kHorizontalRangeAtReset, kVerticalRangeAtReset, 320, 240, 320},
      {0x02, kHorizontalRangeAtReset, kVerticalRangeAtReset, 512, 240, 512},
      {0x03, kHorizontalRangeAtReset, kVerticalRangeAtReset, 640, 240, 640},
      {0x40, kHorizontalRangeAtReset, kVerticalRangeAtReset, 364, 240, 368},
      {0x43, kHorizontalRangeAtReset, kVerticalRangeAtReset, 364, 240, 368},
      {0x01, range(0x260, 0xC60, 12), kVerticalRangeAtReset, 320, 240, 320},
      {0x40, range(0x260, 0xC60, 12), kVerticalRangeAtReset, 364, 240, 368},
      {0x24, kHorizontalRangeAtReset, range(16, 256, 10), 256, 480, 256},
      {0x04, kHorizontalRangeAtReset, range(16, 256, 10), 256, 240, 256},
      {0x20, kHorizontalRangeAtReset, range(16, 256, 10), 256, 240, 256},
      {0x00, range(0xC00, 0x200, 12), range(256, 16, 10), 0, 0, 256},
      {0x00, range(0x200, 0x200, 12), range(16, 16, 10), 0, 0, 256},
  };
  for (const auto& c : cases) {
    Gpu gpu;
    gpu.write_gp1(0x08000000 | c.mode);
    gpu.write_gp1(0x06000000 | c.horizontal);
    gpu.write_gp1(0x07000000 | c.vertical);
    const DisplayInfo info = gpu.display();
    EXPECT_EQ(info.width, c.width) << std::hex << c.mode << " " << c.horizontal;
    EXPECT_EQ(info.height, c.height) << std::hex << c.mode << " " << c.vertical;
    EXPECT_EQ(info.nominal_width, c.nominal);
  }
}

TEST(Display, FlagsAndStart) {
  Gpu gpu;
  // The column sits in bits 0-9 and the row starts at bit 10.
  gpu.write_gp1(0x05000000 | 700 | 300 << 10);
  // 0x38 is 0x20 (interlaced), 0x10 (24-bit) and 0x08 (PAL).
  gpu.write_gp1(0x08000038);
  gpu.write_gp1(0x03000000);
  const DisplayInfo info = gpu.display();
  EXPECT_EQ(info.x, 700);
  EXPECT_EQ(info.y, 300);
  EXPECT_TRUE(info.enabled);
  EXPECT_TRUE(info.depth24);
  EXPECT_TRUE(info.interlaced);
  EXPECT_TRUE(info.pal);
}

TEST(DisplayRgba8, DisabledIsOpaqueBlackOfTheConfiguredSize) {
  Gpu gpu;
  // A white pixel in memory would show up in the picture if a disabled display still read it.
  gpu.pixels.pixels_mut()[0] = 0x7FFF;
  gpu.write_gp1(0x08000001);
  const Rgba8Picture picture = gpu.display_rgba8();
  EXPECT_EQ(picture.width, 320u);
  EXPECT_EQ(picture.height, 240u);
  ASSERT_EQ(picture.pixels.size(), 76800u * 4);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    // Each fourth byte is alpha, which stays 255 even when the display is off.
    ASSERT_EQ(picture.pixels[i], i % 4 == 3 ? 255 : 0) << i;
  }
}

struct ColourCase {
  std::uint16_t word;
  std::uint8_t r, g, b;
};
// A five-bit field v becomes v << 3 | v >> 2, so 1 gives 8, 16 gives 132 and 31 gives 255. Red is
// the lowest field, and bit 15 has no effect: 0x8000 is black and 0xFFFF white.
constexpr ColourCase kColours[] = {
    {0x7FFF, 255, 255, 255}, {0x8000, 0, 0, 0},       {0x0421, 8, 8, 8},   {0x001F, 255, 0, 0},
    {0x03E0, 0, 255, 0},     {0x7C00, 0, 0, 255},     {0x0010, 132, 0, 0}, {0x0200, 0, 132, 0},
    {0x4000, 0, 0, 132},     {0xFFFF, 255, 255, 255},
};

TEST(Rgb555ToRgba8, RepeatsEachFieldsTopBitsAndIsOpaque) {
  for (const ColourCase& c : kColours) {
    const std::array<std::uint8_t, 4> want{c.r, c.g, c.b, 255};
    EXPECT_EQ(display::rgb555_to_rgba8(c.word), want) << std::hex << c.word;
  }
}

// Both pictures of video memory follow the one colour rule.
void expect_colours(const Rgba8Picture& picture) {
  // Expects the table's words in the picture's first ten pixels, so the caller must have stored
  // them from the top-left of what it shows.
  for (std::size_t k = 0; k < std::size(kColours); ++k) {
    const std::array<std::uint8_t, 4> got{picture.pixels[4 * k], picture.pixels[4 * k + 1],
                                          picture.pixels[4 * k + 2], picture.pixels[4 * k + 3]};
    EXPECT_EQ(got, display::rgb555_to_rgba8(kColours[k].word)) << std::hex << kColours[k].word;
  }
}

TEST(DisplayRgba8, FifteenBitChannelsExpand) {
  Gpu gpu;
  gpu.write_gp1(0x03000000);
  raster::Vram vram = gpu.pixels.pixels_mut();
  for (std::size_t k = 0; k < std::size(kColours); ++k) vram[k] = kColours[k].word;
  expect_colours(gpu.display_rgba8());
}

TEST(VramRgba8, TheWholeMemoryInRowOrder) {
  Gpu gpu;  // the display is off: the whole-memory picture does not care
  raster::Vram vram = gpu.pixels.pixels_mut();
  for (std::size_t k = 0; k < std::size(kColours); ++k) vram[k] = kColours[k].word;
  // The very last pixel catches a picture cut short or laid out with the wrong row length.
  vram[511 * kVramWidth + 1023] = 0x001F;
  const Rgba8Picture picture = gpu.vram_rgba8();
  ASSERT_EQ(picture.width, 1024u);
  ASSERT_EQ(picture.height, 512u);
  ASSERT_EQ(picture.pixels.size(), 2'097'152u);
  expect_colours(picture);
  const std::uint8_t* last = picture.pixels.data() + picture.pixels.size() - 4;
  EXPECT_EQ((std::array<std::uint8_t, 4>{last[0], last[1], last[2], last[3]}),
            (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(gpu.vram()[511 * kVramWidth + 1023], 0x001F);
}

TEST(Vram, RunsQueuedDrawsFirst) {
  Gpu gpu;
  // With the trace on, draws wait in a queue, which is the state this test needs.
  gpu.set_trace(true);
  for (std::uint32_t w : {0xE3000000u, 0xE4000000u | 1023 | 511 << 10, 0x680000FFu, 0u}) {
    gpu.write_gp0(w);
  }
  // Were the pixel already drawn here, the reads below would prove nothing about running the
  // queue.
  ASSERT_FALSE(gpu.pixels.materialised());
  EXPECT_EQ(gpu.vram()[0], 0x001F);
  EXPECT_EQ(gpu.vram_rgba8().pixels[0], 255);
}

TEST(DisplayRgba8, RowsAndColumnsWrap) {
  Gpu gpu;
  gpu.write_gp1(0x03000000);
  gpu.write_gp1(0x05000000 | 1000 | 500 << 10);
  raster::Vram vram = gpu.pixels.pixels_mut();
  vram[500 * kVramWidth + 1000] = 0x001F;  // output (0, 0)
  vram[500 * kVramWidth + 0] = 0x03E0;     // output (24, 0): column 1024 wraps to 0
  vram[0 * kVramWidth + 1000] = 0x7C00;    // output (0, 12): row 512 wraps to 0
  vram[227 * kVramWidth + 1000] = 0x7FFF;  // the last output row
  const Rgba8Picture picture = gpu.display_rgba8();
  ASSERT_EQ(picture.height, 240u);
  // The row length is 256 because the display mode is left at its power-on value.
  const auto pixel = [&](int x, int y) { return picture.pixels.data() + (y * 256 + x) * 4; };
  EXPECT_EQ(pixel(0, 0)[0], 255);
  EXPECT_EQ(pixel(24, 0)[1], 255);
  EXPECT_EQ(pixel(0, 12)[2], 255);
  EXPECT_EQ(pixel(0, 239)[0], 255);
  EXPECT_EQ(pixel(0, 239)[1], 255);
  // The neighbour stays black, so the red did not spread.
  EXPECT_EQ(pixel(1, 0)[0], 0);
}

TEST(DisplayRgba8, TwentyFourBitBytesWrapWithinTheRow) {
  Gpu gpu;
  gpu.write_gp1(0x03000000);
  gpu.write_gp1(0x08000010);
  gpu.write_gp1(0x05000000 | 1020 | 7 << 10);
  raster::Vram vram = gpu.pixels.pixels_mut();
  std::uint16_t* row = vram.data() + 7 * kVramWidth;
  for (int i = 0; i < 1024; ++i) {
    // Each halfword holds its own two byte offsets modulo 256, low byte first, so an expected byte
    // can be worked out from its position in the row.
    row[i] = static_cast<std::uint16_t>(((2 * i) & 0xFF) | ((2 * i + 1) & 0xFF) << 8);
  }
  // These values differ from the zeros of the next row, so a read that ran on past column 1023
  // instead of wrapping would be seen.
  row[0] = 0xB1A0;  // bytes 0 and 1
  const Rgba8Picture picture = gpu.display_rgba8();
  // Column 1020 is byte 2040, and pixel k starts at byte 2040 + 3k. Pixel 2 takes bytes 2046 and
  // 2047, then wraps to byte 0.
  const std::uint8_t expected[3][4] = {
      {2040 & 0xFF, 2041 & 0xFF, 2042 & 0xFF, 255},
      {2043 & 0xFF, 2044 & 0xFF, 2045 & 0xFF, 255},
      {2046 & 0xFF, 2047 & 0xFF, 0xA0, 255},
  };
  for (int k = 0; k < 3; ++k) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(picture.pixels[4 * k + c], expected[k][c]) << k << " " << c;
    }
  }
  EXPECT_EQ(picture.pixels[4 * 3], 0xB1);  // pixel 3 starts at byte 1
}

TEST(DisplayRgba8, DrawsQueuedPrimitivesFirst) {
  Gpu gpu;
  gpu.write_gp1(0x03000000);
  gpu.set_trace(true);
  for (std::uint32_t w : {0xE3000000u, 0xE4000000u | 1023 | 511 << 10, 0x680000FFu, 0u}) {
    gpu.write_gp0(w);
  }
  EXPECT_FALSE(gpu.pixels.materialised());
  EXPECT_EQ(gpu.display_rgba8().pixels[0], 255);
}

TEST(VBlank, TogglesTheFieldOnlyWhileInterlaced) {
  Gpu gpu;
  gpu.vblank();
  EXPECT_FALSE(gpu.odd_field);
  gpu.write_gp1(0x08000024);
  gpu.vblank();
  EXPECT_TRUE(gpu.odd_field);
  gpu.vblank();
  EXPECT_FALSE(gpu.odd_field);
  // Leaves the field odd, so the blank after interlacing is turned off shows that it is kept,
  // neither flipped nor cleared.
  gpu.vblank();
  gpu.write_gp1(0x08000004);
  gpu.vblank();
  EXPECT_TRUE(gpu.odd_field);
}

TEST(VBlank, RecordsAndBoundsTheTrace) {
  Gpu gpu;
  gpu.set_trace(true);
  gpu.vblank();
  ASSERT_EQ(gpu.trace->ops.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<trace::VBlank>(gpu.trace->ops[0]));
  // Set to values a restarted trace would not have, so that the restart below is visible.
  gpu.trace->fresh = false;
  gpu.trace->identity = 9;
  // One short of the limit: the next blank fills the list exactly and is kept, and the one after
  // it empties the list and starts a fresh trace without an identity.
  gpu.trace->ops.assign(trace::Recorder::kKeptOps - 1, trace::VBlank{});
  gpu.vblank();
  EXPECT_EQ(gpu.trace->ops.size(), trace::Recorder::kKeptOps);
  gpu.vblank();
  EXPECT_TRUE(gpu.trace->ops.empty());
  EXPECT_TRUE(gpu.trace->fresh);
  EXPECT_FALSE(gpu.trace->identity.has_value());
}

}  // namespace
}  // namespace qel_gpu
