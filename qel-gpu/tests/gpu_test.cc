/*
 * Drives a Gpu through its two command ports and checks registers, receiver state and video memory
 * afterwards. GP0 words gather in partial until command_length is reached, then run; loads and
 * polylines instead switch receiver to a state that takes further words until the size is met or a
 * terminator arrives. GP1 words act at once and can drop whatever is half done. Many tests end by
 * sending one more command, which shows that the word stream is still in step. Random tests use
 * fixed seeds and compare with a simple model or a second Gpu.
 */
#include "qel_gpu/gpu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <random>
#include <vector>

namespace qel_gpu {
namespace gpu_test {
namespace {

using raster::kVramHeight;
using raster::kVramWidth;

// Hands words over one at a time, so a command may be left half assembled on purpose; runs of
// words take the separate path through write_gp0_words.
void feed(Gpu& gpu, std::initializer_list<std::uint32_t> words) {
  for (std::uint32_t w : words) {
    gpu.write_gp0(w);
  }
}

std::uint16_t at(Gpu& gpu, int x, int y) { return gpu.pixels.deref()[y * kVramWidth + x]; }

// Packs two 11-bit fields, keeping negatives in two's complement: -100 becomes 0x79C. It also
// serves for size words, whose fields start at the same bits.
std::uint32_t xy(int x, int y) {
  return (static_cast<std::uint32_t>(x) & 0x7FF) | (static_cast<std::uint32_t>(y) & 0x7FF) << 16;
}

// A GPU drawing anywhere in video memory.
Gpu open_gpu() {
  // Opens the drawing area to (0, 0)-(1023, 511), both corners included, since polygons,
  // rectangles and lines are clipped to it.
  Gpu gpu;
  feed(gpu, {0xE3000000, 0xE4000000 | 1023 | 511 << 10});
  return gpu;
}

// Scans all of video memory, so a stray pixel anywhere spoils an expected count.
int count_value(Gpu& gpu, std::uint16_t value) {
  int n = 0;
  for (std::uint16_t p : gpu.pixels.deref()) {
    n += p == value;
  }
  return n;
}

// A polygon's length follows from its bits: 0x3C is one command word, four positions, four texture
// words and three further colours, 12 in all. For polylines (0x48, 0x58) only the first segment
// counts, and for loads (0xA0) only the header, because the receiver takes what follows.
TEST(CommandLength, FollowsTheFirstWord) {
  const struct {
    std::uint32_t command;
    std::size_t words;
  } cases[] = {
      {0x02, 3},  {0x20, 4}, {0x28, 5}, {0x24, 7}, {0x2C, 9}, {0x30, 6}, {0x38, 8}, {0x34, 9},
      {0x3C, 12}, {0x40, 3}, {0x48, 3}, {0x50, 4}, {0x58, 4}, {0x60, 3}, {0x64, 4}, {0x68, 2},
      {0x6C, 3},  {0x70, 2}, {0x78, 2}, {0x7C, 3}, {0x80, 4}, {0x9F, 4}, {0xA0, 3}, {0xC0, 3},
      {0xDF, 3},  {0x00, 1}, {0x01, 1}, {0x1F, 1}, {0xE1, 1}, {0xE6, 1}, {0xFF, 1}, {0x03, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(command_length(c.command << 24), c.words) << std::hex << c.command;
  }
}

TEST(Gpu, PowerOnState) {
  Gpu gpu;
  EXPECT_TRUE(gpu.display_disabled);
  // 0x200 in the low 12 bits and 0xC00 above them; the vertical value below is 16 and 256 split at
  // bit 10.
  EXPECT_EQ(gpu.horizontal_range, 0xC00200u);
  EXPECT_EQ(gpu.vertical_range, 0x40010u);
  EXPECT_TRUE(gpu.pixels.materialised());
  EXPECT_FALSE(gpu.pixels.unchanged_since.has_value());
  EXPECT_GE(gpu.partial.capacity(), 16u);
  EXPECT_TRUE(std::holds_alternative<AwaitCommand>(gpu.receiver));
  EXPECT_FALSE(gpu.tracing());
  // 0x80000 is 1024 * 512, so every pixel starts at zero.
  EXPECT_EQ(count_value(gpu, 0), 0x80000);
}

TEST(Gpu, EnvironmentCommandsMaskTheirRegisters) {
  Gpu gpu;
  // All parameter bits are set, so what remains in each register is its mask: 14 bits for the draw
  // mode, 20 for the window, 19 for each corner, 22 for the offset and 2 for the mask setting.
  feed(gpu, {0xE1FFFFFF, 0xE2FFFFFF, 0xE3FFFFFF, 0xE4FFFFFF, 0xE5FFFFFF, 0xE6FFFFFF});
  EXPECT_EQ(gpu.draw_mode, 0x3FFFu);
  EXPECT_EQ(gpu.texture_window, 0xFFFFFu);
  EXPECT_EQ(gpu.area_top_left, 0x7FFFFu);
  EXPECT_EQ(gpu.area_bottom_right, 0x7FFFFu);
  EXPECT_EQ(gpu.drawing_offset, 0x3FFFFFu);
  EXPECT_EQ(gpu.mask_setting, 3u);
}

TEST(Gpu, IgnoredCommandsChangeNothing) {
  Gpu gpu;
  for (std::uint32_t c : {0x00u, 0x01u, 0x03u, 0x1Eu, 0xE0u, 0xE7u, 0xFFu}) {
    // Parameters of all ones would leave a trace if one of these were decoded as a register write,
    // and an empty partial shows that each took just one word.
    gpu.write_gp0(c << 24 | 0xFFFFFF);
  }
  EXPECT_EQ(gpu.draw_mode, 0u);
  EXPECT_TRUE(gpu.partial.empty());
  EXPECT_EQ(count_value(gpu, 0), 0x80000);
}

TEST(Gpu, InterruptRequestAndAcknowledge) {
  Gpu gpu;
  feed(gpu, {0x1F000000});
  EXPECT_TRUE(gpu.irq);
  gpu.write_gp1(0x02000000);
  EXPECT_FALSE(gpu.irq);
}

TEST(Fill, RoundsAndWraps) {
  const struct {
    std::uint32_t x, width, height;
    std::int32_t first, last;  // filled columns of row 10 (first > last: wraps)
    // The start rounds down to a multiple of 16 and the width rounds up: 1000 becomes 992, and 992
    // + 64 = 1056 wraps so that column 31 is the last one filled. A width of 1015 rounds up to the
    // full 1024.
    int count;
  } cases[] = {
      {0, 0, 4, 0, 0, 0},              // width 0
      {0, 1, 4, 0, 15, 16 * 4},        // width 1 fills 16 columns
      {1000, 64, 2, 992, 31, 64 * 2},  // wraps at column 1024
      {5, 20, 0, 0, 0, 0},             // height 0
      {0, 1015, 1, 0, 1023, 1024},     // 1009-1023 give 1024
  };
  for (const auto& c : cases) {
    Gpu gpu;
    feed(gpu, {0xE6000001, 0xE3000000 | 100, 0xE5000000 | 50});  // none of these apply
    // Red and blue at 0xFF with no green become 0x001F | 0x7C00 = 0x7C1F.
    feed(gpu, {0x02FF0000 | 0x00FF, c.x | 10u << 16, c.width | c.height << 16});
    EXPECT_EQ(count_value(gpu, 0x7C1F), c.count) << c.x << " " << c.width;
    if (c.count > 0 && c.first <= c.last) {
      EXPECT_EQ(at(gpu, c.first, 10), 0x7C1F);
      EXPECT_EQ(at(gpu, c.last, 10), 0x7C1F);
    }
    if (c.count > 0 && c.first > c.last) {
      EXPECT_EQ(at(gpu, c.first, 10), 0x7C1F);
      EXPECT_EQ(at(gpu, c.last, 10), 0x7C1F);
      // The columns between the two wrapped parts must stay black: 32 just after the end and 991
      // just before the start.
      EXPECT_EQ(at(gpu, c.last + 1, 10), 0);
      EXPECT_EQ(at(gpu, c.first - 1, 10), 0);
    }
  }
}

TEST(Fill, WrapsAtTheBottomRow) {
  Gpu gpu;
  // Red 0x10 shifted right by three is 2. Four rows from 510 cover 510, 511, 0 and 1.
  feed(gpu, {0x02000010, 0u | 510u << 16, 16u | 4u << 16});
  EXPECT_EQ(at(gpu, 0, 510), 0x0002);
  EXPECT_EQ(at(gpu, 0, 511), 0x0002);
  EXPECT_EQ(at(gpu, 0, 0), 0x0002);
  EXPECT_EQ(at(gpu, 0, 1), 0x0002);
  EXPECT_EQ(at(gpu, 0, 2), 0);
}

// The words of one polygon in the command's own layout: colours of later vertices (shaded),
// positions, texture words (textured, the second carrying the page).
std::vector<std::uint32_t> polygon_words(std::uint32_t command, std::uint32_t colour) {
  const bool textured = (command & 4) != 0, gouraud = (command & 0x10) != 0;
  const int corners[4][2] = {{200, 200}, {216, 200}, {200, 216}, {216, 216}};
  std::vector<std::uint32_t> words{command << 24 | colour};
  for (int k = 0; k < ((command & 8) != 0 ? 4 : 3); ++k) {
    // The first vertex has its colour in the command word, so only later ones carry their own.
    if (gouraud && k > 0) {
      words.push_back(colour);
    }
    words.push_back(xy(corners[k][0], corners[k][1]));
    if (textured) {
      // The second vertex's upper half selects the 15-bit page at the origin. The texture columns
      // run 0, 2, 4, 6, so they stay inside the 64 by 64 block the caller fills.
      words.push_back((k == 1 ? 0x0100u << 16 : 0) | static_cast<std::uint32_t>(2 * k));
    }
  }
  return words;
}

TEST(Polygon, EveryLayoutDecodes) {
  for (std::uint32_t command = 0x20; command < 0x40; ++command) {
    Gpu gpu = open_gpu();
    feed(gpu, {0x02FFFFFF, 0, 64 | 64 << 16});  // texels 0x7FFF on page 0
    const std::vector<std::uint32_t> words = polygon_words(command, 0x0000FF);
    // Ties the layout built here to the decoder's own length; a mismatch would leave the polygon
    // unfinished or spill words into the next command.
    ASSERT_EQ(words.size(), command_length(words[0])) << std::hex << command;
    for (std::uint32_t w : words) {
      gpu.write_gp0(w);
    }
    const bool textured = (command & 4) != 0, raw = (command & 1) != 0;
    // White texels tinted by pure red lose green and blue and come out as 0x001F, while raw texels
    // ignore the colour and stay 0x7FFF.
    const std::uint16_t expected = !textured ? 0x001F : raw ? 0x7FFF : 0x001F;
    const bool semi = (command & 2) != 0;
    if (!semi) {
      EXPECT_EQ(at(gpu, 201, 201), expected) << std::hex << command;
      // (214, 214) lies beyond the first triangle's diagonal, so only the quad's second triangle
      // can reach it.
      EXPECT_EQ(at(gpu, 214, 214), (command & 8) != 0 ? expected : 0) << std::hex << command;
    } else {
      // Blending makes the exact value depend on the mode, so this only asks that something was
      // drawn.
      EXPECT_NE(at(gpu, 201, 201), 0) << std::hex << command;
    }
    EXPECT_EQ(at(gpu, 199, 201), 0) << std::hex << command;
  }
}

TEST(Polygon, FlatTriangleUsesOffsetAndArea) {
  Gpu gpu = open_gpu();
  // The x offset is in the low 11 bits and y starts at bit 11, so vertex (0, 0) lands at (10, 20).
  feed(gpu, {0xE5000000 | 10 | 20 << 11});
  feed(gpu, {0x200000FF, xy(0, 0), xy(8, 0), xy(0, 8)});
  EXPECT_EQ(at(gpu, 10, 20), 0x001F);
  EXPECT_EQ(at(gpu, 9, 20), 0);
  EXPECT_EQ(at(gpu, 10, 19), 0);
}

TEST(Polygon, NegativeVertexCoordinatesAreSignExtended) {
  Gpu gpu = open_gpu();
  feed(gpu, {0xE5000000 | 100 | 100 << 11});
  // The offset of 100 brings -100 back to 0. Read as unsigned, the field 0x79C would be 1948, far
  // off the area.
  feed(gpu, {0x200000FF, xy(-100, -100), xy(-90, -100), xy(-100, -90)});
  EXPECT_EQ(at(gpu, 0, 0), 0x001F);
}

TEST(Polygon, QuadDrawsTwoTrianglesSharingAnEdgeOnce) {
  Gpu gpu = open_gpu();
  feed(gpu, {0xE1000000 | 0x20, 0xE6000000});  // blend B + F
  // Semi-transparent additive quad over black: a pixel covered twice would double.
  feed(gpu, {0x2A000008, xy(0, 0), xy(16, 0), xy(0, 16), xy(16, 16)});
  // Colour 8 is one step in five bits, so a pixel drawn once holds 1. A diagonal pixel drawn twice
  // would hold 2 and one left out 0, and either would bring the count below 16 * 16 = 256.
  EXPECT_EQ(count_value(gpu, 0x0001), 256);
}

TEST(Polygon, ShadedTexturedQuadCompletesOnItsTwelfthWord) {
  Gpu gpu = open_gpu();
  const std::uint32_t words[] = {0x3C808080, xy(0, 0), 0, 0x808080, xy(4, 0), 0,
                                 0x808080,   xy(0, 4), 0, 0x808080, xy(4, 4)};
  for (std::uint32_t w : words) {
    gpu.write_gp0(w);
  }
  // Eleven words are held back; the twelfth, the last vertex's texture word, makes the command run
  // and empties the buffer.
  EXPECT_EQ(gpu.partial.size(), 11u);
  gpu.write_gp0(0);
  EXPECT_TRUE(gpu.partial.empty());
}

TEST(Polygon, TexturePageWordPersistsButRectanglesDoNotChangeIt) {
  Gpu gpu = open_gpu();
  feed(gpu, {0xE1000000 | 0x3600});   // dither, drawing to display, flips
  const std::uint32_t page = 0x0905;  // page x 5, 4-bit, texture disable
  feed(gpu, {0x24808080, xy(0, 0), 0, xy(1, 0), page << 16, xy(0, 1), 0});
  // Only the bits in 0x9FF come from the polygon's page word, and the others survive: 0x3600 |
  // 0x905 = 0x3F05.
  EXPECT_EQ(gpu.draw_mode, 0x3600u | (page & 0x9FF));
  // The upper half of a rectangle's texture word is its palette, so 0x7FFF there must not reach
  // the draw mode.
  feed(gpu, {0x64808080, xy(0, 0), 0x7FFF0000, 4 | 4 << 16});
  EXPECT_EQ(gpu.draw_mode, 0x3600u | (page & 0x9FF));
}

// A polygon whose vertices all lie off one side of the drawing area draws nothing, yet takes
// its texture page as one on the area does; one across an edge draws inside it only.
TEST(Polygon, OffTheDrawingAreaItDrawsNothingButTakesItsPage) {
  struct Case {
    const char* name;
    int x, y;  // the polygon's first corner, before the drawing offset
    bool quad, gouraud;
    bool draws;
  };
  // With the offset, "left" covers columns 90 to 96, short of 100, and "right" starts at 200, one
  // past the edge. "Across the left edge" starts at 97 and reaches in, and "from the right edge
  // on" starts at 199, the last column inside.
  const Case cases[] = {
      {"left", 80, 100, false, false, false},
      {"right", 190, 100, false, false, false},
      {"above", 120, 70, false, false, false},
      {"below", 120, 180, false, false, false},
      {"shaded quad left", 80, 100, true, true, false},
      {"quad below", 120, 180, true, false, false},
      {"across the left edge", 87, 100, false, false, true},
      {"from the right edge on", 189, 100, false, false, true},
      {"from the bottom edge on", 120, 179, true, false, true},
      {"shaded quad across the bottom edge", 120, 177, true, true, true},
  };
  constexpr std::uint32_t kPage = 0x0105;  // page x 5 (320), 15-bit
  for (const Case& c : cases) {
    Gpu gpu = open_gpu();
    for (int y = 0; y < 8; ++y) {
      // Paints the page's first texels white. They lie outside the drawing area, and a polygon
      // pixel that is drawn then differs from the black beneath it.
      for (int x = 0; x < 8; ++x) gpu.pixels.pixels_mut()[y * kVramWidth + 320 + x] = 0x7FFF;
    }
    // The area (100, 100)-(199, 199), the offset (10, 20), the draw mode's page another.
    feed(gpu, {0xE1000003, 0xE3000000 | 100 | 100 << 10, 0xE4000000 | 199 | 199 << 10,
               0xE5000000 | 10 | 20 << 11});
    // Taken after the setup, so any later difference comes from the polygon alone.
    const std::vector<std::uint16_t> before(gpu.pixels.deref().begin(), gpu.pixels.deref().end());
    const int corners[4][2] = {{0, 0}, {6, 0}, {0, 6}, {6, 6}};
    std::vector<std::uint32_t> words;
    for (int k = 0; k < (c.quad ? 4 : 3); ++k) {
      if (k == 0) {
        // Bit 27 adds the fourth corner and bit 28 the per-vertex colours, turning 0x25 into 0x2D,
        // 0x35 or 0x3D.
        words.push_back(0x25808080 | (c.quad ? 1u << 27 : 0) | (c.gouraud ? 1u << 28 : 0));
      } else if (c.gouraud) {
        words.push_back(0x808080);
      }
      words.push_back(xy(c.x + corners[k][0], c.y + corners[k][1]));
      words.push_back(k == 1 ? kPage << 16 : 0);
    }
    for (std::uint32_t w : words) gpu.write_gp0(w);
    // The mode began at page 3, so finding kPage shows the page was taken even where nothing was
    // drawn.
    EXPECT_EQ(gpu.draw_mode, kPage) << c.name;
    int inside = 0, outside = 0;
    const auto after = gpu.pixels.deref();
    for (int y = 0; y < kVramHeight; ++y) {
      for (int x = 0; x < kVramWidth; ++x) {
        if (after[y * kVramWidth + x] == before[y * kVramWidth + x]) continue;
        (x >= 100 && x <= 199 && y >= 100 && y <= 199 ? inside : outside) += 1;
      }
    }
    EXPECT_EQ(outside, 0) << c.name;
    EXPECT_EQ(inside > 0, c.draws) << c.name << ": " << inside << " pixels drawn";
  }
}

TEST(Polygon, TextureDisableNeedsPermission) {
  Gpu gpu = open_gpu();
  gpu.pixels.pixels_mut()[0] = 0x7FFF;  // texel (0, 0) of page 0, 15-bit
  // Bit 0x800 asks for textures to be disabled, but without GP1 0x09 the request has no effect and
  // the white texel is drawn.
  feed(gpu, {0xE1000000 | 0x100 | 0x800});
  const auto draw = [&gpu] {
    feed(gpu, {0x2D0000FF, xy(100, 100), 0, xy(104, 100), 0x0900u << 16, xy(100, 104), 0,
               xy(104, 104), 0});
  };
  draw();
  EXPECT_EQ(at(gpu, 100, 100), 0x7FFF);
  gpu.write_gp1(0x09000001);
  // The mode is sent again once permission is given, and now the same polygon comes out in its
  // flat red.
  feed(gpu, {0xE1000000 | 0x100 | 0x800});
  draw();
  EXPECT_EQ(at(gpu, 100, 100), 0x001F);
}

TEST(Polygon, TooLargeIsDropped) {
  Gpu gpu = open_gpu();
  // A span of 1024 columns is one past the limit, and the whole triangle is dropped rather than
  // clipped.
  feed(gpu, {0x200000FF, xy(0, 0), xy(1024, 0), xy(0, 10)});
  EXPECT_EQ(count_value(gpu, 0), 0x80000);
}

TEST(Rectangle, FixedAndVariableSizes) {
  const struct {
    std::uint32_t command;
    std::uint32_t size;
    int count;
  } cases[] = {
      {0x68, 0, 1},
      {0x70, 0, 64},
      {0x78, 0, 256},
      {0x60, 5 | 3 << 16, 15},
      {0x60, 0 | 3 << 16, 0},
      {0x60, 5 | 0 << 16, 0},
      {0x60, 0xFFFFFFFF, 1023 * 511},
  };
  for (const auto& c : cases) {
    Gpu gpu = open_gpu();
    gpu.write_gp0(c.command << 24 | 0x0000FF);
    gpu.write_gp0(xy(0, 0));
    // Bits 3 and 4 of the command choose the size; only when both are clear does a size word
    // follow.
    if ((c.command & 0x18) == 0) {
      gpu.write_gp0(c.size);
    }
    EXPECT_EQ(count_value(gpu, 0x001F), c.count) << std::hex << c.command;
  }
}

TEST(Rectangle, ClippedToTheDrawingArea) {
  Gpu gpu;
  feed(gpu, {0xE3000000 | 10 | 10 << 10, 0xE4000000 | 13 | 12 << 10});
  feed(gpu, {0x780000FF, xy(0, 0)});
  // Both corners belong to the area: columns 10 to 13 and rows 10 to 12 of the 16 by 16 square
  // remain.
  EXPECT_EQ(count_value(gpu, 0x001F), 4 * 3);
  EXPECT_EQ(at(gpu, 10, 10), 0x001F);
  EXPECT_EQ(at(gpu, 13, 12), 0x001F);
}

TEST(Rectangle, TexturedWithFlips) {
  Gpu gpu = open_gpu();
  raster::Vram vram = gpu.pixels.pixels_mut();
  for (int k = 0; k < 4; ++k) {
    vram[k] = static_cast<std::uint16_t>(0x100 + k);               // texels (k, 0), 15-bit page 0
    vram[k * kVramWidth] = static_cast<std::uint16_t>(0x200 + k);  // texels (0, k)
  }
  // Texel (0, 0) belongs to both the row and the column, so it gets a value of its own and the
  // flipped checks start at k = 1.
  vram[0] = 0x300;
  feed(gpu, {0xE1000100 | 0x1000});  // x-flip
  // Flipped, the texture column counts down from 3: pixel 200 + i reads texel 3 - i, so texel k
  // lands at 200 + 3 - k. The raw command keeps texel values unchanged.
  feed(gpu, {0x65808080, xy(200, 200), 3, 4 | 1 << 16});
  for (int k = 1; k < 4; ++k) {
    EXPECT_EQ(at(gpu, 200 + 3 - k, 200), 0x100 + k);
  }
  feed(gpu, {0xE1000100 | 0x2000});  // y-flip
  // The starting texture row sits in the word's second byte, here 3, and counts down in the same
  // way.
  feed(gpu, {0x65808080, xy(300, 200), 3 << 8, 1 | 4 << 16});
  for (int k = 1; k < 4; ++k) {
    EXPECT_EQ(at(gpu, 300, 200 + 3 - k), 0x200 + k);
  }
  feed(gpu, {0xE1000100});  // neither: the texture runs forwards
  feed(gpu, {0x65808080, xy(400, 200), 0, 4 | 1 << 16});
  EXPECT_EQ(at(gpu, 400, 200), 0x300);
  EXPECT_EQ(at(gpu, 403, 200), 0x103);
}

TEST(Line, FlatAndShaded) {
  Gpu gpu = open_gpu();
  feed(gpu, {0x400000FF, xy(0, 0), xy(3, 0)});
  // Both ends of a line are drawn, so this one is four pixels long.
  for (int x = 0; x <= 3; ++x) {
    EXPECT_EQ(at(gpu, x, 0), 0x001F);
  }
  feed(gpu, {0x50000000, xy(0, 5), 0x0000F8, xy(2, 5)});
  EXPECT_EQ(at(gpu, 0, 5), 0);
  // Halfway from 0 to 0xF8 the red is 0x7C, which is 15 in five bits.
  EXPECT_EQ(at(gpu, 1, 5), 0x000F);
  EXPECT_EQ(at(gpu, 2, 5), 0x001F);
}

TEST(Line, FlatPolylineEndsOnTheTerminator) {
  Gpu gpu = open_gpu();
  feed(gpu, {0x480000FF, xy(0, 0), xy(4, 0)});
  // The first three words draw one segment and leave the receiver waiting for more vertices.
  EXPECT_TRUE(std::holds_alternative<Polyline>(gpu.receiver));
  feed(gpu, {xy(4, 4), 0x55555555});
  EXPECT_TRUE(std::holds_alternative<AwaitCommand>(gpu.receiver));
  // The first segment has five pixels and the second adds four, since they share (4, 0).
  EXPECT_EQ(count_value(gpu, 0x001F), 5 + 4);
  // Taken as a command only if the terminator really ended the polyline; read as a vertex it would
  // draw a line instead.
  feed(gpu, {0x68000010, xy(20, 20)});
  EXPECT_EQ(at(gpu, 20, 20), 0x0002);
}

TEST(Line, ShadedPolylineTakesATerminatorInAVertexPlaceAsAVertex) {
  Gpu gpu = open_gpu();
  feed(gpu, {0x580000FF, xy(0, 0), 0x0000FF, xy(2, 0)});
  // A shaded polyline alternates colour and vertex, and the terminator counts only where a colour
  // is due.
  feed(gpu, {0x0000FF, 0x50005000});  // in the vertex place: a vertex
  EXPECT_TRUE(std::holds_alternative<Polyline>(gpu.receiver));
  EXPECT_EQ(std::get<Polyline>(gpu.receiver).vertex, 0x50005000u);
  feed(gpu, {0x55555555});
  EXPECT_TRUE(std::holds_alternative<AwaitCommand>(gpu.receiver));
}

TEST(Line, TooLongIsDropped) {
  Gpu gpu = open_gpu();
  // The ends are 1200 columns apart, so the line is dropped whole, including the part that would
  // cross the area.
  feed(gpu, {0x400000FF, xy(-600, 0), xy(600, 0)});
  EXPECT_EQ(count_value(gpu, 0), 0x80000);
}

TEST(Copy, EqualPositionsNeedTheMaskBit) {
  Gpu gpu;
  gpu.pixels.pixels_mut()[5 * kVramWidth + 5] = 0x1234;
  feed(gpu, {0x80000000, xy(5, 5), xy(5, 5), 2 | 2 << 16});
  EXPECT_EQ(at(gpu, 5, 5), 0x1234);
  feed(gpu, {0xE6000001, 0x80000000, xy(5, 5), xy(5, 5), 2 | 2 << 16});
  // Mask bit 0 forces bit 15 on: 0x1234 becomes 0x9234 and the black pixels 0x8000. (7, 7) lies
  // just outside the 2 by 2 block.
  EXPECT_EQ(at(gpu, 5, 5), 0x9234);
  EXPECT_EQ(at(gpu, 6, 6), 0x8000);
  EXPECT_EQ(at(gpu, 7, 7), 0);
}

TEST(Copy, OverlapsCopyRowByRow) {
  Gpu gpu;
  raster::Vram vram = gpu.pixels.pixels_mut();
  for (int x = 0; x < 8; ++x) {
    vram[x] = static_cast<std::uint16_t>(x + 1);
  }
  // Horizontal overlap: the row is read whole before it is written.
  feed(gpu, {0x80000000, xy(0, 0), xy(2, 0), 8 | 1 << 16});
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(at(gpu, x + 2, 0), x + 1);
  }
  // Downward overlap: rows already written are read again.
  feed(gpu, {0x80000000, xy(2, 0), xy(2, 1), 1 | 3 << 16});
  // The 1 at (2, 0) is carried down a row at a time, each row reading what the last one wrote. A
  // copy from a snapshot would leave row 3 black.
  EXPECT_EQ(at(gpu, 2, 3), 1);
}

TEST(Copy, SizeWordsWrap) {
  Gpu gpu;
  raster::Vram vram = gpu.pixels.pixels_mut();
  for (int x = 0; x < 1024; ++x) {
    vram[x] = static_cast<std::uint16_t>(x);
  }
  // The width field 0x800 wraps to 1024 and the height is 1, so row 2 stays untouched. A size word
  // of 0 means 1024 by 512.
  feed(gpu, {0x80000000, xy(0, 0), xy(0, 1), 0x00010800});
  EXPECT_EQ(at(gpu, 1023, 1), 1023);
  EXPECT_EQ(at(gpu, 1, 1), 1);
  EXPECT_EQ(at(gpu, 1, 2), 0);
  feed(gpu, {0x80000000, xy(0, 0), xy(512, 0), 0});  // the whole memory, wrapping
  EXPECT_EQ(at(gpu, 512, 0), 0);
  // Source column 512 goes to column 1024, which wraps to 0.
  EXPECT_EQ(at(gpu, 0, 0), 512);
}

TEST(Copy, MaskCheckKeepsMaskedPixels) {
  Gpu gpu;
  raster::Vram vram = gpu.pixels.pixels_mut();
  vram[0] = 0x0011;
  vram[1] = 0x0022;
  vram[11] = 0x8000;
  // Mask bit 1 protects destination pixels that have bit 15 set, so only the first of the two is
  // written.
  feed(gpu, {0xE6000002, 0x80000000, xy(0, 0), xy(10, 0), 2 | 1 << 16});
  EXPECT_EQ(at(gpu, 10, 0), 0x0011);
  EXPECT_EQ(at(gpu, 11, 0), 0x8000);
}

// Random rectangles over random memory, wrapping either edge, overlapping or not, under every
// mask setting, against a pixel-by-pixel copy through one row buffer.
TEST(Copy, EveryRectangleAgreesWithAPixelByPixelCopy) {
  std::mt19937 random(11);
  const auto between = [&random](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  Gpu gpu;
  raster::Vram vram = gpu.pixels.pixels_mut();
  // The model's own copy of memory, carried through all 300 copies alongside the GPU's.
  std::vector<std::uint16_t> want(raster::kVramPixels);
  for (std::size_t i = 0; i < want.size(); ++i) {
    want[i] = vram[i] = static_cast<std::uint16_t>(random());
  }
  for (int i = 0; i < 300; ++i) {
    const std::uint32_t mask = between(0, 3);
    const int sx = between(0, 1023), sy = between(0, 511);
    const bool near = between(0, 1) == 0;  // overlapping, or at the same place
    const int dx = near ? (sx + between(-3, 3)) & 1023 : between(0, 1023);
    const int dy = near ? (sy + between(-2, 2)) & 511 : between(0, 511);
    // About one copy in ten is nearly a full row wide, which makes wrapping at the right edge
    // almost certain.
    const int w = between(0, 9) == 0 ? between(1000, 1024) : between(1, 120);
    const int h = between(1, 40);
    feed(gpu, {0xE6000000 | mask, 0x80000000, xy(sx, sy), xy(dx, dy),
               static_cast<std::uint32_t>(w) | static_cast<std::uint32_t>(h) << 16});
    // A copy onto itself changes nothing unless the forced bit is on, so the model skips it.
    if (!(sx == dx && sy == dy && (mask & 1) == 0)) {
      // Reading the row whole before writing handles sideways overlap, while rows already written
      // may be read again, as the GPU is expected to do.
      std::vector<std::uint16_t> row(w);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          row[x] = want[((sy + y) & 511) * kVramWidth + ((sx + x) & 1023)];
        }
        for (int x = 0; x < w; ++x) {
          std::uint16_t& p = want[((dy + y) & 511) * kVramWidth + ((dx + x) & 1023)];
          // Protection looks at the pixel being replaced, before the forced bit is added to the
          // new value.
          if ((mask & 2) == 0 || (p & 0x8000) == 0) {
            p = static_cast<std::uint16_t>(row[x] | ((mask & 1) != 0 ? 0x8000 : 0));
          }
        }
      }
    }
    const auto got = gpu.pixels.deref();
    // Comparing all of memory also catches writes outside the rectangle. It stops at the first
    // mismatch, since every later copy would build on it.
    ASSERT_TRUE(std::equal(want.begin(), want.end(), got.begin()))
        << "copy " << i << " from " << sx << "," << sy << " to " << dx << "," << dy << " size " << w
        << "x" << h << " mask " << mask;
  }
}

TEST(Load, ThreePixelsUseTwoWords) {
  Gpu gpu;
  // Three pixels round up to two words, and the spare half 0x9999 must be thrown away, which the
  // zero at (1, 511) confirms.
  feed(gpu, {0xA0000000, xy(1022, 511), 3 | 1 << 16, 0x22221111, 0x99993333});
  EXPECT_TRUE(std::holds_alternative<AwaitCommand>(gpu.receiver));
  EXPECT_EQ(at(gpu, 1022, 511), 0x1111);
  EXPECT_EQ(at(gpu, 1023, 511), 0x2222);
  EXPECT_EQ(at(gpu, 0, 511), 0x3333);  // wraps within the row
  EXPECT_EQ(at(gpu, 1, 511), 0);
  // Raises the interrupt only if the load ended where it should and this word was read as a
  // command.
  feed(gpu, {0x1F000000});
  EXPECT_TRUE(gpu.irq);
}

TEST(Load, WordRunsLeaveTheRestAsCommands) {
  Gpu gpu;
  const std::uint32_t run[] = {0xA0000000, xy(0, 0),   2 | 2 << 16,
                               0x00020001, 0x00040003, 0x1F000000};
  gpu.write_gp0_words(run);
  EXPECT_EQ(at(gpu, 1, 1), 4);
  EXPECT_TRUE(gpu.irq);
  Transfer t{0, 0, 4, 1, 0};
  const std::uint32_t pixels[] = {0x11, 0x22, 0x33};
  // A 4 by 1 transfer needs two words, so the third is left for the caller; the index counts
  // pixels and stops at 4.
  EXPECT_EQ(gpu.load_image_words(t, pixels), 2u);
  EXPECT_EQ(t.index, 4u);
}

TEST(Load, RunsOfAnyLengthMatchWordByWord) {
  std::vector<std::uint32_t> data(8);  // 5 x 3 pixels: 15 halves, the last word half used
  for (std::size_t i = 0; i < data.size(); ++i) {
    data[i] = static_cast<std::uint32_t>((0x100 + 2 * i) | (0x101 + 2 * i) << 16);
  }
  Gpu by_word;
  // Starting at (1021, 511), the rectangle wraps at both the right and the bottom edge.
  feed(by_word, {0xA0000000, xy(1021, 511), 5 | 3 << 16});
  for (std::uint32_t w : data) {
    by_word.write_gp0(w);
  }
  // Rows of five pixels take two and a half words, so these cuts fall in different places within a
  // row; 8 leaves the second run empty.
  for (std::size_t split : {1u, 2u, 3u, 7u, 8u}) {
    Gpu by_run;
    feed(by_run, {0xA0000000, xy(1021, 511), 5 | 3 << 16});
    by_run.write_gp0_words(std::span(data).first(split));
    by_run.write_gp0_words(std::span(data).subspan(split));
    const auto a = by_word.pixels.deref();
    const auto b = by_run.pixels.deref();
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin())) << split;
  }
  EXPECT_EQ(at(by_word, 1021, 511), 0x0100);
  EXPECT_EQ(at(by_word, 1, 511), 0x0104);   // the fifth pixel wraps to column 1
  EXPECT_EQ(at(by_word, 1021, 0), 0x0105);  // the second row wraps to row 0
  // The last pixel, number 14, is at column 1025 and row 513, which wrap to (1, 1).
  EXPECT_EQ(at(by_word, 1, 1), 0x010E);
  EXPECT_TRUE(std::holds_alternative<AwaitCommand>(by_word.receiver));
}

