/*
 * Follows path text from parsing to pixels. The first tests read the commands parse_path returns,
 * with relative forms made absolute and arcs turned into cubics, and check that a bad text gives
 * an error along with the commands before it. The later ones set such text on a path element,
 * render it and read the frame. One group also has rsvg-convert draw the same geometry and
 * measures the difference with ImageMagick, leaving the pictures in the test output directory.
 */
#include "qel_toolkit/path.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "qel_toolkit/element.h"
#include "qel_toolkit_testkit/command.h"
#include "qel_toolkit_testkit/golden.h"

namespace qel_toolkit {
namespace path_test {
namespace {

// A cubic holds two controls and then its end; for the other verbs the first point is read.
Point end_of(const PathCommand& command) {
  return command.verb == PathVerb::Cubic ? command.points[2] : command.points[0];
}

TEST(PathData, AbsoluteAndRelativeFormsReachTheSamePoints) {
  PathData absolute = parse_path("M6 9 L12 15 L18 9 H20 V4 Z");
  // The second pair after `l` repeats the command, and the minus sign also separates numbers: (6,
  // 9) goes to (12, 15), then (18, 9), then x 20, then y 4, as in the absolute form.
  PathData relative = parse_path("m6 9 l6 6 6-6 h2 v-5 z");
  ASSERT_FALSE(absolute.error);
  ASSERT_FALSE(relative.error) << relative.error->message;
  ASSERT_EQ(absolute.commands.size(), relative.commands.size());
  for (std::size_t i = 0; i < absolute.commands.size(); ++i) {
    EXPECT_EQ(absolute.commands[i].verb, relative.commands[i].verb);
    EXPECT_EQ(end_of(absolute.commands[i]), end_of(relative.commands[i])) << "command " << i;
  }
}

TEST(PathData, CubicsAndSmoothCubicsReflectTheirControl) {
  PathData data = parse_path("M0 0 C1 2 3 2 4 0 S7 -2 8 0 c1 1 2 1 3 0");
  ASSERT_FALSE(data.error);
  ASSERT_EQ(data.commands.size(), 4u);
  // The reflected control is twice the current point less the old control: 2 * 4 - 3 = 5 and 2 * 0
  // - 2 = -2.
  EXPECT_EQ(data.commands[2].points[0], (Point{5, -2})) << "the reflection of (3, 2) about (4, 0)";
  // Relative cubics count from the point where the last command ended: 8 + 3 = 11.
  EXPECT_EQ(data.commands[3].points[2], (Point{11, 0}));
}

TEST(PathData, ArcsEndAtTheirEndPointAndKeepTheirRadius) {
  // A half circle of radius 5 from (0, 5) to (10, 5) through (5, 0) (sweep 1).
  PathData data = parse_path("M0 5 A5 5 0 0 1 10 5");
  ASSERT_FALSE(data.error);
  ASSERT_EQ(data.commands.size(), 3u) << "a half circle is two quarter curves";
  EXPECT_EQ(end_of(data.commands.back()), (Point{10, 5}));
  // The end of the first quarter is the middle of the arc. With y growing downwards, (5, 0) is its
  // top. The tolerance leaves room for rounding in the trigonometry.
  EXPECT_NEAR(data.commands[1].points[2].x, 5, 1e-4);
  EXPECT_NEAR(data.commands[1].points[2].y, 0, 1e-4);
  // The overlay's alert circle: a nearly full circle, flags written without separators.
  PathData circle = parse_path("M12 3.5 A8.5 8.5 0 1 1 11.99 3.5 Z M12 7.8 L12 12.6");
  ASSERT_FALSE(circle.error);
  // A move, four quarter curves for the almost full circle, a close, then a move and a line.
  EXPECT_EQ(circle.commands.size(), 1u + 4u + 1u + 2u);
  PathData other_way = parse_path("M0 5 A5 5 0 0 0 10 5");
  EXPECT_NEAR(other_way.commands[1].points[2].y, 10, 1e-4) << "sweep 0 turns the other way";
  // The large-arc flag takes the 270 degrees left over from the short quarter: three curves after
  // the move.
  PathData long_way = parse_path("M0 5 A5 5 0 1 0 5 0");
  EXPECT_EQ(long_way.commands.size(), 4u) << "three quarters of a circle";
  // A flag is a single digit, so `015` reads as flag 0, flag 1 and the number 5. The end is
  // relative: (0, 5) plus (5, 5) is (5, 10).
  PathData compact = parse_path("M0 5a5 5 0 015 5");
  ASSERT_FALSE(compact.error) << compact.error->message;
  EXPECT_EQ(end_of(compact.commands.back()), (Point{5, 10}));
  // A radius too small for the chord grows to fit it.
  PathData grown = parse_path("M0 0 A1 1 0 0 1 10 0");
  // The ends are 10 apart, so no radius below 5 can join them.
  EXPECT_NEAR(grown.commands[1].points[2].y, -5, 1e-3) << "the middle of a radius-5 half circle";
}

// `message` need only occur somewhere in the error, so the words around it are free to change.
struct BadPath {
  const char* text;
  std::size_t commands_kept;
  const char* message;
};

class BadPathData : public ::testing::TestWithParam<BadPath> {};

TEST_P(BadPathData, StopsWithAnErrorAndKeepsWhatCameBefore) {
  PathData data = parse_path(GetParam().text);
  ASSERT_TRUE(data.error);
  EXPECT_EQ(data.commands.size(), GetParam().commands_kept);
  EXPECT_NE(data.error->message.find(GetParam().message), std::string::npos) << data.error->message;
}

// The third number after the radii must be a flag, and 2 is neither 0 nor 1; 1e999 is too large
// for a float. Both fail the whole command, so only what stood before it is counted.
INSTANTIATE_TEST_SUITE_P(Table, BadPathData,
                         ::testing::Values(BadPath{"M0 0 L1 1 X3 3", 2, "unknown command 'X'"},
                                           BadPath{"L1 1", 0, "does not start with a move"},
                                           BadPath{"M0 0 L1", 1, "bad or missing number for 'L'"},
                                           BadPath{"M0 0 A1 1 0 2 0 4 4", 1, "'A'"},
                                           BadPath{"M0 0 L1e999 2", 1, "'L'"}));

TEST(PathData, HostileSizesAreBounded) {
  EXPECT_TRUE(parse_path(std::string(kMaxPathText + 1, ' ')).error);
  std::string many = "M0 0";
  // There must be more lines than kMaxPathCommands, while the text, about 350,000 characters, has
  // to stay within kMaxPathText. Otherwise the length would stop the parse and not the count.
  for (int i = 0; i < 70000; ++i) many += " L1 1";
  PathData data = parse_path(many);
  ASSERT_TRUE(data.error);
  EXPECT_EQ(data.commands.size(), kMaxPathCommands);
}

// `cap` and `svg_cap` must name the same cap, one for each renderer. The name goes into file names
// and the test's own name, so it must be unique and hold only letters, digits and underscores.
struct IconCase {
  const char* name;
  const char* path;
  float size;
  float stroke;
  LineCap cap;
  const char* svg_cap;
};

// GoogleTest finds this by the argument's type and prints the name in place of the struct's bytes.
void PrintTo(const IconCase& c, std::ostream* os) { *os << c.name; }

class IconAgainstRsvg : public ::testing::TestWithParam<IconCase> {};

// The layer's icon drawing (24-unit view box fitted with one scale, inset by half the stroke,
// stroke width in pixels) against rsvg-convert drawing the same geometry, both over white.
TEST_P(IconAgainstRsvg, MatchesWithinASmallMeanDifference) {
  const IconCase& c = GetParam();
  constexpr float kScale = 4;  // drawn at scale 4, so edges carry weight
  auto background = make_rectangle();
  background->rectangle().background.set(Color::argb(0xFFFFFFFF));
  auto icon = make_path(c.path);
  icon->path().view_box.set({0, 0, 24, 24});
  icon->path().stroke.set(Color::argb(0xFF202329));
  icon->path().stroke_width.set(c.stroke);
  icon->path().line_cap.set(c.cap);
  icon->path().line_join.set(LineJoin::Round);
  background->add(icon);
  auto frame = qel_toolkit_testkit::render(background, c.size, c.size, kScale);
  ASSERT_TRUE(frame);
  std::filesystem::path dir = std::filesystem::path(QEL_TOOLKIT_TEST_OUTPUT) / "rsvg";
  std::filesystem::create_directories(dir);
  auto ours = dir / (std::string(c.name) + ".layer.png");
  auto theirs = dir / (std::string(c.name) + ".rsvg.png");
  auto svg_file = dir / (std::string(c.name) + ".svg");
  ASSERT_TRUE(qel_toolkit_testkit::write_png(*frame, ours));

  // The SVG repeats the inset by hand. A 12-unit box with a 1.7 stroke gives 10.3 / 24 = 0.429.
  // The group's scale also shrinks strokes, so the width is divided by it: 3.96 in the file comes
  // out as 1.7.
  float fit = (c.size - c.stroke) / 24;
  std::ostringstream svg;
  svg << "<svg xmlns='http://www.w3.org/2000/svg' width='" << c.size << "' height='" << c.size
      << "' viewBox='0 0 " << c.size << " " << c.size << "'>"
      << "<rect width='100%' height='100%' fill='#ffffff'/>"
      << "<g transform='translate(" << c.stroke / 2 << " " << c.stroke / 2 << ") scale(" << fit
      << ")'>"
      << "<path d='" << c.path << "' fill='none' stroke='#202329' stroke-width='" << c.stroke / fit
      << "' stroke-linecap='" << c.svg_cap << "' stroke-linejoin='round' stroke-miterlimit='4'/>"
      << "</g></svg>";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // converter reads it.
  std::ofstream(svg_file) << svg.str();
  int pixels = static_cast<int>(c.size * kScale);
  std::string converted = run_command(std::string(QEL_RSVG_CONVERT) + " -w " +
                                      std::to_string(pixels) + " -h " + std::to_string(pixels) +
                                      " -o '" + theirs.string() + "' '" + svg_file.string() + "'");
  ASSERT_TRUE(std::filesystem::exists(theirs)) << converted;
  // The tool prints the mean error twice, the second time in brackets on a scale from 0 to 1. The
  // pattern below takes that one, and the limit of 0.004 is about one step in 255.
  std::string measured = run_command(std::string(QEL_IMAGEMAGICK_COMPARE) + " -metric MAE '" +
                                     ours.string() + "' '" + theirs.string() + "' null:");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(measured, match, std::regex(R"(\(([0-9.e-]+)\))"))) << measured;
  double mean = std::stod(match[1]);
  EXPECT_LT(mean, 0.004) << measured;
  // And the picture is not empty: a path that drew nothing would also be close to white.
  std::uint64_t dark = 0;
  // Looks at the red byte of each pixel: 0x20 in the stroke, 255 in the background.
  for (std::size_t i = 0; i < frame->rgba.size(); i += 4) dark += frame->rgba[i] < 128;
  // More dark pixels than one row is wide, 48 for the 12-unit chevron.
  EXPECT_GT(dark, static_cast<std::uint64_t>(pixels));
}

INSTANTIATE_TEST_SUITE_P(
    Icons, IconAgainstRsvg,
    ::testing::Values(
        IconCase{"chevron", "M6 9 L12 15 L18 9", 12, 1.7f, LineCap::Round, "round"},
        IconCase{"arc", "M12 3.5 A8.5 8.5 0 1 1 5.2 7 M12 7.8 L12 12.6", 18, 1.7f, LineCap::Round,
                 "round"},
        // The overlay's trophy: arcs of both sweeps, closed shapes.
        IconCase{"trophy",
                 "M7 4 L17 4 L17 9 A5 5 0 0 1 7 9 Z M7 6 L4.5 6 A3 3 0 0 0 7.8 11.6 "
                 "M17 6 L19.5 6 A3 3 0 0 1 16.2 11.6 M12 14 L12 17.5 M9 17.5 L15 17.5 "
                 "L15.5 20 L8.5 20 Z",
                 16, 1.7f, LineCap::Round, "round"},
        IconCase{"square_caps", "M5 12.5 L10 17 L19 7.5", 15, 2.5f, LineCap::Square, "square"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PathDrawing, FilledIconsUseTheFullBoxAndTheFillRule) {
  // A square with a square hole: non-zero fills the hole (same winding), even-odd leaves it.
  auto draw = [](FillRule rule) {
    auto path = make_path("M0 0 H24 V24 H0 Z M6 6 H18 V18 H6 Z");
    // The view box is as large as the element, so path units are pixels and (12, 12) lies in the
    // hole.
    path->path().view_box.set({0, 0, 24, 24});
    path->path().fill.set(Color::argb(0xFF000000));
    path->path().fill_rule.set(rule);
    return qel_toolkit_testkit::render(path, 24, 24).value();
  };
  Frame non_zero = draw(FillRule::NonZero), even_odd = draw(FillRule::EvenOdd);
  EXPECT_EQ(non_zero.pixel(12, 12)[3], 255);
  EXPECT_EQ(even_odd.pixel(12, 12)[3], 0);
  EXPECT_EQ(even_odd.pixel(0, 0)[3], 255) << "no stroke, no inset: the path fills the box";
  EXPECT_EQ(even_odd.pixel(23, 23)[3], 255);
}

TEST(PathDrawing, TheInsetFollowsTheStrokeWidthEvenWhileTheStrokeIsTransparent) {
  // The chevron in a 12 x 12 box is scaled by (12 - 1.7) / 24 and shifted by 0.85, so its
  // fill, drawn alone, keeps the place it has under the stroke.
  auto draw = [](Color stroke) {
    auto icon = make_path("M0 0 H24 V24 H0 Z");
    icon->path().view_box.set({0, 0, 24, 24});
    icon->path().fill.set(Color::argb(0xFF000000));
    icon->path().stroke.set(stroke);
    // Half the width is kept free on each side: the 24 units are scaled by (12 - 2) / 24 and start
    // at 1, so the fill covers pixels 1 to 10.
    icon->path().stroke_width.set(2);
    return qel_toolkit_testkit::render(icon, 12, 12, 1).value();
  };
  Frame clear = draw(Color{});
  EXPECT_EQ(clear.pixel(0, 6)[3], 0) << "one pixel of inset on each side";
  EXPECT_EQ(clear.pixel(1, 6)[3], 255);
  EXPECT_EQ(clear.pixel(10, 6)[3], 255);
  EXPECT_EQ(clear.pixel(11, 6)[3], 0);
  Frame stroked = draw(Color::argb(0xFFFF0000));
  // The stroke is centred on the path's edge at x 1 and is 2 wide, so it covers pixels 0 and 1
  // fully.
  EXPECT_EQ(stroked.pixel(0, 6), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
}

TEST(PathDrawing, AnEmptyOrBrokenPathDrawsNothingBeyondItsError) {
  auto empty = make_path("");
  empty->path().stroke.set(Color::argb(0xFF000000));
  empty->path().stroke_width.set(2);
  auto frame = qel_toolkit_testkit::render(empty, 10, 10).value();
  // Starts at the first alpha byte and steps by pixel; the assert stops at the first one drawn.
  for (std::size_t i = 3; i < frame.rgba.size(); i += 4) ASSERT_EQ(frame.rgba[i], 0);
}

}  // namespace
}  // namespace path_test
}  // namespace qel_toolkit
