// One-colour paths drawn from rasters kept for every element give, byte for byte, the pixels of
// each element's own raster made afresh: paths alike in all but one of what shapes the raster
// (its box, view, stroke width drawn or not, caps, joins, miter limit, fill rule, scale, place
// within a pixel) never take each other's.
#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "paint.h"
#include "qel_toolkit/element.h"
#include "qel_toolkit/window.h"
#include "qel_toolkit_testkit/golden.h"

namespace qel_toolkit {
namespace path_rasters_test {
namespace {

using qel_toolkit_testkit::render;

struct Icon {
  std::string commands;
  float x, y, size, scale, stroke_width, miter;
  bool stroked;
  LineCap cap;
  LineJoin join;
  FillRule rule;
  Rect view;
  std::uint32_t colour;
};

// Builds a new element for one Icon. The scale is not set here: the caller must hand it to render
// with the element, or the drawing misses one of the things that shape it.
ElementPtr make_icon(const Icon& icon) {
  auto path = make_path(icon.commands);
  path->x.set(icon.x);
  path->y.set(icon.y);
  path->width.set(icon.size);
  path->height.set(icon.size);
  path->path().view_box.set(icon.view);
  // A path that is filled keeps a transparent stroke, whose width still insets it.
  path->path().stroke.set(Color::argb(icon.stroked ? icon.colour : 0));
  // Just one of stroke and fill carries the colour and the other is fully transparent, which keeps
  // the path to one colour. With both visible, a single coverage raster could not stand for the
  // drawing.
  path->path().fill.set(Color::argb(icon.stroked ? 0 : icon.colour));
  path->path().stroke_width.set(icon.stroke_width);
  path->path().line_cap.set(icon.cap);
  path->path().line_join.set(icon.join);
  path->path().miter_limit.set(icon.miter);
  path->path().fill_rule.set(icon.rule);
  auto group = make_group();
  group->add(std::move(path));
  return group;
}

template <typename T, std::size_t N>
T pick(std::mt19937& random, const std::array<T, N>& values) {
  // The standard fixes the numbers mt19937 gives for a seed, while the library distributions may
  // differ between implementations. The plain remainder therefore picks the same values
  // everywhere. N must not be zero.
  return values[random() % N];
}

// Another of the values than `now`.
template <typename T, std::size_t N>
T other(std::mt19937& random, const std::array<T, N>& values, const T& now) {
  // Draws again until the value differs, so the list must hold at least one value unequal to
  // `now`, or this never ends.
  for (;;) {
    const T v = pick(random, values);
    if (!(v == now)) return v;
  }
}

constexpr std::array<const char*, 5> kCommands{
    "M6 6 L18 18 M18 6 L6 18", "M12 5 L12 19 M5 12 L19 12", "M6 9 L12 15 L18 9",
    "M12 3.5 A8.5 8.5 0 1 1 11.99 3.5 Z M12 8 L12 16",
    // Overlapping squares, which the fill rules fill differently.
    "M4 4 L14 4 L14 14 L4 14 Z M10 10 L20 10 L20 20 L10 20 Z"};
constexpr std::array kFractionsX{0.0f, 0.25f, 0.5f, 0.3f};
constexpr std::array kFractionsY{0.0f, 0.5f, 0.125f};
// The largest is not kept for every element.
constexpr std::array kSizes{12.0f, 16.0f, 16.5f, 150.0f};
constexpr std::array kScales{1.0f, 1.5f, 2.0f};
constexpr std::array kStrokeWidths{1.5f, 1.7f, 2.5f};
// The chevron's corner is a right angle, whose miter is about 1.41 stroke widths long. A limit of
// 1 cuts it to a bevel and a limit of 10 keeps the point, so the two give different pixels.
constexpr std::array kMiters{1.0f, 10.0f};
constexpr std::array kCaps{LineCap::Butt, LineCap::Round, LineCap::Square};
constexpr std::array kJoins{LineJoin::Miter, LineJoin::Round, LineJoin::Bevel};
// In the overlapping squares the part from 10 to 14 both ways is wound twice in the same
// direction: non-zero fills it and even-odd leaves it open.
constexpr std::array kRules{FillRule::NonZero, FillRule::EvenOdd};
// For the same box and stroke width, the second view draws the path 24 / 20 = 1.2 times as large
// and moves its origin.
constexpr std::array kViews{Rect{0, 0, 24, 24}, Rect{2, 2, 20, 20}};
constexpr std::array kColours{0xFFFFFFFFu, 0xA8E0F0FFu, 0x80FF8000u};

// All fields draw from the one generator, so the order of these lines decides which icon a seed
// gives. A draw added or moved changes the icons that come after it too.
Icon random_icon(std::mt19937& random) {
  Icon icon;
  icon.commands = pick(random, kCommands);
  icon.x = 3 + pick(random, kFractionsX);
  icon.y = 2 + pick(random, kFractionsY);
  icon.size = pick(random, kSizes);
  icon.scale = pick(random, kScales);
  icon.stroke_width = pick(random, kStrokeWidths);
  icon.miter = pick(random, kMiters);
  // Two icons in three are stroked. Caps, joins and the miter limit show only in those, the fill
  // rule only in the filled third.
  icon.stroked = random() % 3 != 0;
  icon.cap = pick(random, kCaps);
  icon.join = pick(random, kJoins);
  icon.rule = pick(random, kRules);
  icon.view = pick(random, kViews);
  icon.colour = pick(random, kColours);
  return icon;
}

// The icon and, after it, icons that differ from it in one thing each.
std::vector<Icon> with_variants(std::mt19937& random, Icon base) {
  // Sharp joins, so that the miter limit shows.
  if (random() % 2) base.join = LineJoin::Miter;
  std::vector<Icon> icons{base};
  // Starts from the base and not from the previous variant, so changes do not pile up.
  const auto vary = [&](auto change) {
    Icon v = base;
    change(v);
    icons.push_back(v);
  };
  // `other` does not fit here: the list holds char pointers and the icon a string, so its T could
  // not be deduced. The loop compares the text itself.
  vary([&](Icon& v) {
    while (v.commands == base.commands) v.commands = pick(random, kCommands);
  });
  vary([&](Icon& v) { v.x = 3 + other(random, kFractionsX, base.x - 3); });
  vary([&](Icon& v) { v.y = 2 + other(random, kFractionsY, base.y - 2); });
  vary([&](Icon& v) { v.size = other(random, kSizes, base.size); });
  vary([&](Icon& v) { v.scale = other(random, kScales, base.scale); });
  vary([&](Icon& v) { v.stroke_width = other(random, kStrokeWidths, base.stroke_width); });
  vary([&](Icon& v) { v.miter = other(random, kMiters, base.miter); });
  // Moves the colour between stroke and fill. The box, the view and the inset from the stroke
  // width stay the same, so only the way of painting tells the two apart.
  vary([&](Icon& v) { v.stroked = !base.stroked; });
  vary([&](Icon& v) { v.cap = other(random, kCaps, base.cap); });
  vary([&](Icon& v) { v.join = other(random, kJoins, base.join); });
  // On a stroked base this changes no pixel, just as a cap changes none on a filled one. The test
  // still holds, since it compares an icon with its own fresh drawing and never with its
  // neighbour.
  vary([&](Icon& v) { v.rule = other(random, kRules, base.rule); });
  vary([&](Icon& v) { v.view = other(random, kViews, base.view); });
  // The colour is put on through the raster: the same one serves.
  vary([&](Icon& v) { v.colour = other(random, kColours, base.colour); });
  // The base and 13 variants, 14 icons in all.
  return icons;
}

// Draws the whole list twice. The first pass lets the rasters gather from icon to icon; the second
// forgets them before each drawing, so each picture there comes from a raster made for it. A
// raster taken by the wrong icon in the first pass shows as a difference.
TEST(PathRasters, KeptForEveryElementGiveEachItsOwnRastersPixels) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::vector<Icon> icons;
    // Twelve bases with their variants make 168 icons. Near twins stand next to each other, so a
    // raster is likely still kept when an icon that could wrongly take it is drawn.
    for (int i = 0; i < 12; ++i)
      for (Icon& icon : with_variants(random, random_icon(random))) icons.push_back(icon);
    // Without this the rasters of the previous seed would still be there, and a failure could
    // depend on the seeds run before it.
    forget_shared_path_rasters();
    std::vector<Frame> kept;
    for (const Icon& icon : icons) {
      // The frame holds the largest icon whole: 3.5 + 150 = 153.5 across and 2.5 + 150 = 152.5
      // down. The element is new each time, so a raster can be reused only through the shared
      // store.
      auto frame = render(make_icon(icon), 160, 160, icon.scale);
      ASSERT_TRUE(frame) << frame.error().message;
      kept.push_back(std::move(*frame));
    }
    for (std::size_t i = 0; i < icons.size(); ++i) {
      SCOPED_TRACE(i);
      // Has to come before each drawing and not once before the loop, or the second pass would
      // share rasters just as the first did.
      forget_shared_path_rasters();
      auto fresh = render(make_icon(icons[i]), 160, 160, icons[i].scale);
      ASSERT_TRUE(fresh) << fresh.error().message;
      EXPECT_EQ(kept[i].rgba, fresh->rgba) << icons[i].commands << " at " << icons[i].size;
    }
  }
}

// An A8 raster of the size with coverage at the points.
cairo_surface_t* raster_with(int width, int height, const std::vector<std::array<int, 3>>& points) {
  // Cairo clears a new image surface, so pixels not listed have no coverage. The caller owns the
  // surface and must destroy it.
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  // Cairo asks for a flush before its pixels are written directly and for mark_dirty afterwards;
  // otherwise it may work from an older state of them.
  cairo_surface_flush(mask);
  // A point is x, y and coverage. Rows may be padded, so the offset uses the stride and not the
  // width. When a point comes twice, the later coverage stays.
  for (const auto& [x, y, coverage] : points)
    cairo_image_surface_get_data(mask)[y * cairo_image_surface_get_stride(mask) + x] =
        static_cast<unsigned char>(coverage);
  cairo_surface_mark_dirty(mask);
  return mask;
}

TEST(PathRasters, InkedPartIsTheRectangleOfThePixelsWithCoverage) {
  // `part` tells whether a smaller surface is expected. Null is the answer both when nothing is
  // inked and when the ink spans the whole raster; the numbers after it are then not looked at.
  struct Case {
    const char* name;
    std::vector<std::array<int, 3>> points;
    bool part;
    int x, y, width, height;
  };
  // The rectangle includes its last column and row. The cross's ends run from x 3 to 12 and from y
  // 4 to 9, which makes 10 by 6. A coverage of 1 counts as ink.
  const Case cases[] = {
      {"no coverage", {}, false, 0, 0, 0, 0},
      {"one faint pixel", {{7, 5, 1}}, true, 7, 5, 1, 1},
      {"a cross's ends", {{3, 4, 255}, {12, 9, 80}, {12, 4, 3}}, true, 3, 4, 10, 6},
      {"touching every side", {{0, 3, 9}, {19, 0, 9}, {4, 15, 9}}, false, 0, 0, 0, 0},
      {"the last column and row", {{19, 15, 200}, {18, 14, 1}}, true, 18, 14, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cairo_surface_t* mask = raster_with(20, 16, c.points);
    // No case expects -1, so a part returned without its place being set fails below.
    int x = -1, y = -1;
    cairo_surface_t* part = inked_part(mask, x, y);
    EXPECT_EQ(part != nullptr, c.part);
    if (part) {
      EXPECT_EQ(x, c.x);
      EXPECT_EQ(y, c.y);
      // The clip of a new context is the whole surface, so its extents give the part's size
      // whatever kind of surface it is.
      double x0, y0, x1, y1;
      cairo_t* cr = cairo_create(part);
      cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
      cairo_destroy(cr);
      EXPECT_EQ(x1 - x0, c.width);
      EXPECT_EQ(y1 - y0, c.height);
      // The part is a reference of its own, to be released besides the mask's.
      cairo_surface_destroy(part);
    }
    cairo_surface_destroy(mask);
  }
}

// A colour composited over random drawing through the inked part of a random raster, at its
// place, gives the pixels of the whole raster composited: at any place, through a clip of whole
// pixels or none.
TEST(PathRasters, TheInkedPartCompositesAsTheWholeRaster) {
  constexpr int kSide = 64;
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    for (int i = 0; i < 40; ++i) {
      SCOPED_TRACE(i);
      const int width = 4 + random() % 30, height = 4 + random() % 30;
      std::vector<std::array<int, 3>> points;
      // The ink is kept to a random rectangle, so that there is often an empty margin to cut off.
      // Both remainders divide by at least 1: with a width of 10 and left at 7, right falls
      // between 7 and 9.
      const int left = random() % width, top = random() % height;
      const int right = left + random() % (width - left), bottom = top + random() % (height - top);
      // At least one point with a coverage of at least 1, so the raster is never blank. The values
      // within the braces are drawn from left to right, which keeps a seed repeatable.
      for (int n = 0, count = 1 + random() % 40; n < count; ++n)
        points.push_back({left + int(random() % (right - left + 1)),
                          top + int(random() % (bottom - top + 1)), 1 + int(random() % 255)});
      cairo_surface_t* mask = raster_with(width, height, points);
      int ink_x = 0, ink_y = 0;
      cairo_surface_t* part = inked_part(mask, ink_x, ink_y);
      std::vector<std::uint32_t> backdrop(kSide * kSide);
      for (std::uint32_t& p : backdrop) {
        // ARGB32 holds colours multiplied by their alpha, so no channel may exceed it: with an
        // alpha of 128 the channels are drawn from 0 to 128.
        const std::uint32_t a = random() % 256;
        p = a << 24 | (random() % (a + 1)) << 16 | (random() % (a + 1)) << 8 | random() % (a + 1);
      }
      const Color colour = Color::argb(random() % 2 ? 0xFFE0D0C0u : 0xA8FFFFFFu);
      // Keeps the whole raster within the target; the widest is 33, which leaves 31 places.
      const int x = random() % (kSide - width), y = random() % (kSide - height);
      const bool clipped = random() % 2;
      // The clip runs from this point to the lower right corner. It may cut through the raster or
      // leave nothing of it.
      const int clip_x = random() % kSide, clip_y = random() % kSide;
      std::array<std::vector<std::uint32_t>, 2> drawn;
      for (int way = 0; way < 2; ++way) {
        drawn[way] = backdrop;
        // The surface draws straight into the vector's memory, so the vector must not be resized
        // while the surface lives. A row is 64 pixels of 4 bytes.
        cairo_surface_t* target =
            cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(drawn[way].data()),
                                                CAIRO_FORMAT_ARGB32, kSide, kSide, kSide * 4);
        cairo_t* cr = cairo_create(target);
        if (clipped) {
          cairo_rectangle(cr, clip_x, clip_y, kSide - clip_x, kSide - clip_y);
          cairo_clip(cr);
        }
        set_color(cr, colour);
        // Way 0 draws the whole raster, way 1 the part moved by its place in the raster, so both
        // put the same coverage on the same pixels. Without a part, both ways draw the whole.
        if (way == 0 || !part)
          cairo_mask_surface(cr, mask, x, y);
        else
          cairo_mask_surface(cr, part, x + ink_x, y + ink_y);
        cairo_destroy(cr);
        // Finishing ends all pending drawing, so the vector holds the final pixels when the two
        // are compared.
        cairo_surface_finish(target);
        cairo_surface_destroy(target);
      }
      EXPECT_TRUE(drawn[0] == drawn[1]);
      if (part) cairo_surface_destroy(part);
      cairo_surface_destroy(mask);
    }
  }
}

}  // namespace
}  // namespace path_rasters_test
}  // namespace qel_toolkit