// Rows that fit are copied whole and rows at the edge wrap: either way each pixel lands in order,
// with the mask setting's forced bit and its protection.
TEST(Load, EachPixelLandsInOrderWithTheMaskSetting) {
  std::vector<std::uint32_t> data(8);  // 5 x 3 pixels, 0x100 + n
  for (std::size_t i = 0; i < data.size(); ++i) {
    data[i] = static_cast<std::uint32_t>((0x100 + 2 * i) | (0x101 + 2 * i) << 16);
  }
  // From column 4 each row fits; from 1020 the fifth pixel wraps to column 0.
  for (std::uint32_t x : {4u, 1020u}) {
    for (std::uint32_t mask = 0; mask < 4; ++mask) {
      for (std::size_t split : {1u, 3u, 8u}) {
        Gpu gpu;
        // A pixel with bit 15 set waits under the load's second pixel, n = 1, and survives only
        // when mask bit 1 is on.
        gpu.pixels.pixels_mut()[510 * kVramWidth + x + 1] = 0x8001;
        feed(gpu, {0xE6000000 | mask, 0xA0000000, xy(x, 510), 5 | 3 << 16});
        gpu.write_gp0_words(std::span(data).first(split));
        gpu.write_gp0_words(std::span(data).subspan(split));
        for (std::uint32_t n = 0; n < 15; ++n) {
          const std::uint32_t column = (x + n % 5) & 1023, row = (510 + n / 5) & 511;
          const bool kept = n == 1 && (mask & 2) != 0;
          const std::uint32_t expected = kept ? 0x8001 : (0x100 + n) | ((mask & 1) ? 0x8000 : 0);
          EXPECT_EQ(at(gpu, column, row), expected) << x << " " << mask << " " << split << " " << n;
        }
        EXPECT_TRUE(std::holds_alternative<AwaitCommand>(gpu.receiver));
      }
    }
  }
}

