/*
 * Checks a whole-number field with a range: typing, stepping with the arrow keys, linking to
 * another property, reporting its focus, accessibility and stored pictures. Edits by the user or
 * through accessibility are collected in `edits`; values set from code or through a link are not.
 * The typed text and the value can differ for a while, as when the field is empty, and the tests
 * follow when the value's text comes back.
 */
#include "qel_ui/widgets/number_box.h"

#include <climits>
#include <vector>

#include "panel_test.h"
#include "qel_toolkit/accessibility.h"

namespace qel_ui::widgets {
namespace number_box_test {
namespace {

using namespace qel_toolkit;

constexpr Rect kBox{20, 20, 160, 32};
constexpr float kCanvasWidth = 220, kCanvasHeight = 120;

class NumberBoxTest : public PanelTest {
 protected:
  // The range is set after the box is made, and the value follows its minimum. `edits` is cleared
  // because some tests call this once per case and must not see the previous box's entries.
  void make(int minimum = 0, int maximum = 100, float at_scale = 1) {
    box = make_number_box(pad_focus(window));
    box.minimum.set(minimum);
    box.maximum.set(maximum);
    edits.clear();
    box.edited.set([this](int n) { edits.push_back(n); });
    show(box.root, kBox, kCanvasWidth, kCanvasHeight, at_scale);
  }
  void focus_field() { ASSERT_TRUE(window.set_focus(*box.spin_box.field.root)); }
  std::string text() const { return box.spin_box.field.text.peek(); }

