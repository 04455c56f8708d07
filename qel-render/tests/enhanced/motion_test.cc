// Motion between frames on synthetic traces: placements matched to those of the frame before,
// models blended or shown at once, re-projection of vertices and feet, and the shared helpers
// `view_point`, `unproject`, `drawn` and `whole`.

#include "qel_render/enhanced/frame/motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "cameras.h"
#include "qel_render_testkit/trace_builder.h"

namespace qel_render::enhanced::frame {
namespace {

using qel_gpu::trace::Camera;
using qel_gpu::trace::Class;
using qel_gpu::trace::Placement;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_render_testkit::Projection;
using qel_render_testkit::Shape;
using qel_render_testkit::ViewCorner;

constexpr Projection kProjection{160, 120, 256};

// A placement of the source at the record slot, stride 16, moved to the translation.
Placement placed(std::uint32_t number, std::uint32_t slot, std::array<float, 3> at = {0, 0, 100},
                 std::uint32_t source = 7) {
  Placement p;
  p.number = number;
  p.key = source;
  p.first = slot;
  p.second = 16;
  p.rotation = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
  p.translation = at;
  return p;
}

TEST(Partners, MatchByRecordBySourceOrByTheMajorityNeighbour) {
  struct Case {
    const char* name;
    std::vector<Placement> previous, current;
    std::vector<int> expected;  // index into previous, -1 for none
  };
  const Placement ambiguous_a = placed(1, 200, {0, 0, 10}),
                  ambiguous_b = placed(2, 200, {0, 0, 20});
  Placement other_source = placed(1, 116);
  other_source.key = 8;
  const Case cases[] = {
      {"direct and voted down",
       {placed(1, 100), placed(2, 116), placed(3, 132)},
       {placed(1, 116), placed(2, 132), placed(3, 148)},
       {1, 2, 2}},
      {"voted up", {placed(1, 132), placed(2, 148)}, {placed(1, 116)}, {0}},
      {"an ambiguous slot matches nothing, directly or by vote",
       {ambiguous_a, ambiguous_b},
       {placed(1, 200), placed(2, 216)},
       {-1, -1}},
      {"the same placement twice is not ambiguous",
       {placed(1, 200), placed(2, 200)},
       {placed(1, 200)},
       {0}},
      {"another source's record is no match", {other_source}, {placed(1, 116)}, {-1}},
      {"without a record, by source",
       {placed(1, 0, {0, 0, 1}, 5), placed(2, 0, {0, 0, 1}, 6)},
       {placed(1, 0, {0, 0, 2}, 6), placed(2, 0, {0, 0, 2}, 9)},
       {1, -1}},
      {"a source without votes of its own follows the totals",
       {placed(1, 100), placed(2, 34, {0, 0, 1}, 8), placed(3, 66, {0, 0, 1}, 8)},
       {placed(1, 116), placed(2, 50, {0, 0, 1}, 8)},
       {0, 1}},
      {"neighbours on both sides give no vote and no partner",
       {placed(1, 100), placed(2, 132)},
       {placed(1, 116)},
       {-1}},
  };
  for (const Case& c : cases) {
    const std::vector<const Placement*> found = partners(c.previous, c.current);
    ASSERT_EQ(found.size(), c.current.size()) << c.name;
    for (std::size_t k = 0; k < found.size(); ++k) {
      const Placement* wanted = c.expected[k] < 0 ? nullptr : &c.previous[c.expected[k]];
      EXPECT_EQ(found[k], wanted) << c.name << " " << k;
    }
  }
}

// Two frames under the identity camera, whose camera space is the world; the model at the
// origin of its own space moves from `before` to `after`.
struct TwoFrames {
  Moved first, second;
};
TwoFrames model_moved(std::array<float, 3> before, std::array<float, 3> after) {
  const Camera camera = camera_of(kIdentity, {}, {0, 0, 100});  // d = 100
  const std::vector<Placement> one{placed(5, 64, before)}, two{placed(9, 64, after)};
  TwoFrames frames;
  frames.first = Moved::next({}, {}, camera, one, 1.0);
  frames.second = Moved::next(frames.first, one, camera, two, 1.05);
  return frames;
}

TEST(Models, BlendHalfWayOrJumpWhenTheyMoveTooFar) {
  const TwoFrames frames = model_moved({0, 0, 200}, {40, 0, 200});
  ASSERT_EQ(frames.second.placed.size(), 1u);
  ASSERT_TRUE(frames.second.placed[0] && frames.second.placed[0]->track.from);
  EXPECT_NEAR(frames.second.placed[0]->track.clock.length, 0.05, 1e-12);
  EXPECT_FALSE(frames.second.camera->moving(1.05));
  const std::optional<Motion> motion = frames.second.motion(1.075);
  ASSERT_TRUE(motion);
  EXPECT_EQ(motion->first, 9u);
  // The model's origin, traced at (40, 0, 200), is drawn half way, at (20, 0, 200).
  const ViewCorner corners[] = {{{40, 0, 200}}, {{40, 10, 200}}, {{50, 0, 200}}};
  Primitive model =
      qel_render_testkit::scene_primitive(Shape::Triangle, corners, kProjection, Class::kModel);
  model.source = 9;
  std::vector<TraceOp> ops{model};
  motion->apply(ops, std::nullopt);
  const auto& moved = std::get<Primitive>(ops[0]);
  ASSERT_TRUE(moved.vertices[0].view);
  EXPECT_NEAR((*moved.vertices[0].view)[0], 20, 1e-4);
  EXPECT_NEAR(moved.vertices[0].position[0], 160 + 256 * 20.0 / 200, 1e-3);
  // Nearer than half the plane distance the division takes H / 2 instead of z.
  std::vector<TraceOp> near{model};
  std::get<Primitive>(near[0]).vertices[0].view = std::array<float, 3>{40, 0, 100};
  motion->apply(near, std::nullopt);
  EXPECT_NEAR(std::get<Primitive>(near[0]).vertices[0].position[0],
              model.vertices[0].position[0] + 256 * (20.0 / 128 - 40.0 / 128), 1e-3);
  // A primitive of no moving placement keeps its place: the camera stays.
  model.source = 4;
  ops = {model};
  motion->apply(ops, std::nullopt);
  EXPECT_NEAR(std::get<Primitive>(ops[0]).vertices[0].position[0], model.vertices[0].position[0],
              1e-4);

  // Farther than max(|eye - pivot|, 1) = 100: shown at its new place at once.
  const TwoFrames jumped = model_moved({0, 0, 100}, {100.5, 0, 100});
  ASSERT_TRUE(jumped.second.placed[0]);
  EXPECT_FALSE(jumped.second.placed[0]->track.from);
  EXPECT_FALSE(jumped.second.moving(1.05));
  const TwoFrames within = model_moved({0, 0, 100}, {100, 0, 100});
  EXPECT_TRUE(within.second.placed[0]->track.from);
}

TEST(Models, WithoutAnInverseOrBeyondTheSlotRangeAreIgnored) {
  const Camera camera = camera_of(kIdentity, {});
  Placement flat = placed(1, 16);
  flat.rotation = {};
  const std::vector<Placement> spread{flat, placed(2, 32), placed(200, 48)};
  // Numbers 1 to 200 span more than 2 x 3 + 64 slots: no placement tracks at all.
  EXPECT_TRUE(Moved::next({}, {}, camera, spread, 0).placed.empty());
  const std::vector<Placement> near{flat, placed(2, 32), placed(60, 48)};
  const Moved moved = Moved::next({}, {}, camera, near, 0);
  ASSERT_EQ(moved.placed.size(), 60u);
  EXPECT_FALSE(moved.placed[0]);
  EXPECT_TRUE(moved.placed[1] && moved.placed[59]);
  // No camera, or a degenerate one: no tracks.
  EXPECT_FALSE(Moved::next(moved, near, std::nullopt, near, 1).camera);
  EXPECT_TRUE(Moved::next(moved, near, Camera{}, near, 1).placed.empty());
}

TEST(Reprojection, MovesFeetAndLeavesWhatItCannotPlace) {
  // Rows that shift camera space by (10, 0, 0).
  Motion shift;
  shift.scene = {{{1, 0, 0, 10}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
  const ViewCorner corners[] = {{{0, 0, 200}}, {{20, 0, 200}}, {{0, 20, 200}}};
  Primitive sprite = qel_render_testkit::scene_primitive(Shape::Triangle, corners, kProjection,
                                                         Class::kSpritePiece);
  sprite.anchor = std::pair{std::array<float, 2>{170, 130}, 256.0f};
  std::vector<TraceOp> ops{sprite};
  shift.apply(ops, std::nullopt);
  const auto& moved = std::get<Primitive>(ops[0]);
  EXPECT_NEAR(moved.vertices[0].position[0], 160 + 256 * 10.0 / 200, 1e-4);
  EXPECT_EQ(moved.vertices[0].x, 172);
  EXPECT_NEAR(moved.vertices[0].depth, 200, 1e-4);
  ASSERT_TRUE(moved.anchor);
  EXPECT_NEAR(moved.anchor->first[0], 170 + 256 * 10.0 / 256, 1e-4);
  EXPECT_NEAR(moved.anchor->first[1], 130, 1e-4);
  EXPECT_NEAR(moved.anchor->second, 256, 1e-4);

  // Interface primitives, primitives at another offset than the scene's, and primitives with
  // a vertex that has neither a point nor a depth stay as traced.
  Primitive unplaced = sprite;
  unplaced.anchor.reset();
  unplaced.vertices[2].view.reset();
  unplaced.vertices[2].depth = 0;
  Primitive elsewhere = sprite;
  elsewhere.projection->first = 0x00100010;
  Primitive flat = sprite;
  flat.class_of = Class::kFlat;
  std::vector<TraceOp> kept{unplaced, elsewhere, flat};
  shift.apply(kept, ScreenOffset{160, 120});
  EXPECT_EQ(std::get<Primitive>(kept[0]).vertices[0].position, unplaced.vertices[0].position);
  EXPECT_EQ(std::get<Primitive>(kept[1]).vertices[0].position, elsewhere.vertices[0].position);
  EXPECT_EQ(std::get<Primitive>(kept[2]).vertices[0].position, flat.vertices[0].position);
  EXPECT_FALSE(std::get<Primitive>(kept[0]).anchor);
}

TEST(ViewPoints, AreTracedOrUnprojected) {
  const ViewCorner corners[] = {{{0, 0, 100}}, {{30, -20, 300}}, {{0, 10, 100}}};
  qel_render_testkit::Look look;
  look.offset_x = 4, look.offset_y = 6;
  Primitive p = qel_render_testkit::scene_primitive(Shape::Triangle, corners, kProjection,
                                                    Class::kScene, look);
  // At the projection centre (offset plus drawing offset): (0, 0, z).
  EXPECT_EQ(unproject(p, {164, 126}, 50), (std::array<float, 3>{0, 0, 50}));
  EXPECT_EQ(view_point(p, 1), (std::array<float, 3>{30, -20, 300}));
  p.vertices[1].view.reset();
  const auto again = view_point(p, 1);
  ASSERT_TRUE(again);
  EXPECT_NEAR((*again)[0], 30, 1e-3);
  EXPECT_NEAR((*again)[1], -20, 1e-3);
  p.vertices[1].depth = 0;
  EXPECT_FALSE(view_point(p, 1));
  // Without a projection the plane is 1 and the centre the drawing offset.
  p.projection.reset();
  EXPECT_EQ(unproject(p, {6, 6}, 3), (std::array<float, 3>{6, 0, 3}));
}

TEST(Whole, RoundsDownAndSaturates) {
  const std::pair<float, std::int32_t> cases[] = {
      {-0.5f, -1},
      {0.5f, 0},
      {2.0f, 2},
      {-3.0f, -3},
      {3e9f, 2147483647},
      {-3e9f, -2147483647 - 1},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::infinity(), 2147483647}};
  for (const auto& [v, expected] : cases) EXPECT_EQ(whole(v), expected) << v;
}

TEST(Drawn, CountsUploadsThatOverlapTheArea) {
  qel_render_testkit::TraceBuilder b;
  b.upload({0, 0, 10, 1}, std::vector<std::uint16_t>(10, 1));      // overlaps
  b.upload({100, 50, 4, 4}, std::vector<std::uint16_t>(16, 1));    // touches the edge only
  b.upload({90, 40, 20, 20}, std::vector<std::uint16_t>(400, 1));  // overlaps
  b.copy({0, 0, 5, 5, 2, 2}, std::vector<std::uint16_t>(4, 1));    // the GPU's own write
  EXPECT_EQ(drawn(b.ops(), {0, 0, 100, 50}), 2u);
}

}  // namespace
}  // namespace qel_render::enhanced::frame