// RAM read only through read_words: every block goes to the GPU through a copy of its words.
class CopiedRam final : public dma::Memory {
 public:
  explicit CopiedRam(std::span<const std::uint8_t> ram) : ram_(ram) {}
  std::uint32_t read_u32(std::uint32_t address) override { return ram_.read_u32(address); }
  // Always fills the caller's buffer, which gives the copying path that the in-place one is
  // compared with.
  void read_words(std::uint32_t address, std::span<std::uint32_t> out) override {
    ram_.read_words(address, out);
  }

 private:
  dma::Ram ram_;
};

// Uploads of odd and even widths, anywhere in RAM (across its end too), sent in blocks of any
// length: read in place they leave video memory and the transfer state as copied words do.
TEST(Load, BlocksReadInPlaceMatchCopiedWords) {
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> ram(dma::kRamBytes);
    for (std::uint8_t& b : ram) b = static_cast<std::uint8_t>(random());
    const std::uint32_t width = 1 + random() % 90, height = 1 + random() % 40;
    std::vector<std::uint32_t> words = {static_cast<std::uint32_t>(0xE6000000 | (random() & 3)),
                                        0xA0000000, xy(random() % 1024, random() % 512),
                                        width | height << 16};
    // An odd pixel count still takes a whole last word.
    const std::uint32_t pixel_words = (width * height + 1) / 2;
    for (std::uint32_t i = 0; i < pixel_words; ++i) words.push_back(random());
    // If the upload took one word too many or too few, this fill would be misread and its red
    // missing at the end.
    words.insert(words.end(), {0x020000F8, xy(16, 16), xy(32, 2)});  // a red fill
    // Seed 1 lies across RAM's end; the others anywhere.
    const std::uint32_t start = seed == 1 ? dma::kRamBytes - 4 * (pixel_words / 2)
                                          : 4 * (random() % (dma::kRamBytes / 4 - 4096));
    for (std::size_t i = 0; i < words.size(); ++i) {
      const std::uint32_t a = (start + 4 * static_cast<std::uint32_t>(i)) & dma::kWordMask;
      std::memcpy(ram.data() + a, &words[i], 4);
    }
    dma::Ram in_place(ram);
    CopiedRam copied(ram);
    Gpu a = open_gpu(), b = open_gpu();
    for (std::uint64_t done = 0; done < words.size();) {
      // Blocks of 1 to 600 words may end inside the header, the pixels or the fill.
      const std::uint64_t n = std::min<std::uint64_t>(1 + random() % 600, words.size() - done);
      // The address has its top bit set and is not wrapped here, so bringing it back into RAM is
      // left to the code being tested.
      const std::uint32_t from = 0x80000000 | (start + 4 * static_cast<std::uint32_t>(done));
      a.dma_block_write(in_place, from, n);
      b.dma_block_write(copied, from, n);
      done += n;
      // Compared after every block, so the unfinished transfer's state has to agree too, not just
      // the final picture.
      ASSERT_EQ(a.receiver, b.receiver) << seed << " after " << done;
      const auto va = a.pixels.deref();
      const auto vb = b.pixels.deref();
      ASSERT_TRUE(std::equal(va.begin(), va.end(), vb.begin())) << seed << " after " << done;
    }
    EXPECT_TRUE(std::holds_alternative<AwaitCommand>(a.receiver));
    EXPECT_EQ(at(a, 16, 16), 0x1F);
  }
}

