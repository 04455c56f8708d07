// Redraw coverage: from which frame start a trace draws a rectangle over completely, which
// drawing counts, and the blended pictures that never count.

#include "qel_render/enhanced/redraw.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "qel_render/enhanced/queries.h"
#include "qel_render_testkit/trace_builder.h"

namespace qel_render::enhanced {
namespace {

using qel_gpu::trace::Class;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using qel_render_testkit::Look;
using qel_render_testkit::ScreenCorner;
using qel_render_testkit::Shape;
using qel_render_testkit::TraceBuilder;

constexpr VramRect kRect{0, 0, 256, 192};     // the area being covered
constexpr VramRect kOther{0, 256, 256, 192};  // another displayed screen
const std::vector<VramRect> kAreas{kRect, kOther};

std::vector<std::size_t> starts_of(const std::vector<TraceOp>& ops) {
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < ops.size(); i++)
    if (std::holds_alternative<qel_gpu::trace::VBlank>(ops[i])) starts.push_back(i + 1);
  return starts;
}

std::optional<std::size_t> covered(const std::vector<TraceOp>& ops,
                                   const std::vector<std::size_t>& blended = {}) {
  return covered_from(ops, starts_of(ops), kRect, kAreas, blended);
}

// A rectangle over the whole of kRect: untextured, or a 15-bit sprite reading the other
// screen's texels one for one.
Primitive over_rect(Look look) {
  const ScreenCorner corners[] = {{0, 0, 0x808080, 0, 0}, {256, 192, 0x808080, 256, 192}};
  return qel_render_testkit::interface_primitive(Shape::Rectangle, corners, look);
}

Look screen_sprite(bool semi) {
  Look look;
  look.textured = look.raw = true;
  look.semi = semi;
  look.draw_mode = 1 << 4 | 2 << 7;  // page (0, 256), 15-bit
  return look;
}

TEST(RedrawCoverage, TheLatestFrameThatDrawsTheWholeRectangleWins) {
  TraceBuilder b;
  // Frames 0 and 1 fill it whole; frame 2 only half.
  b.fill(kRect, 1).vblank().fill(kRect, 2).vblank().fill({0, 0, 256, 96}, 3);
  const std::vector<TraceOp> ops = b.ops();
  EXPECT_EQ(covered(ops), std::optional<std::size_t>(2));
  TraceBuilder last;
  last.fill(kRect, 1).vblank().fill(kRect, 2);
  EXPECT_EQ(covered(last.ops()), std::optional<std::size_t>(2));

  TraceBuilder halves;
  halves.fill({0, 0, 256, 96}, 1).vblank().fill({0, 96, 256, 96}, 2);
  EXPECT_EQ(covered(halves.ops()), std::optional<std::size_t>(0));
  TraceBuilder one_half;
  one_half.vblank().fill({0, 96, 256, 96}, 2);
  EXPECT_EQ(covered(one_half.ops()), std::nullopt);
  EXPECT_EQ(covered_from({}, std::vector<std::size_t>{0}, {5, 5, 0, 10}, kAreas, {}), std::nullopt);
}

// The quad's two triangles share their diagonal: the first leaves the pixels whose centres lie
// on it, the second takes them, and together they leave no gap.
TEST(RedrawCoverage, AQuadsTrianglesMeetWithoutAGap) {
  const ScreenCorner quad[] = {{0, 0}, {16, 0}, {0, 16}, {16, 16}};
  const Primitive whole = qel_render_testkit::interface_primitive(Shape::Quad, quad, {});
  Primitive first = qel_render_testkit::interface_primitive(Shape::Triangle, quad, {});
  const ScreenCorner second_corners[] = {{16, 0}, {0, 16}, {16, 16}};
  Primitive second = qel_render_testkit::interface_primitive(Shape::Triangle, second_corners, {});
  struct Case {
    const char* name;
    Primitive drawn;
    std::uint64_t left;
  };
  // Row j of the first triangle holds 15 - j pixels, of the second j + 1.
  const Case cases[] = {
      {"quad", whole, 0}, {"first", first, 256 - 120}, {"second", second, 256 - 136}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Coverage map({0, 0, 16, 16});
    EXPECT_EQ(map.add(c.drawn, 0, {}, {}), c.left == 0);
    EXPECT_EQ(map.left(), c.left);
  }
}

TEST(RedrawCoverage, OnlyDrawingThatReplacesThePictureCounts) {
  Look semi_sprite = screen_sprite(true);
  Look interface_sprite = screen_sprite(false);
  interface_sprite.draw_mode = 2 << 7;  // reads VRAM's top-left, not another screen
  Look masked;
  masked.mask = 2;
  Look semi_box;
  semi_box.semi = true;
  Primitive scene_textured = over_rect(interface_sprite);
  scene_textured.class_of = Class::kScene;
  Primitive revealed = over_rect({});
  revealed.revealed = true;
  const ScreenCorner line_corners[] = {{0, 0}, {256, 192}};
  const TraceOp refresh = qel_gpu::trace::Write{
      std::make_shared<const std::vector<std::uint16_t>>(256 * 192, 1), kRect, false};
  const TraceOp upload = qel_gpu::trace::Write{
      std::make_shared<const std::vector<std::uint16_t>>(256 * 192, 1), kRect, true};
  struct Case {
    const char* name;
    TraceOp op;
    std::vector<std::size_t> blended;
    bool counts;
  };
  const Case cases[] = {
      {"opaque_box", over_rect({}), {}, true},
      {"opaque_textured_scene", scene_textured, {}, true},
      {"semi_sprite_copying_a_screen", over_rect(semi_sprite), {}, true},
      {"opaque_sprite_copying_a_screen", over_rect(screen_sprite(false)), {}, true},
      {"upload", upload, {}, true},
      {"copy", qel_gpu::trace::Copy{0, 256, 0, 0, 256, 192}, {}, true},
      {"semi_sprite_blended", over_rect(semi_sprite), {0}, false},
      {"textured_interface", over_rect(interface_sprite), {}, false},
      {"semi_box", over_rect(semi_box), {}, false},
      {"mask_tested", over_rect(masked), {}, false},
      {"revealed", revealed, {}, false},
      {"line", qel_render_testkit::interface_primitive(Shape::Line, line_corners, {}), {}, false},
      {"gpu_write", refresh, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(covered({c.op}, c.blended).has_value(), c.counts);
  }
}

TEST(RedrawCoverage, DrawingOutsideItsAreaCountsOnlyWhereTheAreaLets) {
  Look clipped;
  clipped.area = {0, 0, 255, 95};  // the top half only
  EXPECT_EQ(covered({over_rect(clipped)}), std::nullopt);
  Look beside;
  beside.area = {256, 0, 511, 191};
  EXPECT_EQ(covered({over_rect(beside)}), std::nullopt);
  clipped.area = {0, 96, 255, 191};
  Look top;
  top.area = {0, 0, 255, 95};
  EXPECT_EQ(covered({over_rect(top), over_rect(clipped)}), std::optional<std::size_t>(0));
}

TEST(BlendedPictures, SemiRectanglesOverMaskedTexelsOfAScreen) {
  std::vector<std::uint16_t> vram(kVramWords, 0);
  const Primitive semi = over_rect(screen_sprite(true));
  EXPECT_TRUE(blended_pictures(std::vector<TraceOp>{semi}, vram, kAreas).empty());
  // A mask bit inside the texels, or one written there by an earlier record, makes it blended;
  // one on the texel column past the sprite's last does not.
  vram[(256 + 100) * 1024 + 255] = 0x8000;
  EXPECT_EQ(blended_pictures(std::vector<TraceOp>{semi}, vram, kAreas),
            std::vector<std::size_t>{0});
  vram[(256 + 100) * 1024 + 255] = 0;
  vram[(256 + 100) * 1024 + 256] = 0x8000;
  EXPECT_TRUE(blended_pictures(std::vector<TraceOp>{semi}, vram, kAreas).empty());
  TraceBuilder b;
  b.primitive(semi)
      .upload({10, 300, 1, 1}, {0x8001})
      .primitive(semi)
      .primitive(over_rect(screen_sprite(false)));
  EXPECT_EQ(blended_pictures(b.ops(), vram, kAreas), std::vector<std::size_t>{2});
  // Nothing that samples a display area: nothing, whatever the writes.
  TraceBuilder none;
  none.upload({10, 300, 1, 1}, {0x8001}).primitive(over_rect(screen_sprite(false)));
  EXPECT_TRUE(blended_pictures(none.ops(), vram, kAreas).empty());
  EXPECT_TRUE(
      blended_pictures(std::vector<TraceOp>{semi}, vram, std::vector<VramRect>{kRect}).empty());
}

}  // namespace
}  // namespace qel_render::enhanced
