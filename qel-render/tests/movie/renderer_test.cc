// The movie renderer on lavapipe: the edge-adaptive enlargement and its sharpening against a
// reference written from their formulas, the software path's bilinear blend, the blend into
// the decoder's own picture over a movie's last frames, and what is kept between frames.
#include "qel_render/enhanced/movie/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "movie_blocks.h"
#include "qel_render_testkit/lavapipe.h"
#include "qel_render_testkit/pictures.h"
#include "qel_render_testkit/vram.h"

namespace qel_render::enhanced::movie {
namespace {

using qel_gpu::trace::MovieBlockAt;
using qel_gpu::trace::MovieFramesLeft;
using qel_gpu::trace::TraceOp;
using qel_render_testkit::Picture;
using qel_render_testkit::Pixel;

const std::filesystem::path kGolden = QEL_RENDER_MOVIE_GOLDEN_DIR;

// The same block at every tile of a display of columns x rows at (0, 0), or one of its own
// from `make` (column, row).
std::vector<TraceOp> tiled(std::uint32_t columns, std::uint32_t rows,
                           const std::function<SharedBlock(std::uint32_t, std::uint32_t)>& make) {
  std::vector<TraceOp> ops;
  for (std::uint32_t r = 0; r < rows; ++r)
    for (std::uint32_t c = 0; c < columns; ++c)
      ops.emplace_back(MovieBlockAt{make(c, r), static_cast<std::uint16_t>(24 * c),
                                    static_cast<std::uint16_t>(16 * r)});
  return ops;
}

// A frame with an edge, a ramp and some texture: no two neighbours alike.
SharedBlock patterned_block() {
  return block_of(
      [](int x, int y) {
        const int edge = 3 * x + 2 * y < 30 ? -70 : 60;
        return edge + ((x * 37 + y * 11) % 13) - 6 + 2 * y;
      },
      18, -25);
}

class MovieRendererTest : public qel_render_testkit::LavapipeTest {
 protected:
  void SetUp() override {
    LavapipeTest::SetUp();
    vram_.emplace(make_vram(std::vector<std::uint16_t>(1024 * 512, 0)));
  }

  qel_gfx::Texture make_vram(const std::vector<std::uint16_t>& words) {
    return qel_render_testkit::vram_texture(device(), queue(), words);
  }

  std::optional<Presented> present(MovieRenderer& renderer, const qel_gpu::DisplayInfo& shown,
                                   std::uint32_t width, std::uint32_t height, bool fill = false,
                                   const std::optional<qel_gfx::Texture>& vram = std::nullopt) {
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    auto out = renderer.present(device(), queue(), encoder, shown, width, height, fill,
                                vram ? *vram : *vram_);
    queue().submit(encoder.finish());
    return out;
  }

  Picture read(const qel_gfx::Texture& texture) {
    return qel_render_testkit::read_picture(gpu(), texture);
  }

