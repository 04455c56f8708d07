// A small frame built by the builder and drawn, command by command, by the draw shader at
// scale 3 against its golden picture: a fill, an interface Gouraud triangle and a textured one
// as the console's exact rows, an interface line as runs, a world triangle between native
// pixels, and a semi-transparent interface quad with its mark.

#include <gtest/gtest.h>

#include <algorithm>
#include <variant>
#include <vector>

#include "qel_render/enhanced/builder.h"
#include "qel_render/enhanced/pass.h"
#include "qel_render_testkit/canvas.h"
#include "qel_render_testkit/lavapipe.h"
#include "qel_render_testkit/trace_builder.h"

namespace qel_render::enhanced {
namespace {

using namespace qel_render_testkit;
using qel_gpu::trace::Class;

constexpr std::uint32_t kScale = 3;
constexpr qel_gpu::trace::VramRect kArea{0, 0, 64, 48};

// A checker of 4 x 4 texels in the 15-bit page at (512, 0).
std::vector<std::uint16_t> memory() {
  std::vector<std::uint16_t> vram(kVramWords);
  for (int v = 0; v < 32; v++)
    for (int u = 0; u < 32; u++)
      vram[v * 1024 + 512 + u] =
          ((u / 4 + v / 4) & 1) ? 0x7FE0 : static_cast<std::uint16_t>(0x001F | (u * 31 / 32) << 5);
  return vram;
}

std::vector<qel_gpu::trace::TraceOp> frame() {
  TraceBuilder trace;
  trace.fill({0, 0, 64, 48}, 0x402010);
  Look gouraud;
  gouraud.gouraud = true;
  const ScreenCorner shaded[] = {{2, 3, 0x0000FF}, {27, 9, 0x00FF00}, {6, 30, 0xFF0000}};
  trace.primitive(interface_primitive(Shape::Triangle, shaded, gouraud));
  Look textured;
  textured.textured = true;
  textured.raw = true;
  textured.draw_mode = 8 | 2 << 7;
  const ScreenCorner checker[] = {
      {34, 2, 0x808080, 0, 0}, {61, 6, 0x808080, 31, 0}, {40, 24, 0x808080, 0, 31}};
  trace.primitive(interface_primitive(Shape::Triangle, checker, textured));
  Look shaded_line;
  shaded_line.gouraud = true;
  const ScreenCorner line[] = {{1, 46, 0xFFFFFF}, {30, 33, 0x00FFFF}};
  trace.primitive(interface_primitive(Shape::Line, line, shaded_line));
  const ViewCorner world[] = {{{-20.3f, 4.1f, 60}, 0xFF8000},
                              {{-3.2f, -2.7f, 60}, 0x0080FF},
                              {{-8.9f, 14.6f, 60}, 0xFFFFFF}};
  Look scene;
  scene.gouraud = true;
  trace.primitive(scene_primitive(Shape::Triangle, world, {48, 24, 64}, Class::kScene, scene));
  Look additive;
  additive.semi = true;
  additive.draw_mode = 1 << 5;
  const ScreenCorner glow[] = {
      {20, 18, 0x303030}, {44, 18, 0x303030}, {20, 40, 0x303030}, {44, 40, 0x303030}};
  trace.primitive(interface_primitive(Shape::Quad, glow, additive));
  return trace.end().ops;
}

class BuiltFrame : public LavapipeTest {};

TEST_F(BuiltFrame, MatchesItsPicture) {
  const std::vector<qel_gpu::trace::TraceOp> ops = frame();
  const RenderOptions options;
  Builder builder = Builder::create(options, ops);
  for (const auto& op : ops) builder.op(op);

  Pipelines pipelines(device());
  Canvas canvas(gpu(), pipelines, kArea, kScale);
  canvas.set_vram(memory());
  canvas.pass().options = pass_options(options.fidelity);
  canvas.clear({0, 0, 0, 0}, {0, 0, 0, 0}, 1);
  std::size_t draws = 0;
  for (const Command& c : builder.commands) {
    const auto* draw = std::get_if<command::Draw>(&c);
    ASSERT_NE(draw, nullptr);
    std::optional<std::array<std::uint32_t, 4>> scissor;
    if (draw->scissor) {
      const auto clamp = [](std::int64_t v, std::int64_t most) {
        return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, most));
      };
      const std::int64_t x0 = std::int64_t{draw->scissor->x} * kScale,
                         y0 = std::int64_t{draw->scissor->y} * kScale;
      const std::uint32_t left = clamp(x0, canvas.width()), top = clamp(y0, canvas.height());
      scissor = {left, top,
                 clamp(x0 + std::int64_t{draw->scissor->width} * kScale, canvas.width()) - left,
                 clamp(y0 + std::int64_t{draw->scissor->height} * kScale, canvas.height()) - top};
    }
    canvas.draw(std::span(builder.vertices).subspan(draw->first, draw->end - draw->first),
                draw->key, scissor);
    draws++;
  }
  // The fill; the opaque primitives, one key and one scissor under painter's ordering, in one
  // draw; the quad's blend and its mark.
  EXPECT_EQ(draws, 4u);

  const Picture drawn = canvas.colour();
  // Every draw here leaves the mask bit clear; the golden keeps the colours, opaque.
  EXPECT_TRUE(mask_bits(drawn, [](std::uint32_t, std::uint32_t) { return false; }));
  const Picture picture = opaque(drawn);
  EXPECT_TRUE(matches_golden(picture, QEL_RENDER_GOLDEN_DIR "/built_frame.png"));

  // The interface rows fill whole 3 x 3 blocks: every block inside the shaded triangle's
  // rows is one colour.
  for (std::uint32_t by = 4; by < 28; by++)
    for (std::uint32_t bx = 3; bx < 10; bx++) {
      const Pixel first = picture.at(bx * kScale, by * kScale);
      for (std::uint32_t k = 1; k < kScale * kScale; k++)
        EXPECT_EQ(picture.at(bx * kScale + k % kScale, by * kScale + k / kScale), first)
            << bx << ", " << by;
    }
}

}  // namespace
}  // namespace qel_render::enhanced
