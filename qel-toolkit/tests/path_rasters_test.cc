// One-colour paths drawn from rasters kept for every element give, byte for byte, the pixels of
// each element's own raster made afresh: paths alike in all but one of what shapes the raster
// (its box, view, stroke width drawn or not, caps, joins, miter limit, fill rule, scale, place
// within a pixel) never take each other's.
#include <gtest/gtest.h>

#include <array>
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

ElementPtr make_icon(const Icon& icon) {
  auto path = make_path(icon.commands);
  path->x.set(icon.x);
  path->y.set(icon.y);
  path->width.set(icon.size);
  path->height.set(icon.size);
  path->path().view_box.set(icon.view);
  // A path that is filled keeps a transparent stroke, whose width still insets it.
  path->path().stroke.set(Color::argb(icon.stroked ? icon.colour : 0));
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
  return values[random() % N];
}

// Another of the values than `now`.
template <typename T, std::size_t N>
T other(std::mt19937& random, const std::array<T, N>& values, const T& now) {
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
constexpr std::array kMiters{1.0f, 10.0f};
constexpr std::array kCaps{LineCap::Butt, LineCap::Round, LineCap::Square};
constexpr std::array kJoins{LineJoin::Miter, LineJoin::Round, LineJoin::Bevel};
constexpr std::array kRules{FillRule::NonZero, FillRule::EvenOdd};
constexpr std::array kViews{Rect{0, 0, 24, 24}, Rect{2, 2, 20, 20}};
constexpr std::array kColours{0xFFFFFFFFu, 0xA8E0F0FFu, 0x80FF8000u};

Icon random_icon(std::mt19937& random) {
  Icon icon;
  icon.commands = pick(random, kCommands);
  icon.x = 3 + pick(random, kFractionsX);
  icon.y = 2 + pick(random, kFractionsY);
  icon.size = pick(random, kSizes);
  icon.scale = pick(random, kScales);
  icon.stroke_width = pick(random, kStrokeWidths);
  icon.miter = pick(random, kMiters);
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
  const auto vary = [&](auto change) {
    Icon v = base;
    change(v);
    icons.push_back(v);
  };
  vary([&](Icon& v) {
    while (v.commands == base.commands) v.commands = pick(random, kCommands);
  });
  vary([&](Icon& v) { v.x = 3 + other(random, kFractionsX, base.x - 3); });
  vary([&](Icon& v) { v.y = 2 + other(random, kFractionsY, base.y - 2); });
  vary([&](Icon& v) { v.size = other(random, kSizes, base.size); });
  vary([&](Icon& v) { v.scale = other(random, kScales, base.scale); });
  vary([&](Icon& v) { v.stroke_width = other(random, kStrokeWidths, base.stroke_width); });
  vary([&](Icon& v) { v.miter = other(random, kMiters, base.miter); });
  vary([&](Icon& v) { v.stroked = !base.stroked; });
  vary([&](Icon& v) { v.cap = other(random, kCaps, base.cap); });
  vary([&](Icon& v) { v.join = other(random, kJoins, base.join); });
  vary([&](Icon& v) { v.rule = other(random, kRules, base.rule); });
  vary([&](Icon& v) { v.view = other(random, kViews, base.view); });
  // The colour is put on through the raster: the same one serves.
  vary([&](Icon& v) { v.colour = other(random, kColours, base.colour); });
  return icons;
}

TEST(PathRasters, KeptForEveryElementGiveEachItsOwnRastersPixels) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::vector<Icon> icons;
    for (int i = 0; i < 12; ++i)
      for (Icon& icon : with_variants(random, random_icon(random))) icons.push_back(icon);
    forget_shared_path_rasters();
    std::vector<Frame> kept;
    for (const Icon& icon : icons) {
      auto frame = render(make_icon(icon), 160, 160, icon.scale);
      ASSERT_TRUE(frame) << frame.error().message;
      kept.push_back(std::move(*frame));
    }
    for (std::size_t i = 0; i < icons.size(); ++i) {
      SCOPED_TRACE(i);
      forget_shared_path_rasters();
      auto fresh = render(make_icon(icons[i]), 160, 160, icons[i].scale);
      ASSERT_TRUE(fresh) << fresh.error().message;
      EXPECT_EQ(kept[i].rgba, fresh->rgba) << icons[i].commands << " at " << icons[i].size;
    }
  }
}

}  // namespace
}  // namespace path_rasters_test
}  // namespace qel_toolkit