  std::optional<qel_gfx::Texture> vram_;
};

using Colour = std::array<float, 3>;

Colour colour_at(const Picture& p, int x, int y) {
  x = std::clamp(x, 0, static_cast<int>(p.width) - 1);
  y = std::clamp(y, 0, static_cast<int>(p.height) - 1);
  const Pixel px = p.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
  return {px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f};
}

float luma(const Colour& c) { return 0.5f * c[2] + 0.5f * c[0] + c[1]; }
float reciprocal(float x) { return x == 0 ? 0 : 1 / x; }

// The enlargement of one output pixel, from the formulas: direction and length at the four
// nearest texels, a stretched windowed lobe over twelve taps, the result kept within the four
// nearest texels.
Colour reference_upscale(const Picture& frame, std::uint32_t ow, std::uint32_t oh, int ox, int oy) {
  const float sx = static_cast<float>(frame.width) / ow, sy = static_cast<float>(frame.height) / oh;
  float px = ox * sx + (0.5f * sx - 0.5f), py = oy * sy + (0.5f * sy - 0.5f);
  const int fx = static_cast<int>(std::floor(px)), fy = static_cast<int>(std::floor(py));
  px -= fx;
  py -= fy;
  const auto at = [&](int dx, int dy) { return colour_at(frame, fx + dx, fy + dy); };
  const auto l = [&](int dx, int dy) { return luma(at(dx, dy)); };
  float dir_x = 0, dir_y = 0, len = 0;
  // Crosses around (cx, cy): above, left, centre, right, below.
  const auto cross = [&](int cx, int cy, float w) {
    const float a = l(cx, cy - 1), b = l(cx - 1, cy), c = l(cx, cy), d = l(cx + 1, cy),
                e = l(cx, cy + 1);
    const float dx = d - b, dy = e - a;
    const float lx = std::clamp(
        std::abs(dx) * reciprocal(std::max(std::abs(d - c), std::abs(c - b))), 0.0f, 1.0f);
    const float ly = std::clamp(
        std::abs(dy) * reciprocal(std::max(std::abs(e - c), std::abs(c - a))), 0.0f, 1.0f);
    dir_x += dx * w;
    dir_y += dy * w;
    len += (lx * lx + ly * ly) * w;
  };
  cross(0, 0, (1 - px) * (1 - py));
  cross(1, 0, px * (1 - py));
  cross(0, 1, (1 - px) * py);
  cross(1, 1, px * py);
  const float d2 = dir_x * dir_x + dir_y * dir_y;
  if (d2 < 1.0f / 32768) {
    dir_x = 1;
  } else {
    dir_x /= std::sqrt(d2);
    dir_y /= std::sqrt(d2);
  }
  len = (len * 0.5f) * (len * 0.5f);
  const float along =
      (dir_x * dir_x + dir_y * dir_y) * reciprocal(std::max(std::abs(dir_x), std::abs(dir_y)));
  const float stretch_x = 1 + (along - 1) * len, stretch_y = 1 - 0.5f * len;
  const float lobe = 0.5f + ((0.25f - 0.04f) - 0.5f) * len, clip = 1 / lobe;
  Colour sum{};
  float total = 0;
  const int taps[12][2] = {{0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {2, 0},
                           {-1, 1}, {0, 1},  {1, 1},  {2, 1}, {0, 2}, {1, 2}};
  for (const auto& t : taps) {
    const float offx = t[0] - px, offy = t[1] - py;
    const float vx = (offx * dir_x + offy * dir_y) * stretch_x;
    const float vy = (offy * dir_x - offx * dir_y) * stretch_y;
    const float dd = std::min(vx * vx + vy * vy, clip);
    const float base = 25.0f / 16 * (0.4f * dd - 1) * (0.4f * dd - 1) - (25.0f / 16 - 1);
    const float window = (lobe * dd - 1) * (lobe * dd - 1);
    const float w = base * window;
    const Colour c = at(t[0], t[1]);
    for (int k = 0; k < 3; ++k) sum[k] += c[k] * w;
    total += w;
  }
  Colour out;
  for (int k = 0; k < 3; ++k) {
    const float lo = std::min({at(0, 0)[k], at(1, 0)[k], at(0, 1)[k], at(1, 1)[k]});
    const float hi = std::max({at(0, 0)[k], at(1, 0)[k], at(0, 1)[k], at(1, 1)[k]});
    out[k] = std::clamp(sum[k] / std::max(total, 1e-5f), lo, hi);
  }
  return out;
}

// The sharpening of one pixel of the enlarged picture, from the formulas.
Colour reference_sharpen(const Picture& enlarged, int x, int y) {
  const Colour b = colour_at(enlarged, x, y - 1), d = colour_at(enlarged, x - 1, y),
               e = colour_at(enlarged, x, y), f = colour_at(enlarged, x + 1, y),
               h = colour_at(enlarged, x, y + 1);
  const float lb = luma(b), ld = luma(d), le = luma(e), lf = luma(f), lh = luma(h);
  const float range = std::max({lb, ld, le, lf, lh}) - std::min({lb, ld, le, lf, lh});
  const float noise =
      1 -
      0.5f * std::clamp(std::abs(0.25f * (lb + ld + lf + lh) - le) * reciprocal(range), 0.0f, 1.0f);
  float most = -1e9f;
  for (int k = 0; k < 3; ++k) {
    const float low = std::min({b[k], d[k], f[k], h[k]}), high = std::max({b[k], d[k], f[k], h[k]});
    const float hit_low = std::min(low, e[k]) / std::max(4 * high, 1e-5f);
    const float hit_high = (1 - std::max(high, e[k])) / std::min(4 * low - 4, -1e-5f);
    most = std::max(most, std::max(-hit_low, hit_high));
  }
  const float lobe = std::max(-0.1875f, std::min(most, 0.0f)) * 0.8408964f * noise;
  Colour out;
  for (int k = 0; k < 3; ++k) out[k] = (lobe * (b[k] + d[k] + f[k] + h[k]) + e[k]) / (4 * lobe + 1);
  return out;
}

// Within one step of 255 on every colour channel.
::testing::AssertionResult near_reference(const Picture& actual,
                                          const std::function<Colour(int, int)>& expected) {
  for (std::uint32_t y = 0; y < actual.height; ++y)
    for (std::uint32_t x = 0; x < actual.width; ++x) {
      const Pixel px = actual.at(x, y);
      const Colour want = expected(static_cast<int>(x), static_cast<int>(y));
      for (int k = 0; k < 3; ++k)
        if (std::abs(px[k] - want[k] * 255) > 1.0f)
          return ::testing::AssertionFailure()
                 << "pixel " << x << ", " << y << " channel " << k << ": " << int{px[k]}
                 << " against " << want[k] * 255;
    }
  return ::testing::AssertionSuccess();
}

// The hardware path (forced with `new(false)`) against the formulas on a 16 x 12 frame
// enlarged to 64 x 48. The frame itself comes from the software path at the display's size,
// where the bilinear blend lands on texel centres.
TEST_F(MovieRendererTest, TheEnlargementAndSharpeningFollowTheirFormulas) {
  const auto ops = tiled(1, 1, [](auto, auto) { return patterned_block(); });
  MovieRenderer software(true), hardware(false);
  software.observe(ops);
  hardware.observe(ops);
  ASSERT_TRUE(present(software, display(16, 12), 16, 12).has_value());
  const Picture frame = read(*software.output());
  const auto shown = present(hardware, display(16, 12), 64, 48);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->width, 64u);
  EXPECT_EQ(shown->height, 48u);
  EXPECT_TRUE(shown->fresh);
  const Picture enlarged = read(hardware.targets()->enlarged);
  EXPECT_TRUE(near_reference(enlarged,
                             [&](int x, int y) { return reference_upscale(frame, 64, 48, x, y); }));
  // Before sharpening every pixel keeps within its four nearest texels.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const int fx = static_cast<int>(std::floor(x * 0.25f - 0.375f));
      const int fy = static_cast<int>(std::floor(y * 0.25f - 0.375f));
      for (int k = 0; k < 3; ++k) {
        const float c[4] = {colour_at(frame, fx, fy)[k], colour_at(frame, fx + 1, fy)[k],
                            colour_at(frame, fx, fy + 1)[k], colour_at(frame, fx + 1, fy + 1)[k]};
        const int v = enlarged.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y))[k];
        ASSERT_GE(v, std::lround(*std::min_element(c, c + 4) * 255)) << x << ", " << y;
        ASSERT_LE(v, std::lround(*std::max_element(c, c + 4) * 255)) << x << ", " << y;
      }
    }
  const Picture output = read(*hardware.output());
  EXPECT_TRUE(
      near_reference(output, [&](int x, int y) { return reference_sharpen(enlarged, x, y); }));
  EXPECT_TRUE(qel_render_testkit::matches_golden(output, kGolden / "enlarged.png"));
}