TEST(Load, MaskSettingApplies) {
  Gpu gpu;
  gpu.pixels.pixels_mut()[1] = 0x8001;
  feed(gpu, {0xE6000003, 0xA0000000, xy(0, 0), 2 | 1 << 16, 0x00050004});
  // Both mask bits act at once: the first pixel gains bit 15, and the second, already marked,
  // keeps its old value.
  EXPECT_EQ(at(gpu, 0, 0), 0x8004);
  EXPECT_EQ(at(gpu, 1, 0), 0x8001);
}

TEST(Store, OnePixelThenTheLatch) {
  Gpu gpu;
  gpu.pixels.pixels_mut()[3 * kVramWidth + 7] = 0x4321;
  feed(gpu, {0xC0000000, xy(7, 3), 1 | 1 << 16});
  // A lone pixel fills the low half and the high half is zero. The transfer is then over, and
  // further reads repeat the last word.
  EXPECT_EQ(gpu.read_gpuread(), 0x4321u);
  EXPECT_FALSE(gpu.read_transfer.has_value());
  EXPECT_EQ(gpu.read_gpuread(), 0x4321u);
}

TEST(Store, ReadsWrapAndRunOnDuringOtherCommands) {
  Gpu gpu = open_gpu();
  raster::Vram vram = gpu.pixels.pixels_mut();
  vram[1023] = 1;
  vram[0] = 2;
  vram[kVramWidth + 1023] = 3;
  vram[kVramWidth] = 4;
  feed(gpu, {0xC0000000, xy(1023, 0), 2 | 2 << 16});
  EXPECT_EQ(gpu.read_gpuread(), 0x00020001u);
  feed(gpu, {0x68000000, xy(0, 1)});  // draws over a pixel still to be read
  // The 4 at (0, 1) has been drawn over with black, so the store reads memory as it goes and not
  // as it was when the command came.
  EXPECT_EQ(gpu.read_gpuread(), 0x00000003u);
  EXPECT_EQ(gpu.read_gpuread(), 0x00000003u);
}

