// The displayed areas and what they raise on captures, the copy of a displayed area out of the
// VRAM pictures, which frame log shows a rectangle, and the bands a movie sync writes.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "qel_render/enhanced/encode.h"
#include "qel_render/enhanced/renderer.h"
#include "qel_render_testkit/lavapipe.h"
#include "qel_render_testkit/pictures.h"

namespace qel_render::enhanced {
namespace {

namespace usage = qel_gfx::usage;
using qel_gpu::trace::VramRect;
using qel_render_testkit::Picture;
using qel_render_testkit::shown;

using Displays = qel_render_testkit::LavapipeTest;

// Puts a TraceRenderer into a chosen state by writing its members directly, then checks what one
// call changes. The GPU tests record into a command encoder, submit it and read the picture back,
// and nothing is read before that submit. Sizes on the GPU side are the VRAM sizes times the
// renderer's scale, its last constructor argument. Displayed areas, captures, tiles and frame logs
// share VRAM coordinates, so one rectangle can be held against each of them.
TEST_F(Displays, TheListKeepsTheLastFourDistinctAreas) {
  TraceRenderer r(device(), queue(), 1);
  const VramRect a{0, 0, 320, 240}, b{0, 256, 320, 240}, c{320, 0, 256, 240}, d{320, 256, 256, 240},
      e{640, 0, 256, 240};
  r.set_display(a);
  r.set_display(a);
  EXPECT_EQ(r.displays, std::vector<VramRect>{a});
  EXPECT_EQ(r.displayed_size, (std::pair<std::uint16_t, std::uint16_t>{320, 240}));
  // With a already listed, b and c give a, b, c, and setting a again moves it behind them.
  for (const VramRect& area : {b, c, a}) r.set_display(area);
  EXPECT_EQ(r.displays, (std::vector<VramRect>{b, c, a}));  // moved to the end, never twice
  r.set_display(d);
  // d is the fourth entry, so e pushes out the oldest, b. The size follows the area set last.
  r.set_display(e);
  EXPECT_EQ(r.displays, (std::vector<VramRect>{c, a, d, e}));
  EXPECT_EQ(r.displayed_size, (std::pair<std::uint16_t, std::uint16_t>{256, 240}));
}

TEST_F(Displays, CapturesCoveringNinetyPercentBecomeDisplayAreas) {
  TraceRenderer r(device(), queue(), 1);
  Capture current = Capture::create(device(), 1, 1);
  current.rect = VramRect{0, 0, 100, 90};
  // Against a display of 100 x 100, 90 rows are 9000 of 10000 pixels and just enough, while 89
  // rows fall short.
  current.extra_areas = {{{0, 200, 100, 89}, false}, {{0, 300, 100, 90}, false}};
  r.set_capture(current);
  Capture previous = Capture::create(device(), 1, 1);
  // Rows 10 to 98 lie inside the first display, 89 of its 100, so this earlier capture stays
  // unflagged.
  previous.rect = VramRect{0, 10, 100, 89};
  r.captures = {previous};
  r.set_display({0, 0, 100, 100});
  EXPECT_TRUE(r.capture.rect_is_display);
  EXPECT_FALSE(r.captures[0].rect_is_display);
  r.set_display({0, 200, 100, 100});
  r.set_display({0, 300, 100, 100});
  EXPECT_EQ(r.capture.extra_areas,
            (std::vector<CaptureArea>{{{0, 200, 100, 89}, false}, {{0, 300, 100, 90}, true}}));
  r.set_display({500, 0, 16, 16});  // flags are never lowered
  EXPECT_TRUE(r.capture.rect_is_display);
  // The display at row 300 is no longer the latest, but is_screen still finds it in the kept list.
  EXPECT_TRUE(r.is_screen({0, 300, 100, 90}));
  EXPECT_FALSE(r.is_screen({0, 300, 100, 89}));
}

TEST_F(Displays, ADisplayedAreaIsCopiedOnlyWithinVram) {
  TraceRenderer r(device(), queue(), 2);
  r.primed = true;
  // Each word of the first row holds its own column number, so a colour in the result tells which
  // column it was read from.
  for (std::uint32_t x = 0; x < 1024; x++)
    r.native_vram[x] = static_cast<std::uint16_t>(x & 0x7FFF);
  // Band 0 is rows 0 to 7, which include the row just filled.
  r.dirty_bands = 1;
  const std::uint32_t drawn = usage::kCopySrc | usage::kCopyDst | usage::kRenderAttachment;
  const qel_gfx::Texture colour =
      texture(device(), "frame", 640, 2, qel_gfx::TextureFormat::Rgba8Unorm, drawn);
  const qel_gfx::Texture aux =
      texture(device(), "frame aux", 640, 2, qel_gfx::TextureFormat::Rgba8Unorm, drawn);
  qel_gfx::CommandEncoder encoder = device().create_command_encoder();
  // Magenta marks the pixels that the copy leaves alone.
  encoder.clear(colour, {1, 0, 1, 1});
  encoder.clear(aux, {1, 0, 1, 1});
  r.copy_display(encoder, {1000, 0, 320, 1}, colour, aux);
  queue().submit(encoder.finish());
  ASSERT_TRUE(r.pictures.has_value());
  const Picture got = qel_render_testkit::read_picture(gpu(), colour);
  // The area starts at column 1000 and VRAM ends at 1024, so 24 columns are copied. At scale 2
  // they fill 48 pixels, and both picture rows show the same VRAM row.
  Picture expected{640, 2, std::vector<std::uint8_t>(640 * 2 * 4, 0)};
  for (std::uint32_t y = 0; y < 2; y++)
    for (std::uint32_t x = 0; x < 640; x++)
      expected.set(x, y,
                   x < 48 ? shown(static_cast<std::uint16_t>(1000 + x / 2))
                          : qel_render_testkit::Pixel{255, 0, 255, 255});
  EXPECT_TRUE(qel_render_testkit::same_picture("display_copy", got, expected));
  const Picture got_aux = qel_render_testkit::read_picture(gpu(), aux);
  EXPECT_NE(got_aux.at(47, 0), (qel_render_testkit::Pixel{255, 0, 255, 255}));
  EXPECT_EQ(got_aux.at(48, 0), (qel_render_testkit::Pixel{255, 0, 255, 255}));
}

TEST_F(Displays, ResolvingACopyKeepsTheRetainedFrames) {
  TraceRenderer r(device(), queue(), 1);
  r.primed = r.retain = true;
  RawFrame frame;
  // Both ends of the frame get the same snapshot, so the frame itself changes nothing in VRAM.
  frame.before = frame.after = VramSnapshot::update(
      r.snapshot, r.dirty_bands,
      std::span<const std::uint16_t, kVramWords>(r.native_vram.data(), kVramWords));
  r.raw_frames = {frame, frame};
  r.pending_regions = {{0, 0, 8, 8}};
  qel_gfx::CommandEncoder encoder = device().create_command_encoder();
  r.resolve_copy(encoder);
  EXPECT_TRUE(r.pictures.has_value());
  EXPECT_TRUE(r.resolved);
  EXPECT_EQ(r.raw_frames.size(), 2u);
  EXPECT_TRUE(r.pending_regions.empty());
  // Dropping the pictures makes a second resolve visible: it would have to create them again.
  r.pictures.reset();
  r.resolve_copy(encoder);  // resolved: nothing until the next ingest
  EXPECT_FALSE(r.pictures.has_value());
  queue().submit(encoder.finish());
}

// A tile painted in the frame's encoder, as the history's oldest frame is when it grows too
// long, is read in that order: the displayed copy resolved after it in the same encoder shows
// the tile's picture, not the texture as it stood before the encoder ran.
TEST_F(Displays, ACopyResolvedAfterATileIsPaintedShowsTheTile) {
  TraceRenderer r(device(), queue(), 2);
  r.primed = r.retain = true;
  RawFrame frame;
  frame.before = frame.after = VramSnapshot::update(
      r.snapshot, r.dirty_bands,
      std::span<const std::uint16_t, kVramWords>(r.native_vram.data(), kVramWords));
  r.raw_frames = {frame};
  const std::uint32_t tile_use =
      usage::kCopySrc | usage::kCopyDst | usage::kTextureBinding | usage::kRenderAttachment;
  const std::uint32_t side = PaintTile::kSide * 2;
  // The tile covers 64 x 64 from (256, 448), and its listed rectangle is the 64 x 16 that is
  // displayed below. At scale 2 that is 128 x 32, the size of the frame textures.
  r.tiles.push_back(
      {{{256, 448, 64, 16}},
       texture(device(), "tile", side, side, qel_gfx::TextureFormat::Rgba8Unorm, tile_use),
       texture(device(), "tile aux", side, side, qel_gfx::TextureFormat::Rgba8Unorm, tile_use),
       {256, 448, 64, 64},
       {}});
  const std::uint32_t drawn = usage::kCopySrc | usage::kCopyDst | usage::kRenderAttachment;
  const qel_gfx::Texture colour =
      texture(device(), "frame", 128, 32, qel_gfx::TextureFormat::Rgba8Unorm, drawn);
  const qel_gfx::Texture aux =
      texture(device(), "frame aux", 128, 32, qel_gfx::TextureFormat::Rgba8Unorm, drawn);
  qel_gfx::CommandEncoder encoder = device().create_command_encoder();
  // These values times 255 are whole numbers, 102, 51 and 153, so the comparison does not hang on
  // rounding.
  encoder.clear(r.tiles[0].colour, {0.4, 0.2, 0.6, 1});
  encoder.clear(r.tiles[0].aux, {0, 0, 0, 1});
  // The tile's clears, the resolve and the copy must stay in this order in one encoder, since the
  // copy reads what the resolve wrote.
  r.resolve_copy(encoder);
  r.copy_display(encoder, {256, 448, 64, 16}, colour, aux);
  queue().submit(encoder.finish());
  const Picture got = qel_render_testkit::read_picture(gpu(), colour);
  Picture expected{128, 32, {}};
  for (std::uint32_t i = 0; i < 128 * 32; i++)
    expected.rgba.insert(expected.rgba.end(), {102, 51, 153, 255});
  EXPECT_TRUE(qel_render_testkit::same_picture("tile_under_copy", got, expected));
  EXPECT_EQ(r.tiles.size(), 1u) << "the tile stays for the retained frames";
}

TEST(FrameLogs, AreShownByARectangleCornerAndAtLeastHalf) {
  FrameLog log;
  log.rect = {10, 10, 100, 100};
  struct Case {
    const char* name;
    VramRect rect;
    bool shown;
  };
  // The log spans 10 to 109 on both axes, so 110 is already outside. A rectangle at x 105 keeps 5
  // x 10 = 50 of its 100 pixels and is shown; one at (103, 103) keeps 7 x 7 = 49 and is not. One
  // at x 9 has 90 pixels inside but fails by its corner.
  const Case cases[] = {
      {"inside", {20, 20, 50, 50}, true},          {"corner_left_of_it", {9, 10, 10, 10}, false},
      {"corner_above_it", {10, 9, 10, 10}, false}, {"corner_past_it", {110, 10, 10, 10}, false},
      {"50_of_100", {105, 10, 10, 10}, true},      {"49_of_100", {103, 103, 10, 10}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(shown_by(log, c.rect), c.shown) << c.name;
}

TEST_F(Displays, TheFirstLogShowingARectangleAnswers) {
  TraceRenderer r(device(), queue(), 1);
  EXPECT_EQ(r.frame_log({0, 0, 320, 240}), nullptr);
  EXPECT_FALSE(r.half_logged({0, 0, 320, 240}));
  r.logs.resize(3);
  r.logs[0].rect = {0, 256, 320, 240};
  r.logs[1].rect = {0, 0, 320, 240};
  r.logs[2].rect = {0, 0, 640, 480};
  // The third log holds this rectangle too, but the second comes first.
  EXPECT_EQ(r.frame_log({0, 0, 320, 240}), &r.logs[1]);
  // Column 320 is just past the right edge of the first two logs, which leaves the third.
  EXPECT_EQ(r.frame_log({320, 0, 320, 240}), &r.logs[2]);
  EXPECT_TRUE(r.half_logged({0, 300, 16, 16}));
  EXPECT_EQ(r.frame_log({700, 0, 16, 16}), nullptr);
}

TEST_F(Displays, AMovieSyncWritesEachRunOfWrittenBandsOnce) {
  using Runs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  const std::uint64_t bands = 1u << 3 | 1u << 4 | 1u << 5 | 1u << 9;
  EXPECT_EQ(band_runs(bands), (Runs{{3, 3}, {9, 1}}));  // rows 24 to 47 and 72 to 79
  EXPECT_EQ(band_runs(0), Runs{});
  // A run of all 64 bands is the longest there is, and shifting a 64-bit value by 64 is undefined
  // in C++, so this length needs its own check.
  EXPECT_EQ(band_runs(~std::uint64_t{0}), (Runs{{0, 64}}));
  // The first and the last band stay two runs: nothing wraps round.
  EXPECT_EQ(band_runs(std::uint64_t{1} << 63 | 1), (Runs{{0, 1}, {63, 1}}));
  TraceRenderer r(device(), queue(), 1);
  r.written_bands = bands | std::uint64_t{1} << 63;
  // A filled cache entry for a written band lets the null afterwards show that the sync dropped
  // it.
  r.band_cache[3] = r.snapshot->bands()[3];
  {
    qel_gfx::CommandEncoder sync = device().create_command_encoder();
    r.sync_movie_vram(sync);
    queue().submit(sync.finish());
  }
  EXPECT_EQ(r.written_bands, 0u);
  EXPECT_EQ(r.band_cache[3], nullptr);
}

}  // namespace
}  // namespace qel_render::enhanced
