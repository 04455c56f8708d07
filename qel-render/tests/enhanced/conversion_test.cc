// Traced primitives into vertices and draw commands: which are drawn, the flags and values
// every vertex carries, each shape's triangles, and the keys and scissors of their draws.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>
#include <vector>

#include "qel_render/enhanced/builder.h"
#include "qel_render_testkit/trace_builder.h"
#include "qel_render_testkit/vram.h"

namespace qel_render::enhanced {
namespace {

using qel_gpu::trace::Class;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using namespace qel_render_testkit;

using Points = std::vector<std::array<float, 2>>;

// A primitive projected at the default offset (160, 120) whose vertices sit at the given
// precise positions (integer ones rounded down), all at one depth.
Primitive placed(Shape shape, const Points& at, Class class_of, float depth = 100,
                 const Look& look = {}) {
  // Each corner is rounded down rather than cut towards zero, so a precise x of -0.5 gets the
  // integer -1 and stays within a pixel of its traced corner. The helper builds the primitive from
  // these integers first and then lays the precise values over them.
  std::vector<ScreenCorner> corners;
  for (const auto& [x, y] : at)
    corners.push_back(
        {static_cast<std::int32_t>(std::floor(x)), static_cast<std::int32_t>(std::floor(y))});
  // The interface helper fills in shape, look and integer corners. Everything that makes the
  // primitive a projected one (precise position, depth, view point, class and projection) is set
  // below, so it has to come after this call.
  Primitive p = interface_primitive(shape, corners, look);
  for (std::size_t k = 0; k < at.size(); k++) {
    p.vertices[k].position = at[k];
    p.vertices[k].depth = depth;
    // The view point is just the precise position taken from the offset (160, 120), with the depth
    // as its third value. It is not divided back through the projection, so tests that need true
    // view coordinates use scene_primitive instead.
    p.vertices[k].view = std::array<float, 3>{at[k][0] - 160, at[k][1] - 120, depth};
  }
  p.class_of = class_of;
  // The offset is packed with x in the low sixteen bits and y in the high ones. The second value
  // is the projection distance H, 256, the same one the near planes in these tests are given.
  p.projection = std::pair{160u | 120u << 16, std::uint16_t{256}};
  return p;
}

// Unlike placed, this sets no depth or projection of its own, so the result stands for something
// the game drew straight at integer screen positions. Tests that need another class overwrite
// class_of afterwards.
Primitive flat(Shape shape, const std::vector<ScreenCorner>& corners, const Look& look = {}) {
  return interface_primitive(shape, corners, look);
}

// Keys come back in command order, with commands other than draws skipped, so a test can compare
// the whole sequence of draws a primitive caused with a single equality.
std::vector<PipelineKey> keys(const Builder& b) {
  std::vector<PipelineKey> out;
  for (const Command& c : b.commands)
    if (const auto* d = std::get_if<command::Draw>(&c)) out.push_back(d->key);
  return out;
}

// A draw without a scissor adds a default one instead of being left out, so the list keeps one
// entry for each draw and its indices agree with those of keys().
std::vector<Scissor> scissors(const Builder& b) {
  std::vector<Scissor> out;
  for (const Command& c : b.commands)
    if (const auto* d = std::get_if<command::Draw>(&c))
      out.push_back(d->scissor.value_or(Scissor{}));
  return out;
}

// The class code is four bits wide and shares mode[3] with the flags, so it has to be shifted down
// and masked before it can be compared with an AUX value. Vertices of a fill carry 0 here.
std::uint32_t aux_of(const Vertex& v) { return (v.mode[3] >> CLASS_SHIFT) & 15; }

// Each test gets a fresh fixture, but the cases looped over inside one test share its options. A
// case must therefore set each option it depends on before calling make(), or it runs with what
// the case before it left behind. The tests leave ops empty; one that needs a frame for the
// builder to look at passes its own to Builder::create.
class Conversion : public ::testing::Test {
 protected:
  Builder make() { return Builder::create(options, ops); }

  RenderOptions options;
  std::vector<TraceOp> ops;
};

TEST_F(Conversion, DialogueIsSkippedWhileHidden) {
  Primitive window = flat(Shape::Quad, {{0, 0}, {50, 0}, {0, 20}, {50, 20}});
  window.dialogue = true;
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden);
    // The option goes in before make(), since create() is handed the options as they stand at that
    // moment.
    options.dialogue_hidden = hidden;
    Builder b = make();
    b.primitive(window);
    EXPECT_EQ(b.vertices.empty(), hidden);
    EXPECT_EQ(b.commands.empty(), hidden);
    // A hidden dialogue window is not even counted as a primitive. An oversized triangle differs:
    // it raises the primitive count and is then dropped.
    EXPECT_EQ(b.counters.primitives, hidden ? 0u : 1u);
  }
}

