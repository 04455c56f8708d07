// The draw shader's rules, each drawn on lavapipe and read back: the interface's shift at
// scale, clip depth in both depth modes, bilinear coverage, captures, the mark of a
// semi-transparent surface, the pane's alpha, the 15-bit cut and the dither matrix.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qel_render/enhanced/pass.h"
#include "qel_render/enhanced/pipelines.h"
#include "qel_render/enhanced/vertex.h"
#include "qel_render_testkit/canvas.h"
#include "qel_render_testkit/lavapipe.h"

namespace qel_render::enhanced {
namespace {

using qel_render_testkit::Canvas;
using qel_render_testkit::Picture;

constexpr PipelineKey kOpaque{Program::Opaque, 0, DepthMode::Off, Space::Vram};

struct Quad {
  float x0 = 0, y0 = 0, x1 = 1, y1 = 1;  // VRAM pixels
  std::uint32_t flags = 0;
  std::array<float, 3> colour{0, 0, 0};
  std::array<float, 4> uv{0, 0, 0, 0};  // at the top-left and bottom-right corners
  float depth = 0;
  std::uint32_t draw_mode = 0;
};

// Two triangles over the rectangle, every vertex with the quad's fields.
std::vector<Vertex> vertices(const Quad& q) {
  const auto corner = [&q](float x, float y, float u, float v) {
    Vertex vertex;
    vertex.position = {x, y};
    vertex.depth = q.depth;
    vertex.w = 1;
    vertex.color = {q.colour[0], q.colour[1], q.colour[2], 1};
    vertex.uv = {u, v};
    vertex.mode = {q.draw_mode, 0, 0, q.flags};
    return vertex;
  };
  const Vertex a = corner(q.x0, q.y0, q.uv[0], q.uv[1]), b = corner(q.x1, q.y0, q.uv[2], q.uv[1]),
               c = corner(q.x0, q.y1, q.uv[0], q.uv[3]), d = corner(q.x1, q.y1, q.uv[2], q.uv[3]);
  return {a, b, c, b, d, c};
}

class DrawShader : public qel_render_testkit::LavapipeTest {
 protected:
  Pipelines& pipelines() {
    if (!pipelines_) pipelines_.emplace(device());
    return *pipelines_;
  }
  std::unique_ptr<Canvas> canvas(qel_gpu::trace::VramRect area, std::uint32_t scale) {
    return std::make_unique<Canvas>(gpu(), pipelines(), area, scale);
  }

