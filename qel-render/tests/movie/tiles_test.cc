// The movie tiles follow video memory through the trace and hand over a displayed frame only
// when 24-bit blocks cover all of it; the planes smooth block seams within the decoder's
// quantiser thresholds, vertical seams first.
#include "qel_render/enhanced/movie/tiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "movie_blocks.h"
#include "qel_gpu/movie_block.h"
#include "qel_render_testkit/trace_builder.h"

namespace qel_render::enhanced::movie {
namespace {

using qel_gpu::trace::MovieBlock;
using qel_gpu::trace::MovieBlockAt;
using qel_gpu::trace::TraceOp;
using qel_render_testkit::interface_primitive;
using qel_render_testkit::ScreenCorner;
using qel_render_testkit::Shape;

// Movie blocks over a display of columns x rows at (x, y), as the trace reports them.
std::vector<TraceOp> movie_at(std::uint32_t columns, std::uint32_t rows, std::uint16_t x = 0,
                              std::uint16_t y = 0) {
  std::vector<TraceOp> ops;
  for (std::uint32_t r = 0; r < rows; ++r)
    for (std::uint32_t c = 0; c < columns; ++c)
      ops.emplace_back(MovieBlockAt{flat_block(static_cast<int>(r * columns + c)),
                                    static_cast<std::uint16_t>(x + 24 * c),
                                    static_cast<std::uint16_t>(y + 16 * r)});
  return ops;
}

// Whether a 24-bit tile lies at (x, y): a one-block display there finds it.
bool holds(const MovieTiles& tiles, std::uint16_t x, std::uint16_t y) {
  return tiles.frame(display(16, 16, x, y)).has_value();
}

TEST(MovieTiles, TheDisplaySizeGivesTheBlockGridAndThePlaneSize) {
  struct Case {
    const char* name;
    std::uint32_t width, height, columns, rows, plane_width;
  };
  const Case cases[] = {
      {"320 x 240", 320, 240, 20, 15, 320},
      {"320 x 224", 320, 224, 20, 14, 320},
      {"328 wide needs a 21st column", 328, 240, 21, 15, 336},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MovieTiles tiles;
    const auto ops = movie_at(21, 15, 64, 8);
    tiles.observe(ops);
    const auto frame = tiles.frame(display(c.width, c.height, 64, 8));
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->columns, c.columns);
    EXPECT_EQ(frame->rows, c.rows);
    ASSERT_EQ(frame->blocks.size(), c.columns * c.rows);
    // Row-major in display order: block (r, c) is the one reported at row r, column c.
    const auto corner = qel_gpu::trace::movie_luminance(*frame->blocks.back());
    EXPECT_EQ(corner[0], static_cast<int>((c.rows - 1) * 21 + c.columns - 1));
    const Planes p = planes(frame->blocks, frame->columns, frame->rows);
    EXPECT_EQ(p.width, c.plane_width);
    EXPECT_EQ(p.height, 16 * c.rows);
  }
}

TEST(MovieTiles, AFrameNeedsEveryBlockIn24BitColour) {
  struct Case {
    const char* name;
    std::vector<TraceOp> extra;
    qel_gpu::DisplayInfo shown;
  };
  std::vector<TraceOp> none;
  qel_gpu::DisplayInfo blanked = display(64, 32);
  blanked.enabled = false;
  qel_gpu::DisplayInfo fifteen = display(64, 32);
  fifteen.depth24 = false;
  const Case cases[] = {
      {"a missing block", {}, display(64, 48)},
      {"a 15-bit block", {MovieBlockAt{flat_block(5, false), 24, 16}}, display(64, 32)},
      {"a blanked display", {}, blanked},
      {"a 15-bit display", {}, fifteen},
      {"no width", {}, display(0, 32)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MovieTiles tiles;
    tiles.observe(movie_at(4, 2));
    ASSERT_TRUE(tiles.frame(display(64, 32)).has_value());
    tiles.observe(c.extra);
    EXPECT_FALSE(tiles.frame(c.shown).has_value());
  }
}

TEST(MovieTiles, DrawingOverTheMovieRemovesTheTilesItTouches) {
  using qel_gpu::trace::Copy;
  using qel_gpu::trace::Fill;
  using qel_gpu::trace::Write;
  const auto triangle = [](int x0, int y0, int x1, int y1, bool revealed = false,
                           std::array<std::uint16_t, 4> area = {0, 0, 1023, 511}) {
    const ScreenCorner corners[3] = {{x0, y0}, {x1, y0}, {x0, y1}};
    qel_render_testkit::Look look;
    look.area = area;
    auto p = interface_primitive(Shape::Triangle, corners, look);
    p.revealed = revealed;
    return TraceOp{p};
  };
  struct Case {
    const char* name;
    TraceOp op;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> removed;
  };
  const auto pixels = std::make_shared<const std::vector<std::uint16_t>>(16, 0);
  const Case cases[] = {
      {"a triangle over the corner of four tiles",
       triangle(44, 28, 50, 34),
       {{24, 16}, {48, 16}, {24, 32}, {48, 32}}},
      {"its last column and line touch",
       triangle(47, 31, 48, 32),
       {{24, 16}, {48, 16}, {24, 32}, {48, 32}}},
      {"inside one tile", triangle(49, 33, 70, 47), {{48, 32}}},
      {"clipped to its drawing area",
       triangle(40, 20, 90, 60, false, {72, 0, 1023, 511}),
       {{72, 16}, {72, 32}}},
      {"clipped at its drawing area's right and bottom",
       triangle(40, 20, 90, 60, false, {0, 0, 47, 30}),
       {{24, 16}}},
      {"outside its drawing area", triangle(40, 20, 60, 40, false, {80, 0, 1023, 511}), {}},
      {"kept for the widened view only", triangle(44, 28, 50, 34, true), {}},
      {"a fill", Fill{{30, 0, 1, 1}, 0}, {{24, 0}}},
      {"a copy's destination", Copy{0, 0, 90, 40, 1, 1}, {{72, 32}}},
      {"an upload", Write{pixels, {0, 47, 4, 4}, true}, {{0, 32}}},
      {"a read of drawn pixels", Write{pixels, {0, 0, 4, 4}, false}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MovieTiles tiles;
    tiles.observe(movie_at(4, 3));
    tiles.observe(std::span(&c.op, 1));
    for (std::uint16_t y = 0; y < 48; y += 16)
      for (std::uint16_t x = 0; x < 96; x += 24) {
        const bool gone =
            std::find(c.removed.begin(), c.removed.end(), std::pair{x, y}) != c.removed.end();
        EXPECT_EQ(holds(tiles, x, y), !gone) << "tile " << x << ", " << y;
      }
  }
}

TEST(MovieTiles, ALaterBlockReplacesTheOneAtItsPlaceAndFramesLeftLastUntilTheBlank) {
  MovieTiles tiles;
  const std::vector<TraceOp> ops = {MovieBlockAt{flat_block(10), 24, 0},
                                    MovieBlockAt{flat_block(20), 24, 0},
                                    qel_gpu::trace::MovieFramesLeft{7}};
  tiles.observe(ops);
  EXPECT_EQ(tiles.size(), 1u);
  const auto frame = tiles.frame(display(16, 16, 24, 0));
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(qel_gpu::trace::movie_luminance(*frame->blocks[0])[0], 20);
  EXPECT_EQ(tiles.frames_left(), 7);
  const TraceOp blank = qel_gpu::trace::VBlank{};
  tiles.observe(std::span(&blank, 1));
  EXPECT_FALSE(tiles.frames_left().has_value());
  EXPECT_TRUE(holds(tiles, 24, 0)) << "a new frame keeps the blocks";
}

TEST(MovieTiles, BlocksOutsideVideoMemoryOrBeyondAFullMapAreRefused) {
  MovieTiles tiles;
  const SharedBlock block = flat_block(1);
  const std::vector<TraceOp> outside = {MovieBlockAt{block, 1024, 0}, MovieBlockAt{block, 0, 512},
                                        MovieBlockAt{nullptr, 0, 0}};
  tiles.observe(outside);
  EXPECT_EQ(tiles.size(), 0u);
  std::vector<TraceOp> many;
  for (std::uint16_t y = 0; y < 512; ++y)
    for (std::uint16_t x = 0; x < 9; ++x) many.emplace_back(MovieBlockAt{block, x, y});
  tiles.observe(many);
  EXPECT_EQ(tiles.size(), MovieTiles::kMaxTiles);
  EXPECT_FALSE(holds(tiles, 8, 511)) << "the last ones found the map full";
  const std::vector<TraceOp> again = {MovieBlockAt{flat_block(2), 0, 0}};
  tiles.observe(again);
  EXPECT_EQ(qel_gpu::trace::movie_luminance(*tiles.frame(display(16, 16))->blocks[0])[0], 2)
      << "a place already held is still replaced";
}

// Reading the stored record: Y1 to Y4 make the 16 x 16 luminance by quarters and the six scale
// bytes come out as Cr, Cb, Y1, Y2, Y3, Y4.
TEST(MovieBlock, TheAccessorsReadTheDecodersOrder) {
  MovieBlock block;
  for (std::size_t k = 0; k < 384; ++k) {
    const auto bits = static_cast<std::uint16_t>(static_cast<std::int16_t>(k) - 200);
    block.samples[2 * k] = static_cast<std::uint8_t>(bits);
    block.samples[2 * k + 1] = static_cast<std::uint8_t>(bits >> 8);
  }
  block.word = 0x04030201;
  block.half = 0x0605;
  const auto y = qel_gpu::trace::movie_luminance(block);
  EXPECT_EQ(y[0], -200) << "Y1 sample 0";
  EXPECT_EQ(y[8], 64 - 200) << "Y2 sample 0";
  EXPECT_EQ(y[8 * 16], 128 - 200) << "Y3 sample 0";
  EXPECT_EQ(y[15 * 16 + 15], 255 - 200) << "Y4 sample 63";
  EXPECT_EQ(y[1 * 16 + 2], 10 - 200) << "Y1 row 1, column 2";
  EXPECT_EQ(qel_gpu::trace::movie_cb(block)[0], 256 - 200);
  EXPECT_EQ(qel_gpu::trace::movie_cr(block)[63], 383 - 200);
  EXPECT_EQ(qel_gpu::trace::movie_scales(block), (std::array<std::uint8_t, 6>{1, 2, 3, 4, 5, 6}));
}

// Eight samples across one seam, p3..q3.
std::vector<float> across(float p, float q) { return {p, p, p, p, q, q, q, q}; }

TEST(SmoothSeam, ThresholdsComeFromTheQuantiserScale) {
  struct Case {
    const char* name;
    std::vector<float> samples;
    float scale;
    bool luminance;
    std::vector<float> expected;
  };
  // Scale 4: alpha 13, beta 3. A step of 4 is below alpha / 4 + 2 = 5.25: the strong filter.
  const Case cases[] = {
      {"scale 0 is untouched", across(0, 4), 0, true, across(0, 4)},
      {"a step of 2.5 q + 3 is an edge", across(0, 13), 4, true, across(0, 13)},
      {"just below it is smoothed",
       across(0, 12.9f),
       4,
       false,
       {0, 0, 0, 3, 9.9f, 12.9f, 12.9f, 12.9f}},
      {"a rough side is kept", {0, 0, 0, 3, 4, 4, 4, 4}, 4, true, {0, 0, 0, 3, 4, 4, 4, 4}},
      {"strong on luminance", across(0, 4), 4, true, {0, 0.5f, 1, 1.5f, 2.5f, 3, 3.5f, 4}},
      // delta = ((q0 - p0) x 4 + (p1 - q1)) / 8 = 1.5.
      {"normal on chrominance", across(0, 4), 4, false, {0, 0, 0, 1.5f, 2.5f, 4, 4, 4}},
      // Step 8 with scale 4 is above 5.25: the normal filter, delta clamped to beta 3; p1 and
      // q1 move by half their distance to the mean of p2 and the old seam.
      {"normal on luminance moves p1 and q1", across(0, 8), 4, true, {0, 0, 2, 3, 5, 6, 8, 8}},
      // The strong filter's own bound, alpha / 4 + 2: 5.25 at scale 4 and 7.75 at scale 8.
      // Across flat sides the two filters differ in p2 and q2 only.
      {"scale 4, a step just below alpha / 4 + 2 is strong",
       across(0, 5.2f),
       4,
       true,
       {0, 0.65f, 1.3f, 1.95f, 3.25f, 3.9f, 4.55f, 5.2f}},
      {"scale 4, a step of alpha / 4 + 2 is normal",
       across(0, 5.25f),
       4,
       true,
       {0, 0, 1.3125f, 1.96875f, 3.28125f, 3.9375f, 5.25f, 5.25f}},
      {"scale 8, a step just below alpha / 4 + 2 is strong",
       across(0, 7.7f),
       8,
       true,
       {0, 0.9625f, 1.925f, 2.8875f, 4.8125f, 5.775f, 6.7375f, 7.7f}},
      {"scale 8, a step of alpha / 4 + 2 is normal",
       across(0, 7.75f),
       8,
       true,
       {0, 0, 1.9375f, 2.90625f, 4.84375f, 5.8125f, 7.75f, 7.75f}},
      // Strong needs both sides smooth: |p2 - p0| below beta.
      {"p2 just within beta of p0 is strong",
       {0, 2.9f, 0, 0, 2, 2, 2, 2},
       4,
       true,
       {0, 1.3375f, 1.225f, 1.1125f, 1.25f, 1.5f, 1.75f, 2}},
      {"p2 a beta from p0 is normal, p1 kept",
       {0, 3, 0, 0, 2, 2, 2, 2},
       4,
       true,
       {0, 3, 0, 0.75f, 1.25f, 1.5f, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> plane = c.samples;
    smooth_seam(plane, 4, 1, c.scale, c.luminance);
    for (std::size_t k = 0; k < 8; ++k) EXPECT_NEAR(plane[k], c.expected[k], 1e-5) << k;
  }
}

TEST(Deblock, SeamsLieEveryEightSamplesVerticalOnesFirst) {
  // A 16 x 16 chrominance plane of four 8 x 8 blocks, 0 at the top left and 12 elsewhere,
  // scale 4 (alpha 13, beta 3). The corner's samples differ by the order of the seams.
  std::vector<float> plane(256, 12.0f);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) plane[y * 16 + x] = 0;
  deblock(plane, 16, 16, std::vector<float>(4, 4.0f), false);
  // Rows first: the top rows' seam 0 | 12 becomes 3 | 9; then column 7 runs 3 to 12 (delta
  // clamped to 3) and column 8 runs 9 to 12 (delta 1.125). Columns first would swap the two
  // corner samples beside the top left block.
  EXPECT_FLOAT_EQ(plane[0 * 16 + 7], 3);
  EXPECT_FLOAT_EQ(plane[0 * 16 + 8], 9);
  EXPECT_FLOAT_EQ(plane[7 * 16 + 0], 3);
  EXPECT_FLOAT_EQ(plane[7 * 16 + 7], 6);
  EXPECT_FLOAT_EQ(plane[8 * 16 + 7], 9);
  EXPECT_FLOAT_EQ(plane[7 * 16 + 8], 10.125f);
  EXPECT_FLOAT_EQ(plane[8 * 16 + 8], 10.875f);

  struct Case {
    const char* name;
    std::uint32_t width, height;
  };
  const Case narrow[] = {{"8 wide has no vertical seam", 8, 32},
                         {"8 high has no horizontal seam", 32, 8}};
  for (const Case& c : narrow) {
    SCOPED_TRACE(c.name);
    std::vector<float> strip(c.width * c.height);
    for (std::uint32_t y = 0; y < c.height; ++y)
      for (std::uint32_t x = 0; x < c.width; ++x)
        strip[y * c.width + x] = (x / 8 + y / 8) % 2 * 3.0f;
    // Along the strip every seam is smoothed; across it there is none.
    const std::vector<float> before = strip;
    deblock(strip, c.width, c.height, std::vector<float>(16, 4.0f), true);
    const bool wide = c.width > 8;
    for (std::uint32_t k = 0; k < 32; ++k) {
      const std::uint32_t x = wide ? k : 0, y = wide ? 0 : k;
      if ((k % 8 == 7 && k < 31) || (k % 8 == 0 && k > 0)) {
        EXPECT_NE(strip[y * c.width + x], before[y * c.width + x]) << k;
      }
    }
    // No filter ran across the narrow direction: the first and last sample lines stay equal to
    // each other along it.
    for (std::uint32_t k = 0; k < 32; ++k) {
      const std::uint32_t x = wide ? k : 0, y = wide ? 0 : k;
      const std::uint32_t x2 = wide ? k : 7, y2 = wide ? 7 : k;
      EXPECT_FLOAT_EQ(strip[y * c.width + x], strip[y2 * c.width + x2]) << k;
    }
  }
}

// The planes: Y1..Y4 at their quarters, chroma with the mean of the luminance under it, the
// strong filter only on luminance and the chroma grid from the larger of Cr and Cb.
TEST(Planes, BlocksLandAtTheirPlacesAndSeamsSmoothOnlyWithinThresholds) {
  // The top blocks' Cr scale is 0: their chroma seams take the Cb scale, the larger.
  const auto cr_scale_0 = [](SharedBlock block) {
    MovieBlock copy = *block;
    copy.word &= ~0xFFu;
    return std::make_shared<const MovieBlock>(copy);
  };
  const std::vector<SharedBlock> blocks = {
      cr_scale_0(flat_block(0, true, 4, 0, 10)), cr_scale_0(flat_block(4, true, 4, 4, 10)),
      flat_block(40, true, 4, 0, 10), flat_block(40, true, 4, 0, 10)};
  const Planes p = planes(blocks, 2, 2);
  ASSERT_EQ(p.width, 32u);
  ASSERT_EQ(p.luminance.size(), 32u * 32);
  ASSERT_EQ(p.chrominance.size(), 16u * 16 * 4);
  // Across the vertical seam at x 16 in the top row of blocks: strong, 0 to 4.
  EXPECT_FLOAT_EQ(p.luminance[0 * 32 + 15], 1.5f);
  EXPECT_FLOAT_EQ(p.luminance[0 * 32 + 16], 2.5f);
  // 4 to 40 between the block rows is an edge (alpha 13): kept.
  EXPECT_FLOAT_EQ(p.luminance[15 * 32 + 20], 4);
  EXPECT_FLOAT_EQ(p.luminance[16 * 32 + 20], 40);
  // Chroma at x 8 crosses Cb 0 to 4: the normal filter only, delta 1.5.
  const auto texel = [&](int x, int y, int k) { return p.chrominance[(y * 16 + x) * 4 + k]; };
  EXPECT_FLOAT_EQ(texel(6, 0, 0), 0);
  EXPECT_FLOAT_EQ(texel(7, 0, 0), 1.5f);
  EXPECT_FLOAT_EQ(texel(8, 0, 0), 2.5f);
  EXPECT_FLOAT_EQ(texel(3, 12, 1), 10);
  // The mean luminance of chroma texel 7 covers smoothed luminance 14 and 15 (1 and 1.5).
  EXPECT_FLOAT_EQ(texel(7, 0, 2), 1.25f);
  EXPECT_FLOAT_EQ(texel(3, 12, 2), 40);
  EXPECT_FLOAT_EQ(texel(3, 12, 3), 0);
}

// A chroma seam takes, from each block beside it, the larger of its Cr and Cb scales, and the
// larger of the two blocks' values: never a luminance scale.
TEST(Planes, ChromaSeamsTakeTheLargerChromaScaleOfEitherBlock) {
  struct Case {
    const char* name;
    std::array<std::uint8_t, 6> left, right;  // Cr, Cb, Y1..Y4
    float p0, q0;                             // Cb and Cr either side of the seam
  };
  // A step of 12 in Cb and Cr: scale 4 (beta 3) moves each side by 3, scale 8 (beta 5) by 4.5.
  const Case cases[] = {
      {"no chroma scale: luminance scales do not count",
       {0, 0, 8, 8, 8, 8},
       {0, 0, 8, 8, 8, 8},
       0,
       12},
      {"Cb alone", {0, 4, 0, 0, 0, 0}, {0, 4, 0, 0, 0, 0}, 3, 9},
      {"Cr alone", {4, 0, 0, 0, 0, 0}, {4, 0, 0, 0, 0, 0}, 3, 9},
      {"Cb the larger", {4, 8, 0, 0, 0, 0}, {4, 8, 0, 0, 0, 0}, 4.5f, 7.5f},
      {"Cr the larger", {8, 4, 0, 0, 0, 0}, {8, 4, 0, 0, 0, 0}, 4.5f, 7.5f},
      {"the right block's alone", {0, 0, 0, 0, 0, 0}, {8, 0, 0, 0, 0, 0}, 4.5f, 7.5f},
      {"the left block's alone", {0, 8, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 4.5f, 7.5f},
      {"the larger of the two blocks", {0, 4, 0, 0, 0, 0}, {8, 0, 0, 0, 0, 0}, 4.5f, 7.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<SharedBlock> blocks = {with_scales(flat_block(0, true, 0, 0, 0), c.left),
                                             with_scales(flat_block(0, true, 0, 12, 12), c.right)};
    const Planes p = planes(blocks, 2, 1);
    ASSERT_EQ(p.chrominance.size(), 16u * 8 * 4);
    for (std::uint32_t y = 0; y < 8; ++y)
      for (int k = 0; k < 2; ++k) {
        EXPECT_FLOAT_EQ(p.chrominance[(y * 16 + 7) * 4 + k], c.p0) << y << " channel " << k;
        EXPECT_FLOAT_EQ(p.chrominance[(y * 16 + 8) * 4 + k], c.q0) << y << " channel " << k;
      }
  }
}

// The four luminance scales sit at their 8 x 8 quarters: Y1 top left, Y2 top right, Y3 bottom
// left, Y4 bottom right, in a grid of two by two macroblocks. Quarters alternate 0 and 2 so that
// every seam is a small step; one quarter at a time has scale 4, and only the seams it borders
// are smoothed.
TEST(Planes, EachLuminanceScaleHoldsItsOwnQuarter) {
  // A seam: vertical (at x, in quarter row `lane`) or horizontal (at y, in quarter column).
  struct Seam {
    bool vertical;
    int at, lane;
    bool operator==(const Seam&) const = default;
  };
  const auto v = [](int x, int row) { return Seam{true, x, row}; };
  const auto h = [](int y, int column) { return Seam{false, y, column}; };
  struct Case {
    const char* name;
    std::size_t block;    // row-major, two a row
    std::size_t quarter;  // 0 to 3: Y1 to Y4
    std::vector<Seam> smoothed;
  };
  const Case cases[] = {
      {"top left Y1", 0, 0, {v(8, 0), h(8, 0)}},
      {"top left Y2", 0, 1, {v(8, 0), v(16, 0), h(8, 1)}},
      {"top left Y3", 0, 2, {v(8, 1), h(8, 0), h(16, 0)}},
      {"top left Y4", 0, 3, {v(8, 1), v(16, 1), h(8, 1), h(16, 1)}},
      {"top right Y3", 1, 2, {v(16, 1), v(24, 1), h(8, 2), h(16, 2)}},
      {"bottom left Y2", 2, 1, {v(8, 2), v(16, 2), h(16, 1), h(24, 1)}},
      {"bottom right Y1", 3, 0, {v(16, 2), v(24, 2), h(16, 2), h(24, 2)}},
      {"bottom right Y2", 3, 1, {v(24, 2), h(16, 3), h(24, 3)}},
      {"bottom right Y3", 3, 2, {v(16, 3), v(24, 3), h(24, 2)}},
      {"bottom right Y4", 3, 3, {v(24, 3), h(24, 3)}},
  };
  const auto checker = [](int column, int row) {
    return static_cast<float>((column + row) % 2 * 2);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SharedBlock> blocks;
    for (std::size_t b = 0; b < 4; ++b) {
      std::array<std::uint8_t, 6> scales{};
      if (b == c.block) scales[2 + c.quarter] = 4;
      const int column0 = static_cast<int>(2 * (b % 2)), row0 = static_cast<int>(2 * (b / 2));
      const auto luma = [&](int x, int y) {
        return static_cast<int>(checker(column0 + x / 8, row0 + y / 8));
      };
      blocks.push_back(with_scales(block_of(luma, 0, 0), scales));
    }
    const Planes p = planes(blocks, 2, 2);
    ASSERT_EQ(p.luminance.size(), 32u * 32);
    // Each seam's probe is the sample just before it, in a line no other seam's filter writes.
    for (const int at : {8, 16, 24})
      for (int lane = 0; lane < 4; ++lane)
        for (const bool vertical : {true, false}) {
          const Seam seam{vertical, at, lane};
          const int x = vertical ? at - 1 : 8 * lane + 3, y = vertical ? 8 * lane + 3 : at - 1;
          const bool expected =
              std::find(c.smoothed.begin(), c.smoothed.end(), seam) != c.smoothed.end();
          EXPECT_EQ(p.luminance[y * 32 + x] != checker(x / 8, y / 8), expected)
              << (vertical ? "vertical at x " : "horizontal at y ") << at << ", lane " << lane;
        }
  }
}

}  // namespace
}  // namespace qel_render::enhanced::movie
