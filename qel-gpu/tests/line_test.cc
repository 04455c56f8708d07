/*
 * Draws lines into a blank reference image of video memory and checks which pixels change and what
 * 16-bit values they get. Each drawing test goes through one helper, which prepares the line
 * against an offset and a clip rectangle and runs it only if preparation yields one. The early
 * tests compare small lines with results worked out by hand, and the last compares a thousand
 * generated shaded lines with a direct formula for each point and colour.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "qel_gpu/raster.h"
#include "qel_gpu_reference/reference.h"
#include "scenes.h"

namespace qel_gpu::raster {
namespace line_test {
namespace {

using scenes::view;

const ClipRect kWhole{0, 0, 1023, 511};

// Division in C++ truncates toward zero, so a quotient with a remainder and operands of unlike
// sign is lowered by one: -1 / 2 gives 0, then -1.
std::int64_t floor_div(std::int64_t n, std::int64_t d) {
  return n / d - ((n % d != 0) && ((n < 0) != (d < 0)) ? 1 : 0);
}

void draw(reference::Image& vram, const LineEnds& ends, const Shader& s, Point offset = {0, 0},
          const ClipRect& area = kWhole) {
  if (const std::optional<PreparedLine> l = prepare_line(ends, offset, area)) {
    run_line(view(vram), l->clip, s, l->line);
  }
}

// A pixel counts as plotted when it is nonzero, so a test must draw in colours that do not reduce
// to 0. The set sorts by x, then y.
std::set<std::pair<int, int>> plotted(const reference::Image& vram) {
  std::set<std::pair<int, int>> points;
  for (std::size_t i = 0; i < vram.size(); ++i) {
    if (vram[i] != 0) {
      points.insert({static_cast<int>(i % 1024), static_cast<int>(i / 1024)});
    }
  }
  return points;
}

TEST(Line, FromOriginToThreeOne) {
  reference::Image vram(kVramPixels, 0);
  draw(vram, LineEnds{0, 0, 3, 1, {255, 255, 255}, {255, 255, 255}}, Shader{});
  // y is floor((2m + 3) / 6) at step m, so it turns from 0 to 1 between m = 1 and m = 2.
  const std::set<std::pair<int, int>> want = {{0, 0}, {1, 0}, {2, 1}, {3, 1}};
  EXPECT_EQ(plotted(vram), want);
}

TEST(Line, SinglePointTakesTheStartColour) {
  reference::Image vram(kVramPixels, 0);
  Shader s;
  s.gouraud = true;
  draw(vram, LineEnds{7, 9, 7, 9, {80, 0, 0}, {255, 255, 255}}, s);
  EXPECT_EQ(plotted(vram).size(), 1u);
  // Red sits in the low five bits, and 80 >> 3 is 10; the white end colour must not show.
  EXPECT_EQ(vram[9 * 1024 + 7], 10);
}

TEST(Line, OverlongSegmentsAreDropped) {
  struct Case {
    int dx, dy;
    bool drawn;
  };
  for (const Case& c : {Case{1023, 0, true}, Case{1024, 0, false}, Case{-1024, 0, false},
                        Case{0, 511, true}, Case{0, 512, false}, Case{5, -512, false}}) {
    EXPECT_EQ(prepare_line(LineEnds{0, 0, c.dx, c.dy}, {0, 0}, kWhole).has_value(), c.drawn)
        << c.dx << ", " << c.dy;
  }
}

TEST(Line, OffsetAndClipApply) {
  reference::Image vram(kVramPixels, 0);
  draw(vram, LineEnds{-10, 0, 10, 0, {255, 0, 0}, {255, 0, 0}}, Shader{}, {100, 50},
       ClipRect{95, 0, 1023, 511});
  const std::set<std::pair<int, int>> points = plotted(vram);
  // The offset moves the line to x = 90 to 110, and the clip's left edge leaves 95 to 110, both
  // included.
  ASSERT_EQ(points.size(), 16u);
  EXPECT_EQ(*points.begin(), std::make_pair(95, 50));
  EXPECT_EQ(*points.rbegin(), std::make_pair(110, 50));
}

TEST(Line, ShadedLineIsDithered) {
  reference::Image vram(kVramPixels, 0);
  Shader s;
  s.gouraud = true;
  s.dither = true;
  draw(vram, LineEnds{0, 0, 3, 0, {104, 104, 104}, {104, 104, 104}}, s);
  for (int x = 0; x < 4; ++x) {
    // Multiplying by 0x421 copies one five-bit level into all three channels. The dither entry is
    // added before the shift, so an entry of -1 turns level 13 into 12.
    EXPECT_EQ(vram[x], ((104 + kDitherMatrix[0][x]) >> 3) * 0x421) << x;
  }
}

TEST(Line, MaskTestAndMaskBit) {
  reference::Image vram(kVramPixels, 0);
  vram[1] = 0x8000 | 5;
  Shader s;
  s.check_mask = true;
  s.mask_or = 0x8000;
  draw(vram, LineEnds{0, 0, 2, 0, {8, 8, 8}, {8, 8, 8}}, s);
  EXPECT_EQ(vram[0], 0x8000 | 0x421);
  // Bit 15 was already set here, so the mask test keeps the old value, while its neighbours are
  // written with that bit added.
  EXPECT_EQ(vram[1], 0x8000 | 5);
  EXPECT_EQ(vram[2], 0x8000 | 0x421);
}

TEST(Line, PolylineBlendsItsInnerVertexTwice) {
  reference::Image vram(kVramPixels, 0);
  Shader s;
  s.semi_transparent = true;
  s.blend_mode = 1;
  draw(vram, LineEnds{0, 0, 4, 0, {8, 0, 0}, {8, 0, 0}}, s);
  draw(vram, LineEnds{4, 0, 4, 4, {8, 0, 0}, {8, 0, 0}}, s);
  EXPECT_EQ(vram[3], 1);
  // Both segments include their end points, so the shared vertex has 1 added to it twice.
  EXPECT_EQ(vram[4], 2);
  EXPECT_EQ(vram[1024 + 4], 1);
}

// The stepped points and colours against their direct definitions, clip included.
TEST(Line, SteppedPointsMatchTheirClosedForm) {
  scenes::Scene scene(31);
  reference::Image got(kVramPixels), want(kVramPixels);
  for (int i = 0; i < 1000; ++i) {
    std::fill(got.begin(), got.end(), 0);
    std::fill(want.begin(), want.end(), 0);
    const int reach = scene.chance(80) ? 40 : 1023;
    LineEnds e{scene.between(0, 1023),
               scene.between(0, 511),
               0,
               0,
               {scene.colour_channel(), scene.colour_channel(), scene.colour_channel()},
               {scene.colour_channel(), scene.colour_channel(), scene.colour_channel()}};
    // Clamping both ends to the image keeps the spans within 1023 and 511, so no line is dropped
    // as overlong.
    e.x1 = std::clamp(e.x0 + scene.between(-reach, reach), 0, 1023);
    e.y1 = std::clamp(e.y0 + scene.between(-reach / 2, reach / 2), 0, 511);
    const ClipRect area = scene.drawing_area();
    Shader s;
    s.gouraud = true;
    draw(got, e, s, {0, 0}, area);
    const std::int64_t dx = e.x1 - e.x0, dy = e.y1 - e.y0;
    const std::int64_t n = std::max(std::abs(dx), std::abs(dy));
    for (std::int64_t m = 0; m <= n; ++m) {
      // This rounds m * dx / n to the nearest integer with halves going up: 0.5 becomes 1 and -0.5
      // becomes 0. A single point has n = 0 and skips the division.
      const std::int64_t x = n ? e.x0 + floor_div(2 * m * dx + n, 2 * n) : e.x0;
      const std::int64_t y = n ? e.y0 + floor_div(2 * m * dy + n, 2 * n) : e.y0;
      if (x < std::max(area.left, std::min(e.x0, e.x1)) ||
          x > std::min(area.right, std::max(e.x0, e.x1)) ||
          y < std::max(area.top, std::min(e.y0, e.y1)) ||
          y > std::min(area.bottom, std::max(e.y0, e.y1))) {
        continue;
      }
      int c[3];
      for (int k = 0; k < 3; ++k) {
        // Colours round down even when falling: from 10 to 0 over n = 4, step 1 gives 10 - 3 = 7,
        // where truncation would give 8 and another five-bit level.
        c[k] = e.colour0[k] +
               (n ? static_cast<int>(floor_div((e.colour1[k] - e.colour0[k]) * m, n)) : 0);
      }
      want[y * 1024 + x] =
          static_cast<std::uint16_t>((c[0] >> 3) | ((c[1] >> 3) << 5) | ((c[2] >> 3) << 10));
    }
    ASSERT_EQ(scenes::difference(got, want), "")
        << e.x0 << "," << e.y0 << " to " << e.x1 << "," << e.y1;
  }
}

}  // namespace
}  // namespace line_test
}  // namespace qel_gpu::raster
