/*
 * Drives a button that counts as held while the pointer or a key holds it, and checks when `held`
 * turns true and false. The fixture shows it above a second button and records in `changes` what a
 * reaction on `held` reports. The property itself changes during dispatch, but the reaction runs
 * in update(), so a hold that starts and ends between two updates leaves no entry. The send
 * helpers update after each event; tests that need several events in one frame talk to the window
 * directly.
 */
#include "qel_ui/widgets/hold_button.h"

#include <vector>

#include "panel_test.h"
#include "qel_toolkit/accessibility.h"

namespace qel_ui::widgets {
namespace hold_button_test {
namespace {

using namespace qel_toolkit;

// Both buttons sit in one group on a 200 x 100 canvas: the hold button covers (10, 10) to (170,
// 42), the other one (10, 60) to (110, 92). The coordinates in the tests are chosen against these
// boxes.
class HoldButtonTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    hold = make_hold_button("Hold to rewind");
    // Another control, for the focus to move to.
    next = make_button("Next");
    auto both = make_group();
    both->add(placed(hold.root, 10, 10, 160, 32));
    both->add(placed(next.root, 10, 60, 100, 32));
    show(both, {0, 0, 200, 100}, 200, 100);
    // As the Time card does: every change of `held` is reported.
    watch =
        Reaction::on_change<bool>(hold.held, [this](const bool& now) { changes.push_back(now); });
  }
  // Hands the event over and lets the reactions run, as the panel's frame does.
  template <class Event>
  bool send(const Event& event) {
    // The result tells whether anything took the event. It is kept before update() so that tests
    // can check who consumes a release.
    bool taken = window.dispatch(event);
    update();
    return taken;
  }
  bool send_key(Key key, KeyEventKind kind = KeyEventKind::Pressed) {
    return send(KeyEvent::named(key, kind));
  }
  // The default position lies inside the hold button.
  bool send_pointer(PointerEventKind kind, float x = 50, float y = 20) {
    return send(PointerEvent{kind, {x, y}, PointerButton::Left, false, {}});
  }
  // A failed ASSERT leaves only this helper, not the test that called it, and it compiles only in
  // a function returning void.
  void focus_button() {
    ASSERT_TRUE(window.set_focus(*hold.button.root));
    update();
  }

