/*
 * Puts a slider with a focus ring into a test window and checks its values, its reports, its size
 * and its drawn pixels. The fixture builds the widget, records what it reports in two vectors and
 * shows it, and the tests then send keys, pointer events or accessibility actions and compare the
 * results. The ring is there only while the slider has the focus and the window's shared flag for
 * focus marks is set, so the input helpers set that flag before they pass an event on. The look
 * test repeats the pixel checks at two scales.
 */
#include "qel_ui/widgets/ring_slider.h"

#include <vector>

#include "panel_test.h"
#include "qel_toolkit/accessibility.h"

namespace qel_ui::widgets {
namespace ring_slider_test {
namespace {

using namespace qel_toolkit;

constexpr Rect kBox{30, 30, 200, 20};
// The ring reaches 6 beyond the box sideways and 3 up and down, so the 30 left around the box
// keeps it on the canvas.
constexpr float kCanvasWidth = 260, kCanvasHeight = 110;

class RingSliderTest : public PanelTest {
 protected:
  // Some tests call this several times; each call replaces the slider and empties both vectors, so
  // reports from an earlier part cannot leak into the next.
  void make(float at_scale = 1) {
    ring = make_ring_slider(pad_focus(window));
    changes.clear();
    releases.clear();
    ring.changed.set([this](float v) { changes.push_back(v); });
    ring.released.set([this](float v) { releases.push_back(v); });
    show(ring.root, kBox, kCanvasWidth, kCanvasHeight, at_scale);
  }
  // As the panel's window passes events on: a key press shows the focus marks, a pointer
  // press hides them.
  bool press_key(Key k) {
    pad_focus(window).shown.set(true);
    return key(k);
  }
  void press_pointer(float x, float y) {
    pad_focus(window).shown.set(false);
    press(x, y);
    release(x, y);
  }
  // Updates first, so that the slot reflects the latest focus and flag. The slot owns the element,
  // so the pointer is of no use once the ring is removed.
  Element* shown_ring() {
    update();
    auto& held = ring.ring_slot->children();
    return held.empty() ? nullptr : held.front().get();
  }