TEST_F(MovieRendererTest, AConstantFrameStaysConstantOnBothPaths) {
  const auto ops = tiled(1, 1, [](auto, auto) { return flat_block(-30, true, 0, -50, 90); });
  for (const bool soft : {false, true}) {
    SCOPED_TRACE(soft ? "software" : "hardware");
    MovieRenderer renderer(soft);
    renderer.observe(ops);
    ASSERT_TRUE(present(renderer, display(16, 12), 64, 48).has_value());
    const Picture output = read(*renderer.output());
    const Pixel first = output.at(0, 0);
    // The decoder's conversion of luminance -30 with Cb -50 and Cr 90.
    EXPECT_NEAR(first[0], -30 + 5743.0 / 4096 * 90 + 128, 0.51);
    EXPECT_NEAR(first[1], -30 - 1408.0 / 4096 * -50 - 2926.0 / 4096 * 90 + 128, 0.51);
    EXPECT_NEAR(first[2], -30 + 7258.0 / 4096 * -50 + 128, 0.51);
    for (std::uint32_t y = 0; y < 48; ++y)
      for (std::uint32_t x = 0; x < 64; ++x) ASSERT_EQ(output.at(x, y), first) << x << ", " << y;
  }
}

// Chrominance is brought to full size from its 4 x 4 nearest samples, weighted by distance
// and by how near their luminance is: across an edge in luminance no colour bleeds, on even
// luminance it blends by distance alone.
TEST_F(MovieRendererTest, ChromaFollowsTheLuminanceAcrossBlockSeams) {
  struct Case {
    const char* name;
    int left_luma, right_luma;
  };
  const Case cases[] = {{"an edge in luminance", -50, 50}, {"even luminance", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MovieRenderer renderer(true);
    renderer.observe(tiled(2, 1, [&](std::uint32_t column, auto) {
      return column == 0 ? flat_block(c.left_luma, true, 0, 0, 60)
                         : flat_block(c.right_luma, true, 0, 0, -60);
    }));
    ASSERT_TRUE(present(renderer, display(32, 16), 32, 16).has_value());
    const Picture output = read(*renderer.output());
    for (int x = 0; x < 32; ++x) {
      const int l = x < 16 ? c.left_luma : c.right_luma;
      // Chroma sample k lies at luminance position 2k + 0.5; columns past the plane repeat
      // its edge.
      double sum = 0, total = 0;
      const int base = ((x - 1) >> 1) - 1;
      for (int i = 0; i < 4; ++i) {
        const int k = std::clamp(base + i, 0, 15);
        const double d = std::abs((x + 0.5) / 2 - 0.5 - (base + i));
        const double range_d = l - (k < 8 ? c.left_luma : c.right_luma);
        const double w = std::exp(-d * d / (2 * 0.75 * 0.75)) *
                         std::max(std::exp(-range_d * range_d / (2 * 12.0 * 12.0)), 1e-6);
        sum += w * (k < 8 ? 60 : -60);
        total += w;
      }
      const double cr = sum / total;
      const double red = std::clamp(l + 5743.0 / 4096 * cr, -128.0, 127.0) + 128;
      EXPECT_NEAR(output.at(static_cast<std::uint32_t>(x), 5)[0], red, 0.51) << "column " << x;
    }
  }
}

TEST(MovieOutput, TheSizeKeepsTheDisplaysProportionsUnlessFilled) {
  struct Case {
    const char* name;
    std::uint32_t dw, dh, ow, oh;
    bool fill;
    Size expected;
  };
  const Case cases[] = {
      {"320 x 224 into 1600 x 1200", 320, 224, 1600, 1200, false, {1600, 1120}},
      {"filled", 320, 224, 1600, 1200, true, {1600, 1200}},
      {"taller than wide", 320, 240, 640, 2000, false, {640, 480}},
      {"no output", 320, 240, 0, 0, false, {1, 1}},
      {"filled with nothing", 320, 240, 0, 0, true, {1, 1}},
      {"a display of no size", 0, 0, 64, 48, false, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(output_size(c.dw, c.dh, c.ow, c.oh, c.fill), c.expected);
  }
  EXPECT_EQ(enhancement(std::nullopt), 1.0f);
  EXPECT_EQ(enhancement(15), 1.0f);
  EXPECT_EQ(enhancement(40), 1.0f);
  EXPECT_FLOAT_EQ(enhancement(7), 7.0f / 15);
  EXPECT_EQ(enhancement(0), 0.0f);
}

// The block list's hash tells lists apart by their blocks' contents and their order.
TEST(MovieOutput, TheBlockListHashFollowsContentsAndOrder) {
  const SharedBlock a = flat_block(1), b = flat_block(2), a_copy = flat_block(1);
  const std::vector<SharedBlock> ab = {a, b}, ba = {b, a}, copied = {a_copy, b};
  EXPECT_EQ(block_list_hash({}), 0xcbf29ce484222325ull);
  EXPECT_EQ(block_list_hash(ab), block_list_hash(copied));
  EXPECT_NE(block_list_hash(ab), block_list_hash(ba));
  struct Case {
    const char* name;
    SharedBlock other;
  };
  const Case differing[] = {
      {"one luminance sample",
       block_of([](int x, int y) { return x == 15 && y == 15 ? 2 : 1; }, 0, 0)},
      {"a chroma sample", flat_block(1, true, 0, 0, 1)},
      {"a scale", flat_block(1, true, 3)},
      {"decoded for 15 bits", flat_block(1, false)},
  };
  for (const Case& c : differing) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(block_list_hash(std::vector{a, b}), block_list_hash(std::vector{c.other, b}));
  }
}

TEST_F(MovieRendererTest, PresentingSizesTheOutputAndKeepsItWhileNothingChanges) {
  const SharedBlock block = flat_block(30);
  MovieRenderer renderer(true);
  EXPECT_FALSE(renderer.output().has_value()) << "none before the first";
  renderer.observe(tiled(20, 14, [&](auto, auto) { return block; }));
  ASSERT_TRUE(renderer.shows(display(320, 224)));
  const auto first = present(renderer, display(320, 224), 1600, 1200);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->width, 1600u);
  EXPECT_EQ(first->height, 1120u);
  EXPECT_TRUE(first->fresh);
  const qel_gfx::Texture output = *renderer.output();
  EXPECT_EQ(output.size().width, 1600u);
  EXPECT_EQ(output.label(), "movie");

  // Cleared behind the renderer's back: presenting the same blocks again draws nothing.
  qel_gfx::CommandEncoder clear = device().create_command_encoder();
  clear.clear(output, {1, 0, 0, 1});
  queue().submit(clear.finish());
  const auto again = present(renderer, display(320, 224), 1600, 1200);
  ASSERT_TRUE(again.has_value());
  EXPECT_FALSE(again->fresh);
  EXPECT_TRUE(again->view == first->view);
  EXPECT_EQ(read(output).at(800, 500), (Pixel{255, 0, 0, 255})) << "no pass recorded";

  const auto filled = present(renderer, display(320, 224), 1600, 1200, true);
  ASSERT_TRUE(filled.has_value());
  EXPECT_EQ(filled->width, 1600u);
  EXPECT_EQ(filled->height, 1200u);
  EXPECT_TRUE(filled->fresh) << "a new size is a new picture";
  EXPECT_EQ(read(*renderer.output()).at(800, 1199), (Pixel{158, 158, 158, 255}));
}

