/*
 * Checks the layout from the bottom up: the solver that divides a length among items, the boxes
 * built on it, free placement with bindings, and the answers the layout keeps between passes. The
 * early tests call the solving functions with plain numbers, and the later ones build element
 * trees, render a window and compare the solved boxes. A change to a property shows in an
 * element's geometry after the next render or update, so these tests render again before they
 * compare. The last two tests hold a tree that was changed in place against one built anew with
 * the same change, first for a fixed list of changes and then for random ones.
 */
#include "qel_toolkit/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "qel_toolkit/element.h"
#include "qel_toolkit/window.h"

namespace qel_toolkit {
namespace {

// One row of the solver's table. An item's four numbers are its minimum, preferred size, maximum
// and stretch, in that order, and an expected segment is a position and a size.
struct AxisCase {
  const char* name;
  std::vector<LayoutInfo> items;
  float length;
  float spacing;
  Alignment alignment;
  std::vector<Segment> expected;
};

// GoogleTest finds this overload by the argument's type and uses it to show the parameter; without
// it a failing case would be printed as raw bytes.
void PrintTo(const AxisCase& c, std::ostream* os) { *os << c.name; }

class SolveAxis : public ::testing::TestWithParam<AxisCase> {};

TEST_P(SolveAxis, GivesTheExpectedSegments) {
  const AxisCase& c = GetParam();
  // The items start at 10 rather than 0, so the first expected position in the table is 10 unless
  // the alignment moves it, and a solver that dropped the start would fail.
  auto solved = solve_axis(c.items, 10, c.length, c.spacing, c.alignment);
  // The sizes must match before the loop, which indexes both lists by the solved one.
  ASSERT_EQ(solved.size(), c.expected.size());
  for (std::size_t i = 0; i < solved.size(); ++i) {
    EXPECT_NEAR(solved[i].position, c.expected[i].position, 1e-3) << c.name << " item " << i;
    EXPECT_NEAR(solved[i].size, c.expected[i].size, 1e-3) << c.name << " item " << i;
  }
}

constexpr float kInf = kUnbounded;

// Some cases traced. Capped: 60 spare is 30 each, but the first item stops at 30 and the second
// gets 70. Space between: 100 less three items of 10 leaves 70, so each of the two gaps is 35 and
// the items start at 10, 55 and 100. Shrink by stretch: the items want 100 of 80, and the 20 short
// comes from the stretching one, 50 to 30. Shrink to minima: of 60 short the first gives 40 and
// the second 10, then both stand at their minimum and run 10 past the end.
INSTANTIATE_TEST_SUITE_P(
    Table, SolveAxis,
    ::testing::Values(
        // Spare room goes by stretch: 110 - 10 spacing = 100, preferred 20 + 20, 60 spare
        // split 1 : 3.
        AxisCase{"stretch shares",
                 {{0, 20, kInf, 1}, {0, 20, kInf, 3}},
                 110,
                 10,
                 Alignment::Stretch,
                 {{10, 35}, {55, 65}}},
        // A maximum stops an item; the rest of the spare goes to the other.
        AxisCase{"maximum caps",
                 {{0, 20, 30, 1}, {0, 20, kInf, 1}},
                 100,
                 0,
                 Alignment::Stretch,
                 {{10, 30}, {40, 70}}},
        // Items without stretch keep their preferred sizes; the alignment places the spare.
        AxisCase{"no stretch, centred",
                 {{0, 20, kInf, 0}, {0, 30, kInf, 0}},
                 100,
                 10,
                 Alignment::Center,
                 {{30, 20}, {60, 30}}},
        AxisCase{"no stretch, end", {{0, 20, kInf, 0}}, 100, 0, Alignment::End, {{90, 20}}},
        // Stretched, items of which none stretches share the spare alike: 100 - 8 - 50 leaves
        // 42, 21 each, until a maximum holds one.
        AxisCase{"no stretch, stretched alike",
                 {{0, 20, kInf, 0}, {0, 30, kInf, 0}},
                 100,
                 8,
                 Alignment::Stretch,
                 {{10, 41}, {59, 51}}},
        AxisCase{"no stretch, stretched to a maximum",
                 {{0, 20, 25, 0}, {0, 30, kInf, 0}},
                 100,
                 8,
                 Alignment::Stretch,
                 {{10, 25}, {43, 67}}},
        // One stretching item takes it all, as before.
        AxisCase{"one stretch among none",
                 {{0, 20, kInf, 0}, {0, 30, kInf, 1}},
                 100,
                 8,
                 Alignment::Stretch,
                 {{10, 20}, {38, 72}}},
        AxisCase{"space between",
                 {{0, 10, kInf, 0}, {0, 10, kInf, 0}, {0, 10, kInf, 0}},
                 100,
                 0,
                 Alignment::SpaceBetween,
                 {{10, 10}, {55, 10}, {100, 10}}},
        // A shortfall comes from the stretching items first, never below a minimum.
        AxisCase{"shrink by stretch",
                 {{10, 50, kInf, 1}, {40, 50, kInf, 0}},
                 80,
                 0,
                 Alignment::Stretch,
                 {{10, 30}, {40, 50}}},
        AxisCase{"shrink to minima",
                 {{10, 50, kInf, 1}, {40, 50, kInf, 0}},
                 40,
                 0,
                 Alignment::Stretch,
                 {{10, 10}, {20, 40}}},
        AxisCase{"overflow past minima",
                 {{30, 50, kInf, 1}, {40, 50, kInf, 1}},
                 50,
                 0,
                 Alignment::Stretch,
                 {{10, 30}, {40, 40}}},
        // A preferred size outside its limits is brought within them.
        AxisCase{"preferred clamped",
                 {{25, 10, 40, 0}, {0, 90, 40, 0}},
                 200,
                 0,
                 Alignment::Start,
                 {{10, 25}, {35, 40}}},
        // The caption and key caps of a control row: caption stretch 1 takes what the fixed
        // caps leave after 12 of spacing.
        AxisCase{"caption and caps",
                 {{60, 200, kInf, 1}, {58, 58, kInf, 0}},
                 300,
                 12,
                 Alignment::Stretch,
                 {{10, 230}, {252, 58}}}),
    [](const auto& info) {
      // GoogleTest takes letters, digits and underscores in a parameter's name, so the spaces and
      // commas are replaced: "no stretch, end" becomes "no_stretch__end". Names must still differ
      // after that, as duplicates are rejected. The cast matters because isalnum is undefined for
      // a negative char.
      std::string name = info.param.name;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// Solved into given segments, the items are solved as a list of as many as the segments hold:
// fewer segments solve the first items alone, more keep the rest as they were.
TEST(SolveAxisInto, SolvesAsManyItemsAsTheSegmentsHold) {
  // The first two items are those of the "stretch shares" case, so solving for two segments must
  // give that case's numbers. Had the third item counted, its size and a second gap would have
  // changed both shares.
  const std::vector<LayoutInfo> items{{0, 20, kInf, 1}, {0, 20, kInf, 3}, {10, 30, 40, 0}};
  std::vector<Segment> fewer(2);
  solve_axis(items, 10, 110, 10, Alignment::Stretch, fewer);
  EXPECT_EQ(fewer, (std::vector<Segment>{{10, 35}, {55, 65}}));

  // The value -1 marks segments not yet written; the solver has three items for four segments, so
  // the mark must survive in the last one.
  std::vector<Segment> more(4, Segment{-1, -1});
  solve_axis(items, 0, 200, 0, Alignment::Start, more);
  const std::vector<Segment> alone = solve_axis(items, 0, 200, 0, Alignment::Start);
  ASSERT_EQ(alone.size(), 3u);
  EXPECT_EQ(std::vector<Segment>(more.begin(), more.begin() + 3), alone);
  EXPECT_EQ(more[3], (Segment{-1, -1})) << "a segment past the items stays as it was";
}

TEST(BoxConstraints, AlongAndAcross) {
  // Along the axis the sizes add up, plus 4 for the one gap and 6 of padding; one unbounded
  // maximum makes the sum unbounded. Across it the largest minimum counts, 10 + 6 = 16, and the
  // smallest maximum, 30 + 6 = 36. The larger preferred size, 40, is held to that maximum of 30,
  // hence 36 again, and the smaller stretch wins. Without items there is no gap, which leaves the
  // padding alone.
  std::vector<LayoutInfo> items{{10, 20, 30, 1}, {5, 40, kInf, 0}};
  EXPECT_EQ(along(items, 4, 6), (LayoutInfo{10 + 5 + 4 + 6, 20 + 40 + 4 + 6, kInf, 1}));
  EXPECT_EQ(across(items, 6), (LayoutInfo{16, 36, 36, 0}));
  EXPECT_EQ(along({}, 4, 6), (LayoutInfo{6, 6, kInf, 1}));
}

TEST(BoxConstraints, PlaceAcrossCentresAnItemWhoseMaximumIsSmaller) {
  // The item grows to its maximum of 20, past its preferred 10, within the 50 that start at 5.
  // Centred, that is 5 + (50 - 20) / 2 = 20; at the end, 5 + 50 - 20 = 35. An item whose minimum
  // of 30 exceeds the room of 20 keeps the 30 and runs over.
  EXPECT_EQ(place_across({0, 10, 20, 1}, 5, 50), (Segment{20, 20}));
  EXPECT_EQ(place_across({30, 10, kInf, 1}, 5, 20), (Segment{5, 30}));
  EXPECT_EQ(place_across({0, 10, 20, 1}, 5, 50, Alignment::Start), (Segment{5, 20}));
  EXPECT_EQ(place_across({0, 10, 20, 1}, 5, 50, Alignment::End), (Segment{35, 20}));
  EXPECT_EQ(place_across({30, 10, kInf, 1}, 5, 20, Alignment::End), (Segment{5, 30}))
      << "an item that overflows starts at the start whatever the alignment";
}

// A set width or height serves as minimum and maximum at once, so a box can neither stretch nor
// shrink this element. The tests rely on that for exact sums.
ElementPtr fixed(float width, float height) {
  auto element = make_rectangle();
  element->width.set(width);
  element->height.set(height);
  return element;
}

TEST(BoxLayout, PaddingSpacingAndStretchPlaceTheChildren) {
  Window window;
  window.resize(300, 100, 1);
  auto row = make_horizontal_box();
  row->box().padding.set({8, 4, 8, 4});
  row->box().spacing.set(6);
  auto a = make_rectangle();
  a->min_width.set(20);
  a->horizontal_stretch.set(2);
  auto b = make_rectangle();
  b->horizontal_stretch.set(1);
  auto c = fixed(40, 20);  // shorter than the row: centred across it
  row->add(a);
  row->add(b);
  row->add(c);
  window.root().add(row);
  ASSERT_TRUE(window.render());
  // Inner width 300 - 16 - 12 = 272; 40 fixed; 232 shared 2 : 1 (a from its minimum of 20).
  EXPECT_EQ(a->geometry(), (Rect{8, 4, 20 + (232 - 20) * 2.0f / 3, 92}));
  // b has no minimum, so it starts from 0 and gets a third of the 212 left after a's 20, about
  // 70.67.
  EXPECT_NEAR(b->geometry().width, (232 - 20) / 3.0f, 1e-3);
  // The fixed item ends at the right padding: 300 - 8 - 40 = 252. Across the row it is centred in
  // the 92 between the paddings, 4 + (92 - 20) / 2 = 40.
  EXPECT_EQ(c->geometry(), (Rect{252, 40, 40, 20}));
  row->box().cross_alignment.set(Alignment::Start);
  ASSERT_TRUE(window.render());
  EXPECT_EQ(c->geometry(), (Rect{252, 4, 40, 20})) << "at the top, inside the padding";
  row->box().cross_alignment.set(Alignment::End);
  ASSERT_TRUE(window.render());
  // The end is the inner edge of the bottom padding: 100 - 4 - 20 = 76.
  EXPECT_EQ(c->geometry(), (Rect{252, 76, 40, 20}));
}

// No window is needed here, since the constraints can be asked of a tree that was never shown.
// Down the column they sum to 70. Across it the narrowest maximum, 50 + 10 = 60, lies below the
// widest minimum, 70 + 10 = 80, and is raised to it.
TEST(BoxLayout, AVerticalBoxStacksAndReportsItsConstraints) {
  auto column = make_vertical_box();
  column->box().spacing.set(10);
  column->box().padding.set(Padding::all(5));
  column->add(fixed(50, 20));
  column->add(fixed(70, 30));
  LayoutInfo vertical = layout_info(*column, Axis::Vertical);
  EXPECT_EQ(vertical.min, 5 + 20 + 10 + 30 + 5);
  EXPECT_EQ(vertical.max, vertical.min);
  LayoutInfo horizontal = layout_info(*column, Axis::Horizontal);
  EXPECT_EQ(horizontal.min, 80) << "the widest minimum plus padding";
  EXPECT_EQ(horizontal.max, 80) << "the narrowest maximum, never below the minimum";
}

TEST(BoxLayout, AColumnPlacesNarrowItemsByItsCrossAlignment) {
  Window window;
  window.resize(100, 100, 1);
  auto column = make_vertical_box();
  column->box().padding.set(Padding::all(5));
  auto item = fixed(40, 20);
  column->add(item);
  window.root().add(column);
  // The padding leaves 90 for an item of 40: centred at 5 + 25 = 30, at the start 5, at the end 5
  // + 90 - 40 = 55.
  const std::pair<Alignment, float> cases[] = {
      {Alignment::Center, 30}, {Alignment::Start, 5}, {Alignment::End, 55}};
  for (auto [alignment, x] : cases) {
    column->box().cross_alignment.set(alignment);
    ASSERT_TRUE(window.render());
    EXPECT_EQ(item->geometry().x, x);
  }
}

TEST(BoxLayout, AWrappedCaptionsHeightFollowsItsWidth) {
  auto caption =
      make_text("Positional effects place each sound of the scene around the listener as it moves");
  caption->text().wrap.set(Wrap::WordWrap);
  caption->text().font_size.set(13);
  // The line is measured with size 13, the size set on the caption above; with another size the
  // heights below could not be compared to it.
  float line = TextEngine::current().measure({FontFamily::Sans, 13, 400}, "x").line_height;
  float wide = height_for_width(*caption, 2000);
  float narrow = height_for_width(*caption, 150);
  EXPECT_FLOAT_EQ(wide, line);
  EXPECT_GE(narrow, 3 * line);
  // The remainder is zero only if the height is a whole number of lines, so a wrapped text may not
  // add a fraction of one.
  EXPECT_FLOAT_EQ(std::fmod(narrow, line), 0) << "whole lines";

  // In a row beside a fixed switch, the row's height follows the width the caption is left.
  auto row = make_horizontal_box();
  row->box().spacing.set(16);
  row->add(caption);
  row->add(fixed(40, 20));
  EXPECT_FLOAT_EQ(height_for_width(*row, 2000), std::max(line, 20.0f));
  // Taking the gap of 16 and the switch's 40 from this width leaves the caption the 150 it was
  // measured at above, so the row must be exactly as high as the caption was then.
  EXPECT_FLOAT_EQ(height_for_width(*row, 150 + 16 + 40), narrow);
}

TEST(BoxLayout, AWrappingRowStacksItsItemsOnlyWhileTooNarrowForThemSideBySide) {
  Window window;
  auto row = make_horizontal_box();
  row->box().padding.set(Padding::all(4));
  row->box().spacing.set(16);
  row->box().wraps.set(true);
  row->box().wrap_spacing.set(6);
  auto grows = make_rectangle();  // a caption's part: at least 100, as wide as it may be
  grows->min_width.set(100);
  grows->min_height.set(20);
  grows->vertical_stretch.set(0);
  auto fixed_one = fixed(80, 30);
  row->add(grows);
  row->add(fixed_one);
  window.root().add(row);
  // A row that may wrap can shrink until its widest item alone fits, 108, yet it still prefers
  // 204, the width at which both items stand side by side.
  LayoutInfo horizontal = layout_info(*row, Axis::Horizontal);
  EXPECT_EQ(horizontal.min, 8 + 100) << "its widest item's minimum";
  EXPECT_EQ(horizontal.preferred, 8 + 100 + 16 + 80) << "side by side";
  struct Case {
    float width;
    Rect grows, fixed_one;
    float height;
  };
  // The switch lies exactly at 204 = 8 + 100 + 16 + 80. At 300 the growing item takes 300 - 8 - 16
  // - 80 = 196, and the shorter item is stretched to the height of 30. At 203 the row stacks: each
  // item has a line of its own, the growing one is 203 - 8 = 195 wide, and the gap between lines
  // is the wrap spacing of 6, not 16. At 108 the growing item is down to its minimum.
  const Case cases[] = {
      {204, {4, 4, 100, 30}, {120, 4, 80, 30}, 38},  // just room side by side
      {300, {4, 4, 196, 30}, {216, 4, 80, 30}, 38},
      {203, {4, 4, 195, 20}, {4, 30, 80, 30}, 4 + 20 + 6 + 30 + 4},  // stacked, at the start
      {108, {4, 4, 100, 20}, {4, 30, 80, 30}, 64},
  };
  for (const Case& c : cases) {
    // The row has no width of its own and fills the window, so the window's width is what decides
    // whether it wraps.
    window.resize(static_cast<std::uint32_t>(c.width), 200, 1);
    row->height.set(std::nullopt);  // what it asks for, not what it was given
    row->height.set(height_for_width(*row, c.width));
    ASSERT_TRUE(window.render());
    EXPECT_EQ(row->geometry().height, c.height) << c.width;
    EXPECT_EQ(grows->geometry(), c.grows) << c.width;
    EXPECT_EQ(fixed_one->geometry(), c.fixed_one) << c.width;
  }
  // Without wrapping the minimum jumps from 108 to 204, because the items can no longer leave the
  // line.
  row->box().wraps.set(false);
  EXPECT_EQ(layout_info(*row, Axis::Horizontal).min, 8 + 100 + 16 + 80) << "a plain row";
}

TEST(BoxLayout, TextReportsNaturalAndUnbreakableWidths) {
  auto caption = make_text("Hold to rewind");
  caption->text().wrap.set(Wrap::WordWrap);
  auto& engine = TextEngine::current();
  // The default font stands for the caption's, which was left unset; the widths agree only while
  // both defaults are the same.
  Font font;
  LayoutInfo info = layout_info(*caption, Axis::Horizontal);
  EXPECT_FLOAT_EQ(info.preferred, engine.measure(font, "Hold to rewind").natural_width);
  // A wrapping text can break between words but not inside one, so its minimum is its widest word.
  EXPECT_FLOAT_EQ(info.min, engine.measure(font, "rewind").natural_width);
  caption->text().wrap.set(Wrap::NoWrap);
  caption->text().overflow.set(Overflow::Elide);
  EXPECT_EQ(layout_info(*caption, Axis::Horizontal).min, 0) << "elided text can shrink to nothing";
}

// An unwrapped text is one line more than its mandatory breaks, whichever they are, and a text
// without any is one line, past ASCII too.
TEST(BoxLayout, AnUnwrappedTextIsAsManyLinesAsItsBreaksMake) {
  struct Case {
    const char* name;
    std::string text;
    int lines;
  };
  // The carriage return and line feed pair must count once, giving two lines and not three, while
  // a break at the very end still opens an empty line. When adding a text, remember that a hex
  // escape swallows the hex digits after it: a word starting with a to f needs a separate literal.
  const std::vector<Case> cases{
      {"plain", "Hold to rewind", 1},
      {"empty", "", 1},
      {"past ASCII without a break", "Caf\xC3\xA9 \xE2\x80\x94 na\xC3\xAFve", 1},
      {"line feed", "one\ntwo", 2},
      {"carriage return", "one\rtwo", 2},
      {"carriage return and line feed as one", "one\r\ntwo", 2},
      {"vertical tab", "one\vtwo", 2},
      {"form feed", "one\ftwo", 2},
      {"next line", "one\xC2\x85two", 2},
      {"line separator", "one\xE2\x80\xA8two", 2},
      {"paragraph separator", "one\xE2\x80\xA9two", 2},
      {"two breaks in a row", "one\n\ntwo", 3},
      {"a break at the end", "one\n", 2},
  };
  const float line = TextEngine::current().measure(Font{}, "x").line_height;
  for (const Case& c : cases) {
    auto text = make_text(c.text);
    text->text().wrap.set(Wrap::NoWrap);
    const LayoutInfo info = layout_info(*text, Axis::Vertical);
    EXPECT_FLOAT_EQ(info.preferred, line * static_cast<float>(c.lines)) << c.name;
    // A text that does not wrap cannot give up height, so its minimum equals its preferred height.
    EXPECT_FLOAT_EQ(info.min, info.preferred) << c.name;
  }
}

TEST(BoxLayout, SlotChildrenAreTheBoxsItems) {
  Window window;
  window.resize(200, 40, 1);
  // The conditional's lambda holds a copy of this property, so the test relies on copies sharing
  // one value: setting it here must show or hide the item.
  Property<bool> shown(false);
  auto row = make_horizontal_box();
  row->box().spacing.set(10);
  row->add(fixed(30, 40));
  row->add(make_conditional([=] { return shown.get(); }, [] { return fixed(50, 40); }));
  auto last = fixed(20, 40);
  row->add(last);
  row->box().alignment.set(Alignment::Start);
  window.root().add(row);
  ASSERT_TRUE(window.update(0));
  EXPECT_EQ(last->geometry().x, 40) << "an absent conditional takes no space and no spacing";
  shown.set(true);
  ASSERT_TRUE(window.update(1));
  // The shown item adds its 50 and one more gap: 30 + 10 + 50 + 10 = 100. The row starts at the
  // window's left edge, so the window position is the same.
  EXPECT_EQ(last->geometry().x, 100);
  EXPECT_EQ(last->window_geometry().x, 100);
}

// The stretch found without measuring is the one the full query gives, both ways, over boxes
// of boxes, slots, texts, set stretches and empty boxes.
TEST(BoxLayout, TheStretchAloneIsTheFullQuerysStretch) {
  // An empty optional leaves that stretch unset, so the element answers with what its type or its
  // children give. The element is returned so that the call can stand inside add().
  auto stretched = [](ElementPtr e, std::optional<float> horizontal,
                      std::optional<float> vertical) {
    if (horizontal) e->horizontal_stretch.set(*horizontal);
    if (vertical) e->vertical_stretch.set(*vertical);
    return e;
  };
  auto row = make_horizontal_box();
  row->add(stretched(make_text("a caption"), 0, std::nullopt));
  row->add(stretched(make_group(), 3, 2));
  auto slot = make_slot();
  slot->add(stretched(make_vertical_box(), std::nullopt, 5));
  slot->add(make_text("wrapped words"));
  row->add(slot);
  auto column = make_vertical_box();
  column->add(row);
  column->add(stretched(make_rectangle(), 0, 0));
  column->add(make_vertical_box());  // empty
  auto wrapping = make_horizontal_box();
  wrapping->box().wraps.set(true);
  wrapping->add(stretched(make_text("x"), 4, 0.5f));
  wrapping->add(stretched(make_text("y"), 2, 0));
  column->add(wrapping);
  // This local hides the helper function of the same name for the rest of the test. Its own
  // stretch of 7 is set against a child with 0, to show which of the two counts.
  auto fixed = stretched(make_vertical_box(), 7, std::nullopt);
  fixed->add(stretched(make_group(), 0, 0));
  column->add(fixed);
  // Besides the named boxes the list holds the box inside the slot, which has a vertical stretch
  // of its own, and the empty column, the third child, which has no items to take a stretch from.
  const std::vector<Element*> elements = {column.get(),   row.get(),   slot->children()[0].get(),
                                          wrapping.get(), fixed.get(), column->children()[2].get()};
  for (Element* e : elements) {
    for (Axis axis : {Axis::Horizontal, Axis::Vertical}) {
      EXPECT_FLOAT_EQ(layout_stretch(*e, axis), layout_info(*e, axis).stretch)
          << (axis == Axis::Horizontal ? "across " : "down ") << (e - elements[0]);
    }
  }
  // Along its axis a row takes the largest stretch of its items. Across it, as for the wrapping
  // row next, the smallest counts: 0 out of 0.5 and 0.
  EXPECT_FLOAT_EQ(layout_stretch(*row, Axis::Horizontal), 3) << "its items' largest";
  EXPECT_FLOAT_EQ(layout_stretch(*wrapping, Axis::Vertical), 0) << "its items' smallest";
  EXPECT_FLOAT_EQ(layout_stretch(*fixed, Axis::Horizontal), 7) << "its own";
}

TEST(FreeLayout, UnsetSizesFillTheParentAndBindingsSeeSolvedBoxes) {
  Window window;
  window.resize(120, 80, 2);
  auto panel = make_rectangle();
  panel->x.set(10);
  panel->y.set(5);
  auto highlight = make_rectangle();
  // The highlight reaches 8 beyond its row on each side, as the toggle row's does.
  highlight->x.set(-8);
  // The binding captures a plain pointer: the panel holds the highlight, so an owning handle in
  // here would make a cycle that keeps both alive.
  highlight->width.bind([p = panel.get()] { return std::optional(p->geometry().width + 16); });
  panel->add(highlight);
  window.root().add(panel);
  ASSERT_TRUE(window.render());
  // The window is 120 by 80 physical at scale 2, thus 60 by 40 logical. Being moved to 10, 5 does
  // not shrink the panel, which keeps the parent's full size.
  EXPECT_EQ(panel->geometry(), (Rect{10, 5, 60, 40})) << "logical size is physical / scale";
  EXPECT_EQ(highlight->geometry(), (Rect{-8, 0, 76, 40}));
  // The window position adds up the parents' offsets: 10 - 8 = 2 across and 5 + 0 = 5 down.
  EXPECT_EQ(highlight->window_geometry(), (Rect{2, 5, 76, 40}));
}

TEST(FreeLayout, ABindingToALaterSiblingsSolvedBoxSettlesInOneRender) {
  Window window;
  window.resize(100, 100, 1);
  auto follower = make_rectangle();
  auto leader = make_rectangle();
  leader->x.set(20);
  leader->width.bind([&window] { return std::optional(window.width().get() / 2); });
  follower->width.bind([l = leader.get()] { return std::optional(l->geometry().width); });
  // The follower is added first and so comes before the leader whose box it reads. That order
  // makes the test: the width it needs is settled later in the same pass.
  window.root().add(follower);
  window.root().add(leader);
  ASSERT_TRUE(window.render());
  EXPECT_EQ(follower->geometry().width, 50);
  // No further frame may be asked for; otherwise the follower would have been one frame late.
  EXPECT_FALSE(window.redraw_requested());
  window.resize(60, 100, 1);
  ASSERT_TRUE(window.render());
  EXPECT_EQ(follower->geometry().width, 30);
}

// The window lays the tree out again only while a size the last pass read moved under it.
TEST(FreeLayout, TheTreeIsLaidOutAgainOnlyWhileASizeItReadMoved) {
  Window window;
  window.resize(100, 100, 1);
  auto follower = make_rectangle();
  auto leader = make_rectangle();
  leader->width.bind([&window] { return std::optional(window.width().get() / 2); });
  follower->width.bind([l = leader.get()] { return std::optional(l->geometry().width); });
  window.root().add(follower);
  window.root().add(leader);
  struct Step {
    const char* name;
    std::function<void()> change;
    // How many layout passes the step's render is expected to add, not a running total.
    std::uint64_t passes;
  };
  // The steps share one window and build on each other, so their order matters. Where the leader
  // moves, from nothing to 50 or from 50 to 30, the follower has read an old box and a second pass
  // is due. The follower's own height moves nothing that was read, so one pass will do.
  const Step steps[] = {
      {"the first frame: the leader's box moves under the follower", [] {}, 2},
      {"nothing changed", [] {}, 0},
      {"the follower's own height", [&] { follower->height.set(10); }, 1},
      {"a narrower window", [&] { window.resize(60, 100, 1); }, 2},
  };
  for (const Step& step : steps) {
    step.change();
    // Read after the change and before the render, so that the difference covers the render alone.
    const std::uint64_t before = window.layout_passes();
    ASSERT_TRUE(window.render());
    EXPECT_EQ(window.layout_passes() - before, step.passes) << step.name;
    EXPECT_EQ(follower->geometry().width, window.width().peek() / 2) << step.name;
  }
}

// A reader of an element's solved box turns dirty when a layout moves the box, whether the box
// was read before its first move or not, and for nothing else: not a layout that gives it the
// same box, nor a change of the element's own look or lengths that leaves the box where it is.
TEST(FreeLayout, AReaderOfASolvedBoxFollowsItsMovesOnly) {
  Window window;
  window.resize(100, 100, 1);
  auto box = make_rectangle();
  auto other = make_rectangle();
  box->width.set(40);
  box->height.set(20);
  window.root().add(box);
  window.root().add(other);
  // Stands in for a binding: what evaluate() reads becomes its dependency, and dirty() then tells
  // whether one of these moved.
  graph::Node reader;
  Rect seen;
  const auto read = [&] { reader.evaluate([&] { seen = box->geometry(); }); };
  struct Step {
    const char* name;
    std::function<void()> change;
    bool moves;
    Rect expected;
  };
  // Each step starts from the box the step before it left, which is why the second colour change
  // expects the box at 5.
  const Step steps[] = {
      {"another element changes", [&] { other->width.set(30); }, false, {0, 0, 40, 20}},
      {"its own colour",
       [&] { box->rectangle().background.set(Color::argb(0xFF00FF00)); },
       false,
       {0, 0, 40, 20}},
      {"its own opacity", [&] { box->opacity.set(0.5f); }, false, {0, 0, 40, 20}},
      {"a stated length equal to its box",
       [&] { box->preferred_width.set(40); },
       false,
       {0, 0, 40, 20}},
      {"a layout moves it to the right", [&] { box->x.set(5); }, true, {5, 0, 40, 20}},
      {"its own colour again",
       [&] { box->rectangle().background.set(Color::argb(0xFF0000FF)); },
       false,
       {5, 0, 40, 20}},
      {"a layout moves it down", [&] { box->y.set(7); }, true, {5, 7, 40, 20}},
      {"a layout makes it wider", [&] { box->width.set(50); }, true, {5, 7, 50, 20}},
  };
  ASSERT_TRUE(window.render());
  read();
  EXPECT_EQ(seen, (Rect{0, 0, 40, 20})) << "the first layout's box, read after it";
  for (const Step& step : steps) {
    step.change();
    ASSERT_TRUE(window.render());
    // Dirtiness has to be checked before read(), since evaluating makes the node clean again.
    // Without the read() that follows, a step that moves the box would leave the node dirty for
    // the next step, which expects it clean.
    EXPECT_EQ(reader.dirty(), step.moves) << step.name;
    read();
    EXPECT_EQ(seen, step.expected) << step.name;
  }
}

// A binding that asks a layout question within a pass gets the pass's answer, and follows it
// when a later pass moves it: a row's width, asked after its column asked it.
TEST(LayoutResults, ABindingOverALayoutAnswerFollowsItWhenItMoves) {
  Window window;
  window.resize(400, 100, 1);
  auto column = make_vertical_box();
  auto row = make_horizontal_box();
  auto words = make_text("Mono");
  row->add(words);
  auto underline = make_rectangle();
  // The underline is a later item of the same column, so the column has already asked the row for
  // its width when this binding asks again.
  underline->width.bind(
      [r = row.get()] { return std::optional(layout_info(*r, Axis::Horizontal).preferred); });
  underline->height.set(2);
  column->add(row);
  column->add(underline);
  window.root().add(column);
  // The first text is the one the row was built with and gives the starting point; after it the
  // answer has to follow a longer word and then a shorter one.
  const std::string texts[] = {"Mono", "Binaural", "Stereo"};
  for (const std::string& text : texts) {
    words->text().text.set(text);
    ASSERT_TRUE(window.render());
    const float wanted =
        graph::untracked([&] { return layout_info(*row, Axis::Horizontal).preferred; });
    EXPECT_FLOAT_EQ(underline->geometry().width, wanted) << text;
  }
}

// A binding over an element's own solved width moves an answer that nothing placed reads (its
// holder's size rules are its own): the tree is laid out once, and the box still gets the
// padding of its final width.
TEST(LayoutResults, AnAnswerThatMovedUnreadTakesNoSecondPass) {
  Window window;
  window.resize(300, 100, 1);
  auto row = make_horizontal_box();
  auto holder = make_group();
  // With minimum, preferred size and maximum all stated, the holder does not ask its content how
  // wide to be. The unbounded maximum still lets the row stretch it to the full 300.
  holder->min_width.set(40);
  holder->preferred_width.set(40);
  holder->max_width.set(kUnbounded);
  auto inner = make_vertical_box();
  inner->box().cross_alignment.set(Alignment::Start);
  Element* self = holder.get();
  inner->box().padding.bind([self] {
    // The padding depends on the width that layout gives the holder, so it is known only once the
    // holder is placed: 0 before the first pass, 300 / 10 = 30 after it.
    const float inset = self->geometry().width / 10;
    return Padding{inset, 0, inset, 0};
  });
  auto item = fixed(10, 10);
  inner->add(item);
  holder->add(inner);
  row->add(holder);
  window.root().add(row);
  const std::uint64_t before = window.layout_passes();
  ASSERT_TRUE(window.render());
  EXPECT_EQ(window.layout_passes() - before, 1u);
  EXPECT_FLOAT_EQ(holder->geometry().width, 300);
  // The inset of the final width, reached within the single pass counted above.
  EXPECT_FLOAT_EQ(item->geometry().x, 30);
}

// A plain element asks for what its unsized children ask for; a child whose bound width turns
// set or unset changes what it asks, frame after frame.
TEST(LayoutResults, AHolderFollowsAChildWhoseBoundWidthTurnsSetOrUnset) {
  Window window;
  window.resize(400, 100, 1);
  auto row = make_horizontal_box();
  row->box().alignment.set(Alignment::Start);
  auto holder = make_group();
  // Without stretch, and with the row aligned to its start, the holder is given just the width it
  // asks for, so its box shows the answer directly.
  holder->horizontal_stretch.set(0);
  auto words = make_text("Positional effects");
  Property<bool> sized(false);
  words->width.bind([sized] { return sized.get() ? std::optional(50.0f) : std::nullopt; });
  holder->add(words);
  row->add(holder);
  window.root().add(row);
  const float natural = TextEngine::current()
                            .measure({FontFamily::Sans, 13, 400}, "Positional effects")
                            .natural_width;
  // Each state comes twice, so the answer has to change in both directions and not merely once.
  for (bool set : {false, true, false, true}) {
    sized.set(set);
    ASSERT_TRUE(window.render());
    // The second render follows no change and must keep the result; an answer that flipped between
    // frames would show here.
    ASSERT_TRUE(window.render());
    // A child with a set width asks nothing of its holder, which then shrinks to 0; with the width
    // unset the text's natural width counts.
    EXPECT_FLOAT_EQ(holder->geometry().width, set ? 0.0f : natural) << set;
  }
}

// Every element's answers are kept from pass to pass while nothing they read moves: after each
// change the tree is placed as a tree built with the change from the start.
struct KeptTree {
  ElementPtr column = make_vertical_box();
  ElementPtr row = make_horizontal_box();
  ElementPtr label = make_text("Volume");
  ElementPtr caption = make_text(
      "Sound comes from where its source is on the screen, and follows it as it moves about");
  ElementPtr swatch = fixed(30, 12);
  ElementPtr holder = make_group();
  ElementPtr holder_text = make_text("Stereo");
  // Sized by solved boxes, as a focus frame is: its width follows its holder's, and is set only
  // while the caption wraps onto more than one line; unset, it asks for 120.
  ElementPtr frame = make_rectangle();
  KeptTree() {
    frame->x.set(-2);
    frame->min_width.set(120);
    // The caption comes after the row in the column, so the frame reads a height that the same
    // pass may still change. When the caption drops to one line, the width turns unset and the
    // minimum of 120 counts in the holder's answer.
    frame->width.bind([this] {
      return caption->geometry().height > 20 ? std::optional(holder->geometry().width + 4)
                                             : std::nullopt;
    });
    holder->add(frame);
    caption->text().wrap.set(Wrap::WordWrap);
    caption->vertical_stretch.set(0);  // as high as its lines
    row->box().spacing.set(6);
    row->add(label);
    row->add(swatch);
    holder->add(holder_text);
    row->add(holder);
    column->add(row);
    column->add(caption);
  }
  // The tree's elements, parents before their children.
  std::vector<const Element*> all() const {
    std::vector<const Element*> found{column.get()};
    // The list grows while it is walked, so the loop goes by index: push_back may move the storage
    // and would break an iterator. Level by level this gives the same order for two trees of the
    // same build.
    for (std::size_t i = 0; i < found.size(); ++i)
      for (const ElementPtr& child : found[i]->children()) found.push_back(child.get());
    return found;
  }
};

TEST(LayoutResults, KeptAnswersFollowEveryChangeAsAFreshTreeWould) {
  struct Case {
    const char* name;
    std::function<void(KeptTree&)> change;
    // The default is the width the kept window starts with, so a case that does not state one
    // resizes to the same size and tests its change alone.
    float window_width = 240;
  };
  // The changes go through the tree's named parts, and the same function is applied to both trees.
  // Indices refer to the order of adding: child 1 of the row is the swatch.
  const Case cases[] = {
      {"a leaf's text", [](KeptTree& t) { t.label->text().text.set("Master volume"); }},
      {"a wrapping text, and the frame unset within the pass",
       [](KeptTree& t) { t.caption->text().text.set("Short"); }},
      {"a leaf's font size", [](KeptTree& t) { t.label->text().font_size.set(20); }},
      {"a text that stops wrapping", [](KeptTree& t) { t.caption->text().wrap.set(Wrap::NoWrap); }},
      {"a leaf's width", [](KeptTree& t) { t.swatch->width.set(70); }},
      {"a leaf's least width", [](KeptTree& t) { t.label->min_width.set(90); }},
      {"a leaf's height", [](KeptTree& t) { t.swatch->height.set(40); }},
      {"a leaf's stretch", [](KeptTree& t) { t.label->horizontal_stretch.set(3); }},
      {"a child given to a leaf", [](KeptTree& t) { t.swatch->add(fixed(90, 50)); }},
      {"a filling child given to a leaf",
       [](KeptTree& t) { t.label->add(make_text("A longer line")); }},
      {"a leaf taken away", [](KeptTree& t) { t.row->remove(1); }},
      {"a holder's text", [](KeptTree& t) { t.holder_text->text().text.set("Binaural output"); }},
      {"a new item", [](KeptTree& t) { t.row->add(fixed(25, 25)); }},
      {"a narrower window", [](KeptTree&) {}, 120},
  };
  for (const Case& c : cases) {
    Window kept_window;
    kept_window.resize(240, 200, 1);
    KeptTree kept;
    kept_window.root().add(kept.column);
    // This render before the change is what fills the kept answers; without it both trees would be
    // laid out for the first time and the comparison would prove nothing.
    ASSERT_TRUE(kept_window.render());
    c.change(kept);
    kept_window.resize(static_cast<std::uint32_t>(c.window_width), 200, 1);
    ASSERT_TRUE(kept_window.render());

    Window fresh_window;
    fresh_window.resize(static_cast<std::uint32_t>(c.window_width), 200, 1);
    KeptTree fresh;
    // The change is made before the fresh tree has ever been laid out, so no answer from before it
    // can exist.
    c.change(fresh);
    fresh_window.root().add(fresh.column);
    ASSERT_TRUE(fresh_window.render());

    const auto kept_elements = kept.all(), fresh_elements = fresh.all();
    // The loop below indexes both lists by the first, so they must be equally long.
    ASSERT_EQ(kept_elements.size(), fresh_elements.size()) << c.name;
    for (std::size_t i = 0; i < kept_elements.size(); ++i)
      EXPECT_EQ(kept_elements[i]->geometry(), fresh_elements[i]->geometry())
          << c.name << ", element " << i;
  }
}

// What a random tree's element is made of, so that a tree changed as it stands can be built anew.
struct Shape {
  // The order matters: RandomTrees::tree() picks one of the first four values by number for an
  // element with children. A new container kind belongs before Text, and the count there has to
  // grow with it.
  enum Kind { Row, WrappingRow, Column, Group, Text, Block } kind = Block;
  std::string text;
  bool wrapped = false;
  std::optional<float> width, min_width, stretch;
  std::vector<Shape> children;
};

// Builds the element and then its children in the order of the shape, so that child i of the one
// is child i of the other; walk() depends on this.
ElementPtr build(const Shape& shape) {
  ElementPtr element;
  switch (shape.kind) {
    case Shape::Row:
      element = make_horizontal_box();
      break;
    case Shape::WrappingRow:
      element = make_horizontal_box();
      element->box().wraps.set(true);
      break;
    case Shape::Column:
      element = make_vertical_box();
      break;
    case Shape::Group:
      element = make_group();
      break;
    case Shape::Text:
      element = make_text(shape.text);
      if (shape.wrapped) element->text().wrap.set(Wrap::WordWrap);
      break;
    case Shape::Block:
      element = make_rectangle();
      element->height.set(10);
      break;
  }
  // The optionals are passed on as they are: an empty one leaves the length unset, just as the
  // random steps do when they take a value away.
  element->width.set(shape.width);
  element->min_width.set(shape.min_width);
  element->horizontal_stretch.set(shape.stretch);
  for (const Shape& child : shape.children) element->add(build(child));
  return element;
}

// Draws shapes from one generator, so a seed fixes the whole run: the first tree and the changes
// after it. The standard does not fix how a distribution uses the generator, so another standard
// library may give other trees for the same seed.
struct RandomTrees {
  std::mt19937 random;
  // Gives 0 to n - 1, each equally likely; n must be at least 1, as the range would be empty
  // otherwise.
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
  std::string words() {
    static const char* kWords[] = {"Sound", "a", "follows", "its", "source", "Binaural", "on"};
    std::string text = kWords[below(7)];
    // Adds up to five words to the first, one to six in total. The 7 here and above must match the
    // length of the list.
    for (int count = below(6); count > 0; --count) text += std::string(" ") + kWords[below(7)];
    return text;
  }
  // Text and wrapping are drawn for a block too, where build() ignores them. A block gets a width
  // of 10 to 69, since it has no content to take one from.
  Shape leaf() {
    Shape shape;
    shape.kind = below(2) ? Shape::Text : Shape::Block;
    shape.text = words();
    shape.wrapped = below(2);
    if (shape.kind == Shape::Block) shape.width = float(10 + below(60));
    return shape;
  }
  // Ends in a leaf at depth 0, and before that one time in four; otherwise it makes a container
  // with one to four children, each a level less deep. The recursion therefore stops after at most
  // depth levels of containers.
  Shape tree(int depth) {
    if (depth == 0 || below(4) == 0) return leaf();
    Shape shape;
    shape.kind = static_cast<Shape::Kind>(below(4));
    for (int count = 1 + below(4); count > 0; --count) shape.children.push_back(tree(depth - 1));
    return shape;
  }
};

// Goes through shape and element side by side, parents first, and pairs them by child index. Both
// must have the same children in the same order, so a change to one has to be made to the other as
// well.
void walk(Shape& shape, Element& element, std::vector<std::pair<Shape*, Element*>>& found) {
  found.push_back({&shape, &element});
  for (std::size_t i = 0; i < shape.children.size(); ++i)
    walk(shape.children[i], *element.children()[i], found);
}

// Random trees changed step after step, each step's layout checked against the same tree built
// anew: kept answers never outlive what they were found from.
TEST(LayoutResults, RandomChangesLayOutAsAFreshTreeWould) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    RandomTrees make{std::mt19937(seed)};
    Shape shape = make.tree(3);
    Window kept_window;
    std::uint32_t width = 300;
    kept_window.resize(width, 400, 1);
    ElementPtr kept = build(shape);
    kept_window.root().add(kept);
    ASSERT_TRUE(kept_window.render());
    for (int step = 0; step < 40; ++step) {
      // Collected anew for each step: adding or erasing a child can move the shapes in their
      // vector, which leaves the pointers of an earlier walk dangling.
      std::vector<std::pair<Shape*, Element*>> elements;
      walk(shape, *kept, elements);
      auto [part, element] = elements[static_cast<std::size_t>(make.below(int(elements.size())))];
      // Each change is written to the shape and to the live element, so that the shape can later
      // be built into the tree this one should equal. A step that does not suit the chosen element
      // changes nothing and is still compared.
      switch (make.below(7)) {
        case 0:
          if (part->kind != Shape::Text) break;
          part->text = make.words();
          element->text().text.set(part->text);
          break;
        case 1:
          part->width = make.below(2) ? std::optional(float(20 + make.below(80))) : std::nullopt;
          element->width.set(part->width);
          break;
        case 2:
          // The minimum can reach 89 while a set width may be as small as 20, so the two can
          // contradict each other; both trees must settle that alike.
          part->min_width = make.below(2) ? std::optional(float(make.below(90))) : std::nullopt;
          element->min_width.set(part->min_width);
          break;
        case 3:
          part->stretch = float(make.below(3));
          element->horizontal_stretch.set(part->stretch);
          break;
        case 4:
          // Texts are left without children here, but a block may get some. The new part is a leaf
          // or a container of leaves.
          if (part->kind == Shape::Text) break;
          part->children.push_back(make.tree(1));
          element->add(build(part->children.back()));
          break;
        case 5: {
          if (part->children.empty()) break;
          const std::size_t gone = static_cast<std::size_t>(make.below(int(part->children.size())));
          // The same index is taken out of both lists, which keeps the later siblings paired. The
          // root is no one's child, so it is never removed.
          part->children.erase(part->children.begin() + static_cast<std::ptrdiff_t>(gone));
          element->remove(gone);
          break;
        }
        case 6:
          // The width, 120 to 399, is kept outside the loop because the fresh window of this step
          // and of the later ones needs it too.
          width = static_cast<std::uint32_t>(120 + make.below(280));
          kept_window.resize(width, 400, 1);
          break;
      }
      ASSERT_TRUE(kept_window.render());

      Window fresh_window;
      fresh_window.resize(width, 400, 1);
      ElementPtr fresh = build(shape);
      fresh_window.root().add(fresh);
      ASSERT_TRUE(fresh_window.render());
      // Both trees are walked after the change with the same shape, so entry i is the same part in
      // each list.
      std::vector<std::pair<Shape*, Element*>> kept_now, fresh_now;
      walk(shape, *kept, kept_now);
      walk(shape, *fresh, fresh_now);
      // The first difference ends the test, since later steps would only build on the wrong
      // layout; the seed and step in the message are enough to run it again.
      for (std::size_t i = 0; i < kept_now.size(); ++i)
        ASSERT_EQ(kept_now[i].second->geometry(), fresh_now[i].second->geometry())
            << "seed " << seed << ", step " << step << ", element " << i;
    }
  }
}

}  // namespace
}  // namespace qel_toolkit
