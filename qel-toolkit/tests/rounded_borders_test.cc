// A rounded border filled a band at a time gives, byte for byte, the pixels Cairo gives filling
// its two paths even-odd, over any drawing, at any scale and place within a pixel, through any
// clip of whole pixels; and it refuses where the cuts could change them.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "paint.h"
#include "qel_toolkit_testkit/surfaces.h"

namespace qel_toolkit {
namespace rounded_borders_test {
namespace {

using qel_toolkit_testkit::SurfacePair;

constexpr int kWidth = 320, kHeight = 260;

struct Ring {
  RoundedBox outer, inner;
};

// The box and its inside a border's width within, as the painter makes them.
Ring ring_of(double x, double y, double width, double height, double radius, double border) {
  return {{x, y, width, height, radius},
          {x + border, y + border, width - 2 * border, height - 2 * border,
           std::max(radius - border, 0.0)}};
}

cairo_t* context(cairo_surface_t* surface, const std::vector<cairo_rectangle_int_t>& clip,
                 float scale) {
  cairo_t* cr = cairo_create(surface);
  for (const cairo_rectangle_int_t& r : clip) cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  if (!clip.empty()) cairo_clip(cr);
  cairo_scale(cr, scale, scale);
  return cr;
}

// The border with its paths on one surface, in bands on the other (the paths where that
// refuses): whether it was banded.
bool fill_both_ways(SurfacePair& pair, const Ring& ring, Color colour, float scale,
                    const std::vector<cairo_rectangle_int_t>& clip) {
  cairo_t* plain = context(pair.plain, clip, scale);
  cairo_set_fill_rule(plain, CAIRO_FILL_RULE_EVEN_ODD);
  for (const RoundedBox& b : {ring.outer, ring.inner})
    rounded_rectangle(plain, b.x, b.y, b.width, b.height, b.radius);
  set_color(plain, colour);
  cairo_fill(plain);
  cairo_destroy(plain);
  cairo_t* banded = context(pair.ours, clip, scale);
  const bool cut = fill_border_in_bands(banded, ring.outer, ring.inner, colour);
  if (!cut) {
    cairo_set_fill_rule(banded, CAIRO_FILL_RULE_EVEN_ODD);
    for (const RoundedBox& b : {ring.outer, ring.inner})
      rounded_rectangle(banded, b.x, b.y, b.width, b.height, b.radius);
    set_color(banded, colour);
    cairo_fill(banded);
  }
  cairo_destroy(banded);
  return cut;
}

// Random borders (cards, pills, borders wider than their radius, radii past half a side) at
// scales 1, 1.5 and 2, on the pixel grid and off it, unclipped or through one to three
// rectangles of whole pixels anywhere (a card cut by a scroll view's edge, damage in bands):
// cut or left to the paths (where several rectangles meet the shape), every pixel is the
// paths'.
TEST(RoundedBorders, GiveThePixelsOfThePathsThroughAnyClip) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    int cut = 0;
    constexpr int kCases = 80;
    for (int i = 0; i < kCases; ++i) {
      SCOPED_TRACE(i);
      const float scale = std::array{1.0f, 1.5f, 2.0f}[random() % 3];
      const bool off = random() % 2;
      const auto part = [&] { return off ? (random() % 1000) / 1000.0f : 0.0f; };
      // Mostly large enough to have a hole worth cutting out.
      const float room_x = kWidth / scale, room_y = kHeight / scale;
      const float width = 8 + random() % int(room_x - 12) / 3 + room_x / 2 + part();
      const float height = 8 + random() % int(room_y - 12) / 3 + room_y / 2 + part();
      const float x = random() % int(kWidth / scale - width) + part();
      const float y = random() % int(kHeight / scale - height) + part();
      const double border = std::array{1.0, 1.0, 1.5, 2.0, 3.0, 0.75}[random() % 6];
      const double radius = (random() % 60) / 2.0;
      const Ring ring = ring_of(x, y, width, height, radius, border);
      const Color colour =
          Color::argb(std::array{0x17FFFFFFu, 0x80A0B0C0u, 0xFFE0D0C0u, 0x01000000u}[random() % 4]);
      std::vector<cairo_rectangle_int_t> clip;
      // Mostly none or one (a scroll view's); of several, it cuts only where one alone meets
      // the shape.
      const int count = std::array{0, 1, 1, 1, 1, 2, 3}[random() % 7];
      for (int b = 0; b < count; ++b) {
        const int top = random() % kHeight, left = random() % kWidth;
        clip.push_back(
            {left, top, 1 + int(random() % (kWidth - left)), 1 + int(random() % (kHeight - top))});
      }
      SurfacePair pair(kWidth, kHeight, random);
      cut += fill_both_ways(pair, ring, colour, scale, clip);
      EXPECT_EQ(pair.differing(), 0u);
    }
    EXPECT_GT(cut, kCases / 3) << "most borders have a hole worth cutting out";
  }
}

// The panel's and the cards' borders, whole and cut by a clip across their corners.
TEST(RoundedBorders, GiveThePixelsOfThePathsOfThePanelsShapes) {
  struct Case {
    const char* name;
    float scale;
    Ring ring;
    std::vector<cairo_rectangle_int_t> clip;
  };
  const std::vector<Case> cases = {
      {"a card at scale 2", 2, ring_of(5, 4, 110, 90, 10, 1), {}},
      {"a card cut across its top corners", 2, ring_of(5, 4, 110, 90, 10, 1), {{0, 15, 240, 200}}},
      {"a card off the grid cut at its side",
       1.5f,
       ring_of(3.3, 7.7, 140.4, 101.1, 10, 1),
       {{0, 0, 120, 200}}},
      // A scroll view's clip less a scroll bar's place: one rectangle of it meets the card.
      {"a card below a strip of the clip beside it",
       2,
       ring_of(4, 40, 100, 75, 10, 1),
       {{220, 0, 20, 12}, {0, 12, 210, 60}, {220, 12, 20, 60}, {0, 72, 210, 188}}},
      {"a frame at scale 1", 1, ring_of(2, 2, 230, 190, 14, 1), {}},
      {"a border wider than the radius", 2, ring_of(10.25, 8.5, 90, 80, 3, 5), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(7);
    SurfacePair pair(kWidth, kHeight, random);
    EXPECT_TRUE(fill_both_ways(pair, c.ring, Color::argb(0x17FFFFFF), c.scale, c.clip));
    EXPECT_EQ(pair.differing(), 0u);
  }
}

// Where a cut could change the pixels, or the hole is too small to pay for the cuts, it draws
// nothing and says so.
TEST(RoundedBorders, RefuseWhereTheyCouldNotGiveThePathsPixels) {
  enum class Target { Image, Recording };
  struct Case {
    const char* name;
    double turn;
    cairo_rectangle_t clip;
    cairo_operator_t op;
    Ring ring;
    Target target;
  };
  const Ring card = ring_of(4, 4, 100, 80, 10, 1);
  const Case cases[] = {
      {"turned", 0.1, {0, 0, kWidth, kHeight}, CAIRO_OPERATOR_OVER, card, Target::Image},
      {"a clip of part pixels",
       0,
       {0.5, 0, kWidth - 1, kHeight},
       CAIRO_OPERATOR_OVER,
       card,
       Target::Image},
      {"an operator past the coverage",
       0,
       {0, 0, kWidth, kHeight},
       CAIRO_OPERATOR_SOURCE,
       card,
       Target::Image},
      {"a clip of several rectangles", 0, {0, 0, 0, 0}, CAIRO_OPERATOR_OVER, card, Target::Image},
      {"a small hole",
       0,
       {0, 0, kWidth, kHeight},
       CAIRO_OPERATOR_OVER,
       ring_of(4, 4, 30, 30, 6, 1),
       Target::Image},
      {"no image", 0, {0, 0, kWidth, kHeight}, CAIRO_OPERATOR_OVER, card, Target::Recording},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(9);
    SurfacePair pair(kWidth, kHeight, random);
    const cairo_rectangle_t extent{0, 0, kWidth, kHeight};
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extent);
    cairo_t* cr = cairo_create(c.target == Target::Image ? pair.ours : recording);
    if (c.clip.width > 0) {
      cairo_rectangle(cr, c.clip.x, c.clip.y, c.clip.width, c.clip.height);
    } else {
      cairo_rectangle(cr, 0, 0, kWidth, 60);
      cairo_rectangle(cr, 0, 60, kWidth / 2, kHeight - 60);
    }
    cairo_clip(cr);
    cairo_scale(cr, 2, 2);
    cairo_rotate(cr, c.turn);
    cairo_set_operator(cr, c.op);
    EXPECT_FALSE(fill_border_in_bands(cr, c.ring.outer, c.ring.inner, Color::argb(0x80FFFFFF)));
    cairo_destroy(cr);
    double x0, y0, width, height;
    cairo_recording_surface_ink_extents(recording, &x0, &y0, &width, &height);
    EXPECT_EQ(width * height, 0.0) << "nothing recorded";
    cairo_surface_destroy(recording);
    EXPECT_EQ(pair.differing(), 0u);
  }
}

}  // namespace
}  // namespace rounded_borders_test
}  // namespace qel_toolkit