// Blocks freed between two pictures and others made at the same addresses: the second picture
// is drawn, not the first one brought back. The test owns the memory of the one block every
// tile shares, so the second block lies at exactly the first one's address.
TEST_F(MovieRendererTest, BlocksMadeAgainAtFreedAddressesAreANewPicture) {
  MovieRenderer renderer(true);
  qel_gpu::trace::MovieBlock slot = *flat_block(30);
  SharedBlock first(&slot, [](const qel_gpu::trace::MovieBlock*) {});
  const std::weak_ptr<const qel_gpu::trace::MovieBlock> held = first;
  renderer.observe(tiled(20, 14, [&](auto, auto) { return first; }));
  const auto shown = present(renderer, display(320, 224), 320, 224);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(read(*renderer.output()).at(160, 100), (Pixel{158, 158, 158, 255}));

  // The game writes over the movie: its tiles are forgotten and the block freed.
  const TraceOp overwrite = qel_gpu::trace::Fill{{0, 0, 1024, 512}, 0};
  renderer.observe(std::span(&overwrite, 1));
  first.reset();
  ASSERT_TRUE(held.expired()) << "nothing else keeps the block";

  slot = *flat_block(-60);
  const SharedBlock second(&slot, [](const qel_gpu::trace::MovieBlock*) {});
  renderer.observe(tiled(20, 14, [&](auto, auto) { return second; }));
  const auto next = present(renderer, display(320, 224), 320, 224);
  ASSERT_TRUE(next.has_value());
  EXPECT_TRUE(next->fresh);
  EXPECT_EQ(read(*renderer.output()).at(160, 100), (Pixel{68, 68, 68, 255}));
}