TEST(Trace, WordAddressesFollowTheCommandBeingAssembled) {
  Gpu gpu;
  feed(gpu, {0x28000000, 0});
  gpu.set_trace(true);
  // Two words of the five had already arrived, and with no known source they are entered as
  // address 0 to keep one entry per held word.
  EXPECT_EQ(gpu.trace->word_addresses, (std::vector<std::uint32_t>{0, 0}));
  gpu.trace->word_source = 0x00012344;
  feed(gpu, {0, 0});
  EXPECT_EQ(gpu.trace->word_addresses, (std::vector<std::uint32_t>{0, 0, 0x12344, 0x12344}));
  feed(gpu, {0});
  // The fifth word completes the polygon, and the addresses are dropped along with its words.
  EXPECT_TRUE(gpu.trace->word_addresses.empty());
  feed(gpu, {0x20000000});
  // Both kinds of reset drop a half command, and its addresses must go with it; the full reset
  // still leaves tracing on.
  gpu.write_gp1(0x01000000);
  EXPECT_TRUE(gpu.trace->word_addresses.empty());
  feed(gpu, {0x20000000});
  gpu.write_gp1(0x00000000);
  EXPECT_TRUE(gpu.trace->word_addresses.empty());
  EXPECT_TRUE(gpu.tracing());
}

