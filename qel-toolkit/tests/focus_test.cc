/*
 * Checks how keyboard focus moves through a window and how keys travel from the focused scope to
 * the scopes around it. The fixture builds one small tree whose scopes write to a shared string,
 * so a test can compare that string to prove who was told and in which order. Tests that compare
 * the whole log set the focus first and then clear it, since gaining focus writes to it as well.
 * The last test does without the fixture and uses a window of its own.
 */
#include <string>
#include <vector>

#include "qel_toolkit_testkit/input_fixture.h"

namespace qel_toolkit {
namespace focus_test {
namespace {

// Scopes log their focus changes ("name+" gained, "name-" lost) and the keys reaching them.
ElementPtr logging_scope(const std::string& name, std::string& log) {
  // The handlers keep a reference to the log but their own copy of the name, so the log must stay
  // in place while a scope can still call them. A scope consumes the one key whose text equals its
  // name: scope "3" keeps "3" and passes "2" on.
  auto scope = make_focus_scope();
  auto& style = scope->focus_scope();
  style.on_focus_changed = [&log, name](bool focused, FocusReason) {
    log += name + (focused ? "+ " : "- ");
  };
  style.on_key_pressed = [&log, name](const KeyEvent& event) {
    log += name + ":" + event.text + " ";
    return event.text == name ? KeyResult::Consume : KeyResult::Pass;
  };
  return scope;
}

// root: s1, outer (no Tab focus) holding s3 and s4, then s5 hidden and s6 disabled.
class FocusTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    s1 = placed(logging_scope("1", log), 0, 0, 50, 50);
    outer = placed(logging_scope("2", log), 100, 0, 200, 100);
    outer->focus_scope().focus_on_tab.set(false);
    s3 = placed(logging_scope("3", log), 0, 0, 50, 50);
    s4 = placed(logging_scope("4", log), 100, 0, 50, 50);
    outer->add(s3);
    outer->add(s4);
    s5 = logging_scope("5", log);
    s5->visible.set(false);
    s6 = logging_scope("6", log);
    s6->focus_scope().enabled.set(false);
    for (auto& e : {s1, outer, s5, s6}) window.root().add(e);
    update();
  }
  // A result of "?" means the focus sits on something outside the four listed scopes, such as s5
  // or s6, which keeps that case apart from no focus at all.
  std::string focused_name() {
    for (auto& [name, e] : std::vector<std::pair<std::string, ElementPtr>>{
             {"1", s1}, {"2", outer}, {"3", s3}, {"4", s4}}) {
      if (window.focused() == e.get()) return name;
    }
    return window.focused() ? "?" : "none";
  }
  std::string log;
  ElementPtr s1, outer, s3, s4, s5, s6;
};

TEST_F(FocusTest, TabAndBacktabWalkTheTabStopsInElementOrder) {
  std::vector<std::string> forward, backward;
  // Four presses over three stops show the wrap: from no focus to 1, 3, 4 and round to 1, then
  // back from there to 4, 3, 1 and 4.
  for (int i = 0; i < 4; ++i) {
    key(Key::Tab);
    forward.push_back(focused_name());
  }
  for (int i = 0; i < 4; ++i) {
    key(Key::Backtab);
    backward.push_back(focused_name());
  }
  EXPECT_EQ(forward, (std::vector<std::string>{"1", "3", "4", "1"}));
  EXPECT_EQ(backward, (std::vector<std::string>{"4", "3", "1", "4"}));
  window.clear_focus();
  key(Key::Tab, KeyEventKind::Pressed, {.shift = true});
  EXPECT_EQ(focused_name(), "4") << "Shift+Tab counts as Backtab";
}

TEST_F(FocusTest, FromAScopeTabSkipsTheMoveGoesOnFromItsPlace) {
  window.set_focus(*outer);
  key(Key::Tab);
  EXPECT_EQ(focused_name(), "3") << "the stop after it, not the first";
  window.set_focus(*outer);
  key(Key::Backtab);
  EXPECT_EQ(focused_name(), "1");

  // In a window without a single tab stop the move fails and leaves the focus where it was.
  Window lone;
  lone.resize(100, 100, 1);
  auto only = make_focus_scope();
  only->focus_scope().focus_on_tab.set(false);
  lone.root().add(only);
  lone.set_focus(*only);
  EXPECT_FALSE(lone.focus_next()) << "no stop to go to";
  EXPECT_EQ(lone.focused(), only.get());
}

TEST_F(FocusTest, AConsumedKeyStopsAndAPassedOneReachesTheEnclosingScope) {
  window.set_focus(*s3);
  log.clear();
  EXPECT_TRUE(type("3"));
  EXPECT_EQ(log, "3:3 ");
  log.clear();
  EXPECT_TRUE(type("2"));
  EXPECT_EQ(log, "3:2 2:2 ");
  log.clear();
  EXPECT_FALSE(type("x"));
  EXPECT_EQ(log, "3:x 2:x ");
}

TEST_F(FocusTest, EnclosingScopesSeePressesFirstWhenTheyCaptureAndReleasesLast) {
  std::string order;
  outer->focus_scope().on_key_captured = [&](const KeyEvent&) {
    order += "capture ";
    return KeyResult::Pass;
  };
  s3->focus_scope().on_key_released = [&](const KeyEvent&) {
    order += "inner-release ";
    return KeyResult::Pass;
  };
  outer->focus_scope().on_key_released = [&](const KeyEvent&) {
    order += "outer-release ";
    return KeyResult::Consume;
  };
  window.set_focus(*s3);
  log.clear();
  // The press runs the capture handler first and then the pressed handlers, inner before outer;
  // the release adds no second "capture ".
  type("q");
  window.dispatch(KeyEvent::typed("q", KeyEventKind::Released));
  EXPECT_EQ(order, "capture inner-release outer-release ");
  EXPECT_EQ(log, "3:q 2:q ");
  outer->focus_scope().on_key_captured = [](const KeyEvent&) { return KeyResult::Consume; };
  log.clear();
  type("q");
  EXPECT_EQ(log, "") << "a consumed capture keeps the key from the focused scope";
}

TEST_F(FocusTest, TheLoserIsToldBeforeTheGainerAndHasFocusFollows) {
  window.set_focus(*s1);
  log.clear();
  window.set_focus(*s4);
  EXPECT_EQ(log, "1- 4+ ");
  EXPECT_FALSE(s1->focus_scope().has_focus.peek());
  EXPECT_TRUE(s4->focus_scope().has_focus.peek());
  // A refused set_focus returns false and takes nothing from the present holder.
  EXPECT_FALSE(window.set_focus(*s6)) << "a disabled scope";
  EXPECT_FALSE(window.set_focus(*logging_scope("x", log))) << "a scope not shown";
  EXPECT_EQ(focused_name(), "4");
}

TEST_F(FocusTest, AClickFocusesTheScopeAroundTheAreaUnlessItsPolicySaysNo) {
  auto area = make_pointer_area();
  s4->add(area);
  auto other = make_pointer_area();
  s3->add(other);
  s3->focus_scope().focus_on_click.set(false);
  update();
  // s4 lies at 100 inside outer, itself at 100, so it covers x 200 to 250 in the window, while s3
  // covers 100 to 150.
  click(210, 10);
  EXPECT_EQ(focused_name(), "4");
  click(110, 10);
  EXPECT_EQ(focused_name(), "4") << "s3 takes no focus on a click";
}

TEST_F(FocusTest, AFocusedScopeThatLeavesTheTreeLosesTheFocus) {
  window.set_focus(*s4);
  log.clear();
  // Child 1 of outer is s4. The fixture's handle keeps the element alive, so it is leaving the
  // tree, not being destroyed, that ends the focus.
  outer->remove(1);
  update();
  EXPECT_EQ(window.focused(), nullptr);
  EXPECT_EQ(log, "4- ");
  EXPECT_FALSE(type("4"));
}

TEST_F(FocusTest, TheWindowsListenerHearsEachGainWithItsReasonAfterTheScope) {
  std::vector<std::pair<std::string, FocusReason>> heard;
  window.on_focus_moved([&](Element& scope, FocusReason reason) {
    log += "moved ";
    heard.emplace_back(&scope == s1.get() ? "1" : &scope == s3.get() ? "3" : "?", reason);
  });
  key(Key::Tab);
  key(Key::Tab);
  key(Key::Backtab);
  auto area = make_pointer_area();
  s3->add(area);
  update();
  // Losing the focus adds no entry to the list, so the click that follows gives the fourth and
  // last one.
  window.clear_focus();
  click(110, 10);
  EXPECT_EQ(heard, (std::vector<std::pair<std::string, FocusReason>>{{"1", FocusReason::Tab},
                                                                     {"3", FocusReason::Tab},
                                                                     {"1", FocusReason::Backtab},
                                                                     {"3", FocusReason::Click}}));
  EXPECT_EQ(log.substr(0, 9), "1+ moved ") << "after the scope's own handler";
}

TEST(FocusNotification, MovingStraightBetweenTwoScopesLeavesTheSecondsFlagTrue) {
  // The flag is what a watcher of two spin boxes' focus writes, in notification order.
  Window window;
  window.resize(100, 100, 1);
  bool flag = false;
  auto first = make_focus_scope(), second = make_focus_scope();
  for (auto& scope : {first, second}) {
    // Both scopes write one flag, so the last writer decides. Were the gainer told before the
    // loser, the flag would end up false with the second scope focused.
    scope->focus_scope().on_focus_changed = [&](bool focused, FocusReason) { flag = focused; };
    window.root().add(scope);
  }
  window.set_focus(*first);
  window.set_focus(*second);
  EXPECT_TRUE(flag);
  // With two stops, two moves go round to the first and back to the second.
  window.focus_next();
  window.focus_next();
  EXPECT_EQ(window.focused(), second.get());
  EXPECT_TRUE(flag);
}

}  // namespace
}  // namespace focus_test
}  // namespace qel_toolkit
