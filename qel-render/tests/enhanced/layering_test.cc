// The first-person re-projection and the pull-back on synthetic frames: what is dropped, how
// sprites stand up as boards, the coplanar lifts and their cache, the pull-back's fingerprint,
// and that a look placed at the game's own camera leaves the scene where it was.

#include "qel_render/enhanced/frame/layering.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "qel_render_testkit/trace_builder.h"

namespace qel_render::enhanced::frame {
namespace {

using qel_gpu::trace::Class;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_render_testkit::Projection;
using qel_render_testkit::Shape;
using qel_render_testkit::ViewCorner;
using Vec = std::array<float, 3>;

// Checks `first_person_layered`, `plane_layers` and `pull_back_in` on small op lists whose results
// can be worked out by hand. Points are given in camera space, projected with the one shared
// projection and wrapped in trace ops; the calls then rewrite or drop ops in place, so tests that
// compare with the input copy it first. A camera point (x, y, z) lands on screen at (160 + 256 x /
// z, 120 + 256 y / z), and the expected positions follow from that formula with the eye, shift or
// distance changed. Changing the projection therefore means reworking those numbers.
constexpr Projection kProjection{160, 120, 256};

// Points are in camera space, with y growing downwards and z away from the eye. The vertices built
// here hold that point as `view` beside the screen position and depth; tests reset `view` to get a
// vertex known only by its screen position.
Primitive scene(Shape shape, std::vector<Vec> points, Class class_of = Class::kScene) {
  std::vector<ViewCorner> corners;
  for (const Vec& p : points) corners.push_back({p});
  return qel_render_testkit::scene_primitive(shape, corners, kProjection, class_of);
}

// Flat at depth z, so one number puts the whole triangle on one side of a depth limit.
Primitive triangle(float z, Class class_of = Class::kScene) {
  return scene(Shape::Triangle, {{-10, -10, z}, {10, -10, z}, {0, 10, z}}, class_of);
}

// A floor quad at camera height 50 (below the eye), in strip order.
Primitive floor_quad(float x0, float x1) {
  // Constant y puts these quads in one plane, so the x ranges alone decide which overlap. Corner 2
  // is (x0, 50, 400), the far corner that the lift tests read.
  return scene(Shape::Quad, {{x0, 50, 200}, {x1, 50, 200}, {x0, 50, 400}, {x1, 50, 400}});
}

// A look at the game camera itself: eye 0, no turn, focal H, near 1.
Look game_camera() {
  // Agrees with kProjection: the focal length equals H, and up is -y because y grows downwards.
  // Tests start from this look and change single fields, so a difference in the result comes from
  // those fields.
  Look look;
  look.rows = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  look.up = {0, -1, 0};
  look.focal = {256, 256};
  look.near = 1;
  return look;
}

// Throws when the index is past the end or the op there is not a primitive, so an unexpected drop
// ends the test instead of reading the wrong op.
const Primitive& primitive(const std::vector<TraceOp>& ops, std::size_t i) {
  return std::get<Primitive>(ops.at(i));
}

std::size_t primitives(const std::vector<TraceOp>& ops) {
  std::size_t n = 0;
  for (const TraceOp& op : ops) n += std::holds_alternative<Primitive>(op);
  return n;
}

TEST(FirstPerson, LeavesAFrameWithoutScenePrimitivesAlone) {
  const std::array<qel_render_testkit::ScreenCorner, 3> corners{{{10, 10}, {50, 10}, {10, 50}}};
  Primitive unprojected_sprite = qel_render_testkit::interface_primitive(Shape::Triangle, corners);
  // The class alone must not make a piece count as part of the scene: this one has a sprite's
  // class but comes from the interface builder.
  unprojected_sprite.class_of = Class::kSpritePiece;
  std::vector<TraceOp> ops{qel_gpu::trace::Fill{{0, 0, 320, 240}, 0},
                           qel_render_testkit::interface_primitive(Shape::Triangle, corners),
                           unprojected_sprite};
  const std::vector<TraceOp> traced = ops;
  Look look = game_camera();
  // Far enough from the game's camera that a vertex reprojected by mistake would visibly move.
  look.eye = {30, -20, 50};
  look.shift = {7, 3};
  first_person_layered(ops, look, std::nullopt);
  ASSERT_EQ(ops.size(), traced.size());
  // Starts at 1 because op 0 is the fill, on which primitive() would throw.
  for (std::size_t i = 1; i < ops.size(); ++i)
    for (std::size_t k = 0; k < 3; ++k)
      EXPECT_EQ(primitive(ops, i).vertices[k].position, primitive(traced, i).vertices[k].position);
}

TEST(FirstPerson, DropsTheSubjectsSpriteAndWhatLiesWhollyBeforeTheNearPlane) {
  Primitive own = triangle(100, Class::kSpritePiece), other = triangle(100, Class::kSpritePiece);
  own.owner = 5;
  other.owner = 6;
  const Primitive ownerless = triangle(100, Class::kSpritePiece);
  const Primitive near = triangle(0.5f);
  const Primitive straddling = scene(Shape::Triangle, {{-1, -1, 0.5f}, {1, -1, 0.5f}, {0, 1, 10}});
  // One corner has neither a point nor a depth, so it cannot be placed for the new eye and the
  // whole primitive goes.
  Primitive unplaced = triangle(100);
  unplaced.vertices[1].view.reset();
  unplaced.vertices[1].depth = 0;
  struct Case {
    std::uint32_t subject;
    std::size_t left;
  };
  // Of seven ops, `near` and `unplaced` go whoever the subject is, which leaves 5. Subject 5 also
  // loses `own`, which leaves 4. Subject 0 matches no sprite, not even the ownerless one, and
  // subject 7 owns nothing here.
  for (const Case c : {Case{5, 4}, Case{0, 5}, Case{7, 5}}) {
    std::vector<TraceOp> ops{
        own, other, ownerless, near, straddling, unplaced, triangle(200, Class::kModel)};
    Look look = game_camera();
    look.subject = c.subject;
    first_person_layered(ops, look, std::nullopt);
    ASSERT_EQ(primitives(ops), c.left) << c.subject;
    // The survivors keep their order, so the straddling triangle is second to last, just before
    // the model. Its two corners at 0.5 are raised to the near distance 1 while the third stays at
    // 10.
    const Primitive& kept = primitive(ops, c.left - 2);
    EXPECT_EQ(kept.vertices[0].depth, 1.0f);
    EXPECT_EQ(kept.vertices[1].depth, 1.0f);
    EXPECT_EQ(kept.vertices[2].depth, 10.0f);
    // The point keeps the unclamped depth.
    EXPECT_EQ((*kept.vertices[0].view)[2], 0.5f);
  }
}

TEST(PlaneLayers, LiftsTheLaterOfTwoOverlappingCoplanarSurfacesOnly) {
  Primitive unplaced = floor_quad(-50, 50);
  unplaced.vertices[3].view.reset();
  unplaced.vertices[3].depth = 0;
  const Primitive line = scene(Shape::Line, {{-50, 50, 200}, {50, 50, 200}});
  const Primitive wall =
      scene(Shape::Quad, {{-50, 0, 300}, {50, 0, 300}, {-50, 50, 300}, {50, 50, 300}});
  std::vector<TraceOp> ops{
      floor_quad(-100, 100), qel_gpu::trace::VBlank{}, floor_quad(-50, 50), unplaced, line, wall,
      floor_quad(200, 300), floor_quad(-50, 50),
      // Wound the other way: its normal is turned to face the eye too.
      scene(Shape::Quad, {{50, 50, 200}, {-50, 50, 200}, {50, 50, 400}, {-50, 50, 400}})};
  // There is one entry per op, the blank included, so lifts can be looked up by op index. The
  // unplaced quad, the line, the wall in another plane and the floor at 200 to 300 get 0 and do
  // not raise later ones: the next overlapping floor gets 2, and the reversed one 3.
  EXPECT_EQ(plane_layers(ops, scene_offset(ops)), (std::vector<float>{0, 0, 1, 0, 0, 0, 0, 2, 3}));

  // Drawn 1e-5 of its distance nearer, on the same screen position.
  std::vector<TraceOp> pair{floor_quad(-100, 100), floor_quad(-50, 50)};
  // The second floor has lift 1, so its point is divided by 1 + 1e-5. Scaling x, y and z together
  // keeps x / z, hence the screen position, and only the depth changes: 400 becomes about 399.996.
  first_person_layered(pair, game_camera(), std::nullopt);
  const auto& first = primitive(pair, 0).vertices[2];
  const auto& second = primitive(pair, 1).vertices[2];
  EXPECT_EQ(first.depth, 400.0f);
  EXPECT_FLOAT_EQ(second.depth, 400.0f / (1 + 1e-5f));
  EXPECT_FLOAT_EQ((*second.view)[0], -50 / (1 + 1e-5f));
  EXPECT_NEAR(second.position[0],
              primitive(std::vector<TraceOp>{floor_quad(-50, 50)}, 0).vertices[2].position[0],
              1e-3);
}

TEST(PlaneLayers, TheCacheServesTheSameFrameAndIsRebuiltForAnother) {
  PlaneLayers cache;
  const FrameKey key{{0, 0}, 9}, other{{0, 0}, 10};
  // Builds the same two floors afresh for each call, so a different depth can only come from the
  // cache or its key.
  const auto depth_of_second = [&](const FrameKey& k) {
    std::vector<TraceOp> ops{floor_quad(-100, 100), floor_quad(-50, 50)};
    first_person_layered(ops, game_camera(), LiftCache{cache, k});
    return primitive(ops, 1).vertices[2].depth;
  };
  EXPECT_FLOAT_EQ(depth_of_second(key), 400 / (1 + 1e-5f));
  EXPECT_EQ(cache.key, key);
  EXPECT_EQ(cache.ops, 2u);
  EXPECT_EQ(cache.lifts, (std::vector<float>{0, 1}));
  cache.lifts[1] = 1000;  // stands out when used
  EXPECT_FLOAT_EQ(depth_of_second(key), 400 / (1 + 1e-2f));
  // The key still matches but the cache now claims three ops for a frame of two. That must force a
  // rebuild, since lifts are indexed by op; the planted 1000 disappears with it.
  cache.ops = 3;
  EXPECT_FLOAT_EQ(depth_of_second(key), 400 / (1 + 1e-5f));
  // Planted again, so that if the changed key were ignored the depth would be 400 / 1.01, about
  // 396.04.
  cache.lifts[1] = 1000;
  EXPECT_FLOAT_EQ(depth_of_second(other), 400 / (1 + 1e-5f));
  EXPECT_EQ(cache.key, other);
}

TEST(FirstPerson, StandsSpritesUpAsBoardsFacingThePivot) {
  // Eye axes x, y, z along camera y, z, x: the eye's up is its -x.
  Look look = game_camera();
  // Each row gives one eye axis in camera coordinates. The feet are (200, 0, 0) from the eye,
  // which the rows turn into (0, 0, 200).
  look.rows = {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}};
  look.eye = {-200, 0, 100};
  look.shift = {5, -5};
  // Feet at (0, 0, 100), 200 straight ahead of the eye.
  Primitive sprite = scene(Shape::Quad, {{10, 0, 100}, {0, -20, 100}, {-10, 0, 100}, {0, -20, 120}},
                           Class::kSpritePiece);
  sprite.owner = 3;
  // The anchor is the feet's screen position and depth; at the screen centre and depth 100 it
  // stands for the camera point (0, 0, 100). Corner offsets are taken from there, for example (10,
  // 0, 0) for corner 0.
  sprite.anchor = std::pair{std::array<float, 2>{160, 120}, 100.0f};
  struct Case {
    const char* name;
    std::optional<Vec> pivot;
    Vec axis;  // the board's sideways axis in eye space
  };
  // The board's sideways axis is perpendicular to both the eye's up and the direction to the
  // pivot. Beside the pivot that direction is (0, -50, 0) in eye space and up is -x, which leaves
  // z. Straight above, the direction is parallel to up and fixes no axis, so the eye's own x is
  // used, as with no pivot.
  const Case cases[] = {
      {"no pivot", std::nullopt, {1, 0, 0}},
      {"straight above the pivot", Vec{0, -30, 100}, {1, 0, 0}},
      {"beside the pivot", Vec{0, 0, 50}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    look.pivot = c.pivot;
    std::vector<TraceOp> ops{sprite};
    first_person_layered(ops, look, std::nullopt);
    const Primitive& board = primitive(ops, 0);
    const Vec centre{0, 0, 200};
    // Sideways offset along the axis, height along the eye's up; the camera's depth is lost.
    const std::array<Vec, 4> expected{
        Vec{centre[0] + 10 * c.axis[0], centre[1], centre[2] + 10 * c.axis[2]}, Vec{-20, 0, 200},
        Vec{centre[0] - 10 * c.axis[0], centre[1], centre[2] - 10 * c.axis[2]}, Vec{-20, 0, 200}};
    for (std::size_t k = 0; k < 4; ++k) {
      const Vec q = *board.vertices[k].view;
      for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(q[j], expected[k][j], 1e-4) << k;
      // 165 and 115 are the centre 160, 120 moved by the look's shift of 5, -5.
      EXPECT_NEAR(board.vertices[k].position[0], 165 + 256 * q[0] / q[2], 1e-3);
      EXPECT_NEAR(board.vertices[k].position[1], 115 + 256 * q[1] / q[2], 1e-3);
      EXPECT_EQ(board.vertices[k].x,
                static_cast<std::int32_t>(std::floor(board.vertices[k].position[0])));
    }
    ASSERT_TRUE(board.anchor);
    EXPECT_NEAR(board.anchor->first[0], 165, 1e-4);
    EXPECT_NEAR(board.anchor->first[1], 115, 1e-4);
    EXPECT_NEAR(board.anchor->second, 200, 1e-4);
  }
}

TEST(FirstPerson, SaturatesScreenPositionsBeyondTheIntegerRange) {
  Look look = game_camera();
  // Corner 0 lands near -1e29, far outside 32 bits. Converting such a float to an integer is
  // undefined in C++, so the position has to be clamped before the cast.
  look.focal = {1e30f, 1e30f};
  std::vector<TraceOp> ops{scene(Shape::Triangle, {{-10, -10, 100}, {10, 10, 100}, {0, 10, 100}})};
  first_person_layered(ops, look, std::nullopt);
  EXPECT_EQ(primitive(ops, 0).vertices[0].x, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(primitive(ops, 0).vertices[1].y, std::numeric_limits<std::int32_t>::max());
}

TEST(FirstPerson, LinesTakeNoLiftButAreReprojected) {
  Look look = game_camera();
  look.eye = {0, 0, -100};
  std::vector<TraceOp> ops{floor_quad(-100, 100),
                           scene(Shape::Line, {{-50, 50, 200}, {50, 50, 200}}),
                           scene(Shape::Line, {{-50, 50, 200}, {50, 50, 200}})};
  // The two lines are identical and lie in the floor's plane, so they would stack if lines counted
  // as surfaces.
  EXPECT_EQ(plane_layers(ops, scene_offset(ops)), (std::vector<float>{0, 0, 0}));
  first_person_layered(ops, look, std::nullopt);
  for (std::size_t i : {1u, 2u}) {
    // The eye is 100 further back, so depth 200 becomes exactly 300; a lift would show here as a
    // slightly smaller value.
    EXPECT_EQ(primitive(ops, i).vertices[0].depth, 300.0f);
    EXPECT_NEAR(primitive(ops, i).vertices[0].position[0], 160 - 256 * 50 / 300.0f, 1e-3);
  }
}

TEST(PullBack, FingerprintsTheOpsItDropsByTheirPosition) {
  // H 256 and a distance of 10: a point of depth 118 or less is too near.
  const Primitive near = triangle(100), far = triangle(500);
  struct Case {
    bool first_near, second_near;
    std::uint64_t fingerprint;
    std::size_t left;
  };
  // Each dropped op contributes a value that depends on its index, and the values are combined by
  // exclusive or; with nothing dropped the result is 0. The fill is never dropped, so it is the
  // one op left when both triangles go.
  const Case cases[] = {{false, false, 0, 3},
                        {true, false, 0x2FE94F82B3C6EF37, 2},
                        {false, true, 0x5FD29F05478DDE6E, 2},
                        {true, true, 0x2FE94F82B3C6EF37 ^ 0x5FD29F05478DDE6E, 1}};
  for (const Case& c : cases) {
    // The second run on a rebuilt list must give the same value, so nothing may carry over between
    // calls.
    for (int again = 0; again < 2; ++again) {
      std::vector<TraceOp> ops{c.first_near ? near : far, c.second_near ? near : far,
                               qel_gpu::trace::Fill{}};
      EXPECT_EQ(pull_back_in(ops, scene_offset(ops), 10), c.fingerprint);
      EXPECT_EQ(ops.size(), c.left);
    }
  }
}

TEST(PullBack, ReprojectsFromFurtherBack) {
  Primitive p =
      scene(Shape::Quad, {{-100, 40, 200}, {100, 40, 200}, {-100, 40, 400}, {100, 40, 400}});
  // Its screen x is 160 + 256 * 100 / 200 = 288. With depth 200 that gives back x = 100, which
  // from depth 256 lands at 260.
  p.vertices[1].view.reset();  // from its screen position and depth 200
  p.vertices[2].view.reset();
  p.vertices[2].depth = 0;  // neither: stays as traced
  p.anchor = std::pair{std::array<float, 2>{200, 170}, 200.0f};
  const Primitive traced = p;
  std::vector<TraceOp> ops{p};
  EXPECT_EQ(pull_back_in(ops, scene_offset(ops), 56), 0u);
  const Primitive& moved = primitive(ops, 0);
  EXPECT_NEAR(moved.vertices[0].position[0], 160 - 256 * 100 / 256.0f, 1e-3);
  EXPECT_NEAR(moved.vertices[0].position[1], 120 + 256 * 40 / 256.0f, 1e-3);
  EXPECT_EQ(moved.vertices[0].depth, 256.0f);
  // Only the screen position and depth move; the stored point remains in the game camera's space.
  EXPECT_EQ(moved.vertices[0].view, traced.vertices[0].view);
  EXPECT_NEAR(moved.vertices[1].position[0], 160 + 256 * 100 / 256.0f, 1e-3);
  EXPECT_EQ(moved.vertices[1].depth, 256.0f);
  EXPECT_EQ(moved.vertices[1].x, 260);
  EXPECT_EQ(moved.vertices[2].position, traced.vertices[2].position);
  EXPECT_EQ(moved.vertices[2].depth, 0.0f);
  // The anchor has no stored point, so its offset from the centre, (40, 50), shrinks by the depth
  // ratio 200 / 256.
  EXPECT_NEAR(moved.anchor->first[0], 160 + 40 * 200 / 256.0f, 1e-3);
  EXPECT_NEAR(moved.anchor->first[1], 120 + 50 * 200 / 256.0f, 1e-3);
  EXPECT_EQ(moved.anchor->second, 256.0f);
}

TEST(Reprojection, AtTheGameCameraOrATinyPullBackTheSceneStaysPut) {
  std::vector<TraceOp> ops{qel_gpu::trace::Fill{{0, 0, 320, 240}, 0}};
  for (int i = 0; i < 40; ++i) {
    // All on screen: a pull-back moves a point by its distance from the centre x D / z.
    const float x = -100 + 5.0f * i, z = 300 + 20.0f * i;
    const Class class_of = i % 3 == 0 ? Class::kModel : Class::kScene;
    ops.emplace_back(scene(i % 2 ? Shape::Quad : Shape::Triangle,
                           {{x, -40, z}, {x + 30, -40, z}, {x, 20, z + 15}, {x + 30, 25, z + 15}},
                           class_of));
    // Neighbouring floors start 2.5 apart and are 40 wide, so each one after the first overlaps an
    // earlier one.
    ops.emplace_back(floor_quad(x / 2, x / 2 + 40));  // overlapping coplanar floors: lifted
  }
  const std::vector<TraceOp> traced = ops;
  std::vector<TraceOp> looked = ops;
  first_person_layered(looked, game_camera(), std::nullopt);
  std::vector<TraceOp> pulled = ops;
  // The farthest floor corner is 256 * 87.5 / 200 = 112 pixels from the centre and moves by 112 *
  // 0.001 / 200, about 0.00056, which is inside the 1e-3 allowed below.
  EXPECT_EQ(pull_back_in(pulled, scene_offset(pulled), 0.001f), 0u);
  ASSERT_EQ(looked.size(), traced.size());
  ASSERT_EQ(pulled.size(), traced.size());
  std::size_t lifted = 0;
  for (std::size_t i = 1; i < traced.size(); ++i) {
    const Primitive& was = primitive(traced, i);
    // Shape 0 is a triangle, whose fourth vertex is not compared.
    for (std::size_t k = 0; k < (was.shape == 0 ? 3u : 4u); ++k) {
      for (std::size_t j = 0; j < 2; ++j) {
        EXPECT_NEAR(primitive(looked, i).vertices[k].position[j], was.vertices[k].position[j],
                    1e-3);
        EXPECT_NEAR(primitive(pulled, i).vertices[k].position[j], was.vertices[k].position[j],
                    1e-3);
      }
    }
    lifted += primitive(looked, i).vertices[0].depth < (*was.vertices[0].view)[2];
  }
  // Makes sure lifting did take place, so that the unchanged positions above are not merely those
  // of unlifted surfaces.
  EXPECT_GT(lifted, 10u);
}

TEST(FirstPerson, DrawsSpritesFromTheirAlternativesFirst) {
  auto facing = std::make_shared<qel_gpu::trace::SpriteFacing>();
  qel_gpu::trace::SpriteFacingPart part;
  for (std::size_t k = 0; k < 4; ++k) {
    auto& c = part.corners[k];
    // The projection centre is packed with x in the low 16 bits and y in the high 16.
    c.offset = 160u | 120u << 16;
    c.h = 256;
    c.view = {static_cast<std::int32_t>(k % 2) * 20, static_cast<std::int32_t>(k / 2) * 20, 100};
    c.sz = 100;
    // Screen positions are 16.16 fixed point: a corner with view x 20 is at 160 + 51.2 = 211.2,
    // stored as 13841203.
    c.screen_x = static_cast<std::int32_t>((160 + 256 * c.view[0] / 100.0) * 65536);
    c.screen_y = static_cast<std::int32_t>((120 + 256 * c.view[1] / 100.0) * 65536);
  }
  facing->parts = {part, part};
  Primitive sprite = triangle(100, Class::kSpritePiece);
  sprite.facing = facing;
  // Two pieces share one facing of two parts. Two ops must come out rather than four, both quads
  // (shape 1) although the pieces were triangles, and with no facing left on them.
  std::vector<TraceOp> ops{sprite, sprite};
  first_person_layered(ops, game_camera(), std::nullopt);
  ASSERT_EQ(ops.size(), 2u);
  for (const TraceOp& op : ops) {
    EXPECT_EQ(std::get<Primitive>(op).shape, 1);
    EXPECT_FALSE(std::get<Primitive>(op).facing);
  }
}

}  // namespace
}  // namespace qel_render::enhanced::frame