  RingSlider ring;
  std::vector<float> changes, releases;
};

TEST_F(RingSliderTest, ItPassesTheSlidersInterfaceThrough) {
  make();
  ring.minimum.set(10);
  ring.maximum.set(50);
  ring.step.set(5);
  EXPECT_EQ(ring.value.peek(), 10) << "the minimum until set";
  Property<float> volume(20);
  link(volume, ring.value);
  window.set_focus(*ring.slider.root);
  // One step of 5 takes 20 to 25. The press reports a change and letting the key go reports the
  // release, so each vector gets a single entry.
  EXPECT_TRUE(press_key(Key::Right));
  key(Key::Right, KeyEventKind::Released);
  EXPECT_EQ(volume.peek(), 25);
  EXPECT_EQ(changes, std::vector<float>{25});
  EXPECT_EQ(releases, std::vector<float>{25});
  press_key(Key::End);
  press_key(Key::Home);
  EXPECT_EQ(changes, (std::vector<float>{25, 50, 10}));
  volume.set(30);
  EXPECT_EQ(ring.slider.value.peek(), 30);
  EXPECT_EQ(changes.size(), 3u) << "a value pushed in reports nothing";
}

TEST_F(RingSliderTest, EqualBoundsOutOfRangeValuesAndAZeroStep) {
  make();
  ring.minimum.set(5);
  ring.maximum.set(5);
  // With both bounds at 5, the value 3 lies outside the range. The first key moves it to 5 and
  // reports that; Left and Increment then find nothing to change, though Increment still returns
  // true.
  ring.value.set(3);
  window.set_focus(*ring.slider.root);
  press_key(Key::Right);
  press_key(Key::Left);
  EXPECT_TRUE(invoke(*ring.slider.root, Action::Increment));
  EXPECT_EQ(changes, std::vector<float>{5}) << "stored once, then nothing changes";

  make();
  ring.value.set(150);
  update();
  EXPECT_EQ(ring.value.peek(), 150) << "shown unchanged";
  window.set_focus(*ring.slider.root);
  // Left ends at 100 and not a step below it: the step is taken from 150 and the result is then
  // clamped to the maximum.
  press_key(Key::Left);
  EXPECT_EQ(changes, std::vector<float>{100}) << "the first change clamps";

  make();
  ring.step.set(0);
  ring.value.set(40);
  window.set_focus(*ring.slider.root);
  // With a step of 0 the slider does not consume these keys, Home and End included, so they stay
  // available to the panel.
  for (Key k : {Key::Left, Key::Right, Key::Home, Key::End}) EXPECT_FALSE(press_key(k));
  EXPECT_TRUE(changes.empty());
  Rect box = ring.slider.root->window_geometry();
  // The thumb's centre travels the box less 8 at each end. In a box 200 wide that is 184, so value
  // 40 sits 81.6 from the left, and a drag of 18.4 adds a tenth of the range.
  float thumb = box.x + 8 + 0.4f * (box.width - 16);
  press(thumb, box.y + 10);
  move(thumb + (box.width - 16) / 10, box.y + 10);
  release(thumb + (box.width - 16) / 10, box.y + 10);
  EXPECT_NEAR(ring.value.peek(), 50, 0.01) << "dragging still works";
}

TEST_F(RingSliderTest, TheRingNeedsTheFocusAndTheShownMarks) {
  make();
  EXPECT_EQ(shown_ring(), nullptr);
  Rect box = ring.slider.root->window_geometry();
  press_pointer(box.x + 100, box.y + 10);
  ASSERT_EQ(window.focused(), ring.slider.root.get());
  EXPECT_EQ(shown_ring(), nullptr) << "focused by a click: no ring yet";
  press_key(Key::Right);
  Element* drawn = shown_ring();
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->window_geometry(),
            (Rect{kBox.x - 6, kBox.y - 3, kBox.width + 12, kBox.height + 6}));
  press_pointer(box.x + 100, box.y + 10);
  EXPECT_EQ(window.focused(), ring.slider.root.get());
  EXPECT_EQ(shown_ring(), nullptr) << "a click removes it though the focus stays";
  press_key(Key::Left);
  EXPECT_NE(shown_ring(), nullptr) << "made anew";
  // The flag is still set from the last key press, so only the loss of the focus can remove the
  // ring here.
  window.clear_focus();
  EXPECT_EQ(shown_ring(), nullptr) << "shown marks but the focus elsewhere";
}

TEST_F(RingSliderTest, SizeAndAccessibility) {
  make();
  LayoutInfo across = layout_info(*ring.root, Axis::Horizontal);
  // The height is asked for at a given width, here that of the box.
  LayoutInfo down = layout_info(*ring.root, Axis::Vertical, 200.0f);
  EXPECT_EQ(across.min, 0);
  EXPECT_EQ(across.preferred, 160);
  EXPECT_EQ(across.stretch, 1);
  EXPECT_EQ(down.min, 20);
  EXPECT_EQ(down.preferred, 20);
  EXPECT_EQ(down.stretch, 0);
  show(ring.root, {kBox.x, kBox.y, 200, 8}, kCanvasWidth, kCanvasHeight);
  EXPECT_EQ(ring.slider.root->window_geometry().height, 20) << "never under 20";

  ring.label.set("Music volume");
  ring.maximum.set(2);
  ring.step.set(0.5f);
  ring.value.set(1);
  auto tree = accessibility_tree(window);
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_EQ(tree[0].role, Role::Slider);
  EXPECT_EQ(tree[0].label, "Music volume");
  EXPECT_EQ(tree[0].value, "1");
  EXPECT_EQ(tree[0].value_maximum, "2");
  // The smaller of the two is exposed: 2 / 100 = 0.02 is under the step of 0.5, while a range of
  // 100 gives 1, so there the step itself is used.
  EXPECT_EQ(tree[0].value_step, "0.02") << "a hundredth of the range, smaller than the step";
  ring.maximum.set(100);
  EXPECT_EQ(accessibility_tree(window)[0].value_step, "0.5");
  // Increment goes from 1 to 1.5. SetValue stores 7.25 as it is, although it is no multiple of
  // 0.5, and text that is no number is accepted without a change or a report.
  EXPECT_TRUE(invoke(*tree[0].element, Action::Increment));
  EXPECT_TRUE(invoke(*tree[0].element, Action::SetValue, "7.25"));
  EXPECT_TRUE(invoke(*tree[0].element, Action::SetValue, "loud"));
  EXPECT_EQ(changes, (std::vector<float>{1.5f, 7.25f}));
}

class RingLookTest : public RingSliderTest, public ::testing::WithParamInterface<float> {};

TEST_P(RingLookTest, TheRingIsAnAccentBorderOutsideTheBox) {
  float s = GetParam();
  make(s);
  ring.value.set(30);
  window.set_focus(*ring.slider.root);
  // Set directly and not through a key press, which would also move the value away from the 30 in
  // the golden image.
  pad_focus(window).shown.set(true);
  settle();
  // Turns a logical coordinate into the device pixel that holds it. Right and bottom edges are
  // exclusive, so their last inside pixel is one less: the ring ends at 236, which is pixel 235 at
  // scale 1 and 471 at scale 2.
  auto px = [s](float v) { return static_cast<std::uint32_t>(std::floor(v * s)); };
  Pixel accent = over(0xFF60CDFF, 0), background = over(kPanelBackground, 0);
  float middle_y = kBox.y + kBox.height / 2;
  EXPECT_TRUE(near(at(px(kBox.x - 6), px(middle_y)), accent));
  EXPECT_TRUE(near(at(px(kBox.x - 6) - 1, px(middle_y)), background));
  EXPECT_TRUE(near(at(px(kBox.x - 4), px(middle_y)), background)) << "1.5 wide";
  EXPECT_TRUE(near(at(px(kBox.x + kBox.width + 6) - 1, px(middle_y)), accent));
  EXPECT_TRUE(near(at(px(kBox.x + 100), px(kBox.y - 3)), accent));
  EXPECT_TRUE(near(at(px(kBox.x + 100), px(kBox.y + kBox.height + 3) - 1), accent));
  expect_golden("ring_slider_focused");
  // The slider keeps the focus; hiding the marks alone has to bring the background back.
  pad_focus(window).shown.set(false);
  settle();
  EXPECT_TRUE(near(at(px(kBox.x - 6), px(middle_y)), background));
  expect_golden("ring_slider_idle");
}

INSTANTIATE_TEST_SUITE_P(Scales, RingLookTest, ::testing::Values(1.0f, 2.0f));

}  // namespace
}  // namespace ring_slider_test
}  // namespace qel_ui::widgets
