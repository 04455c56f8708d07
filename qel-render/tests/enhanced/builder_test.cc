// The builder's state and command list: merged draw ranges, uploads placed before the pass's
// draws unless a draw read them, fills and their record, copies, the sampled VRAM areas and
// the screen-covering test.

#include "qel_render/enhanced/builder.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

#include "qel_render_testkit/trace_builder.h"

namespace qel_render::enhanced {
namespace {

using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using namespace qel_render_testkit;

// The reference key of the range tests. Where a case needs another key it changes one field of
// this one, so a split can be put down to that field.
const PipelineKey kOpaque{Program::Opaque, 0, DepthMode::Off, Space::Vram};

// What the command list holds, one letter a command: D draw, U upload, C copy, F feedback.
std::string kinds(const std::vector<Command>& commands) {
  std::string out;
  // Indexes the letters by the variant's alternative, so they must stay in the order in which
  // Command lists its types. A reordered variant would change the letters without a compile error.
  for (const Command& c : commands) out += "DUCF"[c.index()];
  return out;
}

// A 4-bit sprite in the page at (640, 0) whose lookup table lies at (0, 480).
Primitive sprite(std::int32_t x, std::int32_t y, std::int16_t u = 0, std::int16_t v = 0) {
  // Page 10 starts at column 10 x 64 = 640. At four bits a texel one word holds four, so the 16
  // texels take about four columns. The CLUT word has x / 16 in its low six bits and the row above
  // them.
  Look look;
  look.textured = true;
  look.draw_mode = 10;
  look.clut = 0 | 480 << 6;
  const ScreenCorner corners[] = {{x, y, 0x808080, u, v},
                                  {x + 16, y + 16, 0x808080, static_cast<std::int16_t>(u + 16),
                                   static_cast<std::int16_t>(v + 16)}};
  return interface_primitive(Shape::Rectangle, corners, look);
}

Primitive flat_triangle(std::int32_t x, std::int32_t y) {
  const ScreenCorner corners[] = {{x, y}, {x + 8, y}, {x, y + 8}};
  return interface_primitive(Shape::Triangle, corners);
}

class BuilderTest : public ::testing::Test {
 protected:
  // The options and the operations must be declared before the builder: members are initialised in
  // declaration order, and the builder is created from both.
  RenderOptions options;
  std::vector<TraceOp> ops;
  Builder builder = Builder::create(options, ops);
};

// Two ranges become one draw only if key and scissor are equal and the second begins where the
// first ends. A scissor one row shorter, or none against one, is enough to keep them apart.
TEST_F(BuilderTest, MergesRangesOfOneKeyAndScissor) {
  struct Case {
    const char* name;
    std::optional<Scissor> first_scissor, second_scissor;
    PipelineKey second_key;
    std::uint32_t second_first;
    std::size_t draws;
  };
  const Scissor a{0, 0, 320, 240}, b{0, 0, 320, 239};
  const Case cases[] = {
      {"one_key_no_scissor", std::nullopt, std::nullopt, kOpaque, 3, 1},
      {"one_key_equal_scissors", a, a, kOpaque, 3, 1},
      {"other_scissors", a, b, kOpaque, 3, 2},
      {"a_scissor_and_none", a, std::nullopt, kOpaque, 3, 2},
      {"other_key",
       std::nullopt,
       std::nullopt,
       {Program::Opaque, 1, DepthMode::Off, Space::Vram},
       3,
       2},
      {"not_continuing", std::nullopt, std::nullopt, kOpaque, 4, 2},
      {"eye_spaces_differ_by_culling",
       std::nullopt,
       std::nullopt,
       {Program::Opaque, 0, DepthMode::Off, Space::CulledEye},
       3,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b = Builder::create(options, ops);
    // The ranges refer to positions in this list, and pushing one reads its vertices to note what
    // they sample, so the vertices have to exist first.
    b.vertices.resize(7);
    b.push_range(kOpaque, c.first_scissor, 0, 3);
    b.push_range(c.second_key, c.second_scissor, c.second_first, 7);
    b.push_range(kOpaque, std::nullopt, 5, 5);  // empty: nothing
    ASSERT_EQ(b.commands.size(), c.draws);
    const auto& first = std::get<command::Draw>(b.commands[0]);
    EXPECT_EQ(first.first, 0u);
    // A merge moves the end of the earlier draw from 3 to 7 instead of adding a command. Otherwise
    // the first draw stays as it was.
    EXPECT_EQ(first.end, c.draws == 1 ? 7u : 3u);
  }
}

TEST_F(BuilderTest, TwoTrianglesOfOneKeyMakeOneDraw) {
  builder.primitive(flat_triangle(10, 10));
  builder.primitive(flat_triangle(40, 10));
  ASSERT_EQ(builder.commands.size(), 1u);
  const auto& draw = std::get<command::Draw>(builder.commands[0]);
  EXPECT_EQ(draw.first, 0u);
  EXPECT_EQ(draw.end, builder.vertices.size());
  Primitive clipped = flat_triangle(70, 10);
  // The drawing area becomes the scissor, so a triangle that differs in nothing else still needs a
  // draw of its own.
  clipped.area = {0, 0, 319, 239};
  builder.primitive(clipped);
  EXPECT_EQ(builder.commands.size(), 2u);
}

TEST_F(BuilderTest, AnUnreadUploadGoesBeforeThePassesDrawsAReadOneSplitsIt) {
  const std::vector<std::uint16_t> words(16 * 16, 0x1234);
  builder.primitive(sprite(0, 0));  // reads (640..643, 0..15) and the table row (0..15, 480)
  builder.primitive(flat_triangle(50, 50));
  ASSERT_EQ(kinds(builder.commands), "D");
  builder.upload({100, 100, 16, 16}, words, false);
  // Nothing has read this area, so the upload can go in front of the draw without changing its
  // picture, and the pass stays whole.
  EXPECT_EQ(kinds(builder.commands), "UD");
  builder.upload({0, 480, 16, 1}, std::span(words).first(16), false);  // the table row was read
  // This one has to stay behind the draw, which must still see the old table. The pass ends here,
  // and the next one starts after all three commands.
  EXPECT_EQ(kinds(builder.commands), "UDU");
  EXPECT_EQ(builder.pass_start, 3u);
  builder.upload({640, 0, 4, 16}, std::span(words).first(64), false);  // read before the split
  // The split also forgot what was read. The sprite that sampled this area belongs to the finished
  // pass, so the upload causes no further split.
  EXPECT_EQ(kinds(builder.commands), "UDUU");
  builder.primitive(sprite(0, 0));  // reads columns 640 to 644 (u 0 to 16), rows 0 to 16
  builder.upload({648, 0, 4, 16}, std::span(words).first(64), false);
  // Column 648 lies beyond the sprite's last column 644, so the upload is placed in front of the
  // new pass's draw.
  EXPECT_EQ(kinds(builder.commands), "UDUUUD");
  builder.upload({644, 16, 1, 1}, std::span(words).first(1), false);
  // The noted area includes its far edge: u 16 is column 640 + 16 / 4 = 644, and v 16 is row 16.
  // An upload of that single corner word therefore counts as read.
  EXPECT_EQ(kinds(builder.commands), "UDUUUDU");
  builder.upload({0, 0, 16, 0}, {}, false);  // no rows: never splits
  EXPECT_EQ(kinds(builder.commands), "UDUUUDUU");
}

// A row of 200 words is 400 bytes and is padded to 512, the next multiple of 256. Two rows take
// 1024 bytes, which is where the next upload starts. The return value is that byte offset.
TEST_F(BuilderTest, UploadRowsArePaddedToTwoHundredAndFiftySixBytes) {
  std::vector<std::uint16_t> words;
  for (std::uint16_t k = 0; k < 200 * 2; k++)
    words.push_back(static_cast<std::uint16_t>(0x0100 + k));
  EXPECT_EQ(builder.upload({0, 0, 200, 2}, words, false), 0u);
  ASSERT_EQ(builder.uploads.size(), 2u * 512);
  EXPECT_EQ(builder.uploads[0], 0x00);  // little-endian words
  EXPECT_EQ(builder.uploads[1], 0x01);
  // Word 200 is 0x0100 + 200 = 0x01C8, stored low byte first as 0xC8 and 0x01.
  EXPECT_EQ(builder.uploads[512], 200 & 255);  // the second row starts at the pitch
  EXPECT_EQ(builder.uploads[513], 0x01 + (200 >> 8));
  EXPECT_EQ(builder.uploads[400], 0);  // padding
  // 128 words are exactly 256 bytes, so this row gets no padding.
  EXPECT_EQ(builder.upload({0, 0, 128, 1}, std::span(words).first(128), false), 1024u);
  EXPECT_EQ(builder.uploads.size(), 1024u + 256);
  const std::size_t commands = builder.commands.size();
  // A width of zero, or fewer words than the rectangle needs, gives no offset. 64 x 64 needs 4096
  // words and only 400 are there. Neither call may leave bytes or a command behind, as the checks
  // below confirm.
  EXPECT_EQ(builder.upload({0, 0, 0, 4}, words, false), std::nullopt);
  EXPECT_EQ(builder.upload({0, 0, 64, 64}, words, false), std::nullopt);  // fewer words
  EXPECT_EQ(builder.uploads.size(), 1024u + 256);
  EXPECT_EQ(builder.commands.size(), commands);
}

TEST_F(BuilderTest, AShownUploadIsDrawnAndReadsItsWords) {
  const std::vector<std::uint16_t> words(32 * 8, 0x7FFF);
  builder.upload({32, 16, 32, 8}, words, true);
  // The upload comes first because the draw after it samples the words just written.
  ASSERT_EQ(kinds(builder.commands), "UD");
  const auto& draw = std::get<command::Draw>(builder.commands[1]);
  EXPECT_EQ(draw.key, (PipelineKey{Program::Rect, 3, DepthMode::Overwrite, Space::Vram}));
  ASSERT_EQ(builder.vertices.size(), 6u);
  EXPECT_EQ(builder.vertices[0].mode[3], 1u);
  // Index 4 is the lower right corner, one past the last texel: 32 + 32 = 64 and 16 + 8 = 24.
  EXPECT_EQ(builder.vertices[4].position, (std::array<float, 2>{64, 24}));
  // (63, 23) is the last texel of the picture, so the whole rectangle up to its final word is
  // noted as read.
  builder.upload({63, 23, 1, 1}, std::span(words).first(1), false);
  EXPECT_EQ(kinds(builder.commands), "UDU");  // the picture read it
}

// A write is drawn as well as uploaded if it came from the CPU and the shown area is either unset
// or overlapped. A rectangle starting at x 320 only touches an area of columns 0 to 319, so it is
// uploaded alone.
TEST_F(BuilderTest, WritesAreShownWhenUploadedFromTheCpuOverTheShownArea) {
  const auto words = std::make_shared<const std::vector<std::uint16_t>>(16 * 16, 0x1111);
  struct Case {
    const char* name;
    std::optional<VramRect> area;
    VramRect rect;
    bool upload;
    bool shown;
  };
  const Case cases[] = {
      {"no_area", std::nullopt, {500, 300, 16, 16}, true, true},
      {"overlapping", VramRect{0, 0, 320, 240}, {304, 224, 16, 16}, true, true},
      {"touching_only", VramRect{0, 0, 320, 240}, {320, 0, 16, 16}, true, false},
      {"gpu_result", std::nullopt, {0, 0, 16, 16}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b = Builder::create(options, ops);
    b.area = c.area;
    b.op(qel_gpu::trace::Write{words, c.rect, c.upload});
    EXPECT_EQ(kinds(b.commands), c.shown ? "UD" : "U");
    // Every case uploads, whether shown or not: 16 rows of 32 bytes, each padded to 256.
    EXPECT_EQ(b.uploads.size(), 16u * 256);
  }
  // A write without pixels, a vertical blank and an identity operation add no command.
  builder.op(qel_gpu::trace::Write{nullptr, {0, 0, 4, 4}, true});
  builder.op(qel_gpu::trace::VBlank{});
  builder.op(qel_gpu::trace::Identity{});
  EXPECT_TRUE(builder.commands.empty());
}

// Widening moves both sides outwards by the margin: 16 - 64 = -48 and 16 + 256 + 64 = 336. A width
// of 200 stays as it is. Recording is decided separately and needs at least 128 in both directions
// of the fill's own rectangle.
TEST_F(BuilderTest, WideFillsReachIntoTheMarginsAndLargeOnesAreRecorded) {
  struct Case {
    const char* name;
    VramRect rect;
    float left, right;
    bool recorded;
  };
  const Case cases[] = {
      {"wide_widened", {0, 0, 512, 240}, -64, 576, true},
      {"256_widened", {16, 0, 256, 240}, -48, 336, true},
      {"narrow_not_widened", {16, 0, 200, 240}, 16, 216, true},
      {"127_high_not_recorded", {0, 0, 512, 127}, -64, 576, false},
      {"127_wide_not_recorded", {0, 0, 127, 128}, 0, 127, false},
      {"128_square_recorded", {0, 0, 128, 128}, 0, 128, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b = Builder::create(options, ops);
    b.widen = 64;
    b.fill(c.rect, 0x08FCF8);  // 5-bit channels 31, 31, 1
    ASSERT_EQ(b.vertices.size(), 6u);
    float least = 1e9f, most = -1e9f;
    // The extremes are taken over all six vertices, so the check does not depend on the order of
    // the corners.
    for (const Vertex& v : b.vertices)
      least = std::min(least, v.position[0]), most = std::max(most, v.position[0]);
    EXPECT_EQ(least, c.left);
    EXPECT_EQ(most, c.right);
    ASSERT_EQ(b.fills.size(), c.recorded ? 1u : 0u);
    if (c.recorded) {
      // Red is the low byte of the fill colour and the low five bits of the recorded one. Each
      // channel drops its three lowest bits: 0xF8 gives 31, 0xFC gives 31, 0x08 gives 1.
      EXPECT_EQ(b.fills[0].colour, 31 | 31 << 5 | 1 << 10);
    }
    ASSERT_EQ(b.commands.size(), 1u);
    EXPECT_EQ(std::get<command::Draw>(b.commands[0]).key,
              (PipelineKey{Program::Rect, 3, DepthMode::Overwrite, Space::Vram}));
    EXPECT_EQ(b.sampled.rects.size(), 0u);  // a fill reads nothing
  }
}

TEST_F(BuilderTest, RectangleColoursAreFiveBitChannels) {
  RenderOptions fifteen;
  fifteen.fidelity.color_15bit = true;
  for (const RenderOptions* o : {&options, &fifteen}) {
    Builder b = Builder::create(*o, ops);
    // The low three bits are cut off, not rounded: red 0x07 becomes 0. For blue, 2 reads as 2 / 31
    // normally, but as 16 / 255 with the 15-bit option, since 2 << 3 | 2 >> 2 = 16. Full green is
    // 1 either way.
    b.rect_vertices({1, 2, 3, 4}, 0x10FF07, 0);  // 5-bit channels 0, 31, 2
    ASSERT_EQ(b.vertices.size(), 6u);
    const std::array<float, 4> expected = o->fidelity.color_15bit
                                              ? std::array<float, 4>{0, 1, 16 / 255.0f, 1}
                                              : std::array<float, 4>{0, 1, 2 / 31.0f, 1};
    for (std::size_t k = 0; k < 4; k++) EXPECT_FLOAT_EQ(b.vertices[0].color[k], expected[k]);
    const std::array<std::array<float, 2>, 6> corners = {
        {{1, 2}, {4, 2}, {1, 6}, {4, 2}, {4, 6}, {1, 6}}};
    // Two triangles share the diagonal from the upper right to the lower left corner. Index 0 is
    // the upper left, index 4 the lower right.
    for (std::size_t k = 0; k < 6; k++) EXPECT_EQ(b.vertices[k].position, corners[k]);
  }
}

TEST_F(BuilderTest, CopiesOutOfTheFeedbackAreaFeedBackOnceAndStartPasses) {
  builder.feedback = VramRect{0, 0, 320, 240};
  builder.widen = 32;
  builder.primitive(sprite(0, 0));
  ASSERT_FALSE(builder.sampled.rects.empty());
  // The first copy out of the feedback area puts one feedback command in front of itself; the
  // copies after it do not repeat that. Any copy ends the pass, so the list of sampled areas
  // starts again empty.
  builder.op(qel_gpu::trace::Copy{0, 0, 512, 0, 320, 240});
  EXPECT_EQ(kinds(builder.commands), "DFC");
  EXPECT_TRUE(builder.feedback_started);
  EXPECT_TRUE(builder.sampled.rects.empty());
  EXPECT_EQ(builder.pass_start, 3u);
  // This copy takes the whole feedback area, so it carries the margin of 32 along. The smaller
  // copy below, at (16, 8), gets a margin of 0.
  EXPECT_EQ(std::get<command::Copy>(builder.commands[2]),
            (command::Copy{true, 32, 0, 0, 512, 0, 320, 240}));
  builder.op(qel_gpu::trace::Copy{16, 8, 700, 300, 100, 50});
  builder.op(qel_gpu::trace::Copy{300, 0, 700, 0, 100, 50});  // reaches past the area
  EXPECT_EQ(kinds(builder.commands), "DFCCC");
  EXPECT_EQ(std::get<command::Copy>(builder.commands[3]),
            (command::Copy{true, 0, 16, 8, 700, 300, 100, 50}));
  // 300 + 100 = 400 passes the area's right edge at 320, so the copy is marked as not from the
  // feedback and is left out of the record. Hence two recorded copies for three commands.
  EXPECT_EQ(std::get<command::Copy>(builder.commands[4]),
            (command::Copy{false, 0, 300, 0, 700, 0, 100, 50}));
  ASSERT_EQ(builder.copies.size(), 2u);
  EXPECT_EQ(builder.copies[1].destination, (VramRect{700, 300, 100, 50}));
  EXPECT_EQ(builder.copies[1].source_x, 16);
  EXPECT_EQ(builder.copies[1].source_y, 8);

  // Without a feedback area a copy is just a copy, with no feedback command and no record.
  Builder plain = Builder::create(options, ops);
  plain.op(qel_gpu::trace::Copy{0, 0, 512, 0, 320, 240});
  EXPECT_EQ(kinds(plain.commands), "C");
  EXPECT_TRUE(plain.copies.empty());
}

// Columns are inclusive and taken modulo 1024. 1020 to 1030 becomes 1020 to 1023 and 0 to 6, while
// 1030 to 1040 becomes 6 to 16. A span of 1024 columns, such as 200 to 1223, is one full row and
// not two pieces.
TEST(Sampled, NotesWrapAtTheRightEdge) {
  struct Case {
    const char* name;
    std::int32_t x0, x1;
    std::vector<Sampled::Rect> expected;
  };
  const Case cases[] = {
      {"within", 10, 20, {{10, 20, 3, 4}}},
      {"wrapping", 1020, 1030, {{1020, 1023, 3, 4}, {0, 6, 3, 4}}},
      {"past_the_edge", 1030, 1040, {{6, 16, 3, 4}}},
      {"whole_row", 200, 1223, {{0, 1023, 3, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sampled s;
    s.note(c.x0, c.x1, 3, 4);
    EXPECT_EQ(s.rects, c.expected);
  }
}

TEST(Sampled, KeepsAThousandAndTwentyFourRectanglesThenReadsEverything) {
  Sampled s;
  // The rectangles lie on a diagonal, so all differ and none is dropped as a repeat. It also keeps
  // the area at column 600, row 0 free: column 600 is noted at row 600 - 512 = 88.
  for (std::int32_t k = 0; k < 1024; k++) s.add({k, k, k % 512, k % 512});
  s.add({1020, 1020, 508, 508});  // within the last eight: not added
  EXPECT_FALSE(s.all);
  EXPECT_EQ(s.rects.size(), 1024u);
  EXPECT_FALSE(s.meets({600, 0, 10, 10}));
  // The 1025th distinct rectangle does not fit. The list is emptied and everything counts as read
  // from then on, which can cost extra passes but never misses a read.
  s.add({600, 601, 0, 0});
  EXPECT_TRUE(s.all);
  EXPECT_TRUE(s.rects.empty());
  EXPECT_TRUE(s.meets({600, 0, 10, 10}));
  // Clearing must reset the flag as well as the list, or every later pass would still count as
  // having read everything.
  s.clear();
  EXPECT_FALSE(s.all);
  EXPECT_FALSE(s.meets({0, 0, 1024, 512}));
}

TEST_F(BuilderTest, AfterAThousandAndTwentyFourSampledRectanglesEveryUploadSplits) {
  for (std::int16_t k = 0; k < 1025; k++) {
    // Sprites of one texel each, in distinct places of a 15-bit page.
    Primitive p =
        sprite(0, 0, static_cast<std::int16_t>(k % 200), static_cast<std::int16_t>(k / 200 * 2));
    // The 15-bit format has no lookup table, so each sprite notes one rectangle and not two. That
    // is what makes the limit fall exactly on the sprite with k = 1024.
    p.mode = 2 << 7;
    // Gives all four corners the first one's texel. The range shrinks to a single texel, and k %
    // 200 with k / 200 * 2 never repeats one.
    p.vertices[1].u = p.vertices[3].u = p.vertices[0].u;
    p.vertices[2].v = p.vertices[3].v = p.vertices[0].v;
    builder.primitive(p);
    ASSERT_EQ(builder.sampled.all, k == 1024);
  }
  builder.upload({900, 500, 4, 4}, std::vector<std::uint16_t>(16), false);
  // No sprite has read (900, 500), yet the upload lands behind the draws, because the overflowed
  // list counts as reading all of VRAM. Index 1 is an upload.
  EXPECT_EQ(builder.commands.back().index(), 1u);
  EXPECT_EQ(builder.pass_start, builder.commands.size());
}

// Texels become columns by their width: with 4 bits, u 8 to 39 is 640 + 2 to 640 + 9, and with 8
// bits, u 8 to 40 is 640 + 4 to 640 + 20. A table starts at 16 times the CLUT's low six bits and
// has 16 or 256 entries. From 62 x 16 = 992 the long one wraps round to column 223.
TEST_F(BuilderTest, NotesTheTexelsAndTablesADrawReads) {
  const auto rect = [](std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1) {
    return Sampled::Rect{x0, x1, y0, y1};
  };
  struct Case {
    const char* name;
    std::uint32_t flags;
    std::uint32_t mode, clut, window;
    std::array<float, 2> uv0, uv1;
    std::uint32_t limits;
    std::vector<Sampled::Rect> expected;
  };
  // The class sits in the flags above the single bits. A sprite without the original flag reads
  // one texel further on the high side, 40 to 41, while bilinear reading goes one further on both
  // sides, 7 to 41.
  const std::uint32_t sprite_class = AUX_SPRITE << CLASS_SHIFT;
  const Case cases[] = {
      {"untextured", 0, 10, 0, 0, {0, 0}, {40, 40}, 0, {}},
      {"clut4_and_its_table",
       FLAG_TEXTURED,
       10,
       3 | 480 << 6,
       0,
       {8, 4},
       {39.5f, 20},
       0,
       {rect(642, 649, 4, 20), rect(48, 63, 480, 480)}},
      {"clut8_table_row",
       FLAG_TEXTURED,
       10 | 1 << 7,
       62 | 1 << 6,
       0,
       {8, 4},
       {40, 20},
       0,
       {rect(644, 660, 4, 20), rect(992, 1023, 1, 1), rect(0, 223, 1, 1)}},
      {"direct_limits",
       FLAG_TEXTURED | FLAG_CLAMP,
       1 | 1 << 4 | 2 << 7,
       0,
       0,
       {0, 0},
       {200, 200},
       10 | 20 << 8 | 30 << 16 | 40u << 24,
       {rect(74, 94, 276, 296)}},
      {"bilinear_one_further",
       FLAG_TEXTURED | FLAG_LINEAR,
       2 << 7,
       0,
       0,
       {8, 4},
       {40, 20},
       0,
       {rect(7, 41, 3, 21)}},
      {"mirrored_sprite_one_further",
       FLAG_TEXTURED | sprite_class,
       2 << 7,
       0,
       0,
       {8, 4},
       {40, 20},
       0,
       {rect(8, 41, 4, 21)}},
      {"original_sprite_not",
       FLAG_TEXTURED | sprite_class | FLAG_ORIGINAL,
       2 << 7,
       0,
       0,
       {8, 4},
       {40, 20},
       0,
       {rect(8, 40, 4, 20)}},
      {"wrapping_u",
       FLAG_TEXTURED,
       2 << 7,
       0,
       0,
       {250, 4},
       {260, 20},
       0,
       {rect(250, 255, 4, 20), rect(0, 4, 4, 20)}},
      {"window_takes_the_whole_range",
       FLAG_TEXTURED,
       2 << 7,
       0,
       1,
       {8, 4},
       {40, 20},
       0,
       {rect(0, 255, 4, 20)}},
      {"whole_range_past_254",
       FLAG_TEXTURED,
       2 << 7,
       0,
       0,
       {10, 4},
       {265, 20},
       0,
       {rect(0, 255, 4, 20)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b = Builder::create(options, ops);
    // The third vertex repeats the first, so the two given corners alone set the lowest and
    // highest texel. U 250 to 260 wraps into 250 to 255 and 0 to 4, but 10 to 265 spans all 256
    // values and is noted as one full range.
    for (const auto& uv : {c.uv0, c.uv1, c.uv0}) {
      Vertex v;
      v.uv = uv;
      v.mode = {c.mode, c.clut, c.window, c.flags};
      // The limits hold four bytes: lowest u, lowest v, highest u, highest v. With 10, 20, 30, 40
      // and the page at (64, 256) the noted area is 64 + 10 to 64 + 30 by 256 + 20 to 256 + 40,
      // although the corners reach 200.
      v.limits = c.limits;
      b.vertices.push_back(v);
    }
    b.push_range(kOpaque, std::nullopt, 0, 3);
    EXPECT_EQ(b.sampled.rects, c.expected);
    EXPECT_EQ(b.noted, (std::pair<std::uint32_t, std::uint32_t>{0, 3}));
  }
}

// The area's bounds are inclusive, so 0 to 99 is 100 wide. A quad from x 10 covers 90 x 100 of
// 10000 and counts, one from x 11 covers 89 % and does not. Parts outside the area are left out of
// the sum.
TEST_F(BuilderTest, CoversTheScreenFromNinetyPercent) {
  Look area;
  area.area = {0, 0, 99, 99};
  struct Case {
    const char* name;
    std::int32_t x0, y0, x1, y1;
    bool covers;
  };
  const Case cases[] = {
      {"ninety", 10, 0, 100, 100, true},
      {"eighty_nine", 11, 0, 100, 100, false},
      {"beyond_the_area", -50, -50, 400, 400, true},
      {"outside", 200, 0, 300, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScreenCorner corners[] = {{c.x0, c.y0}, {c.x1, c.y0}, {c.x0, c.y1}, {c.x1, c.y1}};
    EXPECT_EQ(builder.covers_screen(interface_primitive(Shape::Quad, corners, area)), c.covers);
  }
  Look empty;
  // The right edge lies left of the left edge, so the area has no pixels. Nothing covers it, not
  // even a quad that surrounds it.
  empty.area = {10, 10, 9, 9};
  const ScreenCorner corners[] = {{0, 0}, {20, 0}, {0, 20}, {20, 20}};
  EXPECT_FALSE(builder.covers_screen(interface_primitive(Shape::Quad, corners, empty)));
}

TEST_F(BuilderTest, ReusesAndStoresItsVectors) {
  BuilderBuffers buffers;
  buffers.vertices.resize(300);
  buffers.commands.resize(5);
  buffers.uploads.resize(4096);
  // Noted before the builder takes the vectors over. The same address later proves that the
  // allocation was reused. It holds as long as the vertices built fit the 300 already allocated.
  const Vertex* storage = buffers.vertices.data();
  Builder b = Builder::reusing(options, ops, ScreenOffset{1, 2}, buffers);
  // The vectors move into the builder and are emptied there, so old contents never mix with new
  // ones. Until the store below, the buffers own nothing of use.
  EXPECT_TRUE(buffers.vertices.empty());
  EXPECT_TRUE(b.vertices.empty() && b.commands.empty() && b.uploads.empty());
  EXPECT_EQ(b.scene_offset, (ScreenOffset{1, 2}));
  b.primitive(flat_triangle(0, 0));
  EXPECT_EQ(b.vertices.data(), storage);
  const std::size_t built = b.vertices.size();
  ASSERT_GT(built, 0u);
  // Storing consumes the builder: the vectors go back with their contents and their storage, so
  // the builder must not be used afterwards.
  std::move(b).store(buffers);
  EXPECT_EQ(buffers.vertices.size(), built);
  EXPECT_EQ(buffers.vertices.data(), storage);
  EXPECT_EQ(buffers.commands.size(), 1u);
}

// The tests above set only what they need and rely on these values for the rest. An unset area,
// for example, lets every CPU write be shown, and a margin of 0 leaves fills unwidened.
TEST_F(BuilderTest, StartsWithItsConstructionValues) {
  EXPECT_EQ(builder.row_budget, 65'536u);
  EXPECT_EQ(builder.winding, 1);
  EXPECT_EQ(builder.widen, 0u);
  EXPECT_EQ(builder.sky, 0.0f);
  EXPECT_EQ(builder.reveal, Reveal::Slivers);
  EXPECT_EQ(builder.space, Space::Vram);
  EXPECT_FALSE(builder.near || builder.capture || builder.area || builder.feedback || builder.vram);
  EXPECT_FALSE(builder.nearer || builder.seal || builder.additive_model_depth ||
               builder.feedback_started);
  EXPECT_FALSE(builder.hook);
  EXPECT_TRUE(builder.capture_areas.empty());
  EXPECT_EQ(builder.scene_offset, std::nullopt);
}

TEST(Winding, IsTheMajorityOfTheScenesTrianglesWhenBackFacesAreCulled) {
  const auto triangle = [](bool clockwise, qel_gpu::trace::Class class_of) {
    // The two lists differ in the order of the last two corners, which flips the sign of the area:
    // (10, 0) x (0, 10) is +100, the other way round -100. At equal depth the projection keeps
    // that sign.
    const ViewCorner a[] = {{{0, 0, 100}}, {{10, 0, 100}}, {{0, 10, 100}}};
    const ViewCorner b[] = {{{0, 0, 100}}, {{0, 10, 100}}, {{10, 0, 100}}};
    return TraceOp(scene_primitive(Shape::Triangle, clockwise ? a : b, {}, class_of));
  };
  using qel_gpu::trace::Class;
  RenderOptions culling;
  culling.culling.back_faces = true;
  struct Case {
    const char* name;
    const RenderOptions* options;
    std::vector<TraceOp> ops;
    std::int32_t winding;
  };
  // Wound the negative way on purpose. If interface triangles were counted, two of them would give
  // -1, so the expected 1 shows that they are left out.
  const ScreenCorner flat[] = {{0, 0}, {0, 10}, {10, 0}};
  const RenderOptions plain;
  const Case cases[] = {
      {"positive_majority",
       &culling,
       {triangle(true, Class::kScene), triangle(true, Class::kModel),
        triangle(false, Class::kScene)},
       1},
      {"negative_majority",
       &culling,
       {triangle(false, Class::kScene), triangle(false, Class::kSpritePiece),
        triangle(true, Class::kScene)},
       -1},
      {"tie_is_positive",
       &culling,
       {triangle(false, Class::kScene), triangle(true, Class::kScene)},
       1},
      {"interface_left_out",
       &culling,
       {TraceOp(interface_primitive(Shape::Triangle, flat)),
        TraceOp(interface_primitive(Shape::Triangle, flat))},
       1},
      {"option_off", &plain, {triangle(false, Class::kScene)}, 1},
      {"no_ops", &culling, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A tie, an empty list and the option being off all give 1. Only a strict majority of negative
    // triangles, with culling on, gives -1.
    EXPECT_EQ(Builder::create(*c.options, c.ops).winding, c.winding);
  }
}

}  // namespace
}  // namespace qel_render::enhanced
