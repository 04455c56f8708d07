// One small frame of the draw shader at scale 2 against its golden picture: a fill, an upload
// shown from video memory, an interface sprite from a 4-bit page, a dithered Gouraud scene
// triangle between native pixels, and an additive interface quad over them.

#include <gtest/gtest.h>

#include <vector>

#include "drawn.h"
#include "qel_render/enhanced/pass.h"
#include "qel_render/enhanced/pipelines.h"
#include "qel_render_testkit/canvas.h"
#include "qel_render_testkit/lavapipe.h"
#include "qel_render_testkit/trace_builder.h"

namespace qel_render::enhanced {
namespace {

using namespace qel_render_testkit;

// Video memory: a ring in a 4-bit page at (640, 0) with its lookup table at (512, 500), and a
// gradient at (40, 2) for the upload to show.
std::vector<std::uint16_t> memory() {
  std::vector<std::uint16_t> vram(1024 * 512);
  const std::uint16_t clut[] = {0x0000, 0x7FFF, 0x03FF, 0x7C1F};
  for (int i = 0; i < 4; i++) vram[500 * 1024 + 512 + i] = clut[i];
  for (int v = 0; v < 16; v++)
    for (int u = 0; u < 24; u++) {
      const int dx = u * 2 - 23, dy = v * 2 - 15, r2 = dx * dx + dy * dy;
      const int index = r2 < 40 ? 2 : r2 < 170 ? 1 : r2 < 230 ? 3 : 0;
      vram[v * 1024 + 640 + u / 4] |= static_cast<std::uint16_t>(index << ((u & 3) * 4));
    }
  for (int y = 2; y < 14; y++)
    for (int x = 40; x < 60; x++)
      vram[y * 1024 + x] = static_cast<std::uint16_t>((x - 40) + ((y - 2) * 2 << 5) + (10 << 10));
  return vram;
}

std::vector<Vertex> rectangle(float x0, float y0, float x1, float y1, std::array<float, 3> colour,
                              std::uint32_t flags) {
  std::vector<Vertex> out;
  for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y1}}) {
    Vertex v;
    v.position = {x, y};
    v.w = 1;
    v.color = {colour[0], colour[1], colour[2], 1};
    v.mode = {0, 0, 0, flags};
    out.push_back(v);
  }
  return out;
}

class GoldenFrame : public LavapipeTest {};

TEST_F(GoldenFrame, MatchesItsPicture) {
  Pipelines pipelines(device());
  Canvas canvas(gpu(), pipelines, {0, 0, 64, 32}, 2);
  canvas.set_vram(memory());
  canvas.pass().options = PASS_DITHER;
  const PipelineKey rect{Program::Rect, 0, DepthMode::Off, Space::Vram};
  canvas.draw(rectangle(0, 0, 64, 32, {0.1f, 0.1f, 0.3f}, 0), rect);
  canvas.draw(rectangle(40, 2, 60, 14, {0, 0, 0}, 1), rect);

  Look sprite;
  sprite.draw_mode = 10;  // the 4-bit page at (640, 0)
  sprite.clut = 512 / 16 | 500 << 6;
  sprite.textured = true;
  sprite.raw = true;
  const ScreenCorner corners[] = {{4, 4, 0x808080, 0, 0}, {28, 20, 0x808080, 24, 16}};
  const qel_gpu::trace::Primitive ring = interface_primitive(Shape::Rectangle, corners, sprite);
  for (const PipelineKey& key : drawn::original_keys(ring, true))
    canvas.draw(drawn::original_vertices(ring), key);

  std::vector<Vertex> triangle;
  const std::array<std::array<float, 5>, 3> points = {{{30.3f, 30.6f, 1, 0.2f, 0.1f},
                                                       {62.7f, 20.2f, 0.1f, 0.9f, 0.2f},
                                                       {44.1f, 3.4f, 0.2f, 0.3f, 1}}};
  for (const auto& [x, y, r, g, b] : points) {
    Vertex v;
    v.position = {x, y};
    v.w = 1;
    v.color = {r, g, b, 1};
    v.mode = {0, 0, 0, FLAG_DITHER | FLAG_BAKED | AUX_WORLD << CLASS_SHIFT};
    triangle.push_back(v);
  }
  canvas.draw(triangle, {Program::Opaque, 0, DepthMode::Off, Space::Vram});

  const ScreenCorner glow[] = {{20, 12}, {40, 12}, {20, 28}, {40, 28}};
  Look additive;
  additive.draw_mode = 1 << 5;
  additive.semi = true;
  qel_gpu::trace::Primitive quad = interface_primitive(Shape::Quad, glow, additive);
  for (auto& v : quad.vertices) v.colour = 0x204060;
  for (const PipelineKey& key : drawn::original_keys(quad, true))
    canvas.draw(drawn::original_vertices(quad), key);

  const Picture picture = canvas.colour();
  // Nothing here sets the mask bit; the golden keeps the colours, opaque.
  EXPECT_TRUE(mask_bits(picture, [](std::uint32_t, std::uint32_t) { return false; }));
  EXPECT_TRUE(matches_golden(opaque(picture), QEL_RENDER_GOLDEN_DIR "/frame.png"));
}

}  // namespace
}  // namespace qel_render::enhanced
