/*
 * Drives the toolkit's standard controls with simulated keys, presses, wheel turns and text, and
 * checks the values, reports and layout that come out. The fixtures build a control, place it in
 * the window that InputTest holds, run an update so that it has a geometry, and then give it the
 * focus so that keys reach it. Reports objects count what a control's callbacks tell, which
 * separates a change made by the user from one set by code. Tests on InputTest itself build their
 * own scene, for behaviour between elements such as focus order, overlap and scrolling. The
 * clipboard door and the palette are reached through shared current() objects, so a test that
 * changes them puts them back.
 */
#include "qel_toolkit/controls.h"

#include <climits>
#include <string>
#include <vector>

#include "qel_toolkit/clipboard.h"
#include "qel_toolkit_testkit/input_fixture.h"

namespace qel_toolkit {
namespace {

// Goes by the text an event carries, not by its Key.
bool is_space_or_return(const KeyEvent& event) { return event.text == " " || event.text == "\n"; }

// A counter of a callback's reports and the last value reported.
template <class T>
struct Reports {
  int count = 0;
  T last{};
  template <class C>
  void watch(C& callback) {
    // The callback holds this object's address, so a Reports must stay where it is while the
    // control can still report.
    callback.set([this](T value) {
      ++count;
      last = value;
    });
  }
};

class SliderTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    slider = make_slider();
    // The thumb's centre travels from x 8 to x 208, so in the range 0 to 100 a value v lies at 8 +
    // 2v. The pointer tests below count on this: 50 is at x 108.
    placed(slider.root, 0, 0, 216, 20);  // a track of 200 pixels
    changed.watch(slider.changed);
    released.watch(slider.released);
    window.root().add(slider.root);
    update();
    window.set_focus(*slider.root);
  }
  Slider slider;
  Reports<float> changed, released;
};

// The expected value and number of reports are those after one press of the key, from a slider set
// to start.
struct SliderCase {
  const char* name;
  float minimum, maximum, step, start;
  Key key;
  float value;
  int reports;
};

// A step is added first and the sum clamped after, and a report is made only if the result differs
// from the old value. From 95, Right gives 105, clamped to 100, with one report; from 100 it gives
// 110, clamped to 100 again, with none. With equal bounds of 3 and a start of 0, Left gives -1,
// clamped to 3, which is a change.
TEST_F(SliderTest, KeysStepWithinTheBounds) {
  const SliderCase cases[] = {
      {"Right adds the step", 0, 100, 10, 50, Key::Right, 60, 1},
      {"Left subtracts it", 0, 100, 10, 50, Key::Left, 40, 1},
      {"a step past the maximum is clamped", 0, 100, 10, 95, Key::Right, 100, 1},
      {"a step past the minimum is clamped", 0, 100, 10, 5, Key::Left, 0, 1},
      {"at the maximum nothing moves or reports", 0, 100, 10, 100, Key::Right, 100, 0},
      {"Home goes to the minimum", -5, 100, 10, 50, Key::Home, -5, 1},
      {"End goes to the maximum", 0, 7.5f, 1, 2, Key::End, 7.5f, 1},
      {"step 0 leaves Right alone", 0, 100, 0, 50, Key::Right, 50, 0},
      {"step 0 leaves Home alone", 0, 100, 0, 50, Key::Home, 50, 0},
      {"a negative step is off too", 0, 100, -1, 50, Key::End, 50, 0},
      {"a value outside is clamped by the first step", 0, 100, 1, 150, Key::Right, 100, 1},
      {"equal bounds give that one value", 3, 3, 1, 0, Key::Left, 3, 1},
  };
  for (const SliderCase& test : cases) {
    slider.minimum.set(test.minimum);
    slider.maximum.set(test.maximum);
    slider.step.set(test.step);
    // A value set by code is not clamped: 150 stays above the maximum of 100 until a key moves it.
    slider.value.set(test.start);
    // Reset after the properties are set, so that the count holds only what the key causes.
    changed = {};
    changed.watch(slider.changed);
    key(test.key);
    EXPECT_FLOAT_EQ(slider.value.peek(), test.value) << test.name;
    EXPECT_EQ(changed.count, test.reports) << test.name;
  }
}