TEST_F(Conversion, TrianglesBeyondTheConsolesSizeLimitAreDroppedUnlessRevealed) {
  struct Case {
    const char* name;
    std::int32_t width, height;
    bool revealed;
    bool drawn;
  };
  // The limits are on the extent between vertices: 1023 across and 511 down still draw, one more
  // in either direction does not. The last case repeats the width of 1024 with the revealed mark
  // set and is drawn.
  const Case cases[] = {
      {"x_extent_1024", 1024, 10, false, false}, {"x_extent_1023", 1023, 10, false, true},
      {"y_extent_512", 10, 512, false, false},   {"y_extent_511", 10, 511, false, true},
      {"revealed_1024", 1024, 10, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b = make();
    // The builder reveals in each case, so what lifts the limit in the last one is the primitive's
    // own mark and not the builder's mode alone.
    b.reveal = Reveal::All;
    Primitive p = flat(Shape::Triangle, {{0, 0}, {c.width, 0}, {0, c.height}});
    p.revealed = c.revealed;
    b.primitive(p);
    // The two counters exclude each other: a triangle is either too large or emitted. The
    // primitive count below is 1 in both cases.
    EXPECT_EQ(b.counters.too_large, c.drawn ? 0u : 1u);
    EXPECT_EQ(b.counters.emitted, c.drawn ? 1u : 0u);
    EXPECT_EQ(b.vertices.empty(), !c.drawn);
    EXPECT_EQ(b.counters.primitives, 1u);
  }
}

TEST_F(Conversion, RevealedPrimitivesFollowTheSliverAndFacingRules) {
  // Collinear on integer positions, facing the viewer on precise ones.
  const Points sliver = {{0.2f, 0.1f}, {10.4f, 0.3f}, {20.1f, 0.9f}};
  // All four corners round down to y = 0, so the quad is as collinear on integers as the triangle
  // is, and both of its triangles face the viewer on precise positions. What keeps it from being
  // drawn is that it is a world quad, where the world triangle under a seal is drawn.
  const Points sliver_quad = {{0.2f, 0.1f}, {10.4f, 0.3f}, {20.1f, 0.9f}, {30.5f, 0.7f}};
  // Facing is the sign of the cross product of the first two edges, with y pointing down. Here it
  // is 10 * 10 - 0 * 0 = 100, positive and facing; the next list swaps two corners and gives -100.
  // For the sliver the precise positions give 10.2 * 0.8 - 0.2 * 19.9 = 4.18, also facing, while
  // its integer corners (0, 0), (10, 0) and (20, 0) give 0.
  const Points facing = {{0, 0}, {10, 0}, {0, 10}};
  const Points away = {{0, 0}, {0, 10}, {10, 0}};
  struct Case {
    const char* name;
    Points at;
    Shape shape;
    Class class_of;
    Reveal reveal;
    bool snapping, viewport, seal;
    bool drawn;
  };
  // Slivers mode wants both halves of the rule: no area on integers and facing on precise
  // positions. Snapping takes the precise positions away and so the sliver with them. A world
  // sliver also needs the seal. All and Margins accept any facing triangle, except that under
  // viewport culling All falls back to wanting a sliver. Sprite pieces are not tested for facing.
  const Case cases[] = {
      {"model_sliver", sliver, Shape::Triangle, Class::kModel, Reveal::Slivers, false, false, false,
       true},
      {"model_sliver_snapped", sliver, Shape::Triangle, Class::kModel, Reveal::Slivers, true, false,
       false, false},
      {"model_sliver_viewport_culled", sliver, Shape::Triangle, Class::kModel, Reveal::Slivers,
       false, true, false, false},
      {"world_sliver_sealed", sliver, Shape::Triangle, Class::kScene, Reveal::Slivers, false, false,
       true, true},
      {"world_sliver_unsealed", sliver, Shape::Triangle, Class::kScene, Reveal::Slivers, false,
       false, false, false},
      {"world_quad_never", sliver_quad, Shape::Quad, Class::kScene, Reveal::Slivers, false, false,
       true, false},
      {"model_facing_no_sliver", facing, Shape::Triangle, Class::kModel, Reveal::Slivers, false,
       false, false, false},
      {"all_draws_facing", facing, Shape::Triangle, Class::kModel, Reveal::All, false, false, false,
       true},
      {"all_skips_facing_away", away, Shape::Triangle, Class::kModel, Reveal::All, false, false,
       false, false},
      {"all_with_viewport_needs_a_sliver", facing, Shape::Triangle, Class::kModel, Reveal::All,
       false, true, false, false},
      {"margins_draws_facing", facing, Shape::Triangle, Class::kScene, Reveal::Margins, false,
       false, false, true},
      {"sprite_not_faced", away, Shape::Triangle, Class::kSpritePiece, Reveal::All, false, false,
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    options.fidelity.vertex_snapping = c.snapping;
    options.culling.viewport = c.viewport;
    Builder b = make();
    b.reveal = c.reveal;
    b.seal = c.seal;
    Primitive p = placed(c.shape, c.at, c.class_of);
    p.revealed = true;
    b.primitive(p);
    EXPECT_EQ(b.vertices.empty(), !c.drawn);
    // The revealed counter follows what is drawn and not what is marked: a marked primitive that
    // the rules turn down leaves it at 0.
    EXPECT_EQ(b.counters.revealed, c.drawn ? 1u : 0u);
  }
}

TEST_F(Conversion, AQuadFacingAwayOnlyInItsFirstTriangleDrawsItsSecond) {
  Builder b = make();
  b.reveal = Reveal::All;
  // The first triangle (corners 0, 1, 2) has the cross product 10.25 * -10 + 20.25 * 0.5 = -92.375
  // and faces away. The second (corners 1, 2, 3) gives about -99.8, but a quad's second triangle
  // runs the other way round, so there a negative value means it faces the viewer.
  const Points at = {{0.25f, 20.5f}, {10.5f, 0.25f}, {0.75f, 10.5f}, {10.25f, 10.75f}};
  Primitive p = placed(Shape::Quad, at, Class::kModel);
  p.revealed = true;
  b.primitive(p);
  ASSERT_EQ(b.vertices.size(), 3u);
  // The three vertices left are corners 1 to 3 in order, each moved by the half pixel that puts
  // positions on pixel centres, which shows that the first triangle was dropped and not the
  // second.
  for (std::size_t k = 0; k < 3; k++)
    EXPECT_EQ(b.vertices[k].position,
              (std::array<float, 2>{at[k + 1][0] + 0.5f, at[k + 1][1] + 0.5f}));
  // Not revealed, or in a camera's space, it is drawn whole.
  Builder whole = make();
  p.revealed = false;
  whole.primitive(p);
  EXPECT_EQ(whole.vertices.size(), 6u);
}

TEST_F(Conversion, RevealedMarginsAreTwoScissorsBesideTheDrawingArea) {
  Look look;
  // The area's corners are inclusive: 0 to 319 is 320 pixels and 8 to 231 is 224 rows, which is
  // where the widths and heights of the expected scissors come from.
  look.area = {0, 8, 319, 231};
  for (const std::uint32_t widen : {16u, 0u}) {
    SCOPED_TRACE(widen);
    Builder b = make();
    b.reveal = Reveal::Margins;
    b.widen = widen;
    Primitive p =
        placed(Shape::Triangle, {{-10, 10}, {20, 10}, {-10, 40}}, Class::kScene, 100, look);
    p.revealed = true;
    b.primitive(p);
    // With widen at 16 the left margin is x -16 to -1 and the right one 320 to 335, and the
    // drawing area between them is not drawn again. With widen at 0 both draws are still recorded,
    // with scissors of zero width.
    const std::vector<Scissor> expected = {{-static_cast<std::int32_t>(widen), 8, widen, 224},
                                           {320, 8, widen, 224}};
    EXPECT_EQ(scissors(b), expected);
    // Not revealed, one scissor over the area and both margins.
    Builder plain = make();
    plain.widen = widen;
    p.revealed = false;
    plain.primitive(p);
    EXPECT_EQ(scissors(plain),
              (std::vector<Scissor>{{-static_cast<std::int32_t>(widen), 8, 320 + 2 * widen, 224}}));
  }
}

TEST_F(Conversion, LinesAreDroppedWhenTooLongAndDrawnAsRunsOrAQuadByClass) {
  struct Case {
    const char* name;
    std::int32_t length;
    Class class_of;
    bool hook;
    std::size_t vertices;
    bool runs;
  };
  // The vertical limit is 511, as for triangles, and it holds for both classes. Below it an
  // interface line becomes runs of exact pixels, while a world line becomes a quad. All drawn
  // cases have six vertices, so the line flag and the half-pixel shift are what tell the two roads
  // apart.
  const Case cases[] = {
      {"interface_600", 600, Class::kFlat, false, 0, false},
      {"world_600", 600, Class::kScene, false, 0, false},
      {"interface_300_runs", 300, Class::kFlat, false, 6, true},
      {"interface_300_with_hook_quad", 300, Class::kFlat, true, 6, false},
      {"world_300_quad", 300, Class::kScene, false, 6, false},
      {"interface_511_runs", 511, Class::kFlat, false, 6, true},
      {"interface_512", 512, Class::kFlat, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b = make();
    // The hook does nothing; that one is set at all is enough to send an interface line down the
    // quad road.
    if (c.hook) b.hook = [](Vertex&) {};
    Primitive line = flat(Shape::Line, {{40, 10, 0x000000}, {40, 10 + c.length, 0xFF0000}});
    line.class_of = c.class_of;
    b.primitive(line);
    ASSERT_EQ(b.vertices.size(), c.vertices);
    if (c.vertices == 0) continue;
    // The bounds start inverted so that the first vertex replaces all four. For a length of 300
    // the run ends at y = 10 + 300 + 1 + 0.5 = 311.5 and the quad at 311: the end pixel is covered
    // too, hence the extra one.
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const Vertex& v : b.vertices) {
      x0 = std::min(x0, v.position[0]), x1 = std::max(x1, v.position[0]);
      y0 = std::min(y0, v.position[1]), y1 = std::max(y1, v.position[1]);
      EXPECT_EQ((v.mode[3] & FLAG_LINE) == 0, c.runs);
    }
    // A run covers its pixels' corners plus a half; the quad lies around the pixels' centres.
    const float shift = c.runs ? 0.5f : 0.0f;
    EXPECT_EQ(x0, 40 + shift);
    EXPECT_EQ(x1, 41 + shift);
    EXPECT_EQ(y0, 10 + shift);
    EXPECT_EQ(y1, 11 + c.length + shift);
  }
  // Horizontally the console's limit is 1023.
  for (const std::int32_t length : {1023, 1024}) {
    Builder b = make();
    b.primitive(flat(Shape::Line, {{0, 10}, {length, 10}}));
    EXPECT_EQ(b.vertices.empty(), length == 1024);
  }
}

TEST_F(Conversion, AWorldPrimitiveOffTheSceneOffsetIsInterface) {
  // Culling, and further down the seal and the near plane, are switched on so that each of them
  // would change or drop the triangle if it were still treated as world. Three untouched vertices
  // then show that none of them was applied.
  options.culling.back_faces = true;
  options.filtering.interface = true;
  Look textured;
  textured.textured = true;
  textured.draw_mode = 2 << 7;
  // Facing against the frame's winding, with a vertex behind the near plane.
  const ViewCorner corners[] = {{{0, 0, 5}}, {{0, 10, 100}}, {{10, 0, 100}}};
  const Primitive elsewhere =
      scene_primitive(Shape::Triangle, corners, {200, 100, 256}, Class::kScene, textured);
  const Primitive here =
      scene_primitive(Shape::Triangle, corners, {160, 120, 256}, Class::kScene, textured);
  const ViewCorner majority[] = {{{0, 0, 100}}, {{10, 0, 100}}, {{0, 10, 100}}};
  // The frame is what create() takes the scene offset and the winding from. Two of its three
  // triangles wind the opposite way to the first, so the first counts as facing away, and all
  // three agree on the offset (160, 120).
  const std::vector<TraceOp> frame = {
      here, scene_primitive(Shape::Triangle, majority, {}, Class::kScene),
      scene_primitive(Shape::Triangle, majority, {}, Class::kScene)};
  for (const bool near : {false, true}) {
    SCOPED_TRACE(near);
    Builder b = Builder::create(options, frame);
    ASSERT_EQ(b.scene_offset, (ScreenOffset{160, 120}));
    ASSERT_EQ(b.winding, 1);
    b.seal = true;
    // The plane lies at depth 10 and the first corner at depth 5, so a world triangle with these
    // corners has to be clipped.
    if (near) b.near = Near{{256, 256}, {0, 0}, 10};
    EXPECT_EQ(effective_class(elsewhere, b.scene_offset), 0);
    const Attributes a = b.attributes(elsewhere);
    EXPECT_EQ(a.class_of, 0);
    EXPECT_FALSE(a.original);
    EXPECT_EQ(a.mode[3] & FLAG_LINEAR, 0u);  // world filtering, which is off
    b.primitive(elsewhere);
    ASSERT_EQ(b.vertices.size(), 3u);  // neither culled, clipped nor grown
    for (std::size_t k = 0; k < 3; k++) {
      EXPECT_EQ(b.vertices[k].position,
                (std::array<float, 2>{elsewhere.vertices[k].position[0] + 0.5f,
                                      elsewhere.vertices[k].position[1] + 0.5f}));
      EXPECT_EQ(aux_of(b.vertices[k]), AUX_INTERFACE);
    }
    // At the scene offset the same triangle is world: culled without a near plane, clipped
    // with one.
    Builder world = Builder::create(options, frame);
    if (near) world.near = Near{{256, 256}, {0, 0}, 10};
    world.primitive(here);
    // The near plane replaces back-face culling: without it the triangle is culled, with it the
    // triangle survives and is clipped. Cutting one corner off leaves four, which makes two
    // triangles or six vertices.
    EXPECT_EQ(world.counters.culled, near ? 0u : 1u);
    EXPECT_EQ(world.vertices.size(), near ? 6u : 0u);
  }
  // With interface filtering on and world filtering off the flag was clear; turning world
  // filtering on sets it. The choice of filter thus follows the class the primitive was traced
  // with, even though its position and its class code are those of the interface.
  options.filtering.world = true;
  EXPECT_NE(Builder::create(options, frame).attributes(elsewhere).mode[3] & FLAG_LINEAR, 0u);
}

TEST_F(Conversion, DrawCommandsByTransparencyTextureAndMark) {
  // Keys are written here with depth off and in video memory's space. The ordered lambda and the
  // loop below adapt copies of them for the cases that differ.
  const PipelineKey texels{Program::OpaqueTexels, 0, DepthMode::Off, Space::Vram};
  const PipelineKey mark{Program::Mark, 0, DepthMode::Off, Space::Vram};
  const auto semi = [](std::uint32_t blend) {
    return PipelineKey{Program::Semi, blend, DepthMode::Off, Space::Vram};
  };
  // The key is taken by value, so the change of depth mode is made to a copy and the shared keys
  // above stay as they are.
  const auto ordered = [](PipelineKey k) { return k.depth = DepthMode::Ordered, k; };
  struct Case {
    const char* name;
    Primitive primitive;
    bool additive_model_depth;
    Space space;
    std::vector<PipelineKey> keys;
  };
  Look semi_textured;
  semi_textured.semi = semi_textured.textured = true;
  // The blend mode is held in bits 5 and 6 of the draw mode: 1 << 5 must come out as semi(1), and
  // 2 << 5 further down as semi(2).
  semi_textured.draw_mode = 1 << 5;
  Look semi_flat;
  semi_flat.semi = true;
  semi_flat.draw_mode = 2 << 5;
  Look small_area;
  // This area is 100 by 100 pixels, so the quad from (0, 0) to (100, 100) covers all of it. The
  // smaller window does not, and that difference alone decides whether a mark follows the
  // semi-transparent draw.
  small_area.area = {0, 0, 99, 99};
  Look semi_full = semi_textured;
  semi_full.area = small_area.area;
  const std::vector<ScreenCorner> window = {{10, 10}, {40, 10}, {10, 30}, {40, 30}};
  const std::vector<ScreenCorner> whole = {{0, 0}, {100, 0}, {0, 100}, {100, 100}};
  const Points model_at = {{10, 10}, {40, 10}, {10, 30}};
  Primitive model_in_sky = placed(Shape::Triangle, model_at, Class::kModel, 100, semi_textured);
  model_in_sky.backdrop = true;
  // A textured semi-transparent primitive is drawn twice, opaque texels first and blended ones
  // second; an untextured one needs just the blended draw. A mark comes last where the primitive
  // covers part of the area in video memory's space. An additive model is marked when
  // additive_model_depth is set, but not when it belongs to the backdrop.
  const Case cases[] = {
      {"opaque",
       flat(Shape::Quad, window),
       false,
       Space::Vram,
       {{Program::Opaque, 0, DepthMode::Off, Space::Vram}}},
      {"semi_textured_marked",
       flat(Shape::Quad, window, semi_textured),
       false,
       Space::Vram,
       {texels, semi(1), mark}},
      {"semi_textured_covering",
       flat(Shape::Quad, whole, semi_full),
       false,
       Space::Vram,
       {texels, semi(1)}},
      {"semi_untextured_marked",
       flat(Shape::Quad, window, semi_flat),
       false,
       Space::Vram,
       {semi(2), mark}},
      {"semi_untextured_in_an_eye",
       flat(Shape::Quad, window, semi_flat),
       false,
       Space::Eye,
       {{Program::Semi, 2, DepthMode::Off, Space::Eye}}},
      {"additive_model_marked",
       placed(Shape::Triangle, model_at, Class::kModel, 100, semi_textured),
       true,
       Space::Vram,
       {ordered(texels), ordered(semi(1)), ordered(mark)}},
      {"additive_model_unmarked_without_the_option",
       placed(Shape::Triangle, model_at, Class::kModel, 100, semi_textured),
       false,
       Space::Vram,
       {ordered(texels), ordered(semi(1))}},
      {"additive_model_in_the_sky",
       model_in_sky,
       true,
       Space::Vram,
       {ordered(texels), ordered(semi(1))}},
  };
  // With painter's ordering off, projected models get ordered depth. The interface cases have no
  // depth to order by and keep it off, so both kinds can share the loop.
  options.fidelity.painter_ordering = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b = make();
    b.additive_model_depth = c.additive_model_depth;
    b.space = c.space;
    b.primitive(c.primitive);
    std::vector<PipelineKey> expected = c.keys;
    for (PipelineKey& k : expected) k.space = c.space;
    EXPECT_EQ(keys(b), expected);
  }
}

// At 15-bit colour, semi-transparent draws blend over a snapshot of the target taken before
// them, which serves the ones after it until one of them shares pixels with something drawn
// since: side by side they share one, over each other or over what was drawn since they do
// not, and a copy into the target ends it. The interface blends so without 15-bit colour too;
// the scene's windows then, and any without a pass that binds a blend base, blend on the target.
TEST_F(Conversion, SemiTransparentDrawsShareABlendBaseUntilOneMeetsWhatWasDrawn) {
  Look semi;
  semi.semi = true;
  // The op is built as a trace variant because the test feeds whole sequences through op(), so the
  // class has to be set through std::get. Windows not said to be transparent get the default look
  // and are opaque.
  const auto window = [&](std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                          bool transparent, Class class_of = Class::kFlat) {
    TraceOp op =
        flat(Shape::Quad, {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}}, transparent ? semi : Look{});
    std::get<Primitive>(op).class_of = class_of;
    return op;
  };
  // The copy writes 16 by 16 pixels at (300, 200), far from the windows, and still a second base
  // is expected: unlike a draw, a copy ends the base without having to overlap anything.
  const TraceOp copy = qel_gpu::trace::Copy{200, 200, 300, 200, 16, 16};
  struct Case {
    const char* name;
    std::vector<TraceOp> ops;
    bool fifteen_bits, bound;
    std::size_t bases;
  };
  // Right and bottom edges are exclusive, so windows meeting at x = 40 share no pixel and one base
  // serves both. Windows from 10 to 40 and 30 to 60 share x 30 to 39 and need two. In
  // drawn_over_since the third window meets the opaque one at x 50 to 59; moving that one to x =
  // 100 brings the count back to one.
  const Case cases[] = {
      {"side_by_side", {window(10, 10, 40, 30, true), window(40, 10, 70, 30, true)}, true, true, 1},
      {"one_over_the_other",
       {window(10, 10, 40, 30, true), window(30, 20, 60, 40, true)},
       true,
       true,
       2},
      {"drawn_over_since",
       {window(10, 10, 40, 30, true), window(50, 10, 60, 20, false), window(45, 5, 70, 30, true)},
       true,
       true,
       2},
      {"drawn_beside_since",
       {window(10, 10, 40, 30, true), window(100, 10, 120, 20, false), window(45, 5, 70, 30, true)},
       true,
       true,
       1},
      {"a_copy_between",
       {window(10, 10, 40, 30, true), copy, window(45, 5, 70, 30, true)},
       true,
       true,
       2},
      {"the_interface_without_fifteen_bits",
       {window(10, 10, 40, 30, true), window(30, 20, 60, 40, true)},
       false,
       true,
       2},
      {"the_scene_without_fifteen_bits",
       {window(10, 10, 40, 30, true, Class::kScene), window(30, 20, 60, 40, true, Class::kScene)},
       false,
       true,
       0},
      {"without_a_blend_base",
       {window(10, 10, 40, 30, true), window(30, 20, 60, 40, true)},
       true,
       false,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    options.fidelity.color_15bit = c.fifteen_bits;
    Builder b = make();
    // Setting a scale is how the builder is told that the pass binds a blend base. Left unset, the
    // builder must not record any base or use the program that reads one.
    if (c.bound) b.blend_base_scale = 1;
    for (const TraceOp& op : c.ops) b.op(op);
    std::vector<Scissor> bases;
    std::size_t blended = 0, on_the_target = 0;
    for (const Command& command : b.commands) {
      if (const auto* base = std::get_if<command::BlendBase>(&command)) bases.push_back(base->area);
      if (const auto* d = std::get_if<command::Draw>(&command)) {
        // Each comparison adds 0 or 1. The two programs are counted apart so that the checks below
        // can require all of a sequence's blended draws to go one way: with bases none blends on
        // the target, without them all do.
        blended += d->key.program == Program::SemiFifteen;
        on_the_target += d->key.program == Program::Semi;
      }
    }
    EXPECT_EQ(bases.size(), c.bases);
    EXPECT_EQ(blended > 0, c.bases > 0);
    EXPECT_EQ(on_the_target > 0, c.bases == 0);
    // Every semi-transparent window's pixels lie under a blend base.
    for (const TraceOp& op : c.ops) {
      const auto* p = std::get_if<Primitive>(&op);
      if (!p || !p->semi || c.bases == 0) continue;
      const VramRect r = raw_bounds(*p);
      EXPECT_TRUE(std::any_of(bases.begin(), bases.end(),
                              [&](const Scissor& s) {
                                // One base has to hold the whole rectangle; two that cover it
                                // between them would not do. The unsigned sizes are cast so that
                                // the sums and comparisons stay signed.
                                return s.x <= r.x && s.y <= r.y &&
                                       r.x + r.w <= s.x + std::int32_t(s.width) &&
                                       r.y + r.h <= s.y + std::int32_t(s.height);
                              }))
          << r.x << ", " << r.y;
    }
  }
}

TEST_F(Conversion, DepthModeFollowsPaintersOrderingAndTheNearPlane) {
  struct Case {
    const char* name;
    bool painter, projected, near, nearer;
    DepthMode depth;
  };
  // Painter's ordering turns depth off unless a near plane is set, which brings ordered depth
  // back. Without painter's ordering a projected primitive is ordered, or nearer when the builder
  // asks for that, and one without depth has it off.
  const Case cases[] = {
      {"painter", true, true, false, false, DepthMode::Off},
      {"painter_with_near", true, true, true, false, DepthMode::Ordered},
      {"ordered", false, true, false, false, DepthMode::Ordered},
      {"nearer", false, true, false, true, DepthMode::Nearer},
      {"unprojected", false, false, false, false, DepthMode::Off},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    options.fidelity.painter_ordering = c.painter;
    Builder b = make();
    b.nearer = c.nearer;
    if (c.near) b.near = Near{{256, 256}, {160, 120}, 1};
    const Points at = {{10, 10}, {40, 10}, {10, 30}, {40, 30}};
    // A depth of 0 is what makes the last case unprojected; placed() still gives it a projection,
    // so the missing depth alone must be enough.
    b.primitive(placed(Shape::Quad, at, Class::kScene, c.projected ? 100 : 0));
    // Without this check a builder that recorded nothing would pass, because the loop over the
    // keys would have no turns.
    ASSERT_FALSE(b.commands.empty());
    for (const PipelineKey& k : keys(b)) EXPECT_EQ(k.depth, c.depth);
  }
}

// Video memory whose 15-bit page at (0, 0) holds `colour` except where `odd` marks texels.
std::shared_ptr<const VramSnapshot> page(std::uint16_t colour,
                                         const std::function<bool(int, int)>& odd) {
  // The vector has to hold exactly kVramWords entries, since it is viewed below through a span of
  // that fixed size. Rows are 1024 words apart, and words outside the 256 by 256 page stay zero.
  std::vector<std::uint16_t> words(kVramWords);
  for (int v = 0; v < 256; v++)
    for (int u = 0; u < 256; u++) words[v * 1024 + u] = odd(u, v) ? 0x1234 : colour;
  return qel_render_testkit::snapshot_of(std::span<const std::uint16_t, kVramWords>(words));
}

TEST_F(Conversion, ABackdropRepeatsTheColourOfTheFillBehindIt) {
  Look textured;
  textured.textured = true;
  textured.draw_mode = 2 << 7;
  textured.area = {0, 0, 319, 239};
  const ViewCorner corners[] = {{{-40, -40, 100}, 0x808080, 0, 0},
                                {{40, -40, 100}, 0x808080, 100, 0},
                                {{-40, 40, 100}, 0x808080, 0, 100},
                                {{40, 40, 100}, 0x808080, 100, 100}};
  const std::uint16_t sky = 0x5294;
  const auto none = [](int, int) { return false; };
  struct Case {
    const char* name;
    std::uint32_t fill;  // 24-bit
    std::shared_ptr<const VramSnapshot> vram;
    Class class_of;
    bool semi;
    std::uint32_t aux;
  };
  // Each five-bit channel is widened by three zero bits and put in its own byte. All three
  // channels of 0x5294 are 20, so each byte becomes 160 and the fill is 0xA0A0A0.
  const std::uint32_t sky24 = (sky & 31) << 3 | ((sky >> 5) & 31) << 11 | ((sky >> 10) & 31) << 19;
  // Two conditions must both hold: the texels at the vertices match the fill, and at least nine
  // tenths of the outline's do. The single odd texel at (100, 100) fails the first although it is
  // just one in 400. For the second, u % 10 >= 6 gives 40 misses, so 360 of 400 match and it
  // passes; the extra miss at u = 5 leaves 359 and it fails. A black fill is refused even when the
  // page matches it.
  const Case cases[] = {
      {"sky_behind_world", sky24, page(sky, none), Class::kScene, false, AUX_BACKGROUND},
      {"sky_behind_model", sky24, page(sky, none), Class::kModel, false, AUX_BACKGROUND},
      {"black_fill_never", 0, page(0, none), Class::kScene, false, AUX_WORLD},
      {"semi_never", sky24, page(sky, none), Class::kScene, true, AUX_WORLD},
      {"sprite_never", sky24, page(sky, none), Class::kSpritePiece, false, AUX_SPRITE},
      {"a_vertex_texel_differs", sky24,
       page(sky, [](int u, int v) { return u == 100 && v == 100; }), Class::kScene, false,
       AUX_WORLD},
      // The outline samples 400 texels, the first edge 100 of them along v = 0.
      {"outline_nine_in_ten", sky24, page(sky, [](int u, int v) { return v == 0 && u % 10 == 5; }),
       Class::kScene, false, AUX_BACKGROUND},
      {"outline_exactly_nine_in_ten", sky24,
       page(sky, [](int u, int v) { return v == 0 && u % 10 >= 6; }), Class::kScene, false,
       AUX_BACKGROUND},
      {"outline_one_miss_more", sky24,
       page(sky, [](int u, int v) { return v == 0 && (u % 10 >= 6 || u == 5); }), Class::kScene,
       false, AUX_WORLD},
      {"no_vram", sky24, nullptr, Class::kScene, false, AUX_WORLD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b = make();
    b.vram = c.vram;
    b.fill({0, 0, 320, 240}, c.fill);
    Look look = textured;
    look.semi = c.semi;
    const Primitive p = scene_primitive(Shape::Quad, corners, {}, c.class_of, look);
    // Checked before the primitive goes in, while the fill's vertices are all there are.
    // Afterwards back() belongs to the primitive.
    EXPECT_EQ(aux_of(b.vertices[0]), 0u);  // the fill
    b.primitive(p);
    EXPECT_EQ(aux_of(b.vertices.back()), c.aux);
  }
  // The fill that counts is the latest holding the drawing area's corner.
  Builder b = make();
  b.vram = page(sky, none);
  b.fill({0, 0, 320, 240}, sky24);
  // The second fill covers just the left half but holds the corner (0, 0), so it hides the earlier
  // one that has the sky's colour, and the quad counts as ordinary world.
  b.fill({0, 0, 160, 240}, 0x000008);
  b.primitive(scene_primitive(Shape::Quad, corners, {}, Class::kScene, textured));
  EXPECT_EQ(aux_of(b.vertices.back()), AUX_WORLD);
}

TEST_F(Conversion, FlagsAndLimitsOfEachPrimitive) {
  struct Case {
    const char* name;
    Primitive primitive;
    std::uint32_t set, clear;
    std::uint32_t limits;
  };
  Look textured;
  textured.textured = true;
  textured.draw_mode = 3 << 5 | 2 << 7;
  Look gouraud;
  gouraud.gouraud = true;
  Look raw = textured;
  raw.raw = true;
  Look marked = textured;
  marked.mask = 1;
  marked.dither = true;
  // The texel coordinates run outside the page on purpose. The limits pack least u, least v,
  // greatest u and greatest v from the low byte up, each held to 0 to 255: u of -5, 300 and 40
  // gives 0 and 255, and v of 20, 30 and 400 gives 20 and 255.
  const std::vector<ScreenCorner> clamped = {
      {0, 0, 0x808080, -5, 20}, {20, 0, 0x808080, 300, 30}, {0, 20, 0x808080, 40, 400}};
  const std::vector<ScreenCorner> neutral = {{0, 0}, {20, 0}, {0, 20}};
  // One corner differs from neutral by a single step of red, the smallest tint there is, and that
  // must already count as baked shading. With raw texels the same tint has no effect and is not
  // baked.
  const std::vector<ScreenCorner> tinted = {{0, 0, 0x808081}, {20, 0}, {0, 20}};
  // The class is set to a sprite piece so that the case shows the movie mark winning over it: the
  // class code comes out as interface, without the original flag that other interface primitives
  // carry.
  Primitive movie = flat(Shape::Rectangle, {{0, 0}, {20, 20}}, textured);
  movie.movie = true;
  movie.class_of = Class::kSpritePiece;
  const std::uint32_t all_original = FLAG_ORIGINAL | AUX_INTERFACE << CLASS_SHIFT;
  const Case cases[] = {
      {"rectangle_never_clamps", flat(Shape::Rectangle, {{0, 0}, {20, 20}}, textured),
       FLAG_RECTANGLE | FLAG_TEXTURED | 3 << BLEND_SHIFT | all_original, FLAG_CLAMP | FLAG_BAKED,
       0},
      {"textured_triangle_clamps_to_the_page", flat(Shape::Triangle, clamped, textured),
       FLAG_CLAMP | FLAG_TEXTURED | all_original, FLAG_RECTANGLE,
       0 | 20 << 8 | 255 << 16 | 255u << 24},
      {"neutral_modulation_not_baked", flat(Shape::Triangle, neutral, textured), FLAG_TEXTURED,
       FLAG_BAKED, 0 | 0 << 8 | 0 << 16},
      {"tinted_baked", flat(Shape::Triangle, tinted, textured), FLAG_BAKED, 0, 0},
      {"raw_tint_not_baked", flat(Shape::Triangle, tinted, raw), FLAG_RAW, FLAG_BAKED, 0},
      {"gouraud_baked", flat(Shape::Triangle, neutral, gouraud), FLAG_BAKED,
       FLAG_TEXTURED | FLAG_CLAMP, 0},
      {"mask_and_dither", flat(Shape::Triangle, neutral, marked), FLAG_MASK_SET | FLAG_DITHER, 0,
       0},
      {"line", flat(Shape::Line, {{0, 0}, {5, 5}}), FLAG_LINE | all_original, FLAG_CLAMP, 0},
      {"movie_is_interface", movie, AUX_INTERFACE << CLASS_SHIFT, FLAG_ORIGINAL | 4 << CLASS_SHIFT,
       0},
      {"sprite_class", placed(Shape::Rectangle, {{0, 0}, {20, 20}}, Class::kSpritePiece),
       AUX_SPRITE << CLASS_SHIFT, FLAG_ORIGINAL | FLAG_TEXTURED, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Attributes a = make().attributes(c.primitive);
    // Bits in set must all be present and bits in clear all absent. Flags named in neither are
    // left open, so a case states just what it is about.
    EXPECT_EQ(a.mode[3] & c.set, c.set);
    EXPECT_EQ(a.mode[3] & c.clear, 0u);
    // Limits are compared for textured primitives with a shape code of at most 1; for the others
    // the limits column is not read.
    if (c.primitive.textured && c.primitive.shape <= 1) {
      EXPECT_EQ(a.limits, c.limits);
    }
    EXPECT_EQ(a.mode[0], c.primitive.mode);
  }
}

TEST_F(Conversion, TextureFilteringFollowsTheEffectiveClass) {
  Look textured;
  textured.textured = true;
  const Points at = {{0, 0}, {20, 0}, {0, 20}};
  struct Case {
    const char* name;
    Class class_of;
    bool world, sprites, interface;
    bool linear;
  };
  // Each case turns on a switch that should decide and, in most, one that should not. Models go
  // with the world switch, sprite pieces and the interface each with their own.
  const Case cases[] = {
      {"world_by_world", Class::kScene, true, false, false, true},
      {"model_by_world", Class::kModel, true, false, true, true},
      {"model_not_by_interface", Class::kModel, false, true, true, false},
      {"sprite_by_sprites", Class::kSpritePiece, false, true, false, true},
      {"sprite_not_by_world", Class::kSpritePiece, true, false, true, false},
      {"interface_by_interface", Class::kFlat, false, true, true, true},
      {"interface_not_by_world", Class::kFlat, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    options.filtering = {c.world, c.sprites, c.interface};
    const Attributes a = make().attributes(placed(Shape::Triangle, at, c.class_of, 100, textured));
    EXPECT_EQ((a.mode[3] & FLAG_LINEAR) != 0, c.linear);
  }
}

TEST_F(Conversion, VerticesTakeTheirPositionDepthWeightAndColour) {
  Look textured;
  textured.textured = true;
  const std::vector<ScreenCorner> base = {{0, 0, 0x336699, -3, 7}, {20, 0}, {0, 20}};
  struct Case {
    const char* name;
    bool snapping, affine;
    float depth;
    std::array<float, 2> position;
    float vertex_depth, w;
  };
  // H 256 raises depths below 128 to 128.
  const Case cases[] = {
      {"precise_perspective", false, false, 1000, {5.75f, 6.25f}, 1000, 1000 / 1024.0f},
      {"raised_to_half_h", false, false, 10, {5.75f, 6.25f}, 128, 128 / 1024.0f},
      {"snapped", true, false, 1000, {5.5f, 6.5f}, 1000, 1000 / 1024.0f},
      {"affine", false, true, 1000, {5.75f, 6.25f}, 1000, 1},
      {"unprojected", false, false, 0, {5.5f, 6.5f}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    options.fidelity.vertex_snapping = c.snapping;
    options.fidelity.affine_textures = c.affine;
    Primitive p = flat(Shape::Triangle, base, textured);
    p.class_of = Class::kScene;
    p.projection = std::pair{160u | 120u << 16, std::uint16_t{256}};
    p.vertices[0].position = {5.25f, 5.75f};
    p.vertices[0].x = 5, p.vertices[0].y = 6;
    for (auto& v : p.vertices) v.depth = c.depth;
    Builder b = make();
    // This calls the conversion step directly, past the choice of roads in primitive(), so it
    // yields exactly one vertex per corner and, as checked at the end, records no command.
    b.triangles(p);
    ASSERT_EQ(b.vertices.size(), 3u);
    const Vertex& v = b.vertices[0];
    EXPECT_EQ(v.position, c.position);
    EXPECT_EQ(v.depth, c.vertex_depth);
    EXPECT_FLOAT_EQ(v.w, c.w);
    // Red is the low byte of the traced colour: 0x336699 gives 0x99, 0x66 and 0x33 in that order.
    // The u of -3 below passes through without being clamped or wrapped.
    EXPECT_EQ(v.color, (std::array<float, 4>{0x99 / 255.0f, 0x66 / 255.0f, 0x33 / 255.0f, 1}));
    EXPECT_EQ(v.uv, (std::array<float, 2>{-3, 7}));
    EXPECT_TRUE(b.commands.empty());
  }
}

// The projection ring's precise positions are the game's own values: one finite and within two
// pixels of the traced integer position is taken, any other gives way to the integer one, on
// the plain road, through sealing and through near clipping alike, so that a world triangle of
// three pixels stays one.
TEST_F(Conversion, APrecisePositionCountsOnlyNearTheTracedOne) {
  const ViewCorner small[] = {{{0, 0, 100}}, {{1.25f, 0, 100}}, {{0, 1.25f, 100}}};
  // Same triangle with its first corner at depth 5, in front of the plane at 10 set on the clipped
  // road, so that clipping really has an edge to cut there.
  const ViewCorner behind[] = {{{0, 0, 5}}, {{1.25f, 0, 100}}, {{0, 1.25f, 100}}};
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    float x;     // the first vertex's precise x, offset from its integer x
    bool taken;  // the precise x is used
  };
  // The distance of two pixels is inclusive: 2.0 is taken and 2.5 is not, on either side. The
  // values that are not finite need cases of their own, since a comparison with not-a-number is
  // false whichever way it is written.
  const Case cases[] = {
      {"a pixel and a half", 1.5f, true}, {"two pixels", 2.0f, true},
      {"two and a half", 2.5f, false},    {"minus two and a half", -2.5f, false},
      {"not a number", nan, false},       {"infinite", inf, false},
      {"minus infinite", -inf, false},    {"a million", 1e6f, false},
      {"minus a million", -1e6f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Primitive p = scene_primitive(Shape::Triangle, small, {}, Class::kScene);
    const std::int32_t x0 = p.vertices[0].x, y0 = p.vertices[0].y;
    p.vertices[0].position = {float(x0) + c.x, float(y0)};
    // The y is overwritten with the bare value and not with an offset from the traced y, so in the
    // refused cases it lands far from that vertex. In the accepted ones the next line makes it a
    // proper offset again.
    p.vertices[1].position[1] = c.x;  // a wild y beside a sound x is as wild
    if (c.taken) p.vertices[1].position[1] = float(p.vertices[1].y) + c.x;
    const auto expected = trusted_position(p.vertices[0]);
    EXPECT_EQ(expected[0], c.taken ? float(x0) + c.x : float(x0));
    // The same triangle with the positions the builder may take.
    Primitive sound = p;
    // Passing positions through the rule beforehand makes a reference: if the builder applies the
    // rule on each road, the wild triangle and this one come out vertex for vertex the same.
    for (std::size_t k = 0; k < 3; k++)
      sound.vertices[k].position = trusted_position(p.vertices[k]);
    for (const char* road : {"plain", "sealed", "clipped"}) {
      SCOPED_TRACE(road);
      // The primitive is taken by value because the clipped road rewrites its view points, which
      // must not carry over to the next build.
      const auto built = [&](Primitive q) {
        Builder b = make();
        if (road[0] == 's') b.seal = true;
        if (road[0] == 'c') {
          b.near = Near{{256, 256}, {160, 120}, 10};
          for (std::size_t k = 0; k < 3; k++) q.vertices[k].view = behind[k].point;
        }
        b.primitive(q);
        return b.vertices;
      };
      const std::vector<Vertex> wild = built(p), kept = built(sound);
      ASSERT_EQ(wild.size(), kept.size());
      ASSERT_FALSE(wild.empty());
      // Not-a-number is unequal even to itself, so this equality also fails if one reaches the
      // output from both builds.
      for (std::size_t i = 0; i < wild.size(); i++)
        EXPECT_EQ(wild[i].position, kept[i].position) << i;
      // Clipping makes new corners where edges cross the near plane, and these may lie outside the
      // box checked below.
      if (road[0] == 'c') continue;
      // Within the triangle's integer box, widened by the two pixels of the precise positions,
      // the sealing's two and the half pixel of the pixel centres.
      for (const Vertex& v : wild)
        for (std::size_t k = 0; k < 2; k++) {
          const float from = float(k == 0 ? x0 : y0);
          EXPECT_GE(v.position[k], from - 4.5f);
          EXPECT_LE(v.position[k], from + 1.0f + 4.5f);
        }
      if (road[0] == 'p') {
        EXPECT_EQ(wild[0].position[0], expected[0] + 0.5f);
      }
    }
  }
}

TEST_F(Conversion, CapturedAndFedBackScreensMoveTheTexelCoordinates) {
  Look direct;
  direct.textured = true;
  direct.draw_mode = 8 | 2 << 7;  // the page at (512, 0)
  const std::vector<ScreenCorner> corners = {{0, 0, 0x808080, 10, 10},
                                             {50, 0, 0x808080, 60, 10},
                                             {0, 40, 0x808080, 10, 50},
                                             {50, 40, 0x808080, 60, 50}};
  const Primitive p = flat(Shape::Quad, corners, direct);  // texels (522..572, 10..50)
  // The texels x 522 to 572, y 10 to 50 lie wholly in the second area and outside the first, so
  // the second entry is the one that must be found.
  const std::vector<std::pair<VramRect, bool>> areas = {{{0, 300, 64, 64}, false},
                                                        {{512, 0, 100, 100}, true}};

  Builder captured = make();
  captured.capture = CapturePlace{{100, 256, 320, 240}, 0};
  captured.capture_areas = areas;
  captured.primitive(p);
  ASSERT_EQ(captured.vertices.size(), 6u);
  // Coordinates stay relative to the page at x = 512: u is 10 + 100 - 512 = -402, and adding the
  // page's 512 gives 110, ten texels into the capture place at x = 100. In y the page starts at 0,
  // so v is simply 266.
  EXPECT_EQ(captured.vertices[0].uv, (std::array<float, 2>{10 + 100 - 512, 10 + 256}));
  EXPECT_NE(captured.vertices[0].mode[3] & FLAG_CAPTURE, 0u);
  EXPECT_EQ(captured.vertices[0].mode[3] & FLAG_ORIGINAL, 0u);

  Builder fed = make();
  fed.feedback = VramRect{0, 0, 320, 240};
  // The copy takes a piece of the feedback area from (30, 20) to the page at (512, 0). It has to
  // go through the builder before the primitive does, as that is how the builder learns that those
  // texels came from the screen.
  fed.op(qel_gpu::trace::Copy{30, 20, 512, 0, 100, 100});
  fed.primitive(p);
  ASSERT_EQ(fed.commands.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<command::Feedback>(fed.commands[0]));
  // The coordinates are absolute here: the texel at x = 522 was copied from x = 30 + 10 = 40, and
  // y = 10 from 30. The page's origin is already added, unlike in the captured case.
  EXPECT_EQ(fed.vertices[0].uv, (std::array<float, 2>{10 + (30 - 512) + 512, 10 + 20}));
  EXPECT_NE(fed.vertices[0].mode[3] & FLAG_FEEDBACK, 0u);
  EXPECT_EQ(fed.vertices[0].mode[3] & FLAG_ORIGINAL, 0u);

  // Sampling the feedback area itself: no offset but the page's origin; the first such
  // primitive starts the feedback.
  Look screen = direct;
  screen.draw_mode = 2 << 7;
  Builder own = make();
  own.feedback = VramRect{0, 0, 320, 240};
  own.primitive(flat(Shape::Quad, corners, screen));
  ASSERT_FALSE(own.commands.empty());
  EXPECT_TRUE(std::holds_alternative<command::Feedback>(own.commands[0]));
  EXPECT_EQ(own.vertices[0].uv, (std::array<float, 2>{10, 10}));
}

TEST_F(Conversion, AFullScreenUntexturedInterfacePrimitiveWidensIntoTheMargins) {
  Look area;
  area.area = {0, 0, 319, 239};
  const std::vector<ScreenCorner> whole = {{0, 0}, {320, 0}, {0, 240}, {320, 240}};
  struct Case {
    const char* name;
    Primitive primitive;
    bool widens;
  };
  Look textured = area;
  textured.textured = true;
  // Widening needs both a primitive that covers the whole drawing area and no texture, since
  // stretching a textured one would shift its texels against the screen.
  const Case cases[] = {
      {"untextured_full_screen", flat(Shape::Quad, whole, area), true},
      {"textured", flat(Shape::Quad, whole, textured), false},
      {"part_of_the_screen", flat(Shape::Quad, {{0, 0}, {200, 0}, {0, 240}, {200, 240}}, area),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b = make();
    b.widen = 24;
    b.primitive(c.primitive);
    // An axis-aligned quad needs no rows but for its texels.
    ASSERT_EQ(b.vertices.size() == 6u, !c.primitive.textured);
    float least = 1e9f, most = -1e9f;
    for (const Vertex& v : b.vertices)
      least = std::min(least, v.position[0]), most = std::max(most, v.position[0]);
    // Corner 1 is the quad's upper right. When the quad widens by 24 its edges move from 0.5 and
    // 320.5 to -23.5 and 344.5.
    const float right = c.primitive.vertices[1].x + 0.5f;
    EXPECT_EQ(least, c.widens ? 0.5f - 24 : 0.5f);
    EXPECT_EQ(most, c.widens ? right + 24 : right);
    // An interface primitive that does not widen also keeps its scissor at the drawing area, so it
    // cannot reach into the margins, whereas a world primitive's scissor spans them.
    EXPECT_EQ(scissors(b)[0].x, c.widens ? -24 : 0);
  }
}

TEST_F(Conversion, NearClippingSealingCullingAndRowsByRoad) {
  const ViewCorner behind[] = {{{0, 0, 5}}, {{10, 0, 100}}, {{0, 10, 100}}};
  const ViewCorner wholly_behind[] = {{{0, 0, 5}}, {{10, 0, 5}}, {{0, 10, 5}}};
  const ViewCorner ahead[] = {{{-3, -2, 40}}, {{10, 0, 40}}, {{0, 10, 40}}};
  const ViewCorner away[] = {{{0, 0, 40}}, {{0, 10, 40}}, {{10, 0, 40}}};
  struct Case {
    const char* name;
    Primitive primitive;
    bool near, seal, culling;
    std::size_t vertices;
    std::uint32_t emitted, culled;
    bool moved;  // vertices differ from the converted ones
  };
  // A triangle wholly behind the plane leaves no vertices but still counts as emitted; a culled
  // one counts as culled instead. The seal moves world vertices and leaves models alone, and with
  // a near plane the back-face option has no effect.
  const Case cases[] = {
      {"clipped_into_a_quad", scene_primitive(Shape::Triangle, behind, {}, Class::kScene), true,
       false, false, 6, 1, 0, true},
      {"wholly_behind_counts", scene_primitive(Shape::Triangle, wholly_behind, {}, Class::kScene),
       true, false, false, 0, 1, 0, false},
      {"sealed_world", scene_primitive(Shape::Triangle, ahead, {}, Class::kScene), false, true,
       false, 3, 1, 0, true},
      {"models_are_not_sealed", scene_primitive(Shape::Triangle, ahead, {}, Class::kModel), false,
       true, false, 3, 1, 0, false},
      {"culled", scene_primitive(Shape::Triangle, away, {}, Class::kScene), false, false, true, 0,
       0, 1, false},
      {"not_culled_with_a_near_plane", scene_primitive(Shape::Triangle, away, {}, Class::kScene),
       true, false, true, 3, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    options.culling.back_faces = c.culling;
    Builder b = make();
    b.seal = c.seal;
    if (c.near) b.near = Near{{256, 256}, {160, 120}, 10};
    b.primitive(c.primitive);
    ASSERT_EQ(b.vertices.size(), c.vertices);
    EXPECT_EQ(b.counters.emitted, c.emitted);
    EXPECT_EQ(b.counters.culled, c.culled);
    // The moved column is read for cases that end with three vertices. The reference builder uses
    // default options with no seal or near plane, so any difference in the first vertex comes from
    // the road the primitive took.
    if (c.vertices == 3) {
      const RenderOptions defaults;
      Builder plain = Builder::create(defaults, ops);
      plain.triangles(c.primitive);
      ASSERT_EQ(plain.vertices.size(), 3u);
      EXPECT_EQ(b.vertices[0].position != plain.vertices[0].position, c.moved);
    }
    if (c.near) {
      for (const Vertex& v : b.vertices) EXPECT_GE(v.depth, 10.0f);
    }
  }
}

TEST_F(Conversion, TheInterfaceTakesExactRowsUntilTheBudgetIsSpent) {
  // The slanted edge makes each row's width different, so this triangle needs rows; the upright
  // square beside it does not. Each row is a quad of its own, six vertices, which is why the count
  // is divided by six.
  const Primitive slanted = flat(Shape::Triangle, {{0, 0}, {30, 0}, {0, 40}});
  const Primitive square = flat(Shape::Quad, {{0, 0}, {30, 0}, {0, 40}, {30, 40}});
  Builder b = make();
  b.primitive(slanted);
  EXPECT_EQ(b.vertices.size() % 6, 0u);
  const std::uint64_t rows = b.vertices.size() / 6;
  EXPECT_EQ(rows, 40u);  // rows 0 to 39 each hold a pixel
  EXPECT_EQ(b.row_budget, Builder::kRowBudget - rows);
  b.vertices.clear();
  b.primitive(square);
  EXPECT_EQ(b.vertices.size(), 6u);  // upright edges need no rows
  b.vertices.clear();
  // The budget is checked before a primitive starts and not for each row: with 30 left all 40 rows
  // are still drawn, and the rest stops at 0 instead of wrapping round below it. The next
  // primitive then finds nothing left and gets its three plain vertices.
  b.row_budget = 30;
  b.primitive(slanted);  // may overdraw the rest of the budget
  EXPECT_EQ(b.vertices.size(), 6u * 40);
  EXPECT_EQ(b.row_budget, 0u);
  b.vertices.clear();
  b.primitive(slanted);
  EXPECT_EQ(b.vertices.size(), 3u);  // the plain road
  // This builder has its full budget, so the three vertices come from the hook alone, which turns
  // rows off. It runs once for each vertex, and the depth it writes is the one that stays.
  Builder hooked = make();
  int calls = 0;
  hooked.hook = [&calls](Vertex& v) { calls++, v.depth = 7; };
  hooked.primitive(slanted);
  EXPECT_EQ(hooked.vertices.size(), 3u);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(hooked.vertices[2].depth, 7);
}

// An upright quad is two triangles split along the edge from corner 1 to corner 2, which at any
// scale above 1 crosses native pixels: when the triangles shade differently, rows keep each
// pixel the console's triangle's. A textured one takes rows even as one plane, for its texel
// coordinates.
TEST_F(Conversion, UprightQuadsTakeRowsWhenTheirTrianglesShadeDifferently) {
  Look gouraud;
  gouraud.gouraud = true;
  Look textured;
  textured.textured = true;
  textured.raw = true;
  struct Case {
    const char* name;
    std::vector<ScreenCorner> corners;
    Look look;
    bool rows;
  };
  // Shading is one plane when corner 3 equals corner 1 plus corner 2 minus corner 0 in each
  // channel: 0x081020 + 0x100804 = 0x181824. Raising green from 0x18 to 0x19 breaks that and
  // brings rows. The first textured case satisfies the same sum, 34 and 46, and takes rows all the
  // same.
  const Case cases[] = {
      {"flat", {{0, 0}, {30, 0}, {0, 40}, {30, 40}}, {}, false},
      {"shaded_as_one_plane",
       {{0, 0, 0x000000}, {30, 0, 0x081020}, {0, 40, 0x100804}, {30, 40, 0x181824}},
       gouraud,
       false},
      {"shaded_otherwise",
       {{0, 0, 0x000000}, {30, 0, 0x0000F8}, {0, 40, 0xF80000}, {30, 40, 0x000000}},
       gouraud,
       true},
      {"one_green_step_off",
       {{0, 0, 0x000000}, {30, 0, 0x081020}, {0, 40, 0x100804}, {30, 40, 0x181924}},
       gouraud,
       true},
      {"texels_as_one_plane",
       {{0, 0, 0x808080, 4, 6},
        {30, 0, 0x808080, 34, 6},
        {0, 40, 0x808080, 4, 46},
        {30, 40, 0x808080, 34, 46}},
       textured,
       true},
      {"texels_turned",
       {{0, 0, 0x808080, 0, 0},
        {30, 0, 0x808080, 30, 0},
        {0, 40, 0x808080, 0, 40},
        {30, 40, 0x808080, 0, 0}},
       textured,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b = make();
    b.primitive(flat(Shape::Quad, c.corners, c.look));
    // Six vertices are the two plain triangles; anything above that means the quad was split into
    // rows.
    EXPECT_EQ(b.vertices.size() > 6, c.rows);
  }
}

TEST_F(Conversion, RevealedPrimitivesAreCounted) {
  Builder b = make();
  b.reveal = Reveal::All;
  Primitive p = flat(Shape::Triangle, {{0, 0}, {10, 0}, {0, 10}});
  // The first pass goes in without the mark and raises just the primitive count. The two marked
  // passes raise both, so a repeated primitive is counted each time and the totals are 3 and 2.
  b.primitive(p);
  p.revealed = true;
  b.primitive(p);
  b.primitive(p);
  EXPECT_EQ(b.counters.primitives, 3u);
  EXPECT_EQ(b.counters.revealed, 2u);
}

}  // namespace
}  // namespace qel_render::enhanced