  std::optional<Pipelines> pipelines_;
};

// The covered target pixels: x0, y0, x1, y1 inclusive; none when nothing was drawn.
std::optional<std::array<std::uint32_t, 4>> covered(const Picture& picture) {
  std::optional<std::array<std::uint32_t, 4>> box;
  for (std::uint32_t y = 0; y < picture.height; y++)
    for (std::uint32_t x = 0; x < picture.width; x++) {
      if (picture.at(x, y)[0] == 0) continue;
      if (!box) box = std::array<std::uint32_t, 4>{x, y, x, y};
      (*box)[0] = std::min((*box)[0], x), (*box)[1] = std::min((*box)[1], y);
      (*box)[2] = std::max((*box)[2], x), (*box)[3] = std::max((*box)[3], y);
    }
  return box;
}

// An interface polygon from native pixel centres (2, 1) to (5, 3) covers native pixels 2 to 4
// and 1 to 2 at any scale; a scene one at scale 4 lies 0.375 pixels lower and further right.
TEST_F(DrawShader, InterfacePolygonsCoverWholeNativePixelsAtAnyScale) {
  struct Case {
    const char* what;
    std::uint32_t scale;
    std::uint32_t flags;
    std::array<std::uint32_t, 4> box;
  };
  const Case cases[] = {
      {"interface at scale 1", 1, FLAG_ORIGINAL, {2, 1, 4, 2}},
      {"interface at scale 4", 4, FLAG_ORIGINAL, {8, 4, 19, 11}},
      {"scene at scale 4", 4, 0, {10, 6, 21, 13}},
      {"interface line at scale 4", 4, FLAG_ORIGINAL | FLAG_LINE, {10, 6, 21, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto drawn = canvas({0, 0, 8, 4}, c.scale);
    drawn->draw(vertices({2.5f, 1.5f, 5.5f, 3.5f, c.flags, {1, 1, 1}}), kOpaque);
    EXPECT_EQ(covered(drawn->colour()), c.box);
  }
}

TEST_F(DrawShader, DepthGoesToClipZInBothDepthModes) {
  struct Case {
    float depth;
    bool reciprocal;
    float z;
  };
  const Case cases[] = {
      {0, false, 0},        {0, true, 0},    {65536, false, 1}, {100000, false, 1},
      {32768, false, 0.5f}, {0.5f, true, 1}, {4, true, 0.25f},
  };
  const PipelineKey overwrite{Program::Opaque, 0, DepthMode::Overwrite, Space::Vram};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.depth) + (c.reciprocal ? " reciprocal" : ""));
    const auto drawn = canvas({0, 0, 2, 2}, 1);
    drawn->clear({0, 0, 0, 0}, {0, 0, 0, 0}, 0.7f);
    drawn->pass().options = c.reciprocal ? PASS_RECIPROCAL_DEPTH : 0;
    drawn->draw(vertices({0, 0, 2, 2, 0, {1, 1, 1}, {}, c.depth}), overwrite);
    EXPECT_EQ(drawn->depths(), std::vector<float>(4, c.z));
  }
}

// Fills clear depth to the far plane of the depth mode.
TEST_F(DrawShader, FillsClearDepthToTheFarPlane) {
  for (const bool reciprocal : {false, true}) {
    SCOPED_TRACE(reciprocal);
    const auto drawn = canvas({0, 0, 2, 2}, 1);
    drawn->clear({0, 0, 0, 0}, {0, 0, 0, 0}, 0.7f);
    drawn->pass().options = reciprocal ? PASS_RECIPROCAL_DEPTH : 0;
    drawn->draw(vertices({0, 0, 2, 2, 0, {1, 0, 0}}),
                {Program::Rect, 0, DepthMode::Overwrite, Space::Vram});
    EXPECT_EQ(drawn->depths(), std::vector<float>(4, reciprocal ? 0.0f : 1.0f));
  }
}

// Four texels around uv (11, 11) weigh a quarter each; transparent ones count against coverage.
TEST_F(DrawShader, BilinearFilteringKeepsFragmentsHalfCoveredAndDropsLess) {
  struct Case {
    const char* what;
    std::array<std::uint16_t, 4> texels;  // (10, 10), (11, 10), (10, 11), (11, 11)
    std::optional<std::array<std::uint8_t, 3>> colour;
  };
  const Case cases[] = {
      {"all four opaque",
       {0x001F, 0x001F, 0x03E0, 0x03E0},
       std::array<std::uint8_t, 3>{128, 128, 0}},
      {"half transparent", {0, 0x001F, 0, 0x001F}, std::array<std::uint8_t, 3>{255, 0, 0}},
      {"three transparent", {0, 0, 0, 0x001F}, std::nullopt},
      {"all transparent", {0, 0, 0, 0}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint16_t> vram(1024 * 512);
    vram[10 * 1024 + 10] = c.texels[0], vram[10 * 1024 + 11] = c.texels[1];
    vram[11 * 1024 + 10] = c.texels[2], vram[11 * 1024 + 11] = c.texels[3];
    const auto drawn = canvas({0, 0, 1, 1}, 1);
    drawn->set_vram(vram);
    drawn->clear({0, 0, 1, 0}, {0, 0, 0, 0}, 1);
    const std::uint32_t flags = FLAG_TEXTURED | FLAG_RAW | FLAG_LINEAR | AUX_WORLD << CLASS_SHIFT;
    drawn->draw(vertices({0, 0, 1, 1, flags, {1, 1, 1}, {10.5f, 10.5f, 11.5f, 11.5f}, 0, 2 << 7}),
                kOpaque);
    const auto pixel = drawn->colour().at(0, 0);
    const std::array<std::uint8_t, 3> expected =
        c.colour.value_or(std::array<std::uint8_t, 3>{0, 0, 255});
    EXPECT_NEAR(pixel[0], expected[0], 1);
    EXPECT_NEAR(pixel[1], expected[1], 1);
    EXPECT_EQ(pixel[2], expected[2]);
  }
}

// Filtered, the semi-transparency bit (which an opaque primitive keeps as its mask bit, alpha)
// is the nearest texel's, (11, 11) at uv (11, 11); when that one is transparent, the heaviest
// opaque texel's, the first of equal weights.
TEST_F(DrawShader, BilinearFilteringTakesTheSemiBitOfTheNearestOpaqueTexel) {
  struct Case {
    const char* what;
    std::array<std::uint16_t, 4> texels;  // (10, 10), (11, 10), (10, 11), (11, 11)
    std::uint8_t alpha;
  };
  const Case cases[] = {
      {"nearest opaque without the bit", {0x801F, 0x801F, 0x801F, 0x001F}, 0},
      {"nearest opaque with the bit", {0x001F, 0x001F, 0x001F, 0x801F}, 255},
      {"nearest transparent, first opaque with the bit", {0x801F, 0x001F, 0x001F, 0}, 255},
      {"nearest transparent, first opaque without the bit", {0x001F, 0x801F, 0x801F, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint16_t> vram(1024 * 512);
    vram[10 * 1024 + 10] = c.texels[0], vram[10 * 1024 + 11] = c.texels[1];
    vram[11 * 1024 + 10] = c.texels[2], vram[11 * 1024 + 11] = c.texels[3];
    const auto drawn = canvas({0, 0, 1, 1}, 1);
    drawn->set_vram(vram);
    drawn->clear({0, 0, 1, 0}, {0, 0, 0, 0}, 1);
    const std::uint32_t flags = FLAG_TEXTURED | FLAG_RAW | FLAG_LINEAR | AUX_WORLD << CLASS_SHIFT;
    drawn->draw(vertices({0, 0, 1, 1, flags, {1, 1, 1}, {10.5f, 10.5f, 11.5f, 11.5f}, 0, 2 << 7}),
                kOpaque);
    const auto pixel = drawn->colour().at(0, 0);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[3], c.alpha);
  }
}

// A capture of width 0 leaves a capture-sampling primitive on its texels; with a capture, the
// capture's picture colours it.
TEST_F(DrawShader, CapturesOfWidthZeroFallBackToTheTexels) {
  std::vector<std::uint16_t> vram(1024 * 512, 0x001F);  // red texels everywhere
  const Capture picture = Capture::create(device(), 4, 4);
  const std::vector<std::uint8_t> green = [] {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 16; i++) bytes.insert(bytes.end(), {0, 255, 0, 255});
    return bytes;
  }();
  queue().write_texture(picture.picture->texture, 0, green, 16, {4, 4, 1});
  struct Case {
    const char* what;
    std::uint32_t flags;
    std::array<std::uint32_t, 4> capture;
    std::array<std::uint8_t, 3> colour;
  };
  const Case cases[] = {
      {"no capture flag", 0, {0, 0, 4, 4}, {255, 0, 0}},
      {"capture of width 0", FLAG_CAPTURE, {0, 0, 0, 4}, {255, 0, 0}},
      {"a capture", FLAG_CAPTURE, {0, 0, 4, 4}, {0, 255, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto drawn = canvas({0, 0, 2, 2}, 1);
    drawn->set_vram(vram);
    drawn->set_capture(picture);
    drawn->pass().capture = c.capture;
    drawn->pass().capture_scale = 1;
    const std::uint32_t flags = FLAG_TEXTURED | FLAG_RAW | AUX_WORLD << CLASS_SHIFT | c.flags;
    drawn->draw(vertices({0, 0, 2, 2, flags, {1, 1, 1}, {0, 0, 2, 2}, 0, 2 << 7}), kOpaque);
    const auto pixel = drawn->colour().at(1, 1);
    EXPECT_EQ((std::array<std::uint8_t, 3>{pixel[0], pixel[1], pixel[2]}), c.colour);
  }
}

// The mark writes a semi-transparent surface's depth, class and flags into the auxiliary target
// and leaves the colour; additive black on a model marks nothing.
TEST_F(DrawShader, MarksRecordSemiTransparentSurfacesButNotAdditiveBlackModels) {
  struct Case {
    const char* what;
    std::uint32_t flags;
    std::array<float, 3> colour;
    std::array<std::uint8_t, 4> aux;
  };
  const std::uint32_t additive = FLAG_SEMI | 1 << BLEND_SHIFT;
  const Case cases[] = {
      {"additive black model",
       additive | AUX_MODEL << CLASS_SHIFT | FLAG_BAKED,
       {0, 0, 0},
       {51, 51, 51, 51}},
      {"additive grey model",
       additive | AUX_MODEL << CLASS_SHIFT | FLAG_BAKED,
       {0.5f, 0.5f, 0.5f},
       {0x12, 0x34, AUX_MODEL | 1 << 4, 255}},
      {"interface window",
       FLAG_SEMI | AUX_INTERFACE << CLASS_SHIFT,
       {0, 0, 0.5f},
       {0x12, 0x34, AUX_INTERFACE, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto drawn = canvas({0, 0, 2, 2}, 1);
    drawn->clear({0.4, 0.4, 0.4, 0}, {0.2, 0.2, 0.2, 0.2}, 1);
    drawn->draw(vertices({0, 0, 2, 2, c.flags, c.colour, {}, 0x1234}),
                {Program::Mark, 0, DepthMode::Off, Space::Vram});
    EXPECT_EQ(drawn->aux().at(1, 0), c.aux);
    EXPECT_EQ(drawn->colour().at(1, 0), (std::array<std::uint8_t, 4>{102, 102, 102, 0}));
  }
}

// In the pane a subtracting fragment's alpha is its brightest channel.
TEST_F(DrawShader, PaneSubtractionTakesItsBrightestChannelAsAlpha) {
  const auto drawn = canvas({0, 0, 2, 2}, 1);
  drawn->pass().options = PASS_PANE;
  drawn->draw(vertices({0, 0, 2, 2, FLAG_SEMI | 2 << BLEND_SHIFT, {0.2f, 0.6f, 0.4f}}),
              {Program::Semi, 2, DepthMode::Off, Space::Pane});
  EXPECT_EQ(drawn->colour().at(0, 1), (std::array<std::uint8_t, 4>{0, 0, 0, 153}));
}

// The 15-bit cut keeps 255 and drops 7; the dither matrix adds (-4, 0, -3, 1), (2, -2, 3, -1),
// (-3, 1, -4, 0), (3, -1, 2, -2) by native row and column.
TEST_F(DrawShader, ColoursAreCutToFifteenBitsAndDitheredByTheConsolesMatrix) {
  struct Case {
    const char* what;
    std::uint32_t options;
    std::uint32_t flags;
    float colour8;
    std::array<int, 16> expected;
  };
  const Case cases[] = {
      {"fifteen-bit 255", PASS_FIFTEEN_BIT, 0, 255, {}},
      {"fifteen-bit 7", PASS_FIFTEEN_BIT, 0, 7, {}},
      {"dithered",
       PASS_DITHER,
       FLAG_DITHER,
       100,
       {96, 100, 97, 101, 102, 98, 103, 99, 97, 101, 96, 100, 103, 99, 102, 98}},
      {"not dithered without the pass option", 0, FLAG_DITHER, 100, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto drawn = canvas({4, 8, 4, 4}, 1);
    drawn->pass().options = c.options;
    const float v = c.colour8 / 255.0f;
    drawn->draw(vertices({4, 8, 8, 12, c.flags, {v, v, v}}), kOpaque);
    const Picture picture = drawn->colour();
    for (std::uint32_t i = 0; i < 16; i++) {
      const int expected = c.expected[0] != 0 ? c.expected[i]
                           : c.colour8 == 7   ? 0
                                              : static_cast<int>(c.colour8);
      EXPECT_EQ(picture.at(i % 4, i / 4)[0], expected) << "pixel " << i;
    }
  }
}

}  // namespace
}  // namespace qel_render::enhanced
