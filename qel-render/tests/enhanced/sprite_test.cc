// Interface sprites drawn by the draw shader with the console's limits equal what the GPU core
// draws from the same command words: at scale 1 pixel for pixel (semi-transparent blends
// within one 5-bit step), and at scale 4 as uniform 4 x 4 blocks of the scale-1 picture.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "drawn.h"
#include "qel_gpu/gpu.h"
#include "qel_render/enhanced/pipelines.h"
#include "qel_render_testkit/canvas.h"
#include "qel_render_testkit/lavapipe.h"
#include "qel_testkit/gpu/replay.h"

namespace qel_render::enhanced {
namespace {

using qel_gpu::xy;
using qel_render_testkit::Canvas;
using qel_render_testkit::Picture;

// Texture pages and lookup tables the cases read, away from where the sprites are drawn.
constexpr std::uint32_t kPage4 = 10;                    // (640, 0)
constexpr std::uint32_t kPage8 = 5 | 1 << 4;            // (320, 256)
constexpr std::uint32_t kPage15 = 15 | 1 << 4;          // (960, 256): its columns wrap at 1024
constexpr std::uint32_t kClut4 = 512 / 16 | 500 << 6;   // (512, 500)
constexpr std::uint32_t kClut8 = 1008 / 16 | 240 << 6;  // (1008, 240): wraps at 1024
constexpr int kX = 32, kY = 32;                         // the sprites' top-left corner
constexpr std::uint32_t kBackground = 0x406080;         // behind every sprite

constexpr std::uint32_t depth_bits(std::uint32_t depth) { return depth << 7; }
constexpr std::uint32_t semi_bits(std::uint32_t mode) { return mode << 5; }
constexpr std::uint32_t kDitherBit = 1 << 9;

struct Case {
  const char* name;
  std::uint32_t draw_mode;  // E1
  std::uint32_t window;     // E2
  std::uint32_t mask;       // E6
  std::uint32_t command;    // 0x60 to 0x67 a variable-size rectangle, 0x2C to 0x2F a quad
  std::uint32_t colour;
  std::uint32_t clut;
  int u, v, width, height;
};

const Case kCases[] = {
    {"clut4_modulated", kPage4, 0, 0, 0x64, 0x5080C0, kClut4, 10, 5, 60, 40},
    {"clut4_raw", kPage4, 0, 0, 0x65, 0x808080, kClut4, 0, 0, 64, 48},
    {"clut8_wrapping_lookup", kPage8 | depth_bits(1), 0, 0, 0x65, 0x808080, kClut8, 200, 20, 90,
     30},
    {"direct15_wrapping_columns_and_rows", kPage15 | depth_bits(2), 0, 0, 0x65, 0x808080, 0, 40,
     240, 60, 30},
    {"direct15_modulated_window", kPage15 | depth_bits(2), 3 | 2 << 5 | 1 << 10 | 1 << 15, 0, 0x64,
     0x30C060, 0, 0, 0, 48, 40},
    {"clut4_window", kPage4, 1 | 1 << 5 | 3 << 10 | 2 << 15, 0, 0x65, 0x808080, kClut4, 3, 7, 40,
     40},
    {"clut4_mask_set", kPage4, 0, 1, 0x64, 0xA0A0A0, kClut4, 8, 8, 32, 32},
    {"clut4_dither_bit_sprite", kPage4 | kDitherBit, 0, 0, 0x64, 0x6090B0, kClut4, 20, 30, 50, 36},
    {"clut4_dithered_quad", kPage4 | kDitherBit, 0, 0, 0x2C, 0x6090B0, kClut4, 20, 30, 50, 36},
    {"semi0_clut4", kPage4 | semi_bits(0), 0, 0, 0x66, 0x9070C0, kClut4, 4, 4, 48, 32},
    {"semi1_flat", semi_bits(1), 0, 0, 0x62, 0x50A020, 0, 0, 0, 40, 24},
    {"semi2_direct15", kPage15 | depth_bits(2) | semi_bits(2), 0, 0, 0x67, 0x808080, 0, 16, 16, 48,
     32},
    {"semi3_flat", semi_bits(3), 0, 0, 0x62, 0xC08040, 0, 0, 0, 40, 24},
};

// Rows of words loaded into video memory at (x, y), split where they would pass column 1024.
void load(qel_gpu::Gpu& gpu, int x, int y, int width, const std::vector<std::uint16_t>& words) {
  const int height = static_cast<int>(words.size()) / width;
  for (int start = 0; start < width;) {
    const int column = (x + start) & 1023;
    const int run = std::min(width - start, 1024 - column);
    std::vector<std::uint32_t> command = {0xA0000000, xy(column, y),
                                          static_cast<std::uint32_t>(run | height << 16)};
    std::vector<std::uint16_t> piece;
    for (int row = 0; row < height; row++)
      for (int k = 0; k < run; k++) piece.push_back(words[row * width + start + k]);
    piece.push_back(0);
    for (std::size_t k = 0; k + 1 < piece.size(); k += 2)
      command.push_back(piece[k] | static_cast<std::uint32_t>(piece[k + 1]) << 16);
    gpu.write_gp0_words(command);
    start += run;
  }
}

// Pages of seeded words and lookup tables whose first entries are 0x0000 (transparent) and
// 0x8000 (opaque black, semi-transparent), with bit 15 set in a quarter of the others.
void load_textures(qel_gpu::Gpu& gpu) {
  std::mt19937 random(157);
  const auto words = [&](std::size_t count, bool special) {
    std::vector<std::uint16_t> out(count);
    for (std::size_t i = 0; i < count; i++) {
      std::uint16_t w = static_cast<std::uint16_t>(random() & 0x7FFF);
      if (random() % 4 == 0) w |= 0x8000;
      out[i] = w;
    }
    if (special)
      for (std::size_t i = 0; i < count; i += 37) out[i] = i % 74 == 0 ? 0x0000 : 0x8000;
    return out;
  };
  std::vector<std::uint16_t> clut4 = words(16, false), clut8 = words(256, false);
  clut4[0] = clut8[0] = 0x0000;
  clut4[1] = clut8[1] = 0x8000;
  load(gpu, 640, 0, 64, words(64 * 256, false));
  load(gpu, 320, 256, 128, words(128 * 256, false));
  load(gpu, 960, 256, 256, words(256 * 256, true));
  load(gpu, 512, 500, 16, clut4);
  load(gpu, 1008, 240, 256, clut8);
}

std::vector<std::uint32_t> command_words(const Case& c) {
  const std::uint32_t first = c.command << 24 | c.colour;
  const auto uv = [&c](int du, int dv) {
    return static_cast<std::uint32_t>(((c.u + du) & 255) | ((c.v + dv) & 255) << 8);
  };
  if (c.command >= 0x60) {
    std::vector<std::uint32_t> w = {first, xy(kX, kY)};
    if (c.command & 4) w.push_back(c.clut << 16 | uv(0, 0));
    w.push_back(static_cast<std::uint32_t>(c.width | c.height << 16));
    return w;
  }
  const int x1 = kX + c.width, y1 = kY + c.height;
  return {first,
          xy(kX, kY),
          c.clut << 16 | uv(0, 0),
          xy(x1, kY),
          (c.draw_mode & 0x9FF) << 16 | uv(c.width, 0),
          xy(kX, y1),
          uv(0, c.height),
          xy(x1, y1),
          uv(c.width, c.height)};
}

struct Drawn {
  qel_gpu::trace::Primitive primitive;
  std::vector<std::uint16_t> vram;  // after the sprite
};

// The GPU core draws the case over the background and traces it.
Drawn console(const Case& c) {
  qel_gpu::Gpu gpu;
  gpu.set_trace(true);
  (void)gpu.take(true);
  const std::uint32_t setup[] = {0xE3000000, 0xE4000000 | 1023 | 511 << 10, 0xE5000000};
  gpu.write_gp0_words(setup);
  load_textures(gpu);
  const std::uint32_t fill[] = {0x02000000 | kBackground, xy(0, 0), 256 | 256 << 16};
  gpu.write_gp0_words(fill);
  const std::uint32_t registers[] = {0xE1000000 | c.draw_mode, 0xE2000000 | c.window,
                                     0xE6000000 | c.mask};
  gpu.write_gp0_words(registers);
  gpu.write_gp0_words(command_words(c));
  const qel_gpu::trace::Trace trace = gpu.take(true);
  Drawn out;
  for (const auto& op : trace.ops)
    if (const auto* p = std::get_if<qel_gpu::trace::Primitive>(&op)) out.primitive = *p;
  const auto vram = gpu.pixels.deref();
  out.vram.assign(vram.begin(), vram.end());
  return out;
}

using qel_render_testkit::shown;

class InterfaceSprites : public qel_render_testkit::LavapipeTest {
 protected:
  // The case drawn by the draw shader over the same video memory and background.
  Picture draw(const Drawn& drawn, const Case& c, std::uint32_t scale) {
    Pipelines& cache = pipelines();
    const qel_gpu::trace::VramRect area{kX, kY, static_cast<std::uint16_t>(c.width),
                                        static_cast<std::uint16_t>(c.height)};
    Canvas canvas(gpu(), cache, area, scale);
    canvas.set_vram(drawn.vram);
    const auto background = shown(drawn.vram[0]);
    canvas.clear({background[0] / 255.0, background[1] / 255.0, background[2] / 255.0, 0},
                 {0, 0, 0, 0}, 1);
    const std::vector<Vertex> vertices = drawn::original_vertices(drawn.primitive);
    for (const PipelineKey& key : drawn::original_keys(drawn.primitive, true))
      canvas.draw(vertices, key);
    return canvas.colour();
  }