TEST(Trace, TurningOnAgainStartsAFreshTrace) {
  Gpu gpu;
  gpu.set_trace(true);
  gpu.trace->ops.push_back(trace::VBlank{});
  gpu.trace->cells = true;
  gpu.trace->fresh = false;
  gpu.set_trace(true);
  EXPECT_TRUE(gpu.trace->ops.empty());
  EXPECT_TRUE(gpu.trace->fresh);
  EXPECT_TRUE(gpu.trace->cells) << "the sampling mode carries over";
  gpu.set_trace(false);
  EXPECT_FALSE(gpu.tracing());
  // Turning off a trace that is already off must be harmless.
  gpu.set_trace(false);
  EXPECT_FALSE(gpu.tracing());
}

TEST(Gp1, ResetRestoresRegistersButNotMemory) {
  Gpu gpu;
  gpu.pixels.pixels_mut()[0] = 0x7FFF;
  feed(gpu, {0xE1000123, 0xE2000123, 0xE3000123, 0xE4000123, 0xE5000123, 0xE6000003, 0x1F000000});
  gpu.write_gp1(0x09000001);
  gpu.write_gp1(0x03000000);
  gpu.write_gp1(0x04000002);
  gpu.write_gp1(0x05000123);
  gpu.write_gp1(0x06000123);
  gpu.write_gp1(0x07000123);
  // Includes interlacing, without which the blank below would not make the field odd.
  gpu.write_gp1(0x08000027);
  // Puts 2 in the read latch, a value the reset is expected to keep.
  gpu.write_gp1(0x10000007);
  gpu.vblank();
  EXPECT_TRUE(gpu.odd_field);
  feed(gpu, {0xC0000000, 0, 0x00010001, 0x20000000});  // a store waiting, half a polygon
  gpu.write_gp1(0x00000000);
  Gpu fresh;
  EXPECT_EQ(gpu.draw_mode, 0u);
  EXPECT_EQ(gpu.texture_window, 0u);
  EXPECT_EQ(gpu.area_top_left, 0u);
  EXPECT_EQ(gpu.area_bottom_right, 0u);
  EXPECT_EQ(gpu.drawing_offset, 0u);
  EXPECT_EQ(gpu.mask_setting, 0u);
  EXPECT_EQ(gpu.dma_direction, 0u);
  EXPECT_EQ(gpu.display_start, 0u);
  EXPECT_EQ(gpu.horizontal_range, fresh.horizontal_range);
  EXPECT_EQ(gpu.vertical_range, fresh.vertical_range);
  EXPECT_EQ(gpu.display_mode, 0u);
  EXPECT_TRUE(gpu.display_disabled);
  EXPECT_FALSE(gpu.irq);
  EXPECT_FALSE(gpu.odd_field);
  EXPECT_TRUE(gpu.partial.empty());
  EXPECT_FALSE(gpu.read_transfer.has_value());
  // The texture permission, the read latch and video memory all outlive the reset.
  EXPECT_TRUE(gpu.texture_disable_allowed);
  EXPECT_EQ(gpu.gpuread, 2u);
  EXPECT_EQ(at(gpu, 0, 0), 0x7FFF);
}