// The count runs on through the cases, since nothing resets it between them. Text that is no
// number leaves both value and count alone, and "1000" is clamped to 100 and reported as the
// second change.
TEST_F(SliderTest, ChangesWithinOneMillionthAreDropped) {
  slider.value.set(50);
  Element& root = *slider.root;
  struct {
    const char* text;
    float value;
    int reports;
  } cases[] = {{"50.0000001", 50, 0},
               {"50.5", 50.5f, 1},
               {"not a number", 50.5f, 1},
               {"1000", 100, 2},
               {"100.0000004", 100, 2}};
  for (const auto& test : cases) {
    invoke(root, Action::SetValue, test.text);
    EXPECT_FLOAT_EQ(slider.value.peek(), test.value) << test.text;
    EXPECT_EQ(changed.count, test.reports) << test.text;
  }
}

// Repeats step just as the first press does, 20 to 21 to 22, but the released callback waits for
// the key to come up and then tells the final value once.
TEST_F(SliderTest, LettingGoOfAStepKeyReportsTheValue) {
  slider.value.set(20);
  key(Key::Right);
  key(Key::Right, KeyEventKind::Repeated);
  EXPECT_EQ(released.count, 0);
  key(Key::Right, KeyEventKind::Released);
  EXPECT_EQ(released.count, 1);
  EXPECT_FLOAT_EQ(released.last, 22);
  EXPECT_FALSE(key(Key::Up)) << "a horizontal slider passes Up on";
}

// Starts without focus to show that the press itself brings it. The drag goes on when the pointer
// leaves the slider, and only its x counts: 40 pixels of 200 are 20 of 100, so 50 becomes 70. The
// press and the two moves make the three changes; the release at the same place adds none.
TEST_F(SliderTest, ATrackPressJumpsAndADragMovesInProportion) {
  window.clear_focus();
  press(108, 10);  // the middle of the track
  EXPECT_FLOAT_EQ(slider.value.peek(), 50);
  EXPECT_EQ(window.focused(), slider.root.get()) << "a press gives the slider the focus";
  move(148, 200);  // 40 pixels along, anywhere across
  EXPECT_FLOAT_EQ(slider.value.peek(), 70);
  move(400, 10);
  EXPECT_FLOAT_EQ(slider.value.peek(), 100);
  release(400, 10);
  EXPECT_EQ(released.count, 1);
  EXPECT_FLOAT_EQ(released.last, 100);
  EXPECT_EQ(changed.count, 3);
}

// The drag keeps the distance at which the thumb was gripped. Moving 10 pixels adds 5, giving 55;
// putting the thumb's centre under the pointer at 122 would give 57.
TEST_F(SliderTest, APressOnTheThumbDoesNotJump) {
  slider.value.set(50);
  press(112, 10);  // 4 pixels right of the thumb's centre
  EXPECT_FLOAT_EQ(slider.value.peek(), 50);
  move(122, 10);
  EXPECT_FLOAT_EQ(slider.value.peek(), 55);
  release(122, 10);
}

// Declining the wheel leaves it to whatever lies around the slider.
TEST_F(SliderTest, TheWheelPassesOn) { EXPECT_FALSE(wheel(100, 10, 120)); }

class SpinBoxTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    spin = make_spin_box();
    placed(spin.root, 0, 0, 160, 32);
    spin.minimum.set(10);
    spin.maximum.set(100);
    spin.value.set(15);
    edited.watch(spin.edited);
    window.root().add(spin.root);
    update();
    // The focus belongs to the text field inside the spin box, not to the box's own root.
    window.set_focus(*spin.field.root);
  }
  std::string text() { return spin.field.text.peek(); }
  void select_all() { type("a", {.control = true}); }
  SpinBox spin;
  Reports<int> edited;
};

