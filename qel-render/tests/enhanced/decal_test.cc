// Decals moved after the floor pieces they lie on: which primitives are floors under a decal,
// which stop the search, the clipping of outlines, and the cached order.

#include "qel_render/enhanced/frame/decal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qel_render_testkit/trace_builder.h"

namespace qel_render::enhanced::frame {
namespace {

using qel_gpu::trace::Class;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_render_testkit::Shape;
using qel_render_testkit::ViewCorner;

constexpr ScreenOffset kOffset{160, 120};

// A quad on the plane y = 50, 80 wide and 80 deep from z 400, every point scaled by `k` from
// the eye: the same outline on screen, k times as far.
Primitive quad(float k, bool decal) {
  const std::array<std::array<float, 3>, 4> at = {
      {{-40, 50, 400}, {40, 50, 400}, {-40, 50, 480}, {40, 50, 480}}};
  std::array<ViewCorner, 4> c{};
  for (int i = 0; i < 4; i++) c[i].point = {at[i][0] * k, at[i][1] * k, at[i][2] * k};
  qel_render_testkit::Look look;
  if (decal) {
    look.textured = true;
    look.semi = true;
    look.draw_mode = 2u << 5;  // background minus foreground
  }
  return qel_render_testkit::scene_primitive(Shape::Quad, c, {}, Class::kScene, look);
}

// A quad facing the eye at depth z, 80 wide and 20 high at z 256 and as large on screen at any
// depth: along every ray a floor of these lies exactly its depth behind a decal of these.
Primitive facing(float z, bool decal) {
  Primitive p = quad(1, decal);
  const std::array<std::array<float, 2>, 4> at = {{{-40, 40}, {40, 40}, {-40, 60}, {40, 60}}};
  std::array<ViewCorner, 4> c{};
  for (int i = 0; i < 4; i++) c[i].point = {at[i][0] * z / 256, at[i][1] * z / 256, z};
  qel_render_testkit::Look look;
  if (decal) {
    look.textured = true;
    look.semi = true;
    look.draw_mode = 2u << 5;
  }
  return qel_render_testkit::scene_primitive(Shape::Quad, c, {}, Class::kScene, look);
}

std::vector<std::uint32_t> order_of(const std::vector<TraceOp>& ops) {
  return decal_order(ops, ops.size(), kOffset);
}

TEST(DecalOf, TakesOnlySubtractiveTexturedWorldQuads) {
  EXPECT_TRUE(Decal::of(quad(1, true), kOffset));
  EXPECT_TRUE(Decal::of(quad(1, true), std::nullopt));
  EXPECT_FALSE(Decal::of(quad(1, false), kOffset));
  EXPECT_FALSE(Decal::of(quad(1, true), ScreenOffset{100, 100}));
  Primitive additive = quad(1, true);
  additive.mode = 1u << 5;
  EXPECT_FALSE(Decal::of(additive, kOffset));
  Primitive model = quad(1, true);
  model.class_of = Class::kModel;
  EXPECT_FALSE(Decal::of(model, kOffset));
  Primitive unseen = quad(1, true);
  for (auto& v : unseen.vertices) {
    v.view.reset();
    v.depth = 0;
  }
  EXPECT_FALSE(Decal::of(unseen, kOffset));
}

TEST(DecalOrder, MovesADecalAfterItsLastFloorUntilSomethingStopsIt) {
  const Primitive decal = quad(1, true);
  const TraceOp fill = qel_gpu::trace::Fill{{0, 0, 10, 10}, 0};
  const TraceOp camera = qel_gpu::trace::Camera{};
  const TraceOp history = qel_gpu::trace::History{};
  Primitive beside = quad(1.05f, false);
  for (auto& v : beside.vertices) v.position[0] += 400;
  struct Case {
    const char* name;
    std::vector<TraceOp> ops;
    std::vector<std::uint32_t> want;
  };
  const std::vector<Case> cases = {
      {"two floors", {decal, quad(1.05f, false), quad(1.1f, false)}, {1, 2, 0}},
      {"a fill stops it", {decal, fill, quad(1.05f, false)}, {}},
      {"records do not", {decal, camera, quad(1.05f, false), history}, {1, 2, 0, 3}},
      {"a floor far behind",
       {decal, quad(1.05f, false), quad(1.5f, false), quad(1.1f, false)},
       {1, 0, 2, 3}},
      {"a floor 64 behind", {facing(256, true), facing(320, false)}, {1, 0}},
      {"a floor 65 behind", {facing(256, true), facing(321, false)}, {}},
      {"wholly much nearer", {decal, quad(0.25f, false), quad(1.05f, false)}, {}},
      {"nearer within reach", {decal, quad(0.8f, false)}, {1, 0}},
      {"beside it", {decal, beside, quad(1.05f, false)}, {1, 2, 0}},
      {"a semi-transparent floor", {decal, quad(1.05f, true)}, {}},
      {"no decal", {quad(1.05f, false), quad(1.1f, false)}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(order_of(c.ops), c.want) << c.name;
}

TEST(DecalOrder, KeepsTheReplayEnd) {
  const std::vector<TraceOp> ops = {quad(1, true), quad(1.05f, false), quad(1.1f, false)};
  EXPECT_EQ(decal_order(ops, 2, kOffset), (std::vector<std::uint32_t>{1, 0}));
}

TEST(Clipping, KeepsTheCommonPartWithinSixteenPoints) {
  Polygon square;
  for (const Point2 p : {Point2{0, 0}, Point2{4, 0}, Point2{4, 4}, Point2{0, 4}}) square.add(p);
  Polygon shifted;
  for (const Point2 p : {Point2{2, 2}, Point2{2, 6}, Point2{6, 6}, Point2{6, 2}})
    shifted.add(p);  // other winding
  EXPECT_FLOAT_EQ(std::abs(clipped(square, shifted).area()), 8);
  Polygon far;
  for (const Point2 p : {Point2{10, 10}, Point2{12, 10}, Point2{12, 12}}) far.add(p);
  EXPECT_EQ(clipped(square, far).count, 0u);
  // A clip polygon of many edges never takes the subject past sixteen points.
  Polygon round;
  for (int k = 0; k < 16; k++)
    round.add({2 + 2.5f * std::cos(k * 0.3927f), 2 + 2.5f * std::sin(k * 0.3927f)});
  EXPECT_LE(clipped(square, round).count, Polygon::kMost);
}

TEST(DecalCache, ReusesTheOrderWhileItsKeyHolds) {
  const std::vector<TraceOp> ops = {quad(1, true), quad(1.05f, false)};
  DecalCache cache;
  const DecalKey key{{{0, 0}, 7}, 2, 0, 0};
  EXPECT_EQ(cached_decal_order(cache, key, ops, kOffset), (std::vector<std::uint32_t>{1, 0}));
  // The same key answers from the cache, whatever the ops say now.
  const std::vector<TraceOp> plain = {quad(1.05f, false), quad(1.1f, false)};
  EXPECT_EQ(cached_decal_order(cache, key, plain, kOffset), (std::vector<std::uint32_t>{1, 0}));
  for (const DecalKey& other : {DecalKey{{{0, 0}, 8}, 2, 0, 0}, DecalKey{{{0, 0}, 7}, 1, 0, 0},
                                DecalKey{{{0, 0}, 7}, 2, 1, 0}, DecalKey{{{0, 0}, 7}, 2, 0, 1}}) {
    EXPECT_TRUE(cached_decal_order(cache, other, plain, kOffset).empty());
    cached_decal_order(cache, key, ops, kOffset);
  }
}

}  // namespace
}  // namespace qel_render::enhanced::frame