TEST(Gp1, CommandBufferResetDropsLoadsAndHalfCommands) {
  Gpu gpu;
  // A 4 by 4 load needs eight words and gets one, so the receiver is still mid-load when the reset
  // comes.
  feed(gpu, {0xA0000000, 0, 4 | 4 << 16, 0x00010001});
  gpu.write_gp1(0x01000000);
  EXPECT_TRUE(std::holds_alternative<AwaitCommand>(gpu.receiver));
  feed(gpu, {0x20000000, 0});
  gpu.write_gp1(0x01000000);
  EXPECT_TRUE(gpu.partial.empty());
  feed(gpu, {0x480000FF, 0, xy(3, 0)});
  gpu.write_gp1(0x01000000);
  EXPECT_TRUE(std::holds_alternative<AwaitCommand>(gpu.receiver));
  feed(gpu, {0xC0000000, 0, 0x00010001});
  gpu.write_gp1(0x41000000);  // bits 30-31 ignored
  EXPECT_FALSE(gpu.read_transfer.has_value());
}

TEST(Gp1, RegistersAreMasked) {
  Gpu gpu;
  const struct {
    std::uint32_t word;
    std::uint32_t Gpu::*field;
    std::uint32_t value;
  } cases[] = {
      {0x04FFFFFF, &Gpu::dma_direction, 3},           {0x05FFFFFF, &Gpu::display_start, 0x7FFFF},
      {0x06FFFFFF, &Gpu::horizontal_range, 0xFFFFFF}, {0x07FFFFFF, &Gpu::vertical_range, 0xFFFFF},
      {0x08FFFFFF, &Gpu::display_mode, 0xFF},         {0x48000012, &Gpu::display_mode, 0x12},
  };
  for (const auto& c : cases) {
    gpu.write_gp1(c.word);
    // Each row names its register by member pointer; the last word has bit 30 set and must still
    // be decoded as 0x08.
    EXPECT_EQ(gpu.*c.field, c.value) << std::hex << c.word;
  }
  gpu.write_gp1(0x03000000);
  EXPECT_FALSE(gpu.display_disabled);
  gpu.write_gp1(0x03000001);
  EXPECT_TRUE(gpu.display_disabled);
  gpu.write_gp1(0x09000001);
  EXPECT_TRUE(gpu.texture_disable_allowed);
  gpu.write_gp1(0x09000000);
  EXPECT_FALSE(gpu.texture_disable_allowed);
}