  HoldButton hold;
  Button next;
  Reaction watch;
  std::vector<bool> changes;
};

TEST_F(HoldButtonTest, SpaceHeldWithKeyRepeatReportsOneStartAndOneEnd) {
  int clicks = 0;
  hold.button.clicked.set([&] { ++clicks; });
  focus_button();
  send_key(Key::Space);
  EXPECT_EQ(clicks, 1) << "the button still gets the key";
  // Repeats arrive while the key is down; none of them may restart the hold, or `changes` would
  // hold more than one true.
  for (int i = 0; i < 30; ++i) send_key(Key::Space, KeyEventKind::Repeated);
  EXPECT_TRUE(hold.held.peek());
  EXPECT_TRUE(send_key(Key::Space, KeyEventKind::Released)) << "the hold takes its release";
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(HoldButtonTest, TabDuringAReturnHoldEndsItAndTheLateReleaseChangesNothing) {
  focus_button();
  send_key(Key::Return);
  EXPECT_TRUE(hold.held.peek());
  // Moving the focus away ends the hold although the key is down. The hold then forgets the key,
  // so its release finds nothing to end and send_key returns false.
  send_key(Key::Tab);
  EXPECT_EQ(window.focused(), next.root.get());
  EXPECT_FALSE(hold.held.peek()) << "Return is still down";
  EXPECT_FALSE(send_key(Key::Return, KeyEventKind::Released));
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(HoldButtonTest, APointerHoldWithSpaceLastsUntilTheLastSourceEnds) {
  send_pointer(PointerEventKind::Pressed);
  EXPECT_EQ(window.focused(), hold.button.root.get()) << "the button, not the hold's scope";
  EXPECT_TRUE(hold.held.peek());
  send_key(Key::Space);
  // Released far outside the canvas, which still ends the pointer's part. `held` stays true
  // because Space is a second source, and turns false only when that ends as well.
  send_pointer(PointerEventKind::Released, 300, 300);
  EXPECT_TRUE(hold.held.peek()) << "Space still holds it";
  send_key(Key::Space, KeyEventKind::Released);
  EXPECT_FALSE(hold.held.peek());
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(HoldButtonTest, APointerHoldEndsWhereverThePointerIsReleasedOrWhenItIsCancelled) {
  send_pointer(PointerEventKind::Pressed);
  // This point is outside both buttons: 190 is right of 170, and 95 is below 92.
  send_pointer(PointerEventKind::Moved, 190, 95);
  EXPECT_TRUE(hold.held.peek()) << "held while the pointer wanders off";
  send_pointer(PointerEventKind::Released, 190, 95);
  EXPECT_FALSE(hold.held.peek());
  send_pointer(PointerEventKind::Pressed);
  window.cancel_pointer();
  // cancel_pointer() is called on the window and not through send_pointer(), so the reaction has
  // to be run by hand.
  update();
  EXPECT_FALSE(hold.held.peek());
  EXPECT_EQ(changes, (std::vector<bool>{true, false, true, false}));
}

TEST_F(HoldButtonTest, OtherKeysNeverChangeHeld) {
  const std::vector<KeyEvent> others = {
      KeyEvent::typed("a"),        KeyEvent::typed("R"),       KeyEvent::named(Key::Escape),
      KeyEvent::named(Key::Left),  KeyEvent::named(Key::Up),   KeyEvent::named(Key::Down),
      KeyEvent::named(Key::Right), KeyEvent::named(Key::Home), KeyEvent::named(Key::Shift),
  };
  focus_button();
  // Copied on purpose: the same event is sent again with its kind changed to a release.
  for (KeyEvent event : others) {
    send(event);
    event.kind = KeyEventKind::Released;
    send(event);
  }
  EXPECT_TRUE(changes.empty());
  // Nor do their releases end a hold.
  send_key(Key::Space);
  for (KeyEvent event : others) {
    event.kind = KeyEventKind::Released;
    send(event);
  }
  EXPECT_TRUE(hold.held.peek());
  EXPECT_EQ(changes, std::vector<bool>{true});
}

TEST_F(HoldButtonTest, EitherKeysReleaseEndsAHoldOfBoth) {
  focus_button();
  send_key(Key::Return);
  send_key(Key::Space);
  // The keys count as one source, unlike the pointer and a key: the first release ends the hold
  // for both, and the second is passed on.
  send_key(Key::Space, KeyEventKind::Released);
  EXPECT_FALSE(hold.held.peek()) << "Return is still down";
  EXPECT_FALSE(send_key(Key::Return, KeyEventKind::Released)) << "nothing left to end";
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(HoldButtonTest, AReleaseWithoutItsPressIsPassedOn) {
  focus_button();
  EXPECT_FALSE(send_key(Key::Space, KeyEventKind::Released));
  EXPECT_TRUE(changes.empty());
}

TEST_F(HoldButtonTest, AHoldEndsWithTheFocusAndDoesNotComeBackWithIt) {
  focus_button();
  // Dispatched without update(), so `held` is already true but the reaction has not run yet.
  window.dispatch(KeyEvent::named(Key::Return));
  EXPECT_TRUE(hold.held.peek());
  // Away and back within one frame: the hold ended with the first move.
  window.clear_focus();
  EXPECT_FALSE(hold.held.peek());
  ASSERT_TRUE(window.set_focus(*hold.button.root));
  // The reaction compares what it last saw, false, with the present false, and so reports nothing.
  update();
  EXPECT_FALSE(hold.held.peek());
  EXPECT_TRUE(changes.empty()) << "no frame saw the hold";
  // A click elsewhere ends it too.
  send_key(Key::Return);
  // A press at (50, 75) lands on the second button and takes the focus, which ends the key's hold.
  send_pointer(PointerEventKind::Pressed, 50, 75);
  send_pointer(PointerEventKind::Released, 50, 75);
  EXPECT_EQ(window.focused(), next.root.get());
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(HoldButtonTest, TheScopeTakesNoFocusAndTheButtonFillsIt) {
  window.clear_focus();
  // Starts from no focus, so the first element that accepts it is the one under test.
  EXPECT_TRUE(window.focus_next());
  EXPECT_EQ(window.focused(), hold.button.root.get()) << "Tab skips the hold's own scope";
  EXPECT_EQ(hold.button.root->window_geometry(), (Rect{10, 10, 160, 32}));
  EXPECT_EQ(hold.button.text.peek(), "Hold to rewind");
  // The new text reaches the inner button at once, without update().
  hold.text.set("Hold");
  EXPECT_EQ(hold.button.text.peek(), "Hold");
}

TEST_F(HoldButtonTest, ReadsAsTheButton) {
  auto tree = accessibility_tree(window);
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree[0].element, hold.button.root.get());
  EXPECT_EQ(tree[0].role, Role::Button);
  EXPECT_EQ(tree[0].label, "Hold to rewind");
  EXPECT_FALSE(tree[0].checkable);
  EXPECT_TRUE(tree[0].enabled);
}

class HoldButtonLook : public PanelTest, public ::testing::WithParamInterface<float> {};

TEST_P(HoldButtonLook, EachStateMatchesItsGolden) {
  // Builds its own button, since this fixture has none; the canvas leaves 12 around it.
  HoldButton hold = make_hold_button("Hold to rewind");
  show(hold.root, {12, 12, 160, 32}, 184, 56, GetParam());
  settle();
  expect_golden("hold_button_idle");
  press(40, 28);
  settle();
  expect_golden("hold_button_held");
  release(40, 28);
  // The pointer has been released by now, so this picture shows a hold by the key alone.
  key(Key::Space);
  settle();
  EXPECT_TRUE(hold.held.peek());
  expect_golden("hold_button_key_held");
  key(Key::Space, KeyEventKind::Released);
}

INSTANTIATE_TEST_SUITE_P(Scales, HoldButtonLook, ::testing::Values(1.0f, 2.0f));

}  // namespace
}  // namespace hold_button_test
}  // namespace qel_ui::widgets
