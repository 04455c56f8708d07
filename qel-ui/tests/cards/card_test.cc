// The card frame and its rows: a card's height for a width from its cells, an absent cell's
// room, a row's columns and its control's place, the value group, and the pictures of a card
// with a caption, a value group and a slider row.

#include "qel_ui/cards/card.h"

#include <gtest/gtest.h>

#include "panel_test.h"
#include "qel_toolkit/layout.h"
#include "qel_toolkit/text.h"
#include "qel_ui/cards/slider_row.h"

namespace qel_ui::cards {
namespace card_test {
namespace {

using namespace qel_toolkit;
using widgets::near;
using widgets::over;
using widgets::PanelTest;

// A cell of a fixed height that does not stretch.
ElementPtr block(float height, float min_height = -1) {
  auto cell = make_rectangle();
  cell->rectangle().background.set(Color::argb(0x3060CDFF));
  cell->preferred_height.set(height);
  // A negative min_height means that none was given. The least height is then the height itself,
  // so the cell can be neither squeezed nor stretched.
  cell->min_height.set(min_height < 0 ? height : min_height);
  cell->max_height.set(height);
  cell->vertical_stretch.set(0);
  return cell;
}

// A text whose height depends on its width, for cells that must grow in a narrow card.
ElementPtr words(const std::string& text) {
  auto cell = make_text(text);
  cell->text().wrap.set(Wrap::WordWrap);
  return cell;
}

// Asks the text engine directly, so the expected heights do not come from the layout under test.
float text_height(float size, int weight, const std::string& text, float width) {
  return TextEngine::current().height_for_width({FontFamily::Sans, size, weight}, text, width);
}
// The caption counts as one line, whatever the card's width.
float caption_height(const std::string& title) {
  return TextEngine::current()
      .measure({FontFamily::Sans, kCardCaptionSize, kCardCaptionWeight}, title)
      .line_height;
}

constexpr const char* kLong =
    "A label long enough to wrap onto a few lines when the card is narrow";

// The sum is the cells, 26 of padding, 12 between neighbours and, with a caption, its line and 13
// around it. For the captioned card with 30, 1 and 20 that is 51 + 26 + 24 + 13 = 114 plus the
// caption's line.
TEST(CardHeight, IsTheFrameThePaddingTheGapsAndTheCellsAtTheContentWidth) {
  const struct {
    const char* name;
    bool caption;
    std::vector<float> blocks;  // fixed cells, then one wrapping text when `text`
    bool text;
    float width;
  } cases[] = {
      {"one cell, captioned", true, {30}, false, 300},
      {"three cells, captioned", true, {30, 1, 20}, false, 300},
      {"a wrapping cell, narrow", true, {32}, true, 160},
      {"a wrapping cell, wide", true, {32}, true, 500},
      {"no caption: no top padding and no gap", false, {30, 20}, false, 300},
  };
  for (const auto& c : cases) {
    Card card = make_card("Title", c.caption);
    float cells = 0;
    for (float h : c.blocks) {
      card.content->add(block(h));
      cells += h;
    }
    if (c.text) {
      card.content->add(words(kLong));
      // The text wraps at the content width, not at the card's: 132 in the card that is 160 wide.
      cells += text_height(13, 400, kLong, c.width - 28);
    }
    // The number of cells, counting the text if there is one; there is one gap fewer than cells.
    const auto n = static_cast<float>(c.blocks.size() + (c.text ? 1 : 0));
    const float frame = c.caption ? 6 + 7 + caption_height("Title") : 0;
    const float expected = frame + 26 + 12 * (n - 1) + cells;
    // The least height at this width and the height chosen for it must be the same, as none of
    // these cells can give way.
    EXPECT_FLOAT_EQ(layout_info(*card.root, Axis::Vertical, c.width).min, expected) << c.name;
    EXPECT_FLOAT_EQ(height_for_width(*card.root, c.width), expected) << c.name;
  }
}

// For the tests that need a window to place elements in; the heights above are worked out without
// one.
class CardLayout : public PanelTest {};

TEST_F(CardLayout, AnAbsentCellTakesItsSpacingWithIt) {
  // The condition below captures a copy of this property, yet setting the original later still
  // changes what the condition sees: copies share one value.
  Property<bool> present{true};
  Card card = make_card("Title", false);
  auto first = block(20), last = block(10);
  card.content->add(first);
  add_conditional_cell(
      card, [present] { return present.get(); }, [] { return block(30); });
  // Added after the conditional cell, so its position shows whether the absent cell still takes up
  // room.
  card.content->add(last);
  show(card.root, {0, 0, 300, 200}, 300, 200);
  EXPECT_FLOAT_EQ(height_for_width(*card.root, 300), 26 + 20 + 30 + 10 + 24);
  EXPECT_FLOAT_EQ(last->geometry().y, 12 + 20 + 12 + 30 + 12);
  present.set(false);
  update();
  // The height falls from 110 to 68, by the cell's 30 and one gap of 12. If the gap stayed behind,
  // it would be 80.
  EXPECT_FLOAT_EQ(height_for_width(*card.root, 300), 26 + 20 + 10 + 12);
  EXPECT_FLOAT_EQ(last->geometry().y, 12 + 20 + 12);
  // Every cell is 14 in and the content width across.
  EXPECT_EQ(last->geometry().x, 14);
  EXPECT_EQ(last->geometry().width, 300 - 28);
}

// A row in a holder of its width and of the height it asks for (or the one given).
struct PlacedRow {
  // Keeps the control beside its row, so that a test can read the geometry of both.
  Row row;
  ElementPtr control;
};
// The control's width is fixed by an equal least and preferred width. Its two heights are
// separate, so a test can see which of them the row gives it.
PlacedRow row_with(const std::string& label, float control_width, float control_min,
                   float control_preferred) {
  auto control = make_rectangle();
  control->preferred_width.set(control_width);
  control->min_width.set(control_width);
  control->min_height.set(control_min);
  control->preferred_height.set(control_preferred);
  return {make_row(label, control), control};
}

TEST_F(CardLayout, AWrappingLabelGrowsItsRowAndTheControlStaysCentred) {
  PlacedRow r = row_with(kLong, 80, 32, 32);
  const float width = 220;
  // The label gets what the control and the gap of 16 leave over: 220 - 16 - 80 = 124.
  const float label_width = width - 16 - 80;
  const float label_height = text_height(13, 400, kLong, label_width);
  // Without a wrapped label the row would be just as high as the control, and the centring below
  // would prove nothing.
  ASSERT_GT(label_height, 32) << "the label wraps past the control's height";
  EXPECT_FLOAT_EQ(height_for_width(*r.row.root, width), label_height);
  show(r.row.root, {0, 0, width, label_height}, width, 200);
  EXPECT_FLOAT_EQ(r.row.label->geometry().width, label_width);
  EXPECT_FLOAT_EQ(r.control->geometry().height, 32);
  EXPECT_FLOAT_EQ(r.control->geometry().y, (label_height - 32) / 2);
}

TEST_F(CardLayout, ARowLowerThanItsControlGivesTheControlItsMinimumAtTheTop) {
  PlacedRow r = row_with("Short", 80, 32, 40);
  // The row is given 20, less than the control's least height of 32. Centring would put the
  // control at -6; it has to start at 0 and reach past the bottom instead.
  show(r.row.root, {0, 0, 300, 20}, 300, 100);
  EXPECT_FLOAT_EQ(r.control->geometry().height, 32);
  EXPECT_FLOAT_EQ(r.control->geometry().y, 0);
  // The row asks for the control's height, its preferred one when free to.
  EXPECT_FLOAT_EQ(height_for_width(*r.row.root, 300), 40);
  EXPECT_FLOAT_EQ(layout_info(*r.row.root, Axis::Vertical, 300).min, 32);
}

TEST_F(CardLayout, SpareWidthGoesToTheLabelColumn) {
  for (float width : {300.0f, 500.0f}) {
    PlacedRow r = row_with("Short", 80, 32, 32);
    show(r.row.root, {0, 0, width, 32}, width, 100);
    // The 96 is the control's 80 and the gap of 16, so the label gets 204 at 300 and 404 at 500,
    // while the control stays 80 wide at the right end.
    EXPECT_FLOAT_EQ(r.row.label->geometry().width, width - 96) << width;
    EXPECT_FLOAT_EQ(r.row.control_column->geometry().x, width - 80) << width;
    EXPECT_FLOAT_EQ(r.row.control_column->geometry().width, 80) << width;
  }
}

TEST_F(CardLayout, TheValueGroupIsABoxOf104ThenTheUnitInAtLeast24) {
  for (const char* unit : {"%", "centimetres"}) {
    // The unit's column is as wide as its text but at least 24, so a short unit and a long one
    // test both sides of that limit.
    ValueGroup group = make_value_group(pad_focus(window), unit);
    const float unit_width = std::max(
        24.0f, TextEngine::current().measure({FontFamily::Sans, 12, 400}, unit).natural_width);
    LayoutInfo across = layout_info(*group.root, Axis::Horizontal);
    // The least width is 104 for the box, a gap of 8 and 24 for the unit, whatever its text. Only
    // the preferred width, 112 plus the unit's own, follows a long unit.
    EXPECT_FLOAT_EQ(across.min, 136) << unit;
    EXPECT_FLOAT_EQ(across.preferred, 112 + unit_width) << unit;
    PlacedRow holder{make_row("Distance", group.root), group.root};
    show(holder.row.root, {0, 0, 400, 40}, 400, 100);
    EXPECT_FLOAT_EQ(group.number.root->geometry().width, 104) << unit;
    EXPECT_FLOAT_EQ(group.unit->geometry().x, 112) << unit;
    EXPECT_FLOAT_EQ(group.unit->geometry().width, unit_width) << unit;
    EXPECT_GE(group.number.root->geometry().height, 30) << unit;
    EXPECT_FLOAT_EQ(group.root->geometry().x, 0) << unit;
    // The row gives the group its preferred width, so its column begins that far from the right
    // end at 400.
    EXPECT_FLOAT_EQ(holder.row.control_column->geometry().x, 400 - 112 - unit_width) << unit;
  }
}

TEST_F(CardLayout, TheCaptionAndTheBoxAreWhatAssistiveTechnologyReads) {
  Card card = make_card("Headset", true);
  // The control is a plain rectangle, which readers are not told about, so the list below has no
  // entry for it.
  card.content->add(make_row("Distance", block(32)).root);
  show(card.root, {16, 0, 300, 120}, 340, 140);
  std::vector<std::pair<Role, std::string>> read;
  for (const auto& node : accessibility_tree(window)) read.emplace_back(node.role, node.label);
  // The order is compared too: the caption, then the box under the same name, then what the box
  // holds.
  const std::vector<std::pair<Role, std::string>> expected = {
      {Role::Text, "Headset"}, {Role::GroupBox, "Headset"}, {Role::Text, "Distance"}};
  EXPECT_EQ(read, expected);
}

// A test card: caption, a value group row, a divider-free slider row.
TEST_F(CardLayout, ACardWithACaptionAValueGroupAndASliderRow) {
  // The picture is made at scale 1 and at scale 2 from a card built anew each time, with the
  // values set before it is shown.
  for (float at : {1.0f, 2.0f}) {
    Card card = make_card("Headset", true);
    ValueGroup group = make_value_group(pad_focus(window), "cm");
    group.number.value.set(180);
    group.number.maximum.set(2000);
    card.content->add(make_row("Screen distance", group.root).root);
    SliderRow slider = make_slider_row(pad_focus(window), "Music immersion", 0, 100, 5);
    slider.slider.value.set(70);
    slider.value_text.set("70%");
    card.content->add(slider.root);
    // The card gets exactly the height it asks for, so the picture has no spare room for the
    // layout to hand out.
    const float height = height_for_width(*card.root, 300);
    show(card.root, {10, 4, 300, height}, 320, height + 8, at);
    settle();
    expect_golden("card_value_and_slider");
    // The box's border on its left edge (the fill lies inside it) and its fill in the padding.
    const float box_top = 4 + 6 + caption_height("Headset") + 7;
    // Both points are 40 below the top of the box, away from its corners. One lies on the left
    // edge at 10, the other 4 further in, which is still short of the content at 14. The positions
    // are logical, so they hold at both scales.
    EXPECT_TRUE(near(at_logical(10, box_top + 40), over(kCardBorder)));
    EXPECT_TRUE(near(at_logical(10 + 4, box_top + 40), over(kCardFill)));
  }
}

}  // namespace
}  // namespace card_test
}  // namespace qel_ui::cards
