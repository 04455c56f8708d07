// The scene build's small steps: video-memory blocks, the back wall, facing, sprite facing
// substitution, corner tints, fills as primitives and battle positions.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "qel_render/enhanced/diorama/layers.h"
#include "qel_render/enhanced/diorama/steps.h"
#include "qel_render_testkit/trace_builder.h"

namespace qel_render::enhanced::diorama {
namespace {

using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using qel_gpu::trace::Write;
using namespace qel_render_testkit;

// A textured quad reading u0..u1, v0..v1 of the page with the look's mode.
Primitive textured(std::uint32_t mode, std::int16_t u0, std::int16_t u1, std::int16_t v0,
                   std::int16_t v1, std::uint16_t clut = 0) {
  // The corners run top left, top right, bottom left, bottom right on an 8 x 8 square, and u
  // follows x while v follows y. The screen size plays no part in what is sampled; the u and v
  // ranges do.
  Look look;
  look.textured = true;
  look.draw_mode = mode;
  look.clut = clut;
  const ScreenCorner corners[] = {{0, 0, 0x808080, u0, v0},
                                  {8, 0, 0x808080, u1, v0},
                                  {0, 8, 0x808080, u0, v1},
                                  {8, 8, 0x808080, u1, v1}};
  return interface_primitive(Shape::Quad, corners, look);
}

// Fills the rectangle with one repeated value, w x h pixels of it. The width is widened to size_t
// before the multiplication.
Write write_of(VramRect rect) {
  return Write{
      std::make_shared<const std::vector<std::uint16_t>>(std::size_t{rect.w} * rect.h, 0x1234),
      rect, true};
}

// Bit c stands for column c. The unsigned 64-bit one matters, since the columns go up to 63.
std::uint64_t bits(std::initializer_list<int> columns) {
  std::uint64_t b = 0;
  for (const int c : columns) b |= 1ull << c;
  return b;
}

// Video memory of 1024 x 512 is split into blocks of 16 x 16: 64 columns, one bit each in a row's
// word, and 32 rows.
TEST(Blocks, MarkWhatIsSampledAndClearWhatIsRewrittenWhole) {
  struct Case {
    const char* name;
    std::vector<TraceOp> ops;
    std::vector<std::array<std::uint64_t, 3>> rows;  // first row, last row, columns
  };
  Blocks all;
  all.rows.fill(~0ull);
  const std::uint64_t every = ~0ull;
  const std::uint64_t wrapped = bits({60, 61, 62, 63, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  // A texture marks one texel beyond its range on each side, stopped at 0. In the first case u 0
  // to 64 at four texels a word covers x 320 to 336, columns 20 and 21. In the second, v 31 to 48
  // covers rows 1 to 3. A table at x 32 with 256 entries ends at x 287, hence columns 2 to 17.
  const Case cases[] = {
      {"4-bit page 5, u 0 to 63, its table at (0, 480)",
       {textured(5, 0, 63, 0, 14, 480 << 6)},
       {{0, 0, bits({20, 21})}, {30, 30, bits({0})}}},
      {"8-bit page 1 with its 256-entry table at (32, 300)",
       {textured(1 | 1 << 7, 16, 31, 32, 47, 2 | 300 << 6)},
       {{1, 3, bits({4, 5})},
        {18, 18, bits({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17})}}},
      {"a windowed page past the last column wraps",
       {[] {
         // With a window set, the whole 256 x 256 page counts, whatever u and v say. Page 15
         // starts at x 960, so its 256 words run to 1215 and wrap round to x 191, column 11, and
         // its rows are 0 to 15 although v stops at 15.
         Primitive p = textured(15 | 2 << 7, 0, 255, 0, 15);
         p.window = 1;
         return p;
       }()},
       {{0, 15, wrapped}}},
      {"a copy marks its source", {qel_gpu::trace::Copy{100, 40, 0, 0, 0, 0}}, {{2, 2, bits({6})}}},
      {"a wide copy marks every column",
       {qel_gpu::trace::Copy{5, 0, 0, 300, 1024, 16}},
       {{0, 0, every}}},
  };
  for (const Case& c : cases) {
    Blocks b;
    for (const TraceOp& op : c.ops) b.apply(op);
    Blocks expected;
    // First and last row are both included, and masks of several entries add up in the same row.
    for (const auto& [first, last, mask] : c.rows)
      for (std::uint64_t row = first; row <= last; ++row) expected.rows[row] |= mask;
    EXPECT_EQ(b.rows, expected.rows) << c.name;
  }

  struct Cleared {
    const char* name;
    VramRect rect;
    std::vector<int> rows;
    std::uint64_t columns;
  };
  // A block is cleared when the write covers all of it, because a partly written block still holds
  // older pixels that may be sampled. From (8, 8) a side of 64 reaches 71, so the whole blocks are
  // 16 to 63, numbers 1 to 3 each way.
  const Cleared writes[] = {
      {"64 x 64 at (8, 8): only the blocks covered whole",
       {8, 8, 64, 64},
       {1, 2, 3},
       bits({1, 2, 3})},
      {"past x 1024 clears nothing", {1000, 0, 32, 32}, {}, 0},
      {"too small to cover a block", {3, 3, 16, 16}, {}, 0},
  };
  for (const Cleared& c : writes) {
    // Starts with every block marked, so a block cleared by mistake shows up as much as one that
    // is missed.
    Blocks b = all;
    b.apply(write_of(c.rect));
    Blocks expected = all;
    for (const int r : c.rows) expected.rows[r] &= ~c.columns;
    EXPECT_EQ(b.rows, expected.rows) << c.name;
  }
}

TEST(Blocks, MeetWhereARectangleTouchesAMarkedBlock) {
  Blocks b;
  // The first two arguments are pixels, x 320 to 335, and the last two are block rows.
  b.mark(320, 335, 2, 2);  // column 20 of row 2
  EXPECT_TRUE(b.meets({330, 40, 1, 1}));
  EXPECT_TRUE(b.meets({300, 20, 21, 13})) << "reaching x 320, y 32";
  // From x 300 a width of 20 ends at 319, one pixel short of the marked column, where a width of
  // 21 touches it.
  EXPECT_FALSE(b.meets({300, 20, 20, 13}));
  EXPECT_TRUE(b.meets({330, 47, 0, 0})) << "a zero side counts as 1";
  EXPECT_TRUE(b.meets({0, 32, 1024, 1})) << "the whole row";
}

TEST(Wall, MapsTheDisplayAreaOntoTheBackOfTheBox) {
  const Wall w = Wall::create({0, 8, 320, 240});
  // The wall is 0.9 wide, so a pixel of a 320-wide picture measures 0.9 / 320 = 0.0028125.
  EXPECT_FLOAT_EQ(w.scale, 0.0028125f);
  EXPECT_FLOAT_EQ(w.top, 0.425f);
  struct Case {
    float x, y;
    std::array<float, 3> expected;
  };
  const Case cases[] = {{0, 8, {-0.45f, 0.425f, -0.448f}},
                        {320, 248, {0.45f, -0.25f, -0.448f}},
                        {160, 128, {0, 0.0875f, -0.448f}}};
  for (const Case& c : cases) {
    const auto p = w.map(c.x, c.y);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], c.expected[k], 1e-6) << c.x << "," << c.y;
  }
  EXPECT_FLOAT_EQ(Wall::create({0, 0, 0, 100}).scale, 0.9f) << "a width of 1 assumed";
}

TEST(Wall, DrawsALineAsARibbonOnePixelHigh) {
  RenderOptions options;
  std::vector<TraceOp> ops;
  Builder b = Builder::create(options, ops);
  Wall w;
  // Round numbers set by hand: a pixel is 0.01, so a line of ten pixels should be 0.1 long and
  // 0.01 high.
  w.scale = 0.01f;
  w.top = 0.5f;
  const ScreenCorner ends[] = {{0, 0, 0x0000FF}, {10, 0, 0x00FF00}};
  w.draw(b, interface_primitive(Shape::Line, ends));
  // Two triangles, written out without an index buffer. A line has no area of its own, so it is
  // given the height of a pixel.
  ASSERT_EQ(b.vertices.size(), 6u);
  // Each minimum starts above and each maximum below what the wall can hold, so the first vertex
  // replaces all four.
  float low = 1, high = -1, left = 1, right = -1;
  for (const Vertex& v : b.vertices) {
    low = std::min(low, v.position[1]), high = std::max(high, v.position[1]);
    left = std::min(left, v.position[0]), right = std::max(right, v.position[0]);
    EXPECT_FLOAT_EQ(v.depth, -0.448f);
    EXPECT_TRUE(v.mode[3] & FLAG_TABLE);
  }
  EXPECT_NEAR(high - low, 0.01f, 1e-6);
  EXPECT_NEAR(right - left, 0.1f, 1e-6);
  // The first end keeps the first vertex's colour.
  for (const Vertex& v : b.vertices)
    EXPECT_EQ(v.color[0] > 0.5f, v.position[0] < -0.4f) << v.position[0];
  // Culled with a winding that faces the seat.
  const auto& draw = std::get<command::Draw>(b.commands[0]);
  EXPECT_EQ(draw.key.space, Space::CulledEye);
  const auto& v = b.vertices;
  // This is twice the signed area of the first triangle with x to the right and y up. A positive
  // value means counter-clockwise; with the winding the other way round, culling would remove the
  // ribbon.
  const float turn = (v[1].position[0] - v[0].position[0]) * (v[2].position[1] - v[0].position[1]) -
                     (v[1].position[1] - v[0].position[1]) * (v[2].position[0] - v[0].position[0]);
  EXPECT_GT(turn, 0) << "counter-clockwise seen from the seat";
}

TEST(Facing, IsTheSignOfTheTripleProductOrZeroUnplaced) {
  const ViewCorner ccw[] = {{{-10, 0, 100}}, {{10, 0, 100}}, {{0, 10, 100}}};
  const ViewCorner cw[] = {{{-10, 0, 100}}, {{0, 10, 100}}, {{10, 0, 100}}};
  const Primitive a = scene_primitive(Shape::Triangle, ccw, {}, qel_gpu::trace::Class::kScene);
  const Primitive b = scene_primitive(Shape::Triangle, cw, {}, qel_gpu::trace::Class::kScene);
  // For these corners the triple product of the view positions is 20000, and swapping two corners
  // turns it to -20000. The test pins the opposite signs, not which of them is the front.
  EXPECT_EQ(facing(a), -facing(b));
  EXPECT_NE(facing(a), 0);
  Primitive unplaced = a;
  unplaced.vertices[1].view.reset();
  unplaced.vertices[1].depth = 0;
  // Views, depths and projection are three ways to a position, so the vertex loses its view and
  // depth and the primitive its projection before 0 is expected.
  unplaced.projection.reset();
  EXPECT_EQ(facing(unplaced), 0);
  // Unprojected from its depth alone, it keeps its sign.
  Primitive by_depth = a;
  for (auto& v : by_depth.vertices) v.view.reset();
  EXPECT_EQ(facing(by_depth), facing(a));
}

// A sprite primitive carrying the record.
Primitive sprite_with(const qel_gpu::trace::SharedFacing& record) {
  const ViewCorner corners[] = {{{-5, -10, 100}}, {{5, -10, 100}}, {{-5, 0, 100}}, {{5, 0, 100}}};
  Primitive p = scene_primitive(Shape::Quad, corners, {}, qel_gpu::trace::Class::kSpritePiece);
  // Sprites made from the same record share it by pointer, which is how a later sprite can be
  // known as a piece of one already replaced.
  p.facing = record;
  return p;
}

TEST(Faced, ReplacesEachRecordOnceAndRestoresWhatLaterOpsSample) {
  // Two parts and one sheet: the replacement should be one write of the sheet followed by two
  // quads, three operations in all.
  auto record = std::make_shared<qel_gpu::trace::SpriteFacing>();
  record->parts.resize(2);
  const VramRect sheet{512, 0, 64, 64};
  record->textures.push_back({sheet, write_of(sheet).pixels});
  record->pictures.push_back({sheet, write_of(sheet).pixels});
  const Primitive sprite = sprite_with(record);
  // Page 8 starts at x 8 x 64 = 512, the sheet's own corner, while page 2 starts at x 128 and does
  // not touch it.
  const Primitive reader = textured(8 | 2 << 7, 0, 63, 0, 63);  // page 8: x 512, 15-bit
  const Primitive elsewhere = textured(2 | 2 << 7, 0, 63, 0, 63);

  struct Case {
    const char* name;
    std::vector<TraceOp> ops;
    bool restored;
  };
  const Case cases[] = {
      {"a later reader of the sheet", {sprite, sprite, reader}, true},
      {"a later reader elsewhere", {sprite, sprite, elsewhere}, false},
      {"the sheet rewritten whole before it is read",
       {sprite, sprite, write_of(sheet), reader},
       false},
  };
  for (const Case& c : cases) {
    const Faced faced = Faced::create(c.ops);
    ASSERT_EQ(faced.replacements.size(), 2u) << c.name;
    EXPECT_EQ(faced.replacements[0].first, 0u);
    EXPECT_EQ(faced.replacements[1].first, 1u);
    // The entry for the second sprite exists but is empty, so faced.ops drops that operation and
    // does not draw the record twice.
    EXPECT_TRUE(faced.replacements[1].second.empty()) << c.name << ": drawn whole by the first";
    const std::vector<TraceOp> ops = faced.ops(c.ops);
    // Two sprites go, three operations come, and perhaps one restoring write. In the first case 3
    // - 2 + 3 + 1 = 5: sheet, part, part, restoring write, reader.
    ASSERT_EQ(ops.size(), c.ops.size() - 2 + 3 + (c.restored ? 1 : 0)) << c.name;
    const auto* texture = std::get_if<Write>(&ops[0]);
    ASSERT_TRUE(texture) << c.name;
    EXPECT_EQ(texture->rect, sheet);
    EXPECT_TRUE(texture->upload) << "marked as the diorama's own";
    EXPECT_EQ(std::get<Primitive>(ops[1]).shape, 1);
    EXPECT_TRUE(std::holds_alternative<Primitive>(ops[2]));
    // The restoring write stands directly after the two parts. Before them it would spoil their
    // texture, and after the reader it would come too late.
    if (c.restored) {
      EXPECT_EQ(std::get<Write>(ops[3]).rect, sheet) << c.name;
    }
  }
  // Without a facing record there is nothing to replace, and the list passes through at its old
  // length.
  const std::vector<TraceOp> plain{reader, elsewhere};
  EXPECT_TRUE(Faced::create(plain).replacements.empty());
  EXPECT_EQ(Faced::create(plain).ops(plain).size(), 2u);
}

TEST(TintColors, TakeEachCornerFromItsNearestVertex) {
  const ScreenCorner corners[] = {
      {0, 0, 0x0000FF}, {100, 0, 0x00FF00}, {0, 50, 0xFF0000}, {100, 50, 0x102030}};
  const Primitive quad = interface_primitive(Shape::Quad, corners);
  // Colours hold red in the lowest byte, so 0x0000FF comes out as (255, 0, 0), and the fourth
  // component stays 0.
  const Colours c = tint_colors(std::span(quad.vertices));
  EXPECT_EQ(c[0], (std::array<float, 4>{255, 0, 0, 0}));
  EXPECT_EQ(c[1], (std::array<float, 4>{0, 255, 0, 0}));
  EXPECT_EQ(c[2], (std::array<float, 4>{0, 0, 255, 0}));
  EXPECT_EQ(c[3], (std::array<float, 4>{0x30, 0x20, 0x10, 0}));
  // A triangle: the missing corner takes the first of its equally near vertices.
  const ScreenCorner three[] = {{0, 0, 0x000001}, {10, 0, 0x000002}, {0, 10, 0x000003}};
  const Primitive t = interface_primitive(Shape::Triangle, three);
  // The missing corner is (10, 10). Vertices 1 and 2 are both 10 away and vertex 0 about 14, so
  // vertex 1 with its red of 2 wins as the earlier of the equals. The span is cut to three because
  // the fourth slot is not a corner of the triangle.
  EXPECT_EQ(tint_colors(std::span(t.vertices).first(3))[3][0], 2.0f);
}

TEST(FillPrimitive, IsAFlatQuadOfTheFifteenBitColour) {
  RenderOptions options;
  const Primitive p = fill_primitive({{10, 20, 30, 40}, 0x0F8FFF}, options);
  EXPECT_EQ(p.shape, 1);
  EXPECT_EQ(p.class_of, qel_gpu::trace::Class::kFlat);
  EXPECT_FALSE(p.textured);
  EXPECT_FALSE(p.projection);
  // The area names the last pixel inside, 10 + 30 - 1 = 39 and 20 + 40 - 1 = 59, whereas the
  // corners below lie on the outer edge at 40 and 60.
  EXPECT_EQ(p.area, (std::array<std::uint16_t, 4>{10, 20, 39, 59}));
  const std::array<std::array<std::int32_t, 2>, 4> corners{
      {{10, 20}, {40, 20}, {10, 60}, {40, 60}}};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(p.vertices[k].x, corners[k][0]);
    EXPECT_EQ(p.vertices[k].y, corners[k][1]);
    EXPECT_EQ(p.vertices[k].depth, 0);
    // 31, 17 and 1 of 31, as bytes.
    EXPECT_EQ(p.vertices[k].colour, 255u | 140u << 8 | 8u << 16);
  }
  // The colour is the same with the option set: green 0x8F is 143, cut to 17 of 31 and widened to
  // 8 x 17 + 4 = 140.
  options.fidelity.color_15bit = true;  // widened: 17 -> 8 x 17 + 4
  EXPECT_EQ(fill_primitive({{0, 0, 0, 0}, 0x0F8FFF}, options).vertices[0].colour,
            255u | 140u << 8 | 8u << 16);
  // With a size of 0 the last pixel would be 0 - 1, which is held at 0 because the area is
  // unsigned and would wrap to 65535.
  EXPECT_EQ(fill_primitive({{0, 0, 0, 0}, 0}, options).area,
            (std::array<std::uint16_t, 4>{0, 0, 0, 0}))
      << "an end below 0 becomes 0";
}

TEST(BattlePosition, IsTheMatrixGivenColumnByColumn) {
  const std::array<float, 9> m{0, 0, -1, 0, 1, 0, 1, 0, 0};
  // 1 x (0, 0, -1) + 2 x (0, 1, 0) + 3 x (1, 0, 0) = (3, 2, -1). Read as rows, the same nine
  // numbers would give (-3, 2, 1), so the test tells the two layouts apart.
  EXPECT_EQ(battle_position(m, {1, 2, 3}), (std::array<float, 3>{3, 2, -1}));
}

TEST(Layers, ABoxOverSeveralCellsMeetsEachEarlierPolygonOnce) {
  Layers layers;
  const std::vector<Vec3> big{{0, 0, 5}, {30, 0, 5}, {0, 30, 5}, {30, 30, 5}};
  const Vec3 n{0, 0, -1};
  // The same square is placed three times in one plane, and the object remembers each, so the
  // order of the calls matters: the results climb 0, 1, 2 by a single step each.
  EXPECT_EQ(layers.place(n, big, 0.25f, 1, 4), 0.0f);
  EXPECT_EQ(layers.place(n, big, 0.25f, 1, 4), 1.0f);
  EXPECT_EQ(layers.place(n, big, 0.25f, 1, 4), 2.0f) << "one step over the highest, not one a cell";
}

}  // namespace
}  // namespace qel_render::enhanced::diorama