// A number below the minimum has to stay in the field, because it may be the start of a valid one.
// Were "1" put back to "15" at once, the following "2" could never make "12".
TEST_F(SpinBoxTest, TypingTwelveWithMinimumTenDropsTheOneAndTakesTwelveOnce) {
  EXPECT_EQ(text(), "15");
  select_all();
  type("1");
  EXPECT_EQ(text(), "1") << "an out-of-range number stays as typed";
  EXPECT_EQ(spin.value.peek(), 15);
  EXPECT_EQ(edited.count, 0);
  type("2");
  EXPECT_EQ(text(), "12");
  EXPECT_EQ(spin.value.peek(), 12);
  EXPECT_EQ(edited.count, 1);
  EXPECT_EQ(edited.last, 12);
}

// An empty text is allowed while editing, so that a new number can be typed, and only Return
// brings the value's text back. A text that can't be read as a number is replaced as soon as it is
// typed. Neither way of restoring counts as an edit.
TEST_F(SpinBoxTest, TextThatIsNotANumberIsReplacedAndAnEmptyTextKept) {
  select_all();
  key(Key::Backspace);
  EXPECT_EQ(text(), "") << "an empty text stays empty";
  EXPECT_EQ(spin.value.peek(), 15);
  type("-");
  EXPECT_EQ(text(), "15") << "a lone minus is not a number";
  select_all();
  key(Key::Delete);
  key(Key::Return);
  EXPECT_EQ(text(), "15") << "Enter restores the text";
  EXPECT_EQ(edited.count, 0);
}

// "4" is below the minimum of 10 and reports nothing. "42" is taken and reported. "42." stays in
// the field without a report, and "42.9" reads as 42 and is reported though the value is the same.
TEST_F(SpinBoxTest, TypedFractionsAreTruncated) {
  select_all();
  type("4");
  type("2");
  type(".");
  type("9");
  EXPECT_EQ(spin.value.peek(), 42);
  EXPECT_EQ(text(), "42.9") << "the text changes only with the value";
  EXPECT_EQ(edited.count, 2) << "42, then 42.9 read as 42 again";
}

struct StepCase {
  const char* name;
  int minimum, maximum, step, start;
  int direction;  // +1 Up, -1 Down
  int value;
  int reports;
};

// Unlike the slider, a spin box drops a step that would leave the range instead of clamping it: 98
// + 5 is 103, so 98 stays. The sum saturates at the limits of int before the range is checked, so
// INT_MAX + 1 becomes INT_MAX, which is in range and is reported even though nothing changed.
TEST_F(SpinBoxTest, StepsFollowTheUpdateAndSaturationRules) {
  const StepCase cases[] = {
      {"Up adds the step", 0, 100, 5, 50, 1, 55, 1},
      {"Down subtracts it", 0, 100, 5, 50, -1, 45, 1},
      {"a step past the maximum is dropped", 0, 100, 5, 98, 1, 98, 0},
      {"a step past the minimum is dropped", 0, 100, 5, 2, -1, 2, 0},
      {"from 2147483647 up saturates to the same value, reported", 0, INT_MAX, 1, INT_MAX, 1,
       INT_MAX, 1},
      {"from -2147483648 down saturates too", INT_MIN, 0, 7, INT_MIN, -1, INT_MIN, 1},
      {"a value outside stays until a step lands inside", 0, 100, 1, 500, 1, 500, 0},
      {"minimum above maximum drops every other number", 50, 10, 1, 20, 1, 20, 0},
  };
  for (const StepCase& test : cases) {
    spin.minimum.set(test.minimum);
    spin.maximum.set(test.maximum);
    spin.step.set(test.step);
    spin.value.set(test.start);
    edited = {};
    edited.watch(spin.edited);
    key(test.direction > 0 ? Key::Up : Key::Down);
    EXPECT_EQ(spin.value.peek(), test.value) << test.name;
    EXPECT_EQ(edited.count, test.reports) << test.name;
    EXPECT_EQ(text(), std::to_string(test.value)) << test.name;
  }
}