TEST(Gp1, InformationCommands) {
  Gpu gpu;
  feed(gpu, {0xE2012345, 0xE3023456, 0xE4034567, 0xE5123456});
  const struct {
    std::uint32_t word;
    std::uint32_t latch;
  } cases[] = {
      {0x10000002, 0x12345},  {0x10000003, 0x23456}, {0x1F000004, 0x34567},
      {0x10000005, 0x123456}, {0x10000007, 2},       {0x10000000, 2},
      {0x10000001, 2},        {0x10000006, 2},       {0x10000008, 2},
  };
  // Order matters here: index 7 latches 2, and the indices after it have nothing to report and
  // leave that 2 in place. 0x1F in the command byte behaves like 0x10.
  for (const auto& c : cases) {
    gpu.write_gp1(c.word);
    EXPECT_EQ(gpu.gpuread, c.latch) << std::hex << c.word;
  }
  EXPECT_EQ(gpu.read_gpuread(), 2u);
}

TEST(Gp1, UnlistedCommandsDoNothing) {
  Gpu gpu;
  for (std::uint32_t c : {0x0Au, 0x0Fu, 0x20u, 0x3Fu}) {
    // All parameter bits are set so that a command mistaken for a listed one would disturb the
    // fields compared with a fresh GPU.
    gpu.write_gp1(c << 24 | 0xFFFFFF);
  }
  Gpu fresh;
  EXPECT_EQ(gpu.display_mode, fresh.display_mode);
  EXPECT_EQ(gpu.display_disabled, fresh.display_disabled);
  EXPECT_EQ(gpu.gpuread, 0u);
}

}  // namespace
}  // namespace gpu_test
}  // namespace qel_gpu
