// A rounded rectangle's fill and border put on from kept coverage masks give, byte for byte,
// the pixels Cairo gives filling their paths, over any drawing, at any place within a pixel,
// scale and size, first made and found again; and the masks refuse where they would not.
#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "paint.h"
#include "qel_toolkit/window.h"
#include "qel_toolkit_testkit/golden.h"
#include "qel_toolkit_testkit/surfaces.h"

namespace qel_toolkit {
namespace {

using qel_toolkit_testkit::random_premultiplied;
using qel_toolkit_testkit::SurfacePair;

constexpr int kWidth = 180, kHeight = 140;

struct Shape {
  const char* name;
  float scale, x, y, width, height, radius, border;
  std::uint32_t fill, edge;  // #AARRGGBB; a 0 alpha leaves it out
};

// The panel's frame and cards, controls' pills and off-grid places; radii past half a side.
constexpr Shape kShapes[] = {
    {"the panel's frame at scale 2", 2, 4, 4, 80, 60, 14, 1, 0xF715171C, 0x17FFFFFF},
    {"a card at scale 1", 1, 10, 12, 150, 90, 10, 1, 0x08FFFFFF, 0x17FFFFFF},
    {"a card off the grid at scale 1.5", 1.5f, 3.3f, 7.7f, 101.4f, 61.1f, 10, 1, 0x08FFFFFF,
     0x17FFFFFF},
    {"a pill", 2, 5.25f, 9.5f, 36, 20, 30, 1.5f, 0x40A0B0C0, 0x80FFFFFF},
    {"a fill alone", 1.25f, 2.6f, 1.1f, 120, 70, 7.3f, 0, 0xC03080F0, 0},
    {"a border alone", 2, 1.9f, 2.2f, 60, 44, 6, 2, 0, 0x60FF8000},
    {"a border wider than the radius", 1, 20.5f, 10.25f, 90, 50, 3, 5, 0x20102030, 0x99E0E0E0},
    // Opaque colours, which Cairo blends in place.
    {"an opaque pill", 2, 5.25f, 9.5f, 34, 18, 9, 0, 0xFF3B4A50, 0},
    {"an opaque pill off the grid", 1.5f, 2.3f, 3.7f, 45.4f, 24.2f, 30, 1, 0xFFA86426, 0x40FFFFFF},
    {"an opaque border round a translucent fill", 1.25f, 4.6f, 3.1f, 100, 70, 8, 1.5f, 0x30102030,
     0xFFE0D0C0},
    {"an opaque fill and border", 2, 1.9f, 2.2f, 60, 44, 6, 2, 0xFF1D4D98, 0xFFF0F0F0},
};

void set_colour(cairo_t* cr, std::uint32_t argb) {
  const Color c = Color::argb(argb);
  cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

struct Boxes {
  RoundedBox outer, inner;
};

Boxes boxes_of(const Shape& s) {
  return {{0, 0, s.width, s.height, s.radius},
          {s.border, s.border, s.width - 2 * s.border, s.height - 2 * s.border,
           std::max(s.radius - s.border, 0.0f)}};
}

// As the painter draws a rectangle's fill and border with their paths.
void fill_paths(cairo_t* cr, const Shape& s) {
  const Boxes b = boxes_of(s);
  if (Color::argb(s.fill).a > 0) {
    rounded_rectangle(cr, b.inner.x, b.inner.y, b.inner.width, b.inner.height, b.inner.radius);
    set_colour(cr, s.fill);
    cairo_fill(cr);
  }
  if (s.border > 0 && Color::argb(s.edge).a > 0) {
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    rounded_rectangle(cr, b.outer.x, b.outer.y, b.outer.width, b.outer.height, b.outer.radius);
    rounded_rectangle(cr, b.inner.x, b.inner.y, b.inner.width, b.inner.height, b.inner.radius);
    set_colour(cr, s.edge);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  }
}

bool fill_masks(cairo_t* cr, const Shape& s, bool onto_clear = false, OwedClear* owed = nullptr) {
  const Boxes b = boxes_of(s);
  return fill_rounded_from_masks(cr, b.outer, b.inner, Color::argb(s.fill),
                                 s.border > 0 ? Color::argb(s.edge) : Color{}, onto_clear, owed);
}

// What a surface owes of its clear over the box: the pixels there stay as they are until then.
OwedClear owing(cairo_surface_t* surface, const cairo_rectangle_int_t& box) {
  OwedClear owed;
  owed.surface = surface;
  cairo_region_union_rectangle(owed.pixels.region, &box);
  return owed;
}

void clear_box(cairo_surface_t* surface, const cairo_rectangle_int_t& box) {
  cairo_t* cr = cairo_create(surface);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_rectangle(cr, box.x, box.y, box.width, box.height);
  cairo_fill(cr);
  cairo_destroy(cr);
}

// A context on the surface clipped to `boxes` (device pixels), its matrix placing the shape.
cairo_t* context(cairo_surface_t* surface, const std::vector<cairo_rectangle_int_t>& boxes,
                 const Shape& s, float x, float y) {
  cairo_t* cr = cairo_create(surface);
  for (const cairo_rectangle_int_t& r : boxes) cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  if (!boxes.empty()) cairo_clip(cr);
  cairo_scale(cr, s.scale, s.scale);
  cairo_translate(cr, x, y);
  return cr;
}

TEST(RoundedMasks, GiveThePixelsOfThePathsOverAnyDrawing) {
  for (const Shape& shape : kShapes) {
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
      SCOPED_TRACE(shape.name);
      SCOPED_TRACE(seed);
      std::mt19937 random(seed);
      SurfacePair pair(kWidth, kHeight, random);
      // None; damage as the window clips to it, one box or a box round the shape among others.
      std::vector<cairo_rectangle_int_t> clip;
      if (seed % 3 == 1) clip = {{0, 0, kWidth, kHeight}};
      if (seed % 3 == 2) {
        const int top = int(shape.y * shape.scale) - 2;
        clip = {{0, 0, kWidth / 2, top}, {0, top, kWidth, kHeight - top}, {kWidth - 3, 0, 3, 3}};
      }
      // Drawn three times in one place, then moved by whole device pixels: the first time
      // (for the first seed) the paths are filled, the second the masks are made, then they
      // are found again.
      const float shift = float(1 + random() % 4) / shape.scale;
      int masked_times = 0;
      for (float x : {shape.x, shape.x, shape.x, shape.x + shift}) {
        cairo_t* plain = context(pair.plain, clip, shape, x, shape.y);
        fill_paths(plain, shape);
        cairo_destroy(plain);
        cairo_t* masked = context(pair.ours, clip, shape, x, shape.y);
        if (fill_masks(masked, shape)) {
          ++masked_times;
        } else {
          fill_paths(masked, shape);  // as the painter does
        }
        cairo_destroy(masked);
      }
      EXPECT_GE(masked_times, 2);
      EXPECT_EQ(pair.differing(), 0u);
    }
  }
}

struct Refusal {
  const char* name;
  std::vector<cairo_rectangle_int_t> clip;
  double turn;
  std::uint32_t fill;
  double off_grid = 0;  // the clip moved by that much of a pixel
};

TEST(RoundedMasks, RefuseWhereTheyWouldNotGiveThePathsPixels) {
  const Shape card = kShapes[1];
  const Refusal refusals[] = {
      {"a clip cut into the shape",
       {{0, 0, 60, kHeight}, {60, 20, kWidth - 60, kHeight - 20}},
       0,
       card.fill},
      {"a clip off the pixel grid", {{0, 0, kWidth - 1, kHeight - 1}}, 0, card.fill, 0.5},
      {"a turned matrix", {{0, 0, kWidth, kHeight}}, 0.1, card.fill},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    std::mt19937 random(7);
    SurfacePair pair(kWidth, kHeight, random);
    Shape shape = card;
    shape.fill = r.fill;
    cairo_t* cr = cairo_create(pair.ours);
    for (const cairo_rectangle_int_t& b : r.clip)
      cairo_rectangle(cr, b.x + r.off_grid, b.y + r.off_grid, b.width, b.height);
    cairo_clip(cr);
    cairo_scale(cr, shape.scale, shape.scale);
    cairo_translate(cr, shape.x, shape.y);
    cairo_rotate(cr, r.turn);
    for (int time = 0; time < 3; ++time) EXPECT_FALSE(fill_masks(cr, shape));
    cairo_destroy(cr);
    EXPECT_EQ(pair.differing(), 0u) << "a refusal draws nothing";
  }
}

// An opaque colour is put on the pixels themselves, as Cairo blends it in place: on a group's
// pixels, placed by its offset, and not on pixels of another kind.
TEST(RoundedMasks, PutOpaqueColoursOnTheGroupsPixelsAtItsPlace) {
  for (const Shape& shape : kShapes) {
    if (Color::argb(shape.fill).a != 255 && Color::argb(shape.edge).a != 255) continue;
    for (unsigned seed : {21u, 22u, 23u}) {
      SCOPED_TRACE(shape.name);
      SCOPED_TRACE(seed);
      std::mt19937 random(seed);
      SurfacePair pair(kWidth, kHeight, random);
      // A group over part of the picture, its pixels starting off the picture's 0, 0.
      const cairo_rectangle_int_t part{int(1 + random() % 3), int(1 + random() % 3), kWidth - 8,
                                       kHeight - 6};
      const float x = shape.x + 4 / shape.scale, y = shape.y + 4 / shape.scale;
      int masked_times = 0;
      for (int time = 0; time < 3; ++time) {
        for (bool masked : {false, true}) {
          cairo_t* cr = context(masked ? pair.ours : pair.plain, {part}, shape, x, y);
          cairo_push_group(cr);
          // Drawn on, as a kept group's pixels are.
          cairo_set_source_rgba(cr, 0.2, 0.1, 0.3, 0.5);
          cairo_paint(cr);
          if (!masked || !fill_masks(cr, shape)) {
            fill_paths(cr, shape);
          } else {
            ++masked_times;
          }
          cairo_pop_group_to_source(cr);
          cairo_paint(cr);
          cairo_destroy(cr);
        }
      }
      EXPECT_GE(masked_times, 1);
      EXPECT_EQ(pair.differing(), 0u);
    }
  }
  // Pixels without alpha: refused, nothing drawn.
  const Shape pill = kShapes[7];
  ASSERT_EQ(Color::argb(pill.fill).a, 255);
  cairo_surface_t* opaque = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = context(opaque, {{0, 0, kWidth, kHeight}}, pill, pill.x, pill.y);
  cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
  cairo_paint(cr);
  for (int time = 0; time < 3; ++time) EXPECT_FALSE(fill_masks(cr, pill));
  cairo_destroy(cr);
  cairo_surface_flush(opaque);
  const auto* grey = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(opaque));
  EXPECT_EQ(grey[std::size_t(20) * cairo_image_surface_get_stride(opaque) / 4 + 20], grey[0])
      << "a refusal draws nothing";
  cairo_surface_destroy(opaque);
}

// Damage in bands (a window's region split where other changes lie beside a card) holds the
// shape between its rectangles: the masks serve, and give the pixels of the paths filled with
// no clip cutting them, as a full render draws them.
TEST(RoundedMasks, ServeThroughAClipInBandsThatHoldsTheShape) {
  for (const Shape& shape : kShapes) {
    for (unsigned seed : {11u, 12u, 13u}) {
      SCOPED_TRACE(shape.name);
      SCOPED_TRACE(seed);
      std::mt19937 random(seed);
      SurfacePair pair(kWidth, kHeight, random);
      // Bands across the shape's rows at whole pixels, the middle one wider and split again
      // down the shape's columns: no one rectangle holds the shape, nor do they make one.
      const int top = int(shape.y * shape.scale) + 2 + int(random() % 5);
      const int middle = top + 9 + int(random() % 7);
      const int split = int(shape.x * shape.scale) + 5 + int(random() % 9);
      const std::vector<cairo_rectangle_int_t> bands = {{1, 0, kWidth - 1, top},
                                                        {0, top, split, middle - top},
                                                        {split, top, kWidth - split, middle - top},
                                                        {1, middle, kWidth - 1, kHeight - middle}};
      const std::vector<cairo_rectangle_int_t> whole = {{0, 0, kWidth, kHeight}};
      const float shift = float(1 + random() % 4) / shape.scale;
      for (float x : {shape.x, shape.x + shift}) {
        // Seen twice before: the masks are made.
        for (int time = 0; time < 2; ++time) {
          cairo_surface_t* scratch =
              cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
          cairo_surface_mark_dirty(scratch);
          cairo_t* cr = context(scratch, whole, shape, x, shape.y);
          fill_masks(cr, shape);
          cairo_destroy(cr);
          cairo_surface_destroy(scratch);
        }
        cairo_t* plain = context(pair.plain, whole, shape, x, shape.y);
        fill_paths(plain, shape);
        cairo_destroy(plain);
        cairo_t* masked = context(pair.ours, bands, shape, x, shape.y);
        EXPECT_TRUE(fill_masks(masked, shape));
        cairo_destroy(masked);
      }
      EXPECT_EQ(pair.differing(), 0u);
    }
  }
}

// On a target cleared within the frame (a kept group's), not on one never drawn on, the fill's
// whole pixels are stored: they are the pixels the paths composite there. Where the target
// still owes its clear (its old pixels in place), the stores take their pixels out of what is
// owed and the rest is cleared before the masks go on: once the rest of what is owed is
// cleared, the pixels are the same. Translucent fills not stored clear all they reach.
TEST(RoundedMasks, StoreOnAClearedTargetThePixelsThePathsComposite) {
  struct Way {
    const char* name;
    bool owes, onto_clear;
  };
  for (const Way way : {Way{"cleared", false, true}, Way{"owing its clear", true, true},
                        Way{"owing its clear, blending", true, false}})
    for (const Shape& shape : kShapes)
      for (unsigned seed : {21u, 22u, 23u}) {
        SCOPED_TRACE(way.name);
        SCOPED_TRACE(shape.name);
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        SurfacePair pair(kWidth, kHeight, random);
        const cairo_rectangle_int_t within{1, 1, kWidth - 2, kHeight - 2};  // a group's clip
        clear_box(pair.plain, within);
        OwedClear owed = owing(pair.ours, way.owes ? within : cairo_rectangle_int_t{});
        if (!way.owes) clear_box(pair.ours, within);
        const std::vector<cairo_rectangle_int_t> whole = {{0, 0, kWidth, kHeight}};
        for (int time = 0; time < 2; ++time) {  // seen, then masked
          cairo_surface_t* scratch =
              cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
          cairo_surface_mark_dirty(scratch);
          cairo_t* cr = context(scratch, whole, shape, shape.x, shape.y);
          fill_masks(cr, shape);
          cairo_destroy(cr);
          cairo_surface_destroy(scratch);
        }
        cairo_t* plain = context(pair.plain, whole, shape, shape.x, shape.y);
        fill_paths(plain, shape);
        cairo_destroy(plain);
        cairo_t* masked = context(pair.ours, whole, shape, shape.x, shape.y);
        EXPECT_TRUE(fill_masks(masked, shape, way.onto_clear, way.owes ? &owed : nullptr));
        cairo_destroy(masked);
        if (way.owes) {
          EXPECT_TRUE(cairo_region_contains_point(owed.pixels.region, kWidth - 2, kHeight - 2))
              << "beyond the shapes the clear waits";
          owed.clear_all();
        }
        EXPECT_EQ(pair.differing(), 0u);
      }
}

// A window's first frame is drawn on a picture never drawn on, which Cairo fills in place
// rather than compositing over: the painter draws the paths there, and its pixels are those of
// the paths on a new surface.
TEST(RoundedMasks, AreNotUsedOnAPictureNeverDrawnOn) {
  for (const Shape& shape : kShapes)
    for (std::uint32_t fill : {0xC0FF2000u, 0x7F3A9BD1u, 0x40E01080u}) {
      SCOPED_TRACE(shape.name);
      SCOPED_TRACE(fill);
      Shape tinted = shape;
      tinted.fill = fill;
      auto rectangle = make_rectangle();
      rectangle->x.set(tinted.x), rectangle->y.set(tinted.y);
      rectangle->width.set(tinted.width), rectangle->height.set(tinted.height);
      RectangleStyle& style = rectangle->rectangle();
      style.background.set(Color::argb(tinted.fill));
      style.border_color.set(Color::argb(tinted.edge));
      style.border_width.set(tinted.border);
      style.border_radius.set(tinted.radius);
      const float width = kWidth / tinted.scale, height = kHeight / tinted.scale;
      const Frame drawn =
          qel_toolkit_testkit::render(rectangle, width, height, tinted.scale).value();
      cairo_surface_t* expected =
          cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(drawn.width), int(drawn.height));
      cairo_t* cr = cairo_create(expected);
      cairo_scale(cr, tinted.scale, tinted.scale);
      cairo_translate(cr, tinted.x, tinted.y);
      fill_paths(cr, tinted);
      cairo_destroy(cr);
      cairo_surface_flush(expected);
      std::size_t differing = 0;
      const int stride = cairo_image_surface_get_stride(expected);
      for (std::uint32_t y = 0; y < drawn.height; ++y) {
        for (std::uint32_t x = 0; x < drawn.width; ++x) {
          std::uint32_t p;
          std::memcpy(&p, cairo_image_surface_get_data(expected) + std::size_t(y) * stride + 4 * x,
                      4);
          const std::array<std::uint8_t, 4> want{std::uint8_t(p >> 16), std::uint8_t(p >> 8),
                                                 std::uint8_t(p), std::uint8_t(p >> 24)};
          differing += drawn.pixel(x, y) != want;
        }
      }
      cairo_surface_destroy(expected);
      EXPECT_EQ(differing, 0u);
    }
}