// The two buttons lie one above the other at the right end, in the upper and lower half of the 32
// pixels. The path is 15, 16, 15, 14, 15, 14, which makes five reports.
TEST_F(SpinBoxTest, TheWheelAndTheButtonsStep) {
  EXPECT_TRUE(wheel(50, 16, 120));
  EXPECT_EQ(spin.value.peek(), 16);
  wheel(50, 16, -120);
  wheel(50, 16, -120);
  EXPECT_EQ(spin.value.peek(), 14);
  click(150, 8);  // the up button
  EXPECT_EQ(spin.value.peek(), 15);
  click(150, 24);  // the down button
  EXPECT_EQ(spin.value.peek(), 14);
  EXPECT_EQ(edited.count, 5);
  spin.read_only.set(true);
  key(Key::Up);
  EXPECT_EQ(spin.value.peek(), 14) << "no steps while read-only";
}

TEST_F(SpinBoxTest, AValueFromOutsideIsShownWithoutAReport) {
  spin.value.set(77);
  update();
  EXPECT_EQ(text(), "77");
  EXPECT_EQ(edited.count, 0);
}

// Moving the focus changes two has_focus values, one to false and one to true. The shared flag
// ends up true only if the box losing the focus is told first. Backtab then goes the other way, so
// the result can't hang on the order in which the boxes were made.
TEST_F(InputTest, FocusMovedStraightBetweenTwoSpinBoxesLeavesTheSecondsFlagTrue) {
  // Each box's watcher writes one shared flag, as a panel publishes which box has the focus.
  SpinBox first = make_spin_box(), second = make_spin_box();
  bool flag = false;
  std::vector<Reaction> watchers;
  for (SpinBox* box : {&first, &second}) {
    window.root().add(box->root);
    watchers.push_back(Reaction::on_change<bool>(box->has_focus, [&](const bool& f) { flag = f; }));
  }
  window.set_focus(*first.field.root);
  update();
  EXPECT_TRUE(flag);
  window.set_focus(*second.field.root);
  update();
  EXPECT_TRUE(flag);
  EXPECT_TRUE(second.has_focus.peek());
  key(Key::Backtab);
  update();
  EXPECT_TRUE(first.has_focus.peek()) << "Tab reaches the fields";
  EXPECT_TRUE(flag);
}

TEST_F(InputTest, AScopeAroundAButtonSeesItsKeyPressesFirstAndItsDeclinedReleases) {
  // The shape of a hold button: a scope that takes no focus itself, around a standard button.
  Button button = make_button("Hold to rewind");
  auto holder = make_focus_scope();
  holder->focus_scope().focus_on_click.set(false);
  holder->focus_scope().focus_on_tab.set(false);
  bool key_held = false;
  int clicks = 0;
  button.clicked.set([&] { ++clicks; });
  // Runs before the button gets the press. Returning Pass is what lets the button still click; the
  // scope only remembers that the key went down.
  holder->focus_scope().on_key_captured = [&](const KeyEvent& event) {
    if (is_space_or_return(event)) key_held = true;
    return KeyResult::Pass;
  };
  // Reached because the button declines releases. The scope takes only the release of a press it
  // saw itself and passes on any other.
  holder->focus_scope().on_key_released = [&](const KeyEvent& event) {
    if (!key_held || !is_space_or_return(event)) return KeyResult::Pass;
    key_held = false;
    return KeyResult::Consume;
  };
  holder->add(button.root);
  window.root().add(placed(holder, 10, 10, 120, 32));
  update();
  key(Key::Tab);
  EXPECT_TRUE(button.has_focus.peek()) << "Tab passes over the holder to the button";
  key(Key::Space);
  key(Key::Space, KeyEventKind::Repeated);
  EXPECT_TRUE(key_held);
  EXPECT_EQ(clicks, 1) << "the button still got the press";
  EXPECT_TRUE(key(Key::Space, KeyEventKind::Released));
  EXPECT_FALSE(key_held);
  press(20, 20);
  EXPECT_TRUE(button.pressed.peek());
  release(500, 500);
  EXPECT_FALSE(button.pressed.peek());
}

