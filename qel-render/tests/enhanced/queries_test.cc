// The frame queries: the scene's drawing offset, primitives reading a rectangle, the sampled
// capture, the area a primitive can touch and the texel it reads.

#include "qel_render/enhanced/queries.h"

#include <gtest/gtest.h>

#include <vector>

#include "qel_render_testkit/trace_builder.h"

namespace qel_render::enhanced {
namespace {

using qel_gpu::trace::Class;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using namespace qel_render_testkit;

// Bits 7 and 8 of the draw mode choose the texel format, so a mode with neither constant reads
// 4-bit texels. The bits below name the page: the low four count columns of 64 words and bit 4
// adds 256 rows, so page 5 starts at (320, 0).
constexpr std::uint32_t kDirect = 2 << 7, kClut8 = 1 << 7;

// The offset (x, y) is the only part of the projection that varies between calls, so a list of
// these primitives amounts to a list of votes for scene_offset to count.
Primitive scene_at(std::int16_t x, std::int16_t y, Class class_of = Class::kScene) {
  const ViewCorner corners[] = {{{0, 0, 100}}, {{10, 0, 100}}, {{0, 10, 100}}};
  return scene_primitive(Shape::Triangle, corners, {x, y, 256}, class_of);
}

// A 15-bit (or other) sprite at screen (x, y) whose texels start at (u, v) of the page.
Primitive sprite(std::int32_t x, std::int32_t y, std::int16_t u, std::int16_t v, std::int32_t width,
                 std::int32_t height, std::uint32_t draw_mode, Look look = {}) {
  // The look is a copy, so a caller's drawing area is kept while its draw mode and texturing are
  // replaced here.
  look.draw_mode = draw_mode;
  look.textured = true;
  // The second corner lies one past the last pixel and texel, and texels advance one per pixel. A
  // sprite 32 wide from u 32 therefore carries u 64 at its far corner though the last texel it
  // reads is 63.
  const ScreenCorner corners[] = {
      {x, y, 0x808080, u, v},
      {x + width, y + height, 0x808080, static_cast<std::int16_t>(u + width),
       static_cast<std::int16_t>(v + height)}};
  return interface_primitive(Shape::Rectangle, corners, look);
}

// The tie is tested in both orders, a b b a and b a a b, so that neither preferring the smaller or
// larger offset nor taking the latest one could pass both.
TEST(SceneOffset, IsTheOffsetMostSceneProjectionsUseTheFirstAmongEqualCounts) {
  struct Case {
    const char* name;
    std::vector<TraceOp> ops;
    std::optional<ScreenOffset> expected;
  };
  const ScreenCorner flat[] = {{0, 0}, {10, 0}, {0, 10}};
  // This primitive has a scene class but no projection, and the next has a projection but an
  // interface class. Each lacks one of the two things a vote needs, so neither may count.
  Primitive unprojected_scene = interface_primitive(Shape::Triangle, flat);
  unprojected_scene.class_of = Class::kModel;
  Primitive projected_interface = scene_at(7, 7);
  projected_interface.class_of = Class::kFlat;
  const Case cases[] = {
      {"a_b_b_a_gives_a",
       {scene_at(160, 120), scene_at(200, 100), scene_at(200, 100), scene_at(160, 120)},
       ScreenOffset{160, 120}},
      {"b_a_a_b_gives_b",
       {scene_at(200, 100), scene_at(160, 120), scene_at(160, 120), scene_at(200, 100)},
       ScreenOffset{200, 100}},
      {"a_b_b_gives_b",
       {scene_at(160, 120), scene_at(200, 100, Class::kModel),
        scene_at(200, 100, Class::kSpritePiece)},
       ScreenOffset{200, 100}},
      {"negative_offsets", {scene_at(-5, -300)}, ScreenOffset{-5, -300}},
      {"interface_only_gives_none",
       {interface_primitive(Shape::Triangle, flat), projected_interface},
       std::nullopt},
      {"scene_without_projection_gives_none",
       {unprojected_scene, qel_gpu::trace::VBlank{}},
       std::nullopt},
      {"interface_does_not_count",
       {projected_interface, projected_interface, scene_at(1, 2)},
       ScreenOffset{1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scene_offset(c.ops), c.expected);
  }
}

// Page 5 begins at the rectangle's own corner, so u and v here are also positions within the
// rectangle: u may run from 0 to 63 and v from 0 to 47.
TEST(Samples, ATexturedFifteenBitPolygonReadingOnlyTheRectangle) {
  const VramRect rect{320, 0, 64, 48};  // in the direct page at (320, 0)
  const std::uint32_t page = 5;
  Look clipped;
  // The edges are inclusive, leaving 50 columns. A sprite 100 wide at x 0 is cut after x 49: from
  // u 0 it reads up to texel 49 and stays inside, from u 15 it reads texel 64, one past the last
  // column.
  clipped.area = {0, 0, 49, 511};
  // The line and the untextured sprite below read texels well inside the rectangle, so only the
  // changed field can make the answer false.
  Primitive line = sprite(0, 0, 0, 0, 10, 10, page | kDirect);
  line.shape = 3;
  Primitive untextured = sprite(0, 0, 0, 0, 10, 10, page | kDirect);
  untextured.textured = false;
  // The last corner's (64, 48) equals the rectangle's size. As with a sprite's far corner, that is
  // an end not itself read, so the quad still counts as inside.
  const ViewCorner quad_corners[] = {{{0, 0, 50}, 0x808080, 2, 2},
                                     {{40, 0, 50}, 0x808080, 60, 2},
                                     {{0, 30, 50}, 0x808080, 2, 40},
                                     {{40, 30, 50}, 0x808080, 64, 48}};
  Look quad_look;
  quad_look.textured = true;
  quad_look.draw_mode = page | kDirect;
  struct Case {
    const char* name;
    Primitive primitive;
    bool expected;
  };
  // Both sides of each limit are tried: u 32 plus 32 ends at 64 and passes, 33 plus 32 ends at 65
  // and fails. Page 6 starts at x 384, the first column right of the rectangle.
  const Case cases[] = {
      {"inside", sprite(10, 10, 4, 4, 20, 20, page | kDirect), true},
      {"texels_ending_at_the_right_edge", sprite(10, 10, 32, 4, 32, 20, page | kDirect), true},
      {"at_the_right_edge_outside_the_drawing_area",
       sprite(400, 300, 32, 4, 32, 20, page | kDirect, clipped), true},
      {"one_texel_past_the_right_edge", sprite(10, 10, 33, 4, 32, 20, page | kDirect), false},
      {"left_of_the_rectangle", sprite(10, 10, -1, 4, 20, 20, page | kDirect), false},
      {"eight_bit_lookup_never", sprite(10, 10, 4, 4, 20, 20, page | kClut8), false},
      {"four_bit_lookup_never", sprite(10, 10, 4, 4, 20, 20, page), false},
      {"depth_three_reads_direct_texels", sprite(10, 10, 4, 4, 20, 20, page | 3 << 7), true},
      {"untextured_never", untextured, false},
      {"line_never", line, false},
      {"outside_only_beyond_the_drawing_area", sprite(0, 0, 0, 0, 100, 20, page | kDirect, clipped),
       true},
      {"outside_within_the_drawing_area", sprite(0, 0, 15, 0, 100, 20, page | kDirect, clipped),
       false},
      {"quad_inside", scene_primitive(Shape::Quad, quad_corners, {}, Class::kScene, quad_look),
       true},
      {"other_page", sprite(10, 10, 4, 4, 20, 20, 6 | kDirect), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(samples(c.primitive, rect), c.expected);
  }
}

TEST(SampledScreen, IsTheCurrentCaptureOrTheFirstSampledPreviousOneNotKept) {
  const VramRect here{320, 0, 64, 64}, there{640, 256, 64, 64}, elsewhere{0, 256, 64, 64};
  // The only sprite reads texels 4 to 19 both ways in its page, so a capture counts as sampled
  // here just when one of its areas is `there`.
  const std::vector<TraceOp> ops = {
      sprite(0, 0, 4, 4, 16, 16, 10 | 1 << 4 | kDirect)};  // (640, 256)
  const auto capture = [](std::optional<VramRect> rect, bool kept,
                          std::vector<std::pair<VramRect, bool>> extra = {}) {
    Capture c;
    c.rect = rect;
    c.kept = kept;
    c.extra_areas = std::move(extra);
    return c;
  };
  // Nothing reads `here`, so when this is the current capture the search has to go on to the
  // previous ones, and falls back to it when none of them qualifies.
  const Capture unsampled = capture(here, false);
  const Capture sampled_current = capture(there, false);
  struct Case {
    const char* name;
    const Capture* current;
    std::vector<Capture> previous;
    int expected;  // -1 the current capture, else the index of a previous one
  };
  const Case cases[] = {
      {"no_previous", &unsampled, {}, -1},
      {"current_sampled", &sampled_current, {capture(there, false)}, -1},
      {"first_sampled_previous",
       &unsampled,
       {capture(elsewhere, false), capture(there, false), capture(there, false)},
       1},
      {"kept_is_passed_over", &unsampled, {capture(there, true), capture(there, false)}, 1},
      {"only_kept_gives_current", &unsampled, {capture(there, true)}, -1},
      {"sampled_through_an_extra_area",
       &unsampled,
       {capture(std::nullopt, false, {{elsewhere, false}, {there, true}})},
       0},
      {"none_sampled", &unsampled, {capture(elsewhere, false), capture(std::nullopt, false)}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The result is a reference to one of the arguments, and addresses are compared because some
    // cases hold captures with equal contents: by value, the second and third of
    // first_sampled_previous could not be told apart.
    const Capture& got = sampled_screen(*c.current, c.previous, ops);
    EXPECT_EQ(&got, c.expected < 0 ? c.current : &c.previous[c.expected]);
  }
}

TEST(RawBounds, KeepNarrowAreasAndNarrowWideOnesToThePrimitive) {
  // Area edges are inclusive, so 10 to 329 is 320 columns. The triangle covers far less, yet the
  // whole area is expected back.
  Look narrow;
  narrow.area = {10, 20, 329, 259};  // 320 wide
  Look wide;
  wide.area = {0, 0, 1023, 511};
  Look wide_offset;
  wide_offset.area = {0, 8, 600, 300};
  // Corners count as touched pixels: x 100 to 140 and y 50 to 90 give 41 each way.
  const ScreenCorner flat[] = {{100, 50}, {140, 60}, {110, 90}};
  // These corners pass every edge of VRAM, so the result is decided by the clamp alone: by VRAM's
  // size for the first wide area, by rows 8 to 300, which are 293, for the offset one.
  const ScreenCorner beyond[] = {{-30, -40}, {2000, 60}, {110, 900}};
  // The rounded ends are inclusive too: columns 116 to 244 make 129, and rows 95 to 246 make 152.
  const ViewCorner view[] = {{{-10.3f, -5.6f, 64}}, {{20.2f, 0, 64}}, {{0, 30.7f, 64}}};
  struct Case {
    const char* name;
    Primitive primitive;
    VramRect expected;
  };
  // Projected at (160, 120) with H 256 over z 64: x from 118.8 to 240.8, y from 97.6 to 242.8;
  // the integer positions reach 118 and 97.
  const Case cases[] = {
      {"narrow_area_whole", interface_primitive(Shape::Triangle, flat, narrow), {10, 20, 320, 240}},
      {"wide_area_unprojected",
       interface_primitive(Shape::Triangle, flat, wide),
       {100, 50, 41, 41}},
      {"wide_area_clamped_to_vram",
       interface_primitive(Shape::Triangle, beyond, wide),
       {0, 0, 1024, 512}},
      {"wide_area_keeps_its_own_edges",
       interface_primitive(Shape::Triangle, beyond, wide_offset),
       {0, 8, 601, 293}},
      {"wide_area_projected",
       scene_primitive(Shape::Triangle, view, {}, Class::kScene, wide),
       {116, 95, 129,
        152}},  // floor(118 - 2) .. ceil(240.8 + 2.5), floor(97 - 2) .. ceil(242.8 + 2.5)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(raw_bounds(c.primitive), c.expected);
  }
}

TEST(Texel, FollowsTheWindowPageAndLookupTableInEitherForm) {
  // Every word starts at zero and no case expects zero, so a read from an unfilled address fails.
  std::vector<std::uint16_t> words(kVramWords);
  const auto put = [&](int x, int y, std::uint16_t w) { words[y * 1024 + x] = w; };
  // 8-bit page at (320, 256) with index 20 at u = 7; its table at (1008, 240) wraps to x 4.
  put(320 + 3, 256 + 9, 20 << 8);
  // Index 20 from column 1008 is column 1028, which wraps to 4 on the same row.
  put(4, 240, 0x1234);
  put(4, 241, 0x7777);  // where an unwrapped read of the flat array would land
  // 4-bit page at (640, 0): index 11 in the third nibble of word 2 (u = 10), table at (512, 500).
  put(640 + 2, 5, 11 << 8);
  put(512 + 11, 500, 0x4321);
  // 15-bit page at (960, 0): u = 100 wraps to column 36.
  put(36, 7, 0x0BAD);
  // A window of mask 3 and offset 2 at u: u 3 becomes (3 & ~24) | 16 = 19.
  put(960 + 19, 1, 0x0F0F);
  struct Case {
    const char* name;
    std::uint32_t draw_mode;
    std::uint16_t clut;
    std::uint32_t window;
    std::uint8_t u, v;
    std::uint16_t expected;
  };
  // A table's address packs x / 16 in the low six bits and the row from bit 6 up. The window packs
  // its u mask lowest and its u offset from bit 10, both in steps of 8 texels; v stays as given
  // because its fields are zero.
  const Case cases[] = {
      {"clut8_wraps_its_table", 5 | 1 << 4 | kClut8, 1008 / 16 | 240 << 6, 0, 7, 9, 0x1234},
      {"clut4", 10, 512 / 16 | 500 << 6, 0, 10, 5, 0x4321},
      {"direct_wraps_its_columns", 15 | kDirect, 0, 0, 100, 7, 0x0BAD},
      {"window", 15 | kDirect, 0, 3 | 2 << 10, 3, 1, 0x0F0F},
  };
  // The same words are also held as separate bands, so each case below runs against both forms and
  // must give the same texel.
  std::vector<std::shared_ptr<const VramBand>> bands(kBands);
  for (std::size_t b = 0; b < kBands; b++) {
    auto band = std::make_shared<VramBand>();
    std::copy_n(words.begin() + b * kBandWords, kBandWords, band->begin());
    if (b != 10) bands[b] = band;  // band 10 left out reads as zeros
  }
  // This form views `words` without copying, so the vector must outlive it and must not be
  // resized.
  const VramWords whole(std::span<const std::uint16_t, kVramWords>(words.data(), kVramWords));
  const VramWords banded(
      std::span<const std::shared_ptr<const VramBand>, kBands>(bands.data(), kBands));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Primitive p;
    p.mode = c.draw_mode;
    p.clut = c.clut;
    p.window = c.window;
    EXPECT_EQ(texel(whole, p, c.u, c.v), c.expected);
    EXPECT_EQ(texel(banded, p, c.u, c.v), c.expected);
  }
  // Written after the bands were copied: the flat form sees the new word at once, while the banded
  // one has neither the change nor a band 10.
  put(5, 85, 0x2222);
  EXPECT_EQ(whole.at(5, 85), 0x2222);
  EXPECT_EQ(banded.at(5, 85), 0);
}

}  // namespace
}  // namespace qel_render::enhanced