  Pipelines& pipelines() {
    if (!pipelines_) pipelines_.emplace(device());
    return *pipelines_;
  }

  std::optional<Pipelines> pipelines_;
};

TEST_F(InterfaceSprites, EqualTheConsolesPixelsAtScaleOneAndItsBlocksAtScaleFour) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Drawn drawn = console(c);
    ASSERT_EQ(drawn.primitive.shape, c.command >= 0x60 ? 2 : 1);
    Picture expected{static_cast<std::uint32_t>(c.width), static_cast<std::uint32_t>(c.height),
                     std::vector<std::uint8_t>(std::size_t(c.width) * c.height * 4)};
    for (int y = 0; y < c.height; y++)
      for (int x = 0; x < c.width; x++) {
        std::array<std::uint8_t, 4> pixel = shown(drawn.vram[(kY + y) * 1024 + kX + x]);
        // A blend keeps the target's stored mask bit (the background's, clear), where the
        // console writes the texel's bit 15.
        if (drawn.primitive.semi) pixel[3] = 0;
        expected.set(x, y, pixel);
      }
    const Picture native = draw(drawn, c, 1);
    // A blend rounds on the GPU where the console cuts each channel to 5 bits.
    EXPECT_TRUE(qel_render_testkit::same_picture(
        std::string(c.name) + "_scale1", native, expected,
        drawn.primitive.semi ? qel_render_testkit::within_a_step : nullptr));
    const Picture scaled = draw(drawn, c, 4);
    Picture blocks = scaled;
    for (std::uint32_t y = 0; y < scaled.height; y++)
      for (std::uint32_t x = 0; x < scaled.width; x++) blocks.set(x, y, native.at(x / 4, y / 4));
    EXPECT_TRUE(qel_render_testkit::same_picture(std::string(c.name) + "_scale4", scaled, blocks));
  }
}

}  // namespace
}  // namespace qel_render::enhanced
