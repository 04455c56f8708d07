// The diorama's scene build: where each trace op goes, and the synthetic field rebuilt in the
// game's own world.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "cameras.h"
#include "diorama_frames.h"
#include "qel_render/enhanced/diorama/scene.h"
#include "qel_render/enhanced/diorama/steps.h"
#include "qel_render_testkit/trace_builder.h"

namespace qel_render::enhanced::diorama {
namespace {

using qel_gpu::trace::Camera;
using qel_gpu::trace::Class;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using namespace qel_render_testkit;

constexpr VramRect kDisplay{0, 0, 320, 240};

// With no turn and no move, view and world coordinates are the same, so the tests can compare
// vertices with the corners they passed in.
Camera identity_camera() { return frame::camera_of(frame::kIdentity, {0, 0, 0}); }

Primitive scene_quad(float x, float y, float z, float size, bool turned = false,
                     Class c = Class::kScene) {
  // The corners run top left, top right, bottom left, bottom right, the order in which a quad
  // splits into two triangles.
  std::array<ViewCorner, 4> corners{
      {{{x, y, z}}, {{x + size, y, z}}, {{x, y + size, z}}, {{x + size, y + size, z}}}};
  // Swapping the middle two corners keeps the same square but reverses its winding.
  if (turned) std::swap(corners[1], corners[2]);
  return scene_primitive(Shape::Quad, corners, {}, c);
}

Primitive flat_triangle() {
  const ScreenCorner corners[] = {{0, 0}, {30, 0}, {0, 30}};
  return interface_primitive(Shape::Triangle, corners);
}

qel_gpu::trace::Write write_at(VramRect rect) {
  // The pixel data must hold one value for each pixel of the rect, 64 * 64 = 4096 for the uploads
  // below.
  return {std::make_shared<const std::vector<std::uint16_t>>(std::size_t{rect.w} * rect.h, 0x7FFF),
          rect, true};
}

// The stats are empty when the build refuses the frame. The storage is kept beside them so that a
// test can look at the vertices and commands after the build.
struct Result {
  std::optional<DioramaStats> stats;
  BuilderBuffers storage;
};

Result build(const std::vector<TraceOp>& ops, bool room = false,
             const Camera& camera = identity_camera(), float metres = 0.01f) {
  static const RenderOptions options;
  // At the default 0.01 m a unit, a length of 0.1 mm is 0.01 units; the sprite test relies on it.
  Placed placed = placed_at({0, 0, 0}, 0, -1, metres);
  // The cards' facing is set before the build, since the sprites stand on cards. With no head it
  // is the table's front.
  placed.face(std::nullopt, Table{}, kIdentity4);
  Result b;
  b.stats = build_scene(b.storage, {ops, camera, placed, kDisplay, room, options});
  return b;
}

// Uploads and other commands are left out and the order is kept, so an index into the result is a
// place in the drawing order.
std::vector<command::Draw> draws(const BuilderBuffers& s) {
  std::vector<command::Draw> out;
  for (const Command& c : s.commands)
    if (const auto* d = std::get_if<command::Draw>(&c)) out.push_back(*d);
  return out;
}

TEST(SceneBuild, WithoutASceneEverythingIsBackdropButShownUploads) {
  // The first upload lies inside the 320 x 240 display and the second starts at x 640, outside it.
  // Only the first may appear in the picture.
  const std::vector<TraceOp> ops{qel_gpu::trace::Fill{{0, 0, 160, 120}, 0x204080}, flat_triangle(),
                                 write_at({0, 0, 64, 64}), write_at({640, 0, 64, 64})};
  for (const bool room : {false, true}) {
    const Result b = build(ops, room);
    ASSERT_TRUE(b.stats);
    // Without the room both the fill and the triangle become walls. With it the triangle alone
    // remains.
    EXPECT_EQ(b.stats->walls, room ? 1u : 2u) << "the room replaces the backdrop's fills only";
    EXPECT_EQ(b.stats->flat, 1u) << "the shown upload";
    EXPECT_EQ(b.stats->tints, 0u);
    EXPECT_EQ(b.stats->placed, 0u);
    std::size_t uploads = 0;
    for (const Command& c : b.storage.commands)
      uploads += std::holds_alternative<command::Upload>(c);
    EXPECT_EQ(uploads, 2u) << "every upload reaches the replayed video memory";
    for (const command::Draw& d : draws(b.storage))
      EXPECT_TRUE(d.key.space == Space::Pane ||
                  (d.key.space == Space::CulledEye && d.key.depth == DepthMode::Tested))
          << "walls on the table, the picture on the pane";
  }
}

TEST(SceneBuild, AFillOfNinetyPercentAfterTheSceneIsATint) {
  // The threshold is a share of the display's area: 216 of 240 rows is exactly 90 percent and 213
  // rows is 88.75. The scene quad has to come first, as fills before any scene are backdrop.
  const std::vector<TraceOp> ops{scene_quad(-10, -10, 100, 20),
                                 qel_gpu::trace::Fill{{0, 0, 320, 216}, 0x0000FF},
                                 qel_gpu::trace::Fill{{0, 0, 320, 213}, 0x00FF00}};
  const Result b = build(ops);
  ASSERT_TRUE(b.stats);
  EXPECT_EQ(b.stats->tints, 1u);
  EXPECT_EQ(b.stats->flat, 1u);
  const std::vector<command::Draw> d = draws(b.storage);
  ASSERT_EQ(d.size(), 4u);  // the quad, the tint over the eyes and the pane, the flat fill
  EXPECT_EQ(d[1].key.program, Program::Tint);
  EXPECT_EQ(d[2].key.program, Program::Tint);
  EXPECT_EQ(d[3].key.program, Program::Rect);
  EXPECT_EQ(d[3].key.space, Space::Pane);
  // The tint's colour is the fill's, in the builder's 0 to 1.
  EXPECT_FLOAT_EQ(b.storage.vertices[d[1].first].color[0], 1.0f);
}

TEST(SceneBuild, AQuadOfTheMinorityWindingIsPlacedWithoutItsCullFlag) {
  const std::vector<TraceOp> ops{scene_quad(-10, -10, 100, 5), scene_quad(0, -10, 100, 5),
                                 scene_quad(5, 5, 100, 5, true)};
  // The test's own premise is checked before the build: the first quad has a winding and the third
  // has the opposite one. Otherwise the counts below would prove nothing.
  const int majority = facing(std::get<Primitive>(ops[0]));
  ASSERT_NE(majority, 0);
  ASSERT_EQ(facing(std::get<Primitive>(ops[2])), -majority);
  const Result b = build(ops);
  ASSERT_TRUE(b.stats);
  EXPECT_EQ(b.stats->placed, 3u);
  // All three quads are placed, but only the two of the majority winding agree.
  EXPECT_EQ(b.stats->agreeing, 2u);
  const std::vector<command::Draw> d = draws(b.storage);
  // The two agreeing quads share one draw of 2 * 6 = 12 vertices. The third needs another space,
  // so it gets its own draw of 6.
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].key.space, Space::CulledEye);
  EXPECT_EQ(d[0].end - d[0].first, 12u);
  // The odd quad goes to the space without culling, where its reversed winding cannot make it
  // vanish.
  EXPECT_EQ(d[1].key.space, Space::Eye);
  EXPECT_EQ(d[1].end - d[1].first, 6u);
}