// Fills the box onto transparent pixels (random drawing beyond, as a kept group holds) through
// the bands, with its path and through fill_rounded_onto_clear (the path where that refuses):
// the bytes that differ, and whether it stored.
// `owes`: the pixels under the box keep their drawing as what the surface owes of its clear,
// cleared once the fill is done.
std::pair<std::size_t, bool> fill_both_ways(std::mt19937& random, float scale,
                                            const RoundedBox& box, Color fill,
                                            const std::vector<cairo_rectangle_int_t>& bands,
                                            bool owes = false) {
  SurfacePair pair(kWidth, kHeight, random);
  const int x0 = int(std::floor(box.x * scale)) - 1, y0 = int(std::floor(box.y * scale)) - 1;
  const cairo_rectangle_int_t around{x0, y0, int(std::ceil((box.x + box.width) * scale)) + 1 - x0,
                                     int(std::ceil((box.y + box.height) * scale)) + 1 - y0};
  clear_box(pair.plain, around);
  if (!owes) clear_box(pair.ours, around);
  OwedClear owed = owing(pair.ours, owes ? around : cairo_rectangle_int_t{});
  const Shape placing{"", scale, 0, 0, 0, 0, 0, 0, 0, 0};
  cairo_t* plain = context(pair.plain, bands, placing, 0, 0);
  rounded_rectangle(plain, box.x, box.y, box.width, box.height, box.radius);
  set_color(plain, fill);
  cairo_fill(plain);
  cairo_destroy(plain);
  cairo_t* onto = context(pair.ours, bands, placing, 0, 0);
  const bool stored = fill_rounded_onto_clear(onto, box, fill, owes ? &owed : nullptr);
  if (!stored) {
    // What is owed is still all there: nothing was drawn.
    EXPECT_EQ(cairo_region_num_rectangles(owed.pixels.region), owes ? 1 : 0);
    owed.clear_all();
    rounded_rectangle(onto, box.x, box.y, box.width, box.height, box.radius);
    set_color(onto, fill);
    cairo_fill(onto);
  }
  cairo_destroy(onto);
  owed.clear_all();
  return {pair.differing(), stored};
}

