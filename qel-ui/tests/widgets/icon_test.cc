/*
 * Renders icons and the divider off screen or in a panel and checks their pixels, sizes and stored
 * pictures. An outlined icon is compared with rsvg-convert's drawing of the same path, which
 * writes files to the test output directory and runs an external command. Paths use a 24 x 24
 * space. An outline is shrunk a little more than a filled shape so that its stroke stays within
 * the box, and several expected pixels follow from that difference.
 */
#include "qel_ui/widgets/icon.h"

#include <fstream>
#include <sstream>

#include "panel_test.h"
#include "qel_toolkit/layout.h"
#include "qel_toolkit_testkit/command.h"

namespace qel_ui::widgets {
namespace icon_test {
namespace {

using namespace qel_toolkit;

// Three points in the 24 x 24 path space, forming a V that points down.
constexpr const char* kChevron = "M6 9 L12 15 L18 9";

// Adds up the alpha bytes, the fourth of every RGBA pixel, so it measures how much is covered,
// whatever the colour. Two pixels with alpha 168 and 0 give 168.
std::uint64_t ink(const Frame& frame) {
  std::uint64_t total = 0;
  for (std::size_t i = 3; i < frame.rgba.size(); i += 4) total += frame.rgba[i];
  return total;
}

class ChevronAgainstRsvg : public ::testing::TestWithParam<float> {};

// The chevron in a 12 x 12 box, against rsvg-convert drawing the path scaled by
// (12 - 1.7) / 24 and shifted by 0.85 with a 1.7-pixel round stroke, both on transparency.
TEST_P(ChevronAgainstRsvg, MatchesTheReferenceDrawing) {
  float scale = GetParam();
  Icon icon = make_icon(kChevron);
  // Without a size of its own the icon would be 18 x 18 and not match the reference.
  icon.root->width.set(12);
  icon.root->height.set(12);
  auto ours = qel_toolkit_testkit::render(icon.root, 12, 12, scale);
  ASSERT_TRUE(ours) << ours.error().message;

  // Takes one stroke width off the box, half of it on each side, which is the 0.85 shift. For a
  // box of 12 this gives 10.3 / 24, about 0.429. The SVG scale enlarges or shrinks the stroke too,
  // so the stroke width is divided by this factor: about 3.96 units, drawn 1.7 wide.
  float fit = (12 - 1.7f) / 24;
  std::ostringstream svg;
  svg << "<svg xmlns='http://www.w3.org/2000/svg' width='12' height='12' viewBox='0 0 12 12'>"
      << "<path transform='translate(0.85 0.85) scale(" << fit << ")' d='" << kChevron
      << "' fill='none' stroke='#ffffff' stroke-opacity='" << 0xA8 / 255.0 << "' stroke-width='"
      << 1.7f / fit << "' stroke-linecap='round' stroke-linejoin='round'/></svg>";
  auto dir = std::filesystem::path(QEL_UI_TEST_OUTPUT) / "rsvg";
  std::filesystem::create_directories(dir);
  std::string stem = "chevron_scale" + std::to_string(int(scale));
  auto svg_file = dir / (stem + ".svg"), theirs_file = dir / (stem + ".rsvg.png");
  std::ofstream(svg_file) << svg.str();
  // The reference is drawn at the device size, 12, 24 or 48 pixels, and not scaled up afterwards.
  int pixels = int(12 * scale);
  std::string said = run_command(std::string(QEL_RSVG_CONVERT) + " -w " + std::to_string(pixels) +
                                 " -h " + std::to_string(pixels) + " -o '" + theirs_file.string() +
                                 "' '" + svg_file.string() + "'");
  auto theirs = qel_toolkit_testkit::read_png(theirs_file);
  // The command's own output is shown here, as a missing picture is usually explained there.
  ASSERT_TRUE(theirs) << said;
  // Written before the comparison, so that both pictures are on disk when it fails.
  ASSERT_TRUE(qel_toolkit_testkit::write_png(*ours, dir / (stem + ".ours.png")));

  auto difference = qel_toolkit_testkit::compare(*ours, *theirs, 2);
  EXPECT_LT(difference.mean, 2.0) << "largest " << difference.largest;
  // The mean difference alone could hide a stroke that is slightly too thin, as most pixels are
  // empty; total coverage has to agree within 5 percent. The maximum with 1 avoids dividing by
  // zero if the reference is blank.
  double ratio = double(ink(*ours)) / double(std::max<std::uint64_t>(ink(*theirs), 1));
  EXPECT_NEAR(ratio, 1.0, 0.05) << "as much ink as the reference";
  EXPECT_GT(ink(*ours), 0u);
  // The stroke stays inside the box: its outer rows and columns are almost empty.
  EXPECT_EQ(ours->pixel(0, 0)[3], 0);
  EXPECT_EQ(ours->pixel(ours->width - 1, ours->height - 1)[3], 0);
}

INSTANTIATE_TEST_SUITE_P(Scales, ChevronAgainstRsvg, ::testing::Values(1.0f, 2.0f, 4.0f));

TEST(Icon, AnEmptyPathDrawsNothing) {
  // Both forms are tried, since filling and stroking an empty path are separate cases.
  for (bool filled : {false, true}) {
    Icon icon = make_icon();
    icon.filled.set(filled);
    auto frame = qel_toolkit_testkit::render(icon.root, 18, 18, 2);
    ASSERT_TRUE(frame) << frame.error().message;
    EXPECT_EQ(ink(*frame), 0u) << (filled ? "filled" : "outline");
  }
}

TEST(Icon, TheFilledFormFillsTheWholeBoxWithNoStroke) {
  Icon square = make_icon("M0 0 H24 V24 H0 Z");
  square.root->width.set(12);
  square.root->height.set(12);
  square.filled.set(true);
  Frame full = qel_toolkit_testkit::render(square.root, 12, 12).value();
  Pixel ink = {0xA8, 0xA8, 0xA8, 0xA8};  // white at 0xA8, premultiplied
  // The four corners and the middle: a filled shape is scaled by the whole box, 12 / 24, with no
  // room left for a stroke, so it reaches the outermost pixels.
  for (auto [x, y] : {std::pair{0u, 0u}, {11u, 0u}, {0u, 11u}, {11u, 11u}, {6u, 6u}})
    EXPECT_TRUE(near(full.pixel(x, y), ink)) << x << "," << y;

  // A smaller square: outlined, a ring around an empty middle; filled, exactly its own area
  // at a scale of 12 / 24 (3 to 9), nothing around it.
  Icon inner = make_icon("M6 6 H18 V18 H6 Z");
  inner.root->width.set(12);
  inner.root->height.set(12);
  Frame outline = qel_toolkit_testkit::render(inner.root, 12, 12).value();
  EXPECT_EQ(outline.pixel(6, 6)[3], 0) << "the outline's middle is empty";
  // As an outline the square's left edge lies at 0.85 + 6 * 0.429, about 3.43, and half the stroke
  // reaches out to about 2.58. Pixel 2 is therefore partly covered.
  EXPECT_GT(outline.pixel(2, 6)[3], 0) << "the stroke reaches outside the square's edge";
  inner.filled.set(true);
  Frame solid = qel_toolkit_testkit::render(inner.root, 12, 12).value();
  EXPECT_TRUE(near(solid.pixel(6, 6), ink));
  EXPECT_TRUE(near(solid.pixel(3, 6), ink));
  EXPECT_TRUE(near(solid.pixel(8, 6), ink));
  // Filled, the square runs from 3 to 9, so pixels 3 to 8 are covered and 2 and 9 are its empty
  // neighbours.
  EXPECT_EQ(solid.pixel(2, 6)[3], 0) << "no stroke around the filled shape";
  EXPECT_EQ(solid.pixel(9, 6)[3], 0);
}

TEST(Icon, TheColourRestylesTheInkAtOnce) {
  Icon icon = make_icon("M0 0 H24 V24 H0 Z");
  icon.filled.set(true);
  icon.color.set(Brush{Color::argb(0xFF60CDFF)});
  Frame frame = qel_toolkit_testkit::render(icon.root, 18, 18).value();
  // The colour is written as ARGB, while the pixel lists red, green, blue and alpha. It is opaque,
  // so premultiplying changes nothing.
  EXPECT_TRUE(near(frame.pixel(9, 9), (Pixel{0x60, 0xCD, 0xFF, 0xFF})));
}

TEST(Icon, ItsBoxIs18SquareUnlessItsUserSetsOne) {
  Icon icon = make_icon(kChevron);
  for (Axis axis : {Axis::Horizontal, Axis::Vertical}) {
    LayoutInfo info = layout_info(*icon.root, axis);
    EXPECT_EQ(info.min, 18);
    EXPECT_EQ(info.max, 18);
  }
  EXPECT_EQ(icon.root->id, "root");
  EXPECT_FALSE(icon.root->accessibility()) << "an icon is not read out";
}

class DividerTest : public PanelTest, public ::testing::WithParamInterface<float> {};

// Between two rows of a column, the divider is one logical row of #10FFFFFF across the
// whole width, and the rows around it keep the background.
TEST_P(DividerTest, DrawsOneRowAcrossTheWholeWidth) {
  auto column = make_vertical_box();
  // A rectangle with only its height set, so the panel's background shows around the divider.
  auto spacer = [] {
    auto gap = make_rectangle();
    gap->height.set(10);
    return gap;
  };
  column->add(spacer());
  column->add(make_divider());
  column->add(spacer());
  show(column, {0, 0, 40, 21}, 40, 21, GetParam());
  std::uint32_t s = static_cast<std::uint32_t>(GetParam());
  Pixel hairline = over(0x10FFFFFF), background = over(kPanelBackground, 0);
  // At scale 2 the divider must fill the rows 20 and 21 of all 80 columns, with background in rows
  // 19 and 22. Checking both neighbours catches a line that is shifted or smeared over a pixel
  // edge.
  for (std::uint32_t x = 0; x < 40 * s; x += 1) {
    for (std::uint32_t row = 10 * s; row < 11 * s; ++row)
      ASSERT_TRUE(near(at(x, row), hairline)) << x << "," << row;
    ASSERT_TRUE(near(at(x, 10 * s - 1), background)) << x;
    ASSERT_TRUE(near(at(x, 11 * s), background)) << x;
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, DividerTest, ::testing::Values(1.0f, 2.0f));

TEST_P(DividerTest, IconsAndADividerMatchTheirGolden) {
  auto card = make_group();
  auto add_icon = [&](const char* path, float x, float size, bool filled) {
    Icon icon = make_icon(path);
    icon.filled.set(filled);
    // Centres each icon in the 36 units above the divider: size 12 starts at y = 12, size 15 at
    // 10.5.
    card->add(qel_toolkit::placed(icon.root, x, (36 - size) / 2, size, size));
  };
  add_icon(kChevron, 8, 12, false);
  // An SVG arc that ends where it starts draws nothing, so the circle ends at 11.99 and Z closes
  // it. The last, very short line shows as a dot.
  add_icon("M12 3.5 A8.5 8.5 0 1 1 11.99 3.5 Z M12 7.8 L12 12.6 M12 16 L12 16.1", 28, 18, false);
  add_icon("M7 4 L19 12 L7 20 Z", 54, 18, true);
  add_icon("M5 12.5 L10 17 L19 7.5", 80, 15, false);
  card->add(qel_toolkit::placed(make_divider(), 0, 36, 120, 1));
  show(card, {0, 0, 120, 40}, 120, 40, GetParam());
  expect_golden("icons_and_divider");
}

TEST(Divider, AddsExactlyOnePixelToAColumnWhateverItsWidth) {
  auto column = make_vertical_box();
  column->box().spacing.set(6);
  auto row = [] {
    auto r = make_rectangle();
    r->height.set(24);
    return r;
  };
  column->add(row());
  column->add(row());
  // Two rows of 24 and one gap of 6 make 54.
  float without = layout_info(*column, Axis::Vertical).min;
  ElementPtr divider = make_divider();
  column->insert(1, divider);
  for (float width : {0.0f, 37.5f, 600.0f}) {
    LayoutInfo info = layout_info(*column, Axis::Vertical, width);
    // The divider adds its own 1 and one more gap: 54 + 1 + 6 = 61, also at a width of 0.
    EXPECT_EQ(info.min, without + 1 + 6) << width;
    EXPECT_EQ(info.max, info.min) << width;
    lay_out(*column, {0, 0, width, info.min});
    EXPECT_EQ(divider->geometry(), (Rect{0, 24 + 6, width, 1})) << "full width at " << width;
  }
}

}  // namespace
}  // namespace icon_test
}  // namespace qel_ui::widgets