// The switch is added after the row, so it lies on top where they overlap. A click at (210, 20) is
// inside both, and exactly one of them may act on it: the switch while enabled, the row once the
// switch is disabled.
TEST_F(InputTest, SwitchTogglesOncePerClickEvenOverARowThatTogglesToo) {
  Switch toggle = make_switch();
  Reports<bool> toggled;
  toggled.watch(toggle.toggled);
  int row_clicks = 0;
  auto row = placed(make_pointer_area(), 0, 0, 300, 40);
  row->pointer_area().on_clicked = [&] { ++row_clicks; };
  window.root().add(row);
  window.root().add(placed(toggle.root, 200, 10, 36, 20));
  update();
  click(210, 20);
  EXPECT_TRUE(toggle.checked.peek());
  EXPECT_EQ(toggled.count, 1);
  EXPECT_TRUE(toggled.last);
  EXPECT_EQ(row_clicks, 0) << "the switch lies over the row and takes the press";
  EXPECT_EQ(window.focused(), toggle.root.get());
  key(Key::Space);
  key(Key::Space, KeyEventKind::Repeated);
  key(Key::Space, KeyEventKind::Released);
  EXPECT_FALSE(toggle.checked.peek());
  EXPECT_EQ(toggled.count, 2) << "a held Space toggles once";
  toggle.checked.set(true);
  EXPECT_EQ(toggled.count, 2) << "a change from outside reports nothing";
  toggle.enabled.set(false);
  click(210, 20);
  EXPECT_TRUE(toggle.checked.peek());
  EXPECT_EQ(row_clicks, 1) << "a disabled switch lets the press through";
}

// The pressed look follows the held button, not the pointer's place, while the click depends on
// where the release happens. Space and Return each add a click, which takes the count from 1 to 3.
TEST_F(InputTest, ButtonStaysPressedWhileHeldOutsideAndClicksOnlyInside) {
  Button button = make_button("Save");
  int clicks = 0;
  button.clicked.set([&] { ++clicks; });
  window.root().add(placed(button.root, 10, 10, 100, 32));
  update();
  press(20, 20);
  EXPECT_TRUE(button.pressed.peek());
  move(300, 200);
  EXPECT_TRUE(button.pressed.peek());
  release(300, 200);
  EXPECT_FALSE(button.pressed.peek());
  EXPECT_EQ(clicks, 0);
  click(20, 20);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(button.has_focus.peek());
  tap(Key::Space);
  tap(Key::Return);
  EXPECT_EQ(clicks, 3);
  button.enabled.set(false);
  click(20, 20);
  tap(Key::Return);
  EXPECT_EQ(clicks, 3);
}

TEST_F(InputTest, AButtonIsAtLeastThirtyTwoSquare) {
  // With an empty label and no size set on it, the button has only its own minimum to make it 32
  // by 32.
  Button button = make_button("");
  auto row = make_horizontal_box();
  row->box().alignment.set(Alignment::Start);
  row->add(button.root);
  window.root().add(row);
  update();
  EXPECT_GE(button.root->geometry().width, 32);
  EXPECT_GE(button.root->geometry().height, 32);
}

// The system clipboard of a host, for the line edit's copy and paste.
class TestClipboard : public ClipboardDoor {
 public:
  std::string read() override { return text; }
  void write(const std::string& written) override { text = written; }
  // Tests set this to plant what a paste will read, and look at it to see what a copy or cut
  // wrote.
  std::string text;
};

class LineEditTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    Clipboard::current().set_door(&clipboard);
    edit = make_line_edit();
    window.root().add(placed(edit.root, 0, 0, 200, 32));
    update();
    window.set_focus(*edit.root);
  }
  // The shared clipboard holds a pointer to a member of this fixture, so it must let go before the
  // fixture is destroyed.
  void TearDown() override { Clipboard::current().set_door(nullptr); }
  std::string text() { return edit.text.peek(); }
  LineEdit edit;
  TestClipboard clipboard;
};