// A rounded fill onto transparent pixels through any clip of whole pixels, one that cuts its
// corners among them (a long card at a scroll view's edge), on the pixel grid or off it, stores
// its colour where the shape runs straight and gives, byte for byte, the pixels of its path
// filled whole.
TEST(RoundedFillOntoClear, GivesThePixelsOfThePathThroughAnyClip) {
  for (bool owes : {false, true})
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
      SCOPED_TRACE(owes ? "owing its clear" : "cleared");
      SCOPED_TRACE(seed);
      std::mt19937 random(seed);
      int stored = 0;
      constexpr int kCases = 100;
      for (int i = 0; i < kCases; ++i) {
        SCOPED_TRACE(i);
        // On the pixel grid or off it (a card below one of a text's height).
        const float scale = std::array{1.0f, 2.0f, 1.5f}[random() % 3];
        const bool off = random() % 2;
        const auto part = [&] { return off ? (random() % 1000) / 1000.0f : 0.0f; };
        const float width = 4 + random() % int(kWidth / scale - 8) + part();
        const float height = 4 + random() % int(kHeight / scale - 8) + part();
        const float x = random() % int(kWidth / scale - width) + part();
        const float y = random() % int(kHeight / scale - height) + part();
        const RoundedBox box{x, y, width, height, 0.5 + (random() % 80) / 2.0};
        const Color fill = Color::argb(random_premultiplied(random) | 0x01000000u);
        // One to three bands of whole pixels anywhere, across the shape or within it.
        std::vector<cairo_rectangle_int_t> bands;
        for (int b = 0, count = 1 + random() % 3; b < count; ++b) {
          const int top = random() % kHeight, left = random() % kWidth;
          bands.push_back({left, top, 1 + int(random() % (kWidth - left)),
                           1 + int(random() % (kHeight - top))});
        }
        const auto [differing, did_store] = fill_both_ways(random, scale, box, fill, bands, owes);
        EXPECT_EQ(differing, 0u);
        stored += did_store;
      }
      EXPECT_GT(stored, kCases / 4) << "many shapes show something straight";
    }
}