TEST(SceneBuild, ASpriteStandsOnItsFeetLiftedByHowFarItReachesBelow) {
  // Feet recorded at (0, 10, 100); the board reaches 4 units below them.
  const ViewCorner board[] = {{{-5, -10, 100}}, {{5, -10, 100}}, {{-5, 14, 100}}, {{5, 14, 100}}};
  Primitive sprite = scene_primitive(Shape::Quad, board, {}, Class::kSpritePiece);
  sprite.owner = 7;
  // The anchor is the feet's screen point with their depth: 120 + 256 * 10 / 100 = 145.6 for y at
  // depth 100. The board's bottom is at y 14, so it reaches 4 below the feet and has to be lifted
  // by 4.
  sprite.anchor = std::pair{std::array<float, 2>{160, 120 + 256 * 10 / 100.0f}, 100.0f};
  const Result b = build({sprite, sprite});
  ASSERT_TRUE(b.stats);
  EXPECT_EQ(b.stats->sprites, 2u);
  EXPECT_EQ(b.stats->pushed, 1u) << "the second over the first";
  // The push is counted in micrometres, so 100 is 0.1 mm.
  EXPECT_EQ(b.stats->largest_push, 100u) << "a step of 0.1 mm";
  ASSERT_EQ(b.storage.vertices.size(), 12u);
  // The world's y points down: the bottom on the feet, the top 24 above.
  float lowest = std::numeric_limits<float>::lowest(), highest = std::numeric_limits<float>::max();
  // Only the first sprite's six vertices are measured. As y points down, its lowest point is the
  // largest y.
  for (std::size_t k = 0; k < 6; ++k) {
    const Vertex& v = b.storage.vertices[k];
    lowest = std::max(lowest, v.position[1]);
    highest = std::min(highest, v.position[1]);
    EXPECT_FLOAT_EQ(v.depth, 100) << "on the card through the feet";
    EXPECT_TRUE(v.mode[3] & FLAG_BILLBOARD);
    EXPECT_EQ(v.w, 0) << "the first lies on no earlier one";
  }
  EXPECT_FLOAT_EQ(lowest, 10);
  // The top moves up with the bottom, from -10 to -14, so the sprite keeps its height of 24.
  EXPECT_FLOAT_EQ(highest, -14);
  // The step in metres is divided by the metres in a unit: 0.0001 / 0.01 = 0.01 units.
  EXPECT_NEAR(b.storage.vertices[6].w, 1e-4f / 0.01f, 1e-5) << "the second's lift in world units";
  for (const command::Draw& d : draws(b.storage)) EXPECT_EQ(d.key.space, Space::Eye);
}

