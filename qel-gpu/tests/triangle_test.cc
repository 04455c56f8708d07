#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "qel_gpu/raster.h"
#include "qel_gpu_reference/reference.h"
#include "scenes.h"

namespace qel_gpu::raster {
namespace triangle_test {
namespace {

using scenes::describe;
using scenes::difference;
using scenes::view;

const ClipRect kWhole{0, 0, 1023, 511};

void draw(reference::Image& vram, const std::array<Vertex, 3>& v, const Shader& s,
          const ClipRect& area = kWhole) {
  Triangle t{v, 0};
  if (const std::optional<ClipRect> clip = prepare_triangle(t, area); clip && !clip->empty()) {
    run_triangle(view(vram), *clip, s, t);
  }
}

std::tuple<int, bool, bool, bool, bool> key(const TriangleMember& m) {
  return {m.depth, m.windowed, m.modulated, m.gouraud, m.blended};
}

// Whole console triangles with shaders whose every flag is random, on each span path this
// machine runs: the member chosen for each must draw exactly what the per-pixel rules give.
TEST(Triangle, EverySelectedMemberAgreesWithTheReference) {
  const SpanPath before = span_path();
  for (const SpanPath path : {SpanPath::kPlain, SpanPath::kAvx2}) {
    if (!span_path_available(path)) {
      continue;
    }
    SCOPED_TRACE(path == SpanPath::kPlain ? "plain" : "avx2");
    use_span_path(path);
    scenes::Scene scene(1);
    reference::Image got = scene.vram();
    reference::Image want = got;
    std::set<std::tuple<int, bool, bool, bool, bool>> chosen;
    for (int i = 0; i < 15000; ++i) {
      const std::array<Vertex, 3> v = scene.triangle();
      const Shader s = scene.shader();
      const ClipRect area = scene.drawing_area();
      chosen.insert(key(triangle_member(s, v[0])));
      draw(got, v, s, area);
      reference::draw_triangle(want, v, area, s);
      const std::string diff = difference(got, want);
      ASSERT_TRUE(diff.empty()) << "triangle " << i << ": " << diff << "\n"
                                << describe(v) << "\n"
                                << describe(s);
    }
    // Four untextured members and, per depth, the twelve that selection can reach.
    EXPECT_EQ(chosen.size(), 4u + 3 * 12);
  }
  use_span_path(before);
}

// Each of the 52 members called directly with a shader that matches its flags.
TEST(Triangle, EachMemberAgreesWithTheReference) {
  scenes::Scene scene(2);
  reference::Image got = scene.vram();
  reference::Image want = got;
  int members = 0;
  for (int depth = 0; depth < 4; ++depth) {
    for (int flags = 0; flags < 16; ++flags) {
      const TriangleMember m{depth, (flags & 8) != 0, (flags & 4) != 0, (flags & 2) != 0,
                             (flags & 1) != 0};
      if (depth == 0 && (m.windowed || m.modulated)) {
        continue;
      }
      ++members;
      for (int i = 0; i < 150; ++i) {
        std::array<Vertex, 3> v = scene.triangle();
        Shader s = scene.shader();
        s.textured = depth > 0;
        s.texture_depth = depth == 3 ? 2 + scene.between(0, 1) : depth - 1;
        s.window_and_u = s.window_and_v = 255;
        s.window_or_u = s.window_or_v = 0;
        while (m.windowed && !s.windowed()) {
          scene.window(s);
        }
        s.raw_texture = depth > 0 && !m.modulated;
        s.gouraud = m.gouraud;
        s.semi_transparent = m.blended;
        const ClipRect area = scene.drawing_area();
        Triangle t{v, 0};
        const std::optional<ClipRect> clip = prepare_triangle(t, area);
        if (!clip) {
          continue;
        }
        if (std::optional<TriangleRows> rows = TriangleRows::create(
                {t.vertices[0].x, t.vertices[0].y}, {t.vertices[1].x, t.vertices[1].y},
                {t.vertices[2].x, t.vertices[2].y}, *clip)) {
          triangle_fill(m)(view(got), *rows, t.vertices, t.area, s);
        }
        reference::fill_triangle(want, v, *clip, s);
        const std::string diff = difference(got, want);
        ASSERT_TRUE(diff.empty()) << "member " << depth << flags << ": " << diff << "\n"
                                  << describe(v) << "\n"
                                  << describe(s);
      }
    }
  }
  EXPECT_EQ(members, 52);
}

// Shapes whose sides change edge at the middle vertex, or have a horizontal edge instead, in
// every vertex order and under clips that cut the rows at, above and below that vertex.
TEST(Triangle, RowsBoundedBySidesOfOneOrTwoEdgesAgreeWithTheReference) {
  struct Shape {
    const char* what;
    Point p[3];
  };
  const Shape shapes[] = {
      {"flat top", {{0, 0}, {20, 0}, {7, 15}}},
      {"flat bottom", {{10, 0}, {0, 14}, {25, 14}}},
      {"middle vertex on the left", {{10, 0}, {0, 8}, {14, 20}}},
      {"middle vertex on the right", {{0, 0}, {18, 9}, {4, 22}}},
      {"tall sliver", {{0, 0}, {1, 41}, {3, 80}}},
      {"wide sliver", {{0, 0}, {60, 1}, {120, 3}}},
      {"one pixel", {{0, 0}, {1, 0}, {0, 1}}},
      {"tiny", {{0, 0}, {2, 1}, {1, 3}}},
      {"middle vertex one row below the top", {{5, 0}, {0, 1}, {9, 30}}},
  };
  const int orders[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
  scenes::Scene scene(6);
  reference::Image got = scene.vram();
  reference::Image want = got;
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    const auto [top, bottom] = std::minmax({shape.p[0].y, shape.p[1].y, shape.p[2].y});
    const std::int32_t middle = shape.p[0].y + shape.p[1].y + shape.p[2].y - top - bottom;
    for (const auto& order : orders) {
      // Row offsets from the shape's top for the clip's top and bottom: the whole shape, cut at
      // the middle vertex's row from either side, just past it, and a band of a few rows.
      const std::int32_t cuts[][2] = {{0, bottom - top},
                                      {middle - top, bottom - top},
                                      {0, middle - top},
                                      {0, middle - top - 1},
                                      {middle - top + 1, bottom - top},
                                      {(middle - top) / 2, (middle - top + bottom - top + 1) / 2}};
      for (const auto& cut : cuts) {
        for (int i = 0; i < 8; ++i) {
          const int x0 = scene.between(0, 880), y0 = scene.between(0, 420);
          std::array<Vertex, 3> v;
          for (int k = 0; k < 3; ++k) {
            const Point& p = shape.p[order[k]];
            v[k].x = x0 + p.x;
            v[k].y = y0 + p.y;
            v[k].u = scene.between(0, 255);
            v[k].v = scene.between(0, 255);
          }
          scene.colours(v);
          const Shader s = scene.shader();
          const ClipRect area{scene.chance(70) ? 0 : x0 + 2, y0 + top + cut[0],
                              scene.chance(70) ? 1023 : x0 + 9, y0 + top + cut[1]};
          draw(got, v, s, area);
          reference::draw_triangle(want, v, area, s);
          const std::string diff = difference(got, want);
          ASSERT_TRUE(diff.empty()) << diff << "\n" << describe(v) << "\n" << describe(s);
        }
      }
    }
  }
}

// Members called directly, and through the dispatcher's entry, with triangles past the
// console's size limit, whose edges are too tall or too slanted for the rows' quick stepping:
// the exact stepping must give the same rows. Edges of 512 rows and 1023 columns are the
// largest the quick stepping takes; one more of either is not.
TEST(Triangle, MembersDrawTrianglesPastTheSizeLimitAsTheReference) {
  scenes::Scene scene(8);
  reference::Image got = scene.vram();
  reference::Image want = got;
  reference::Image run = got;
  const std::array<std::array<Point, 3>, 11> shapes = {{
      {{{-4300, 0}, {4300, 511}, {-4200, 400}}},  // 511 rows spanning 8,600 columns
      {{{0, -700}, {40, 900}, {90, 100}}},        // edges over 512 rows tall
      {{{-9000, 0}, {9000, 30}, {0, 60}}},        // slopes of hundreds of columns a row
      {{{500, -300}, {520, 800}, {-4000, 200}}},  // both at once
      {{{0, 0}, {1000, 400}, {3, 500}}},          // within the limit, for contrast
      {{{0, 0}, {1023, 512}, {0, 300}}},          // the largest quick edges
      {{{1023, 0}, {0, 512}, {1023, 200}}},       // the same leaning the other way
      {{{1022, 0}, {0, 511}, {1022, 200}}},       // long edges crossing a column on every row,
      {{{1022, 0}, {0, 511}, {0, 100}}},          // on the left and on the right
      {{{0, 0}, {1024, 100}, {3, 200}}},          // one column too wide
      {{{0, 0}, {10, 513}, {5, 200}}},            // one row too tall
  }};
  for (const auto& shape : shapes) {
    for (int i = 0; i < 40; ++i) {
      std::array<Vertex, 3> v;
      const int dx = scene.between(0, 600), dy = scene.between(0, 100);
      for (int k = 0; k < 3; ++k) {
        v[k].x = shape[k].x + dx;
        v[k].y = shape[k].y + dy;
        v[k].u = scene.between(0, 255);
        v[k].v = scene.between(0, 255);
      }
      scene.colours(v);
      Shader s = scene.shader();
      const TriangleMember m = triangle_member(s, v[0]);
      const ClipRect clip = scene.drawing_area();
      std::int64_t area = (std::int64_t{v[1].x} - v[0].x) * (std::int64_t{v[2].y} - v[0].y) -
                          (std::int64_t{v[1].y} - v[0].y) * (std::int64_t{v[2].x} - v[0].x);
      if (area < 0) {
        std::swap(v[1], v[2]);
        area = -area;
      }
      if (std::optional<TriangleRows> rows =
              TriangleRows::create({v[0].x, v[0].y}, {v[1].x, v[1].y}, {v[2].x, v[2].y}, clip)) {
        triangle_fill(m)(view(got), *rows, v, area, s);
      }
      run_triangle(view(run), clip, s, Triangle{v, area});
      reference::fill_triangle(want, v, clip, s);
      const std::string diff = difference(got, want);
      ASSERT_TRUE(diff.empty()) << diff << "\n" << describe(v) << "\n" << describe(s);
      const std::string run_diff = difference(run, want);
      ASSERT_TRUE(run_diff.empty()) << "run: " << run_diff << "\n"
                                    << describe(v) << "\n"
                                    << describe(s);
    }
  }
}

TEST(Triangle, MemberSelection) {
  Shader s;
  const Vertex grey{0, 0, 128, 128, 128, 0, 0};
  const Vertex red{0, 0, 255, 0, 0, 0, 0};
  struct Case {
    bool textured, raw, gouraud, dither, semi;
    std::uint32_t depth;
    Vertex first;
    TriangleMember want;
  };
  const Case cases[] = {
      {false, false, false, true, false, 0, red, {0, false, false, false, false}},
      {false, true, true, false, true, 2, red, {0, false, false, true, true}},
      {true, false, false, false, false, 0, grey, {1, false, false, false, false}},
      {true, false, false, true, false, 1, grey, {2, false, true, false, false}},
      {true, false, false, false, true, 2, red, {3, false, true, false, true}},
      {true, false, false, false, false, 3, red, {3, false, true, false, false}},
      {true, true, false, true, false, 0, red, {1, false, false, false, false}},
      {true, true, true, true, false, 0, red, {1, false, false, false, false}},
      {true, false, true, false, false, 1, grey, {2, false, true, true, false}},
  };
  for (const Case& c : cases) {
    s.textured = c.textured;
    s.raw_texture = c.raw;
    s.gouraud = c.gouraud;
    s.dither = c.dither;
    s.semi_transparent = c.semi;
    s.texture_depth = c.depth;
    EXPECT_EQ(triangle_member(s, c.first), c.want);
  }
  s.window_and_u = 7;
  s.window_or_u = 16;
  EXPECT_TRUE(triangle_member(s, grey).windowed);
}

TEST(Triangle, GouraudRedRampOfTheWorkedExample) {
  reference::Image vram(kVramPixels, 0);
  Shader s;
  s.gouraud = true;
  draw(vram,
       {Vertex{0, 0, 0, 0, 0, 0, 0}, Vertex{10, 0, 255, 0, 0, 0, 0}, Vertex{0, 10, 0, 0, 0, 0, 0}},
       s);
  const int red[] = {0, 25, 51, 76, 102, 127, 153, 178, 204, 229};
  for (int x = 0; x < 10; ++x) {
    EXPECT_EQ(vram[x], red[x] >> 3) << x;
  }
  EXPECT_EQ(vram[10], 0);  // not covered
}

TEST(Triangle, ScaleRoundsIntegersUp) {
  // K = floor(2^46 / 100) + 1 = 703,687,441,777 gives 51 at x = 2 where floor(2^46 / 100)
  // alone gives 50: check it through the reference's exact value.
  const std::array<Vertex, 3> v = {Vertex{0, 0, 0, 0, 0, 0, 0}, Vertex{10, 0, 255, 0, 0, 0, 0},
                                   Vertex{0, 10, 0, 0, 0, 0, 0}};
  EXPECT_EQ(reference::attribute(v, &Vertex::r, 2, 0), 51);
  EXPECT_EQ(reference::attribute(v, &Vertex::r, 4, 0), 102);
}

TEST(Triangle, SizeLimit) {
  struct Case {
    int width, height;
    bool drawn;
  };
  for (const Case& c :
       {Case{1023, 10, true}, Case{1024, 10, false}, Case{10, 511, true}, Case{10, 512, false}}) {
    const std::array<Vertex, 3> v = {Vertex{-5, -5}, Vertex{-5 + c.width, -5},
                                     Vertex{-5, -5 + c.height}};
    Triangle t{v, 0};
    EXPECT_EQ(prepare_triangle(t, kWhole).has_value(), c.drawn) << c.width << "x" << c.height;
  }
  Triangle line{{Vertex{0, 0}, Vertex{5, 5}, Vertex{10, 10}}, 0};
  EXPECT_FALSE(prepare_triangle(line, kWhole));
}

TEST(Triangle, BothWindingsDrawTheSamePixels) {
  scenes::Scene scene(3);
  reference::Image a = scene.vram();
  reference::Image b = a;
  for (int i = 0; i < 300; ++i) {
    const std::array<Vertex, 3> v = scene.triangle();
    const Shader s = scene.shader();
    draw(a, v, s);
    draw(b, {v[0], v[2], v[1]}, s);
    ASSERT_EQ(difference(a, b), "") << describe(v);
  }
}

TEST(Triangle, EqualVertexValuesAreExactEverywhere) {
  reference::Image vram(kVramPixels, 0);
  Shader s;
  s.gouraud = true;
  draw(vram,
       {Vertex{3, 2, 200, 100, 8}, Vertex{300, 40, 200, 100, 8}, Vertex{50, 250, 200, 100, 8}}, s);
  const std::uint16_t want = (200 >> 3) | ((100 >> 3) << 5) | ((8 >> 3) << 10);
  int count = 0;
  for (std::uint16_t p : vram) {
    if (p != 0) {
      EXPECT_EQ(p, want);
      ++count;
    }
  }
  EXPECT_GT(count, 1000);

  // One texel everywhere when the vertices share u and v.
  reference::Image textured(kVramPixels, 0x1234);
  textured[300 * 1024 + 512 + 77] = 0x4321;
  Shader t;
  t.textured = true;
  t.raw_texture = true;
  t.texture_depth = 2;
  t.page_x = 512;
  t.page_y = 256;
  draw(textured,
       {Vertex{0, 0, 0, 0, 0, 77, 44}, Vertex{90, 3, 0, 0, 0, 77, 44},
        Vertex{20, 60, 0, 0, 0, 77, 44}},
       t);
  EXPECT_EQ(textured[10 * 1024 + 20], 0x4321);
  EXPECT_EQ(textured[50 * 1024 + 22], 0x4321);
}

TEST(Triangle, CoveredVertexGetsItsOwnAttributesExactly) {
  reference::Image vram(kVramPixels, 0);
  Shader s;
  s.gouraud = true;
  draw(vram, {Vertex{0, 0, 97, 255, 33}, Vertex{40, 0, 0, 1, 250}, Vertex{0, 40, 200, 0, 0}}, s);
  EXPECT_EQ(vram[0], (97 >> 3) | ((255 >> 3) << 5) | ((33 >> 3) << 10));
}

TEST(Triangle, NeutralColourReadsTexelsUnlessDithered) {
  reference::Image vram(kVramPixels, 0);
  const std::uint16_t texel = 9 | (17 << 5) | (30 << 10);
  for (int x = 0; x < 256; ++x) {
    vram[256 * 1024 + 512 + x] = texel;
  }
  Shader s;
  s.textured = true;
  s.texture_depth = 2;
  s.page_x = 512;
  s.page_y = 256;
  const std::array<Vertex, 3> v = {Vertex{0, 0, 128, 128, 128, 0, 0},
                                   Vertex{16, 0, 128, 128, 128, 16, 0},
                                   Vertex{0, 16, 128, 128, 128, 0, 0}};
  draw(vram, v, s);
  EXPECT_EQ(vram[0], texel);
  EXPECT_EQ(vram[1], texel);
  s.dither = true;
  draw(vram, v, s);
  // At (0, 0) the offset is -4: every channel t * 8 - 4 truncates to t - 1.
  EXPECT_EQ(vram[0], 8 | (16 << 5) | (29 << 10));
  // At (1, 0) it is 0: unchanged.
  EXPECT_EQ(vram[1], texel);
}

// With the page under the triangle and v = y - 1, every pixel copies the one above it, which
// the triangle has already drawn: the first row's pattern runs all the way down.
TEST(Triangle, TexelsAreReadAsTheFillProceeds) {
  reference::Image vram(kVramPixels, 0x0999);
  for (int x = 0; x < 1024; ++x) {
    vram[x] = static_cast<std::uint16_t>(1 + x);
  }
  Shader s;
  s.textured = true;
  s.raw_texture = true;
  s.texture_depth = 2;
  draw(vram,
       {Vertex{0, 1, 0, 0, 0, 0, 0}, Vertex{200, 1, 0, 0, 0, 200, 0},
        Vertex{0, 201, 0, 0, 0, 0, 200}},
       s);
  for (int y = 1; y < 100; ++y) {
    for (int x = 0; x < 100 - y; ++x) {
      ASSERT_EQ(vram[y * 1024 + x], 1 + x) << x << ", " << y;
    }
  }
}

// A flat-modulated 4-bit triangle reads its lookup table once, and an unmodulated 8-bit one
// reads its table's row straight, unless it draws over the table or the table wraps: then each
// entry is read as the fill has left it, as the reference reads it.
TEST(Triangle, LookupTableUnderTheTriangleIsReadAsDrawn) {
  struct Case {
    const char* what;
    std::uint32_t depth;
    bool raw;
    std::uint64_t clut_x;
    std::uint64_t clut_y;
  };
  const Case cases[] = {{"table under the triangle", 0, false, 16, 20},
                        {"table beside it", 0, false, 600, 20},
                        {"table wrapping the row's end", 0, false, 1016, 300},
                        {"8-bit table under the triangle", 1, true, 16, 20},
                        {"8-bit table beside it", 1, true, 600, 20},
                        {"8-bit table wrapping the row's end", 1, true, 896, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scenes::Scene scene(5);
    reference::Image got = scene.vram();
    reference::Image want = got;
    Shader s = scenes::clut4_shader(c.clut_x, c.clut_y);
    s.texture_depth = c.depth;
    s.raw_texture = c.raw;
    s.dither = c.clut_y == 20;
    const std::array<Vertex, 3> v{Vertex{0, 0, 200, 90, 40, 0, 0},
                                  Vertex{120, 4, 200, 90, 40, 255, 10},
                                  Vertex{8, 60, 200, 90, 40, 20, 255}};
    draw(got, v, s);
    reference::draw_triangle(want, v, kWhole, s);
    const std::string diff = difference(got, want);
    ASSERT_TRUE(diff.empty()) << diff;
  }
}

// Unshaded 4-bit triangles in a row with one colour and table: each must still draw with its
// own table contents, modulation, dither, mask setting and blending, as the reference does.
TEST(Triangle, RunsOfOneColourAndTableDrawWithEachOnesOwnState) {
  struct Step {
    const char* what;
    bool rewrite_table, dither, set_mask, semi, raw;
  };
  const Step steps[] = {{"first", false, false, false, false, false},
                        {"the same again", false, false, false, false, false},
                        {"table rewritten", true, false, false, false, false},
                        {"dithered", false, true, false, false, false},
                        {"undithered again", false, false, false, false, false},
                        {"raw", false, false, false, false, true},
                        {"modulated again", false, false, false, false, false},
                        {"mask bit set", false, false, true, false, false},
                        {"semi-transparent", false, false, true, true, false},
                        {"raw and semi-transparent", false, false, true, true, true},
                        {"opaque again", false, false, true, false, false},
                        {"table rewritten and dithered", true, true, false, false, false}};
  scenes::Scene scene(7);
  reference::Image got = scene.vram();
  reference::Image want = got;
  for (int round = 0; round < 20; ++round) {
    // The first round is black, whose modulated shades are all black.
    const bool black = round == 0;
    const int r = black ? 0 : scene.colour_channel(), g = black ? 0 : scene.colour_channel();
    const int b = black ? 0 : scene.colour_channel();
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      Shader s = scenes::clut4_shader(320, 500);
      s.page_x = 640;
      s.dither = step.dither;
      s.mask_or = step.set_mask ? 0x8000 : 0;
      s.semi_transparent = step.semi;
      s.raw_texture = step.raw;
      s.blend_mode = 1;
      if (step.rewrite_table) {
        for (int i = 0; i < 16; ++i) {
          got[500 * 1024 + 320 + i] = want[500 * 1024 + 320 + i] =
              static_cast<std::uint16_t>(scene.between(1, 0xFFFF));
        }
      }
      const int x = scene.between(0, 900), y = scene.between(0, 400);
      const std::array<Vertex, 3> v{Vertex{x, y, r, g, b, 0, 0},
                                    Vertex{x + 40, y + 3, r, g, b, 60, 10},
                                    Vertex{x + 5, y + 30, r, g, b, 20, 70}};
      draw(got, v, s);
      reference::draw_triangle(want, v, kWhole, s);
      const std::string diff = difference(got, want);
      ASSERT_TRUE(diff.empty()) << diff << " round " << round;
    }
  }
}

// This machine runs every span path this build has, so none goes untested here; a path asked
// for that it lacks gives way to the plain one.
TEST(Triangle, EverySpanPathThisMachineRunsIsAvailable) {
  const SpanPath before = span_path();
  EXPECT_TRUE(span_path_available(SpanPath::kPlain));
#if defined(__x86_64__) && defined(__GNUC__)
  EXPECT_EQ(span_path_available(SpanPath::kAvx2), __builtin_cpu_supports("avx2") != 0);
#endif
  for (const SpanPath path : {SpanPath::kPlain, SpanPath::kAvx2}) {
    use_span_path(path);
    EXPECT_EQ(span_path(), span_path_available(path) ? path : SpanPath::kPlain);
  }
  use_span_path(before);
}

// 4-bit triangles with pages beside them, shaded or not (flat, raw or windowed), and shaded
// untextured ones, drawn by each vector span path and by the plain one over the same random
// video memory, under every blend, dither and mask setting: every pixel the same. Spans run
// from one pixel to past a hundred, right up to the row's end.
TEST(Triangle, WideShadedSpansDrawAsThePlainOnes) {
  const SpanPath before = span_path();
  int checked = 0;
  for (const SpanPath path : {SpanPath::kAvx2}) {
    if (!span_path_available(path)) {
      continue;
    }
    for (int blend = -1; blend < 4; ++blend) {
      for (const bool dither : {false, true}) {
        for (int mask = 0; mask < 12; ++mask) {
          const bool shaded = mask < 4 || mask >= 8;
          const bool textured = mask < 8;
          SCOPED_TRACE(::testing::Message()
                       << "blend " << blend << " dither " << dither << " mask " << mask % 4
                       << " shaded " << shaded << " textured " << textured);
          scenes::Scene scene(static_cast<std::uint32_t>(40 + blend * 24 + dither * 12 + mask));
          const reference::Image start = scene.vram();
          reference::Image plain = start;
          reference::Image wide = start;
          for (int i = 0; i < 60; ++i) {
            Shader s = scenes::clut4_shader(scene.between(0, 63) * 16, scene.between(0, 511));
            s.page_x = scene.between(0, 15) * 64;
            s.page_y = 256;
            s.textured = textured;
            s.gouraud = shaded;
            s.raw_texture = !shaded && scene.chance(25);
            if (!shaded && scene.chance(30)) {
              scene.window(s);
            }
            s.dither = dither;
            s.semi_transparent = blend >= 0;
            s.blend_mode = blend >= 0 ? static_cast<std::uint32_t>(blend) : 0;
            s.mask_or = (mask & 1) != 0 ? 0x8000 : 0;
            s.check_mask = (mask & 2) != 0;
            // Above the pages, some reaching the last column.
            const int reach = scene.chance(50) ? 12 : 120;
            const int cx = scene.chance(20) ? 1023 - reach : scene.between(reach, 1023 - reach);
            const int cy = scene.between(reach / 2, 250 - reach / 2);
            std::array<Vertex, 3> v;
            for (Vertex& p : v) {
              p = {cx + scene.between(-reach, reach),
                   cy + scene.between(-reach / 2, reach / 2),
                   scene.colour_channel(),
                   scene.colour_channel(),
                   scene.colour_channel(),
                   scene.between(0, 255),
                   scene.between(0, 255)};
            }
            use_span_path(SpanPath::kPlain);
            draw(plain, v, s);
            use_span_path(path);
            draw(wide, v, s);
            const std::string diff = difference(wide, plain);
            ASSERT_TRUE(diff.empty()) << "triangle " << i << ": " << diff << "\n"
                                      << describe(v) << "\n"
                                      << describe(s);
          }
          EXPECT_NE(difference(plain, start), "");
          ++checked;
        }
      }
    }
  }
  use_span_path(before);
#if defined(__x86_64__) && defined(__GNUC__)
  if (__builtin_cpu_supports("avx2")) {
    EXPECT_EQ(checked, 5 * 2 * 12);
  }
#endif
}

// Shaded untextured triangles whose colours change only down their rows (each channel a + b * y
// at the vertices, b 0 for some; a few with one channel changing along them too), whose rows the
// vector path makes once where all do: drawn by it, by the plain path and by the per-pixel rules
// under every blend, dither and mask setting, on several seeds, some cut by the drawing area;
// every pixel the same.
TEST(Triangle, ShadedRowsOfOneColourDrawAsThePlainOnes) {
  if (!span_path_available(SpanPath::kAvx2)) {
    GTEST_SKIP() << "no AVX2 on this machine";
  }
  const SpanPath before = span_path();
  for (const std::uint32_t seed : {3u, 17u, 29u}) {
    for (int blend = -1; blend < 4; ++blend) {
      for (const bool dither : {false, true}) {
        for (int mask = 0; mask < 4; ++mask) {
          SCOPED_TRACE(::testing::Message() << "seed " << seed << " blend " << blend << " dither "
                                            << dither << " mask " << mask);
          scenes::Scene scene(seed * 64 +
                              static_cast<std::uint32_t>((blend + 1) * 8 + dither * 4 + mask));
          const reference::Image start = scene.vram();
          reference::Image plain = start, wide = start, want = start;
          for (int i = 0; i < 40; ++i) {
            Shader s;
            s.gouraud = true;
            s.dither = dither;
            s.semi_transparent = blend >= 0;
            s.blend_mode = blend >= 0 ? static_cast<std::uint32_t>(blend) : 0;
            s.mask_or = (mask & 1) != 0 ? 0x8000 : 0;
            s.check_mask = (mask & 2) != 0;
            const int reach = scene.chance(50) ? 20 : 200;
            const int cx = scene.between(0, 1023), cy = scene.between(0, 511);
            std::array<Vertex, 3> v;
            for (Vertex& p : v) {
              p.x = cx + scene.between(-reach, reach);
              p.y = std::clamp(cy + scene.between(-reach / 2, reach / 2), cy - 255, cy + 255);
            }
            // Per channel a start at the top vertex and a step down the rows small enough that
            // every vertex's value lies in 0..255; now and then a channel that changes along the
            // rows too, beside others that do not.
            const int top = std::min({v[0].y, v[1].y, v[2].y});
            const int rows = std::max({v[0].y, v[1].y, v[2].y}) - top;
            for (std::int32_t Vertex::*c : {&Vertex::r, &Vertex::g, &Vertex::b}) {
              if (scene.chance(20)) {
                for (Vertex& p : v) p.*c = scene.between(0, 255);
                continue;
              }
              const int step = rows == 0 || scene.chance(25) ? 0 : scene.between(-255, 255) / rows;
              const int base = step >= 0 ? scene.between(0, 255 - step * rows)
                                         : scene.between(-step * rows, 255);
              for (Vertex& p : v) p.*c = base + step * (p.y - top);
            }
            const ClipRect area = scene.chance(30) ? scene.drawing_area() : kWhole;
            use_span_path(SpanPath::kPlain);
            draw(plain, v, s, area);
            use_span_path(SpanPath::kAvx2);
            draw(wide, v, s, area);
            reference::draw_triangle(want, v, area, s);
            for (const auto& [name, image] : {std::pair{"plain", &plain}, {"reference", &want}}) {
              const std::string diff = difference(wide, *image);
              ASSERT_TRUE(diff.empty())
                  << "triangle " << i << " against the " << name << ": " << diff << "\n"
                  << describe(v) << "\n"
                  << describe(s);
            }
          }
          EXPECT_NE(difference(wide, start), "");
        }
      }
    }
  }
  use_span_path(before);
}

// Flat-modulated 15-bit, 8-bit and 4-bit triangles, and raw 15-bit ones, drawn by the vector
// span path and by the plain one over the same random video memory, under every blend, dither,
// window and mask setting: every pixel the same. Pages reach the last column and row of video
// memory (so that texel columns and rows wrap), a third of the triangles lie on their own page
// (some reading texels a few columns from the pixels they draw), lookup tables lie anywhere,
// some on the rows drawn or wrapping past column 1023, drawing areas cut spans at both ends,
// and spans run from one pixel to some hundreds.
TEST(Triangle, WideDirectSpansDrawAsThePlainOnes) {
  if (!span_path_available(SpanPath::kAvx2)) {
    GTEST_SKIP() << "no AVX2 on this machine";
  }
  struct Kind {
    const char* name;
    std::uint32_t texture_depth;
    bool raw;
  };
  const Kind kinds[] = {
      {"15-bit", 2, false}, {"raw 15-bit", 2, true}, {"8-bit", 1, false}, {"4-bit", 0, false}};
  const SpanPath before = span_path();
  for (int config = 0; config < 4 * 5 * 16; ++config) {
    const Kind& kind = kinds[config / 80];
    const int blend = config / 16 % 5 - 1;
    const bool dither = (config & 1) != 0;
    const bool windowed = (config & 2) != 0;
    const bool mask_or = (config & 4) != 0;
    const bool check_mask = (config & 8) != 0;
    SCOPED_TRACE(::testing::Message()
                 << kind.name << " blend " << blend << " dither " << dither << " windowed "
                 << windowed << " mask_or " << mask_or << " check_mask " << check_mask);
    scenes::Scene scene(static_cast<std::uint32_t>(900 + config));
    const reference::Image start = scene.vram();
    reference::Image plain = start;
    reference::Image wide = start;
    for (int i = 0; i < 40; ++i) {
      Shader s;
      s.textured = true;
      s.texture_depth = kind.texture_depth;
      s.raw_texture = kind.raw;
      // Pages as the console places them, or anywhere, wrapping rows as well as columns.
      const bool placed = scene.chance(50);
      s.page_x = placed ? scene.between(0, 15) * 64 : scene.between(0, 1023);
      s.page_y = placed ? scene.between(0, 1) * 256 : scene.between(0, 511);
      if (windowed) {
        scene.window(s);
      }
      s.dither = dither;
      s.semi_transparent = blend >= 0;
      s.blend_mode = blend >= 0 ? static_cast<std::uint32_t>(blend) : 0;
      s.mask_or = mask_or ? 0x8000 : 0;
      s.check_mask = check_mask;
      const int reach = scene.chance(50) ? 12 : scene.chance(70) ? 120 : 400;
      const bool on_page = scene.chance(33);
      const int cx = on_page ? static_cast<int>(s.page_x) + scene.between(0, 255)
                             : scene.between(-reach / 2, 1023 + reach / 2);
      const int cy = on_page ? static_cast<int>(s.page_y) + scene.between(0, 255)
                             : scene.between(-reach / 4, 511 + reach / 4);
      const bool one_texel = scene.chance(5);
      const int r = scene.colour_channel(), g = scene.colour_channel(), b = scene.colour_channel();
      std::array<Vertex, 3> v;
      for (Vertex& p : v) {
        p = {cx + scene.between(-reach, reach),
             cy + scene.between(-reach / 2, reach / 2),
             r,
             g,
             b,
             one_texel ? 7 : scene.between(0, 255),
             one_texel ? 250 : scene.between(0, 255)};
      }
      if (on_page && scene.chance(40)) {
        // Texels a few columns from the pixels they draw: an eight reads its own pixels.
        const int ahead = scene.between(-4, 4);
        for (Vertex& p : v) {
          p.u = std::clamp(p.x - static_cast<int>(s.page_x) + ahead, 0, 255);
          p.v = std::clamp(p.y - static_cast<int>(s.page_y), 0, 255);
        }
      } else if (!on_page && reach == 120 && scene.chance(40)) {
        // A picture drawn texel for texel, as a background is: one texel a pixel along level
        // rows, some a texel to the side.
        const int side = scene.between(0, 1);
        for (Vertex& p : v) {
          p.u = p.x - cx + 128 + side;
          p.v = p.y - cy + 128;
        }
      }
      // A table on the rows drawn, or at the end of its row, or anywhere.
      const int table = scene.between(0, 9);
      s.clut_x = table == 0   ? static_cast<std::uint32_t>(std::clamp(cx, 0, 1023)) & ~15u
                 : table == 1 ? 1008 - 16 * scene.between(0, 14)
                              : scene.between(0, 63) * 16;
      s.clut_y =
          table == 0 ? static_cast<std::uint32_t>(std::clamp(cy, 0, 511)) : scene.between(0, 511);
      const ClipRect area = scene.drawing_area();
      ASSERT_EQ(triangle_member(s, v[0]),
                (TriangleMember{static_cast<int>(kind.texture_depth) + 1, s.windowed(),
                                !kind.raw && (dither || r != 128 || g != 128 || b != 128), false,
                                blend >= 0}));
      use_span_path(SpanPath::kPlain);
      draw(plain, v, s, area);
      use_span_path(SpanPath::kAvx2);
      draw(wide, v, s, area);
      const std::string diff = difference(wide, plain);
      ASSERT_TRUE(diff.empty()) << "triangle " << i << ": " << diff << "\n"
                                << describe(v) << "\n"
                                << describe(s);
    }
    EXPECT_NE(difference(plain, start), "");
  }
  use_span_path(before);
}

// Rows along one texel row at most a texel a pixel (15-bit) or four (4-bit, their words), read as
// whole eights of texels by the wide spans: the same pixels as the plain spans where the texels
// wrap past column 1023, end at the last word of video memory, step exactly one a pixel or just
// over, or lie on the drawn row.
TEST(Triangle, WideDirectRowsAlongOneTexelRowDrawAsThePlainOnes) {
  if (!span_path_available(SpanPath::kAvx2)) {
    GTEST_SKIP() << "no AVX2 on this machine";
  }
  struct Case {
    const char* name;
    std::uint32_t texture_depth;
    std::uint32_t page_x, page_y;
    int left, top, width;
    int u_left, u_right, v;
  };
  const Case cases[] = {
      {"backwards, two texels in three", 2, 640, 256, 100, 40, 64, 200, 156, 30},
      {"wrapping past column 1023", 2, 1000, 0, 300, 100, 64, 10, 54, 7},
      {"wrapping backwards", 2, 1000, 0, 300, 100, 64, 60, 4, 7},
      {"one a pixel", 2, 64, 0, 500, 300, 64, 100, 164, 200},
      {"one a pixel backwards", 2, 64, 0, 500, 300, 64, 164, 100, 200},
      {"just over one a pixel", 2, 64, 0, 500, 300, 64, 100, 166, 200},
      {"at the end of video memory", 2, 960, 256, 20, 60, 32, 40, 63, 255},
      {"on the drawn row", 2, 0, 256, 100, 300, 64, 102, 166, 47},
      {"4-bit, two texels in three", 0, 640, 256, 100, 40, 64, 10, 53, 30},
      {"4-bit, four a pixel backwards", 0, 640, 256, 100, 40, 60, 250, 10, 30},
      {"4-bit, just over four a pixel", 0, 640, 256, 100, 40, 60, 0, 245, 30},
      {"4-bit, wrapping past column 1023", 0, 1000, 0, 300, 100, 64, 70, 134, 7},
      {"4-bit, at the end of video memory", 0, 1008, 256, 20, 60, 64, 0, 63, 255},
      {"4-bit, on the drawn row", 0, 64, 256, 100, 300, 64, 150, 214, 44},
  };
  const SpanPath before = span_path();
  for (const Case& c : cases) {
    for (int config = 0; config < 4; ++config) {
      const bool dither = (config & 1) != 0;
      const int blend = (config & 2) != 0 ? 1 : -1;
      SCOPED_TRACE(::testing::Message() << c.name << ", dither " << dither << ", blend " << blend);
      Shader s;
      s.textured = true;
      s.texture_depth = c.texture_depth;
      s.page_x = c.page_x;
      s.page_y = c.page_y;
      s.dither = dither;
      s.semi_transparent = blend >= 0;
      s.blend_mode = blend >= 0 ? static_cast<std::uint32_t>(blend) : 0;
      const int right = c.left + c.width, bottom = c.top + 12;
      const Vertex top_left{c.left, c.top, 200, 90, 30, c.u_left, c.v};
      const Vertex top_right{right, c.top, 200, 90, 30, c.u_right, c.v};
      const Vertex bottom_left{c.left, bottom, 200, 90, 30, c.u_left, c.v};
      const Vertex bottom_right{right, bottom, 200, 90, 30, c.u_right, c.v};
      scenes::Scene scene(static_cast<std::uint32_t>(1200 + config));
      const reference::Image start = scene.vram();
      reference::Image plain = start;
      reference::Image wide = start;
      for (const std::array<Vertex, 3>& v : {std::array{top_left, top_right, bottom_left},
                                             std::array{top_right, bottom_left, bottom_right}}) {
        use_span_path(SpanPath::kPlain);
        draw(plain, v, s);
        use_span_path(SpanPath::kAvx2);
        draw(wide, v, s);
      }
      EXPECT_EQ(difference(wide, plain), "");
      EXPECT_NE(difference(plain, start), "");
    }
  }
  use_span_path(before);
}

TEST(Triangle, FlatUntexturedIsNeverDithered) {
  reference::Image vram(kVramPixels, 0);
  Shader s;
  s.dither = true;
  draw(vram, {Vertex{0, 0, 101, 101, 101}, Vertex{8, 0, 0, 0, 0}, Vertex{0, 8, 0, 0, 0}}, s);
  for (int x = 0; x < 6; ++x) {
    EXPECT_EQ(vram[x], (101 >> 3) * 0x421) << x;
  }
}

TEST(Triangle, QuadrilateralHalvesBlendTheirSharedEdgeOnce) {
  reference::Image vram(kVramPixels, 1 | (1 << 5) | (1 << 10));
  Shader s;
  s.semi_transparent = true;
  s.blend_mode = 1;
  const Vertex q[4] = {Vertex{0, 0, 16, 16, 16}, Vertex{12, 0, 16, 16, 16},
                       Vertex{0, 12, 16, 16, 16}, Vertex{12, 12, 16, 16, 16}};
  draw(vram, {q[0], q[1], q[2]}, s);
  draw(vram, {q[1], q[2], q[3]}, s);
  for (int y = 0; y < 14; ++y) {
    for (int x = 0; x < 14; ++x) {
      const std::uint16_t want = (x < 12 && y < 12) ? 3 * 0x421 : 0x421;
      EXPECT_EQ(vram[y * 1024 + x], want) << x << ", " << y;
    }
  }
}

}  // namespace
}  // namespace triangle_test
}  // namespace qel_gpu::raster