// Clips that end beside the shape's edge, where one band reaches past it and the next stops
// short: the path's rest is clipped to a region of its own, not through the clip it had.
TEST(RoundedFillOntoClear, GivesThePixelsOfThePathWhereBandsEndAtItsEdge) {
  struct Case {
    const char* name;
    float scale;
    RoundedBox box;
    std::vector<cairo_rectangle_int_t> bands;
  };
  const std::vector<Case> cases = {
      {"a narrow shape off the grid",
       2,
       {67.227f, 11.923f, 6.287f, 40.871f, 2},
       {{80, 22, 67, 91}, {52, 136, 105, 1}, {111, 52, 47, 5}}},
      {"half pixels at scale 1.5",
       1.5f,
       {35, 19, 62, 57, 13.5},
       {{139, 39, 6, 41}, {74, 66, 87, 3}, {78, 79, 60, 4}}},
  };
  for (const Case& c : cases)
    for (bool owes : {false, true}) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(owes ? "owing its clear" : "cleared");
      std::mt19937 random(11);
      const auto [differing, stored] =
          fill_both_ways(random, c.scale, c.box, Color::argb(0x8052775F), c.bands, owes);
      EXPECT_TRUE(stored);
      EXPECT_EQ(differing, 0u);
    }
}

// Under a turning matrix or a clip of part pixels, or with nothing straight
// in view, it draws nothing and says so.
TEST(RoundedFillOntoClear, RefusesWhereItCannotStore) {
  struct Case {
    const char* name;
    float scale, x;
    double turn;
    cairo_rectangle_t clip;
  };
  const Case cases[] = {
      {"turned", 2, 4, 0.1, {0, 0, kWidth, kHeight}},
      {"a clip of part pixels", 2, 4, 0, {0.5, 0, kWidth - 1, kHeight}},
      {"only a corner in view", 2, 4, 0, {0, 0, 12, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(9);
    SurfacePair pair(kWidth, kHeight, random);
    cairo_t* cr = cairo_create(pair.ours);
    cairo_rectangle(cr, c.clip.x, c.clip.y, c.clip.width, c.clip.height);
    cairo_clip(cr);
    cairo_scale(cr, c.scale, c.scale);
    cairo_rotate(cr, c.turn);
    EXPECT_FALSE(fill_rounded_onto_clear(cr, {c.x, 2, 60, 50, 10}, Color::argb(0x80FFFFFF)));
    cairo_destroy(cr);
    EXPECT_EQ(pair.differing(), 0u);
  }
}

}  // namespace
}  // namespace qel_toolkit