  NumberBox box;
  std::vector<int> edits;
};

TEST_F(NumberBoxTest, ItStartsAtItsMinimumAndFollowsALink) {
  make(-100, 30);
  EXPECT_EQ(box.value.peek(), -100);
  EXPECT_EQ(text(), "-100");
  Property<int> height(5);
  // The linked property's 5 wins over the box's -100, and later steps travel the other way, from
  // the box to the property.
  link(height, box.value);
  update();
  EXPECT_EQ(text(), "5");
  focus_field();
  key(Key::Up);
  // The step for this range is 1.3, so 5 becomes 6.3 and is kept as 6.
  EXPECT_EQ(height.peek(), 6) << "the user's step reaches the linked property";
  EXPECT_EQ(edits, std::vector<int>{6});
}

TEST_F(NumberBoxTest, TypingGoesThroughTheUpdateRule) {
  make(10, 100);
  focus_field();
  key(Key::Backspace);
  key(Key::Backspace);
  update();
  EXPECT_EQ(text(), "") << "an empty field stays empty";
  // Emptying the field does not touch the value, which keeps its last valid number.
  EXPECT_EQ(box.value.peek(), 10);
  type("1");
  EXPECT_EQ(box.value.peek(), 10) << "1 is below the minimum: dropped";
  // The text has to stay although 1 is refused, or nobody could type 12 in a range that starts at
  // 10.
  EXPECT_EQ(text(), "1");
  type("2");
  EXPECT_EQ(box.value.peek(), 12);
  EXPECT_EQ(edits, std::vector<int>{12}) << "reported once";
  // Passing through "1" and the empty text reports nothing, so `edits` still holds only 12 at the
  // end.
  key(Key::Backspace);
  key(Key::Backspace);
  type("-");
  update();
  EXPECT_EQ(text(), "12") << "a lone minus is not a number: the value's text is back";
  key(Key::End);
  key(Key::Backspace);
  key(Key::Backspace);
  update();
  EXPECT_EQ(text(), "");
  key(Key::Return);
  update();
  EXPECT_EQ(text(), "12") << "Enter restores the text";
  EXPECT_EQ(edits, std::vector<int>{12});
}

TEST_F(NumberBoxTest, StepsStayInRangeAndSaturate) {
  struct Case {
    int minimum, maximum, value;
    Key key;
    int after;
    std::vector<int> edits;
  } cases[] = {
      {0, 100, 100, Key::Up, 100, {}},
      {0, 100, 0, Key::Down, 0, {}},
      {0, 100, 50, Key::Up, 51, {51}},
      {0, INT_MAX, INT_MAX, Key::Up, INT_MAX, {INT_MAX}},  // saturates to the same value
      {INT_MIN, 0, INT_MIN, Key::Down, INT_MIN, {INT_MIN}},
      {0, 100, 300, Key::Up, 300, {}},  // a bound value outside the range stays
      {50, 10, 30, Key::Up, 30, {}},    // minimum above maximum
  };
  // A step that the range blocks reports nothing, while one that saturates at the int limits is
  // reported although the value stays the same. A value of 300 in 0 to 100 is neither stepped nor
  // pulled back into the range.
  for (const Case& c : cases) {
    make(c.minimum, c.maximum);
    box.value.set(c.value);
    update();
    focus_field();
    // The key counts as taken even when the value can't move.
    EXPECT_TRUE(key(c.key));
    EXPECT_EQ(box.value.peek(), c.after) << c.value;
    EXPECT_EQ(edits, c.edits) << c.value;
  }
}

TEST_F(NumberBoxTest, ItPublishesItsFocusInPadFocus) {
  make();
  // Both boxes share the window's one PadFocus, so the box that loses the focus and the one that
  // gains it write the same flag.
  NumberBox second = make_number_box(pad_focus(window));
  placed(second.root, 20, 70, 160, 32);
  window.root().add(second.root);
  update();
  PadFocus& pad = pad_focus(window);
  EXPECT_FALSE(pad.number_focused.peek());
  focus_field();
  EXPECT_TRUE(pad.number_focused.peek());
  key(Key::Tab);
  ASSERT_EQ(window.focused(), second.spin_box.field.root.get());
  // The losing box must not leave false behind after the gaining one has set true.
  EXPECT_TRUE(pad.number_focused.peek()) << "from one number box to another ends true";
  key(Key::Backtab);
  EXPECT_TRUE(pad.number_focused.peek());
  window.clear_focus();
  EXPECT_FALSE(pad.number_focused.peek());
}

TEST_F(NumberBoxTest, SizeAndAccessibility) {
  make(-100, 30);
  LayoutInfo across = layout_info(*box.root, Axis::Horizontal);
  LayoutInfo down = layout_info(*box.root, Axis::Vertical, 160.0f);
  EXPECT_EQ(across.min, kNumberBoxMinWidth);
  EXPECT_EQ(across.stretch, 1);
  EXPECT_EQ(down.min, kNumberBoxMinHeight);
  EXPECT_EQ(down.stretch, 0);
  auto tree = accessibility_tree(window);
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_EQ(tree[0].role, Role::SpinBox);
  EXPECT_EQ(tree[0].value, "-100");
  EXPECT_EQ(tree[0].value_minimum, "-100");
  EXPECT_EQ(tree[0].value_maximum, "30");
  // A hundredth of the range: 30 - (-100) is 130. One increment from -100 gives -98.7, which
  // becomes the -99 expected below.
  EXPECT_EQ(tree[0].value_step, "1.3");
  EXPECT_EQ(tree[0].label, "");
  EXPECT_TRUE(invoke(*box.root, Action::Increment));
  EXPECT_TRUE(invoke(*box.root, Action::SetValue, "-20"));
  EXPECT_EQ(edits, (std::vector<int>{-99, -20}));
}

// Adds the scale parameter to the same fixture, so make() and focus_field() work here as well.
class NumberBoxLookTest : public NumberBoxTest, public ::testing::WithParamInterface<float> {};

TEST_P(NumberBoxLookTest, EachStateMatchesItsGolden) {
  make(0, 100, GetParam());
  box.value.set(42);
  settle();
  expect_golden("number_box_idle");
  focus_field();
  settle();
  expect_golden("number_box_focused");
}

INSTANTIATE_TEST_SUITE_P(Scales, NumberBoxLookTest, ::testing::Values(1.0f, 2.0f));

}  // namespace
}  // namespace number_box_test
}  // namespace qel_ui::widgets