// The cursor is a byte offset, yet moving and deleting go by whole characters. Two steps right
// over "hé" give 1 + 2 = 3 bytes, and typing replaces that selection.
TEST_F(LineEditTest, TypingEditingAndSelecting) {
  for (const char* letter : {"h", "é", "l", "o"}) type(letter);
  EXPECT_EQ(text(), "hélo");
  key(Key::Left);
  type("l");
  EXPECT_EQ(text(), "héllo");
  key(Key::Home);
  key(Key::Right, KeyEventKind::Pressed, {.shift = true});
  key(Key::Right, KeyEventKind::Pressed, {.shift = true});
  EXPECT_EQ(edit.cursor.peek(), 3) << "over the two bytes of é";
  type("y");
  EXPECT_EQ(text(), "yllo");
  key(Key::End);
  key(Key::Backspace);
  key(Key::Home);
  key(Key::Delete);
  EXPECT_EQ(text(), "ll");
  type("\n");
  EXPECT_EQ(text(), "ll") << "control characters are not typed";
}

TEST_F(LineEditTest, CopyCutAndPasteGoThroughTheSystemClipboard) {
  edit.text.set("alpha beta");
  type("a", {.control = true});
  type("c", {.control = true});
  EXPECT_EQ(clipboard.text, "alpha beta");
  // End drops the selection made by Ctrl+A, so the paste is added after the text instead of
  // replacing it.
  key(Key::End);
  clipboard.text = " gam\nma";
  type("v", {.control = true});
  EXPECT_EQ(text(), "alpha beta gamma") << "a pasted line break is dropped";
  key(Key::Left, KeyEventKind::Pressed, {.shift = true});
  type("x", {.control = true});
  EXPECT_EQ(clipboard.text, "a");
  EXPECT_EQ(text(), "alpha beta gamm");
  EXPECT_EQ(Clipboard::current().read(ClipboardKind::Selection), "");
  Clipboard::current().write("middle", ClipboardKind::Selection);
  EXPECT_EQ(clipboard.text, "a") << "the selection clipboard takes nothing";
}

// The cut is refused as a whole: with everything selected, Ctrl+X neither writes the clipboard nor
// removes the text.
TEST_F(LineEditTest, PasswordModeShowsBulletsAndNeverCopies) {
  edit.password.set(true);
  for (const char* letter : {"p", "w"}) type(letter);
  clipboard.text = "kept";
  type("a", {.control = true});
  type("c", {.control = true});
  type("x", {.control = true});
  EXPECT_EQ(clipboard.text, "kept");
  EXPECT_EQ(text(), "pw");
  auto nodes = accessibility_tree(window);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0].value, "") << "nor tells its text";
}

TEST_F(LineEditTest, AcceptedOnReturnAndAPressPlacesTheCursor) {
  std::string accepted;
  edit.accepted.set([&](const std::string& text) { accepted = text; });
  edit.text.set("abcdef");
  key(Key::Return);
  EXPECT_EQ(accepted, "abcdef");
  window.clear_focus();
  click(198, 16);
  EXPECT_EQ(edit.cursor.peek(), 6);
  click(8, 16);
  EXPECT_EQ(edit.cursor.peek(), 0);
  EXPECT_TRUE(edit.has_focus.peek());
}

