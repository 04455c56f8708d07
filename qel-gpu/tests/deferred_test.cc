/*
 * Checks that a processor which queues its drawing ends with the same pixels as one that draws at
 * once. The first tests look at single queued draws: the texels, colour tables and tiles each one
 * reports, from which overlaps can be found. The later ones feed the same words to both
 * processors, look at what is still pending, and then compare pixels. They cover the moments when
 * queued draws have to run, may be dropped or must stay, and the mark that is cleared when pixels
 * change in place.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "qel_gpu/gpu.h"
#include "qel_gpu/pixels.h"

namespace qel_gpu::raster {
namespace {

void feed(Gpu& gpu, std::initializer_list<std::uint32_t> words) {
  for (std::uint32_t w : words) {
    gpu.write_gp0(w);
  }
}

// Coordinates are cut to 11 bits, so a negative one wraps: xy(-1, 0) is 0x7FF.
std::uint32_t xy(int x, int y) {
  return (static_cast<std::uint32_t>(x) & 0x7FF) | (static_cast<std::uint32_t>(y) & 0x7FF) << 16;
}

// Two processors given the same words, one drawing at once and one deferring.
struct Pair {
  Gpu immediate;
  Gpu deferred;

  // Tracing is what makes the second processor defer. Both then get the whole video memory as
  // their drawing area.
  Pair() {
    deferred.set_trace(true);
    feed({0xE3000000, 0xE4000000 | 1023 | 511 << 10});
  }
  // The qualified name is needed, since this member hides the free function of the same name.
  void feed(std::initializer_list<std::uint32_t> words) {
    raster::feed(immediate, words);
    raster::feed(deferred, words);
  }
  // Reading through deref() shows the pixels with the queued draws applied, so tests look at
  // pending() before they call this.
  std::uint16_t at(int x, int y) {
    const std::uint16_t p = immediate.pixels.deref()[y * kVramWidth + x];
    EXPECT_EQ(deferred.pixels.deref()[y * kVramWidth + x], p) << x << "," << y;
    return p;
  }
  bool same() {
    const auto a = immediate.pixels.deref();
    const auto b = deferred.pixels.deref();
    return std::equal(a.begin(), a.end(), b.begin());
  }
};

// The memory is split into 8 by 8 tiles of 128 by 64 pixels, with bit = row * 8 + column. The
// rectangle from (127, 63) to (128, 64) touches two columns and two rows, so bits 0, 1, 8 and 9
// give 0x303.
TEST(TileMask, OfInclusiveRectangles) {
  EXPECT_EQ(tiles_of({0, 0, 0, 0}), 1u);
  EXPECT_EQ(tiles_of({127, 63, 128, 64}), 0x303u);
  EXPECT_EQ(tiles_of({0, 0, 1023, 511}), ~TileMask{0});
  EXPECT_EQ(tiles_of({1000, 500, 1023, 511}), TileMask{1} << 63);
  EXPECT_EQ(tiles_of({0, 64, 1023, 64}), TileMask{0xFF} << 8);
}

RasterDraw textured_sprite(const ClipRect& area, Sprite s, std::uint32_t depth, int page_x) {
  Shader shader;
  shader.textured = true;
  shader.texture_depth = depth;
  shader.page_x = static_cast<std::uint64_t>(page_x);
  return RasterDraw::of(area, shader, s);
}

TEST(RasterDraw, SpriteTexelBounds) {
  const struct {
    std::int32_t u, width;
    std::uint32_t u_min, u_max;
  } cases[] = {
      {250, 11, 0, 255},  // 250..260 crosses a block of 256
      {256, 45, 0, 44},   // 256..300 lies in one block
      {10, 5, 10, 14},
  };
  for (const auto& c : cases) {
    Sprite s;
    s.x = 100;
    s.u = c.u;
    // The area starts at the sprite's own x, so its first column samples u itself and the last one
    // u + width - 1.
    const RasterDraw d = textured_sprite({100, 0, 100 + c.width - 1, 0}, s, 2, 0);
    // The lowest u sits in the low byte of uv_bounds and the highest in bits 16 to 23.
    EXPECT_EQ(d.uv_bounds & 0xFF, c.u_min) << c.u;
    EXPECT_EQ((d.uv_bounds >> 16) & 0xFF, c.u_max) << c.u;
  }
}

TEST(RasterDraw, FlippedAndWindowedBounds) {
  Sprite s;
  s.x = 10;
  s.u = 20;
  s.du = -1;
  // The area starts two pixels into the sprite and u runs backwards: column 12 samples 20 - 2 = 18
  // and column 15 samples 20 - 5 = 15.
  const RasterDraw flipped = textured_sprite({12, 0, 15, 0}, s, 2, 0);
  EXPECT_EQ(flipped.uv_bounds & 0xFF, 15u);
  EXPECT_EQ((flipped.uv_bounds >> 16) & 0xFF, 18u);
  Shader windowed;
  windowed.textured = true;
  windowed.window_and_u = 0xFF ^ 0x38;
  windowed.window_or_u = 0x08;
  // With a window the bounds are what the masks allow, from 0x08 to 0xC7 | 0x08 = 0xCF, even
  // though four columns reach only a few of these.
  const RasterDraw w = RasterDraw::of({0, 0, 3, 0}, windowed, Sprite{});
  EXPECT_EQ(w.uv_bounds & 0xFF, 0x08u);
  EXPECT_EQ((w.uv_bounds >> 16) & 0xFF, 0xCFu);
}

TEST(RasterDraw, TexturesWrapAtColumn1024) {
  Sprite s;
  s.u = 0;
  // Depth 2 takes one pixel per texel, so 256 texels from column 960 would end at 1215. The part
  // past 1023 comes back as columns 0 to 191 of the same row.
  const RasterDraw direct = textured_sprite({0, 0, 255, 0}, s, 2, 960);
  const RasterDraw::Rects r = direct.textures();
  ASSERT_EQ(r.count, 2u);
  EXPECT_EQ(r.rects[0], (ClipRect{960, 0, 1023, 0}));
  EXPECT_EQ(r.rects[1], (ClipRect{0, 0, 191, 0}));
  EXPECT_TRUE(direct.samples({100, 0, 100, 0}));
  EXPECT_FALSE(direct.samples({500, 0, 500, 0}));
  EXPECT_FALSE(direct.samples({100, 1, 100, 1}));
}

TEST(RasterDraw, IndexedTexturesReportTheirClut) {
  Shader shader;
  shader.textured = true;
  shader.texture_depth = 1;
  shader.page_x = 64;
  shader.page_y = 256;
  shader.clut_x = 1008;
  shader.clut_y = 300;
  Triangle t;
  // The bounds come from the lowest and highest vertex values in any order. At two texels per
  // pixel, u 8 to 15 covers columns 64 + 4 to 64 + 7, and v 2 to 4 covers rows 258 to 260.
  t.vertices[0].u = 8, t.vertices[1].u = 15, t.vertices[2].u = 9;
  t.vertices[0].v = 2, t.vertices[1].v = 4, t.vertices[2].v = 3;
  const RasterDraw d = RasterDraw::of({0, 0, 9, 9}, shader, t);
  const RasterDraw::Rects r = d.textures();
  ASSERT_EQ(r.count, 3u);
  EXPECT_EQ(r.rects[0], (ClipRect{68, 258, 71, 260}));
  EXPECT_EQ(r.rects[1], (ClipRect{1008, 300, 1023, 300}));
  // A table of 256 entries from column 1008 has 16 before the edge, and the other 240 wrap to
  // columns 0 to 239.
  EXPECT_EQ(r.rects[2], (ClipRect{0, 300, 239, 300}));
  EXPECT_EQ(d.sampled_tiles, tiles_of(r.rects[0]) | tiles_of(r.rects[1]) | tiles_of(r.rects[2]));
  EXPECT_EQ(d.written_tiles, 1u);
}

TEST(Deferred, UntexturedDrawsSampleNothing) {
  const RasterDraw d = RasterDraw::of({0, 0, 3, 3}, Shader{}, Fill{5});
  EXPECT_EQ(d.sampled_tiles, 0u);
  EXPECT_EQ(d.textures().count, 0u);
  EXPECT_FALSE(d.samples({0, 0, 1023, 511}));
}

TEST(Deferred, SpriteRunsBeforeAnUploadOverItsTexture) {
  Pair pair;
  pair.feed({0xA0000000, xy(0, 0), 1 | 1 << 16, 0x7FFF});
  pair.feed({0xE1000100});  // 15-bit page 0
  pair.feed({0x6D000000, xy(500, 300), 0});
  EXPECT_EQ(pair.deferred.pixels.pending().size(), 1u);
  // The upload replaces the texel the queued sprite samples. The sprite has to run first, or it
  // would draw 0x001F instead of 0x7FFF.
  pair.feed({0xA0000000, xy(0, 0), 1 | 1 << 16, 0x001F});
  EXPECT_TRUE(pair.deferred.pixels.pending().empty());
  EXPECT_EQ(pair.at(500, 300), 0x7FFF);
  EXPECT_EQ(pair.at(0, 0), 0x001F);
}

TEST(Deferred, LargeOpaqueRectanglesDropWhatTheyCover) {
  const struct {
    int size;
    std::size_t queued;
  } cases[] = {{60, 2}, {64, 1}};
  // Both rectangles cover the dot at (10, 10), but only the one of 64 fills a whole tile's height
  // and drops it. The pixels agree either way.
  for (const auto& c : cases) {
    Pair pair;
    pair.feed({0x680000FF, xy(10, 10)});
    pair.feed({0x60001F00, xy(0, 0), static_cast<std::uint32_t>(c.size | c.size << 16)});
    EXPECT_EQ(pair.deferred.pixels.pending().size(), c.queued) << c.size;
    EXPECT_TRUE(pair.same());
  }
}

TEST(Deferred, MaskedOrBlendedRectanglesKeepWhatTheyCover) {
  for (std::uint32_t command : {0x62001F00u, 0x60001F00u}) {
    Pair pair;
    pair.feed({0xE6000002, 0x680000FF, xy(10, 10)});
    // Each command is tested for one reason alone: the opaque rectangle keeps the mask check on,
    // while the blended one has it switched off.
    if (command == 0x60001F00u) {
      pair.feed({0xE6000002});
    } else {
      pair.feed({0xE6000000});
    }
    pair.feed({command, xy(0, 0), 100 | 100 << 16});
    EXPECT_EQ(pair.deferred.pixels.pending().size(), 2u) << std::hex << command;
    EXPECT_TRUE(pair.same());
  }
}

TEST(Deferred, FillRunsDrawsThatSampleWhatItCovers) {
  Pair pair;
  pair.feed({0xA0000000, xy(0, 0), 2 | 1 << 16, 0x03E07C00});
  pair.feed({0xE1000100});
  pair.feed({0x6D000000, xy(400, 300), 0});  // samples (0, 0) from outside the fill
  pair.feed({0x680000FF, xy(4, 4)});         // lies inside the fill
  pair.feed({0x6800FF00, xy(600, 300)});     // elsewhere, stays queued
  pair.feed({0x02000000, xy(0, 0), 32 | 32 << 16});
  const auto pending = pair.deferred.pixels.pending();
  // The sprite ran because the fill was about to change its texel, and the dot under the fill is
  // gone from the queue. What remains is the distant dot and the fill itself, in that order.
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<Sprite>(pending[0].op));
  EXPECT_EQ(pending[0].area.left, 600);
  EXPECT_TRUE(std::holds_alternative<Fill>(pending[1].op));
  EXPECT_EQ(pair.at(400, 300), 0x7C00);
  EXPECT_EQ(pair.at(4, 4), 0);
}

TEST(Deferred, ReadsPrepareAgainAfterANewDraw) {
  Pair pair;
  pair.feed({0xC0000000, xy(0, 0), 4 | 1 << 16});
  EXPECT_EQ(pair.immediate.read_gpuread(), pair.deferred.read_gpuread());
  EXPECT_TRUE(pair.deferred.read_prepared);
  // The dot changes pixel 3, which belongs to the second word of the open read. The earlier
  // preparation no longer holds, and the next word must show the dot in its high half.
  pair.feed({0x680000FF, xy(3, 0)});
  EXPECT_FALSE(pair.deferred.read_prepared);
  const std::uint32_t word = pair.deferred.read_gpuread();
  EXPECT_EQ(word, 0x001F0000u);
  EXPECT_EQ(pair.immediate.read_gpuread(), word);
  EXPECT_FALSE(pair.deferred.pixels.materialised());
}

TEST(Deferred, CopyPreparesSourceAndDestination) {
  Pair pair;
  pair.feed({0xA0000000, xy(100, 0), 1 | 1 << 16, 0x1234});
  pair.feed({0x680000FF, xy(0, 0)});
  pair.feed({0xE1000100, 0x6D000000, xy(300, 300), xy(100, 0)});  // samples the destination
  pair.feed({0x6800FF00, xy(700, 400)});
  // The first dot writes the copy's source and the sprite samples its destination, so both must
  // run before the copy. The dot at (700, 400) touches neither and stays queued.
  pair.feed({0x80000000, xy(0, 0), xy(100, 0), 1 | 1 << 16});
  ASSERT_EQ(pair.deferred.pixels.pending().size(), 1u);
  EXPECT_EQ(pair.deferred.pixels.pending()[0].area.left, 700);
  EXPECT_EQ(pair.at(100, 0), 0x001F);
  EXPECT_EQ(pair.at(300, 300), 0x1234);
}

TEST(Deferred, QueueIsCappedAt8192) {
  Gpu gpu;
  gpu.set_trace(true);
  feed(gpu, {0xE3000000, 0xE4000000 | 1023 | 511 << 10});
  // Fills rows 0 to 7 with one dot per pixel, which brings the queue exactly to its limit.
  for (int i = 0; i < 8192; ++i) {
    feed(gpu, {0x680000FF, xy(i % 1024, i / 1024)});
  }
  EXPECT_EQ(gpu.pixels.pending().size(), 8192u);
  EXPECT_EQ(gpu.pixels.live()[0], 0);
  // One more draw makes the 8192 before it run and is then queued alone. live() shows the pixels
  // without the queue, so the new dot still reads 0 there.
  feed(gpu, {0x680000FF, xy(0, 100)});
  EXPECT_EQ(gpu.pixels.pending().size(), 1u);
  EXPECT_EQ(gpu.pixels.live()[0], 0x001F);
  EXPECT_EQ(gpu.pixels.live()[7 * kVramWidth + 1023], 0x001F);
  EXPECT_EQ(gpu.pixels.live()[100 * kVramWidth], 0);
}

TEST(Deferred, TurningTracingOffDrawsEverything) {
  Pair pair;
  pair.feed({0x300000FF, xy(0, 0), 0x00FF00, xy(50, 0), 0xFF0000, xy(0, 50)});
  // The quad samples the corner where the triangle was just queued, so the result is right only if
  // the queue runs in order.
  pair.feed({0xE1000100, 0x2D808080, xy(100, 100), 0, xy(150, 100), 0x0100u << 16, xy(100, 150),
             0x3232, xy(150, 150), 0x0032});
  pair.feed({0x480000FF, xy(0, 400), xy(300, 420), xy(10, 500), 0x55555555});
  pair.deferred.set_trace(false);
  EXPECT_TRUE(pair.deferred.pixels.materialised());
  EXPECT_FALSE(pair.deferred.tracing());
  EXPECT_TRUE(pair.same());
}

TEST(Deferred, ChangingPixelsInPlaceClearsTheHandOffMark) {
  // Queued draws leave the mark to the trace; transfers change pixels in place either way.
  const struct {
    std::initializer_list<std::uint32_t> words;
    bool clears_while_tracing;
  } cases[] = {
      {{0x02000000, 0, 16 | 16 << 16}, false},
      {{0x680000FF, 0}, false},
      {{0x80000000, 0, xy(5, 5), 0x00010001}, true},
      {{0xA0000000, 0, 0x00010001, 0}, true},
  };
  for (const auto& c : cases) {
    for (bool tracing : {false, true}) {
      Gpu gpu;
      gpu.set_trace(tracing);
      // Any value will do, since the test only asks whether the mark is still there.
      gpu.pixels.unchanged_since = 4;
      feed(gpu, c.words);
      gpu.pixels.deref();
      // Without tracing every case clears the mark. With tracing the fill and the dot leave it,
      // even after deref() has applied them, while the copy and the upload clear it.
      EXPECT_EQ(gpu.pixels.unchanged_since.has_value(), tracing && !c.clears_while_tracing)
          << std::hex << *c.words.begin() << " " << tracing;
    }
  }
  Gpu gpu;
  feed(gpu, {0xC0000000, 0, 0x00010001});
  gpu.pixels.unchanged_since = 4;
  // Without tracing, even reading a word of an image transfer clears the mark.
  gpu.read_gpuread();
  EXPECT_FALSE(gpu.pixels.unchanged_since.has_value());
}

}  // namespace
}  // namespace qel_gpu::raster