TEST(SceneBuild, LinesAreNeverCulledOrPushed) {
  const ViewCorner ends[] = {{{-10, 0, 100}}, {{10, 0, 100}}};
  const Primitive line = scene_primitive(Shape::Line, ends, {}, Class::kScene);
  const Result b = build({line, line});
  ASSERT_TRUE(b.stats);
  EXPECT_EQ(b.stats->placed, 2u);
  EXPECT_EQ(b.stats->pushed, 0u);
  ASSERT_EQ(b.storage.vertices.size(), 12u);
  // The same line drawn twice must give equal vertices, lift included, where a repeated sprite
  // would be pushed forward.
  for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(b.storage.vertices[k], b.storage.vertices[k + 6]);
  // A ribbon one pixel wide at depth 100: 100 / 256 units.
  float low = 1e9f, high = -1e9f;
  for (std::size_t k = 0; k < 6; ++k) {
    low = std::min(low, b.storage.vertices[k].position[1]);
    high = std::max(high, b.storage.vertices[k].position[1]);
  }
  // One pixel at depth 100 and H 256 covers 100 / 256, about 0.39 units, so the ribbon's thickness
  // follows from its depth.
  EXPECT_NEAR(high - low, 100 / 256.0f, 1e-4);
  for (const command::Draw& d : draws(b.storage)) EXPECT_EQ(d.key.space, Space::Eye);
}

TEST(SceneBuild, DropsWhatCannotBePlacedAndNeedsAWorldFrame) {
  Primitive lost = scene_quad(0, 0, 100, 5);
  // Without a projection the screen corners cannot be taken back into the world, so this quad
  // counts as unplaceable.
  lost.projection.reset();
  Primitive sliver = scene_quad(0, 0, 100, 5);
  sliver.revealed = true;
  Primitive back = flat_triangle();
  back.backdrop = true;
  back.revealed = true;
  const Result b = build({scene_quad(-5, -5, 100, 5), lost, sliver, back});
  ASSERT_TRUE(b.stats);
  EXPECT_EQ(b.stats->unplaceable, 1u);
  // The plain quad and the revealed one are both placed; being a sliver does not keep a scene quad
  // out.
  EXPECT_EQ(b.stats->placed, 2u);
  EXPECT_EQ(b.stats->slivers, 1u);
  EXPECT_EQ(b.stats->walls, 0u) << "a backdrop sliver is dropped";
  // A default camera carries no world frame, so the whole build is refused even though its quad
  // could be placed under another camera.
  Camera flat;
  EXPECT_FALSE(build({scene_quad(0, 0, 100, 5)}, false, flat).stats);
}

