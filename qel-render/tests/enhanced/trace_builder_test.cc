// The synthetic traces of the renderer suites hold what the GPU device would record.

#include "qel_render_testkit/trace_builder.h"

#include <gtest/gtest.h>

namespace qel_render_testkit {
namespace {

using qel_gpu::trace::Primitive;

// The three corners give a whole-pixel result, a fractional one and a point nearer than the
// smallest depth. That last point lies on the view axis, so it lands on the centre plus the look's
// offset, 168, 118.
TEST(TraceBuilder, SceneCornersAreProjectedThroughThePlaneDistance) {
  const ViewCorner corners[] = {{{100, -50, 400}, 0x112233, 4, 5},
                                {{-80, 40, 200}, 0x808080, 6, 7},
                                {{0, 0, 0.4f}, 0x808080, 0, 0}};
  Look look;
  look.offset_x = 8, look.offset_y = -2;
  const Primitive p = scene_primitive(Shape::Triangle, corners, {160, 120, 256},
                                      qel_gpu::trace::Class::kModel, look);
  // The float pair keeps the fraction that the integer pair drops: x = -80 at z = 200 gives 160 -
  // 102.4 + 8 = 65.6, and pixel 65.
  struct Expected {
    float x, y, depth;
    std::int32_t ix, iy;
  };
  // 160 + 256 x / z + 8, 120 + 256 y / z - 2; depth z, at least 1.
  const Expected expected[] = {
      {232, 86, 400, 232, 86}, {65.6f, 169.2f, 200, 65, 169}, {168, 118, 1, 168, 118}};
  for (int k = 0; k < 3; k++) {
    SCOPED_TRACE(k);
    EXPECT_FLOAT_EQ(p.vertices[k].position[0], expected[k].x);
    EXPECT_FLOAT_EQ(p.vertices[k].position[1], expected[k].y);
    EXPECT_EQ(p.vertices[k].x, expected[k].ix);
    EXPECT_EQ(p.vertices[k].y, expected[k].iy);
    EXPECT_EQ(p.vertices[k].depth, expected[k].depth);
    // The view point is kept as it was passed in: the third corner still has z = 0.4 here although
    // its depth is raised to 1.
    EXPECT_EQ(p.vertices[k].view, corners[k].point);
  }
  EXPECT_EQ(p.vertices[0].colour, 0x112233u);
  EXPECT_EQ(p.class_of, qel_gpu::trace::Class::kModel);
  ASSERT_TRUE(p.projection);
  // The centre is packed with x in the low 16 bits and y above it, without the look's offset: 160
  // and 120, not 168 and 118.
  EXPECT_EQ(p.projection->first, 160u | 120u << 16);
  EXPECT_EQ(p.projection->second, 256u);
  // The primitive's depth is the mean of the raised depths: 601 / 3, not 600.4 / 3.
  EXPECT_EQ(p.depth(), (400.0f + 200 + 1) / 3);
}

TEST(TraceBuilder, RectanglesTakeFourCornersAndFramesEndWithNumberedMarkers) {
  const ScreenCorner corners[] = {{10, 20, 0x808080, 3, 4}, {30, 40, 0x808080, 23, 24}};
  const Primitive rectangle = interface_primitive(Shape::Rectangle, corners);
  EXPECT_EQ(rectangle.shape, 2);
  EXPECT_FALSE(rectangle.projection);
  // Two opposite corners expand row by row: top left, top right, bottom left, bottom right.
  // Texture coordinates are paired the same way, so the second vertex takes x and u from the
  // second corner but y and v from the first.
  const std::array<std::array<int, 4>, 4> expected = {
      {{10, 20, 3, 4}, {30, 20, 23, 4}, {10, 40, 3, 24}, {30, 40, 23, 24}}};
  for (int k = 0; k < 4; k++)
    EXPECT_EQ((std::array<int, 4>{rectangle.vertices[k].x, rectangle.vertices[k].y,
                                  rectangle.vertices[k].u, rectangle.vertices[k].v}),
              expected[k]);

  TraceBuilder builder(41);
  builder.primitive(rectangle).copy({0, 0, 64, 0, 2, 1}, {7, 8}).vblank();
  const qel_gpu::trace::Trace first = builder.end();
  // Three calls and the end marker make five operations, with the copy's Write at index 2. Its
  // rectangle is the last four numbers passed to copy.
  ASSERT_EQ(first.ops.size(), 5u);
  const auto* write = std::get_if<qel_gpu::trace::Write>(&first.ops[2]);
  ASSERT_TRUE(write);
  EXPECT_EQ(write->rect, (qel_gpu::trace::VramRect{64, 0, 2, 1}));
  EXPECT_FALSE(write->upload);
  EXPECT_EQ(std::get<qel_gpu::trace::Identity>(first.ops.back()).id, 41u);
  const qel_gpu::trace::Trace second =
      builder.fill({0, 0, 16, 16}, 0x123456).end(std::uint16_t{900});
  // Ending a trace empties the builder but keeps its counter running: only the fill and marker 42
  // are left here.
  ASSERT_EQ(second.ops.size(), 2u);
  EXPECT_EQ(std::get<qel_gpu::trace::Identity>(second.ops.back()).id, 42u);
  EXPECT_EQ(second.backdrop_depth, 900);
}

}  // namespace
}  // namespace qel_render_testkit