// The decoder's 24-bit picture in video memory: one colour over the display's lines.
std::vector<std::uint16_t> true_colour(std::uint32_t width, std::uint32_t height,
                                       std::array<std::uint8_t, 3> rgb) {
  std::vector<std::uint16_t> words(1024 * 512, 0);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t byte = 0; byte < width * 3; ++byte) {
      const std::uint16_t value = rgb[byte % 3];
      words[y * 1024 + byte / 2] |= static_cast<std::uint16_t>(value << (byte % 2 * 8));
    }
  return words;
}

TEST_F(MovieRendererTest, TheLastFramesBlendIntoTheDecodersPictureInVideoMemory) {
  const std::array<std::uint8_t, 3> decoder_colour = {200, 40, 90};
  const qel_gfx::Texture first_vram = make_vram(true_colour(32, 16, {0, 0, 0}));
  const qel_gfx::Texture second_vram = make_vram(true_colour(32, 16, decoder_colour));
  for (const bool soft : {true, false}) {
    SCOPED_TRACE(soft ? "software" : "hardware");
    MovieRenderer renderer(soft);
    std::vector<TraceOp> ops = tiled(2, 1, [](auto, auto) { return flat_block(-28); });
    ops.emplace_back(MovieFramesLeft{7});
    renderer.observe(ops);
    ASSERT_TRUE(present(renderer, display(32, 16), 64, 32, false, first_vram).has_value());
    const qel_gfx::Texture made = *renderer.output();

    // New blocks (another scale, the same picture) and a new video-memory texture: a new output
    // group, the same targets.
    ops = tiled(2, 1, [](auto, auto) { return flat_block(-28, true, 1); });
    ops.emplace_back(MovieFramesLeft{7});
    renderer.observe(ops);
    const auto shown = present(renderer, display(32, 16), 64, 32, false, second_vram);
    ASSERT_TRUE(shown.has_value());
    EXPECT_TRUE(shown->fresh);
    EXPECT_EQ(renderer.output()->state(), made.state()) << "no new targets";
    const Picture output = read(*renderer.output());
    // Every pixel, its decoder bytes read from even and odd byte positions alike.
    for (std::uint32_t y = 0; y < 32; ++y)
      for (std::uint32_t x = 0; x < 64; ++x)
        for (int k = 0; k < 3; ++k) {
          const double want = 100 * 7.0 / 15 + decoder_colour[k] * 8.0 / 15;
          ASSERT_NEAR(output.at(x, y)[k], want, 1.01) << x << ", " << y << " channel " << k;
        }

    const std::vector<TraceOp> last = {MovieFramesLeft{0}};
    renderer.observe(last);
    EXPECT_FALSE(renderer.shows(display(32, 16)));
    EXPECT_FALSE(present(renderer, display(32, 16), 64, 32).has_value());
    EXPECT_TRUE(renderer.output().has_value()) << "the last output stays";
  }
}

TEST_F(MovieRendererTest, A328WideDisplayComposesIntoA328WideFrame) {
  MovieRenderer renderer(true);
  renderer.observe(
      tiled(21, 1, [](std::uint32_t c, auto) { return flat_block(c == 20 ? 90 : -90); }));
  ASSERT_TRUE(present(renderer, display(328, 16), 328, 16).has_value());
  EXPECT_EQ(renderer.targets()->frame.size().width, 328u);
  EXPECT_EQ(renderer.targets()->luminance.size().width, 336u);
  EXPECT_EQ(renderer.targets()->chrominance.size().width, 168u);
  const Picture output = read(*renderer.output());
  ASSERT_EQ(output.width, 328u);
  EXPECT_EQ(output.at(300, 8), (Pixel{38, 38, 38, 255}));
  EXPECT_EQ(output.at(327, 8), (Pixel{218, 218, 218, 255})) << "the 21st column";
}

}  // namespace
}  // namespace qel_render::enhanced::movie