// The game's projection of a world point.
std::array<float, 2> projected(const Camera& c, const std::array<float, 3>& w) {
  // The world point goes through the camera first and is then divided by its view depth, so it has
  // to lie in front of the camera. No sign changes for y, which points down in both spaces.
  const std::array<float, 3> v = diorama_frames::seen(c, w);
  const auto& p = diorama_frames::kProjection;
  return {p.x + p.h * v[0] / v[2], p.y + p.h * v[1] / v[2]};
}

TEST(SceneBuild, TheFieldsWorldPrimitivesReprojectOntoTheTracedPicture) {
  const diorama_frames::Field f = diorama_frames::field();
  // The build and the expected corners both use the ops that Faced returns, so the comparison is
  // between like and like.
  const Faced faced = Faced::create(f.ops);
  const std::vector<TraceOp> ops = faced.ops(f.ops);
  std::vector<std::array<float, 2>> traced;
  // The field has three screen-space ops: the fill, the sky strip and the window. Its scene holds
  // 64 floor tiles, 2 box faces and the sprite, 67 in all.
  std::size_t screen_space = 0, scene = 0;
  for (const TraceOp& op : ops) {
    if (std::holds_alternative<qel_gpu::trace::Fill>(op)) screen_space++;
    const auto* p = std::get_if<Primitive>(&op);
    if (!p) continue;
    if (p->class_of == Class::kFlat) {
      screen_space++;
    } else {
      scene++;
      // The sprite's corners are left out because it is rebuilt as a card on its feet and need not
      // match its traced corners.
      if (p->class_of != Class::kSpritePiece)
        for (std::size_t k = 0; k < 4; ++k) traced.push_back(p->vertices[k].position);
    }
  }
  const Result b = build(ops, false, f.camera, 0.001f);
  ASSERT_TRUE(b.stats);
  EXPECT_EQ(b.stats->placed, scene);
  EXPECT_EQ(b.stats->sprites, 1u);
  EXPECT_EQ(b.stats->walls + b.stats->flat + b.stats->tints, screen_space)
      << "the walls and the pane take every screen-space op";
  // Of the 67 placed primitives the 66 floor tiles and box faces agree; the one left over is the
  // sprite.
  EXPECT_EQ(b.stats->agreeing, scene - 1) << "one winding for floor and box";

  std::size_t checked = 0;
  for (const command::Draw& d : draws(b.storage)) {
    if (!is_eye(d.key.space)) continue;
    // A draw covers the vertices from first up to but not including end.
    for (std::uint32_t i = d.first; i < d.end; ++i) {
      const Vertex& v = b.storage.vertices[i];
      if (v.mode[3] & (FLAG_TABLE | FLAG_CLIP | FLAG_BILLBOARD)) continue;
      // The world's z is held in the vertex's depth, apart from the x and y of its position.
      const std::array<float, 2> s = projected(f.camera, {v.position[0], v.position[1], v.depth});
      float nearest = std::numeric_limits<float>::infinity();
      for (const auto& t : traced)
        nearest = std::min(nearest, std::hypot(s[0] - t[0], s[1] - t[1]));
      // Each vertex is compared with its nearest traced corner, so this proves that it lands on
      // some corner within half a pixel, not on which one.
      EXPECT_LE(nearest, 0.5f) << "vertex " << i;
      checked++;
    }
  }
  // The count keeps the test from passing with nothing compared: 66 quads of two triangles make
  // 396 vertices.
  EXPECT_EQ(checked, 66u * 6) << "every floor tile and box face";
}

}  // namespace
}  // namespace qel_render::enhanced::diorama