TEST_F(LineEditTest, ALongLineMovesToKeepTheCaretInView) {
  edit.text.set(std::string(80, 'm'));
  key(Key::End);
  update();
  // Walks the tree anew at each call, since an update may change what the line holds. It relies on
  // the line being the first child of the edit's second child.
  auto caret_right = [&] {
    // The caret is the text box's last drawn element; its window box must stay in the field.
    Element* line = edit.root->children()[1]->children()[0].get();
    Rect caret = line->children().back()->window_geometry();
    return caret.x + caret.width;
  };
  EXPECT_LE(caret_right(), 200 - 8 + 0.5f);
  EXPECT_GT(caret_right(), 150) << "at the right end";
  Rect line_before = edit.root->children()[1]->children()[0]->window_geometry();
  // The line has been shifted left, so the press must add that shift to find its character, and
  // placing the cursor there must not shift the line again.
  click(100, 16);
  int middle = edit.cursor.peek();
  EXPECT_GT(middle, 40) << "a press maps through the moved line";
  EXPECT_LT(middle, 80);
  update();
  EXPECT_EQ(edit.root->children()[1]->children()[0]->window_geometry(), line_before)
      << "a caret already in view moves nothing";
  key(Key::Home);
  update();
  EXPECT_LT(caret_right(), 10);
}

// One byte is free and "é" takes two, so the first paste adds nothing. Selecting two bytes then
// leaves room for three, enough for one "é" but not for two.
TEST_F(LineEditTest, TheTextIsKeptWithinItsBound) {
  edit.text.set(std::string(kMaxLineEditBytes - 1, 'x'));
  key(Key::End);
  clipboard.text = "ééé";
  type("v", {.control = true});
  EXPECT_EQ(text().size(), kMaxLineEditBytes - 1) << "no half character";
  edit.anchor.set(0);
  edit.cursor.set(2);
  type("v", {.control = true});
  EXPECT_LE(text().size(), kMaxLineEditBytes);
}

TEST_F(InputTest, ScrollViewShowsABarOnlyForADirectionThatOverflows) {
  auto content = make_vertical_box();
  content->height.set(500);
  ScrollView view = make_scroll_view(content);
  window.root().add(placed(view.root, 0, 0, 200, 100));
  update();
  auto bars = view.root->children();
  ASSERT_EQ(bars.size(), 3u);
  EXPECT_TRUE(bars[1]->visible.peek()) << "the vertical bar";
  EXPECT_FALSE(bars[2]->visible.peek()) << "the horizontal bar";
  // 400 is as far as 500 of content scrolls in a view of 100; the bar then ends 2 short of the
  // view's bottom edge.
  view.offset_y.set(400);
  update();
  EXPECT_EQ(bars[1]->geometry().y + bars[1]->geometry().height, 98) << "at the end";
  content->height.set(80);
  update();
  EXPECT_FALSE(bars[1]->visible.peek());
}

TEST_F(InputTest, DraggingAScrollBarThumbScrollsInProportion) {
  auto content = make_vertical_box();
  content->height.set(500);
  ScrollView view = make_scroll_view(content);
  window.root().add(placed(view.root, 0, 0, 200, 100));
  update();
  // A thumb of 20 on a track of 96 leaves it 76 to travel for the content's 400.
  press(195, 10);
  // 19 of the thumb's 76 pixels of travel is a quarter, so the content moves 100 of its 400. Past
  // the end of the track the offset stops at 400.
  move(195, 29);
  EXPECT_FLOAT_EQ(view.offset_y.peek(), 100);
  move(195, 48);
  EXPECT_FLOAT_EQ(view.offset_y.peek(), 200);
  move(195, 290);
  EXPECT_FLOAT_EQ(view.offset_y.peek(), 400);
  release(195, 290);
  EXPECT_FLOAT_EQ(view.offset_y.peek(), 400);
}

TEST(Palette, TheDarkAccentIsTheStandardBlue) {
  Palette& palette = Palette::current();
  EXPECT_EQ(palette.accent.peek(), Color::argb(0xFF60CDFF));
  palette.scheme.set(ColorScheme::Light);
  EXPECT_NE(palette.accent.peek(), Color::argb(0xFF60CDFF));
  // The palette is shared by the whole program, so the dark scheme is put back for the tests that
  // run after this one.
  palette.scheme.set(ColorScheme::Dark);
}

}  // namespace
}  // namespace qel_toolkit
