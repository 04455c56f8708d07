// The Time section's three cards in a panel of the host's cards: the rewind fields' live
// bounds and what their edits send, the hold's start and end by pointer and keys, the rate
// slider's snapping and its ticks and labels, and the pause switch.

#include "qel_ui/cards/time_cards.h"

#include "graphics_harness.h"
#include "qel_toolkit/layout.h"
#include "qel_ui/panel_globals.h"

namespace qel_ui::cards {
namespace {

using namespace qel_toolkit;

// The tests give rates as indexes into this list and not as multipliers: rate 3 is "15×", and rate
// 5, the last, is "Uncapped".
const std::vector<std::string> kRates = {"1×", "5×", "10×", "15×", "20×", "Uncapped"};
constexpr const char* kInterval = "Rewind interval in seconds";
constexpr const char* kHistory = "Rewind history length in seconds";
constexpr const char* kRate = "Fast-forward rate";

class TimeCards : public GraphicsHarness {
 protected:
  void SetUp() override {
    PanelHarness::SetUp();
    open_time(640);
  }
  void open_time(float width) {
    open_at(width, 900, 1, panel_cards());
    calls.clear();
    // The rates, limits and values are set before the section is selected, so the cards start from
    // them. With a history of 60 the interval may run from 1 to 60.
    panel->set_fast_forward_rates(std::make_shared<ListModel<std::string>>(kRates));
    panel->set_rewind_interval_max(3600);
    panel->set_rewind_history_max(3600);
    panel->set_rewind_interval_seconds(1);
    panel->set_rewind_history_seconds(60);
    // Makes a recorder for one callback. It takes a bool or a number, and int(v) turns a bool into
    // 0 or 1, so "held 1" is a start and "held 0" an end. The name is kept as a pointer, so it
    // must be a string literal.
    auto note = [this](const char* name) {
      return [this, name](auto v) {
        calls.push_back(std::string(name) + " " + std::to_string(int(v)));
        // Each call also adds one reading here, so the two lists match entry for entry. It is 0
        // unless a test has set a property to read, which it does to see whether the property
        // changed before the call.
        seen_when_called.push_back(property_read_at_call ? property_read_at_call() : 0);
      };
    };
    panel->on_rewind_enabled_edited(note("enabled"));
    panel->on_rewind_interval_edited(note("interval"));
    panel->on_rewind_history_edited(note("history"));
    panel->on_rewind_held(note("held"));
    panel->on_fast_forward_rate_edited(note("rate"));
    panel->on_app_action_requested(note("action"));
    panel->on_pause_on_focus_loss_edited(note("pause"));
    panel->set_selected_section(panel::kTimeSection);
    update();
    calls.clear();  // the section change's own end of any hold
    seen_when_called.clear();
  }
  // Opens the panel at the window width that gives the Fast-forward card this content width.
  void open_with_content_width(float wanted) {
    float width = 640;
    // Each round widens the window by what the content lacks: 12 short means 12 wider. When a
    // second call starts from a panel opened at another width, the first correction can miss, and
    // the next round works from the width just opened. The loop gives up after six tries, so
    // callers must check the width they got.
    for (int tries = 0; tries < 6 && content_width() != wanted; ++tries) {
      width += wanted - content_width();
      open_time(width);
    }
  }
  std::pair<std::string, std::string> bounds(const char* field) {
    // The limits are compared as the text given to assistive technology, which is why the expected
    // bounds are strings.
    auto n = node_of(Role::SpinBox, field);
    return {n.value_minimum, n.value_maximum};
  }
  void act(const char* label, Role role, Action action, std::string_view argument = {}) {
    invoke(reads(role, label), action, argument);
    update();
  }
  Element& hold_button() { return *panel::find_by_id(*card("Rewind"), "button"); }
  Point centre_of(Element& e) {
    Rect r = e.window_geometry();
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  void pointer_at(PointerEventKind kind, Point at) {
    // One event goes out per call, so a test can stop between a press and its release and look at
    // a hold that is still running.
    window.dispatch(PointerEvent{kind, at, PointerButton::Left, false, {}});
    update();
  }
  void key_event(Key key, KeyEventKind kind = KeyEventKind::Pressed) {
    // Presses, repeats and releases are sent separately, which lets a key stay down while other
    // events arrive.
    window.dispatch(KeyEvent::named(key, kind));
    update();
  }
  std::vector<Element*> strip(const char* id) {
    std::vector<Element*> out;
    // Each tick or label sits in a slot of its own inside the strip, so the list is gathered two
    // levels down. A missing strip gives an empty list. The pointers belong to the strip as it
    // stands, so fetch them again after the panel is reopened or the rates change.
    Element* found = panel::find_by_id(*card("FastForward"), id);
    if (!found) return out;
    for (const auto& slot : found->children())
      for (const auto& child : slot->children()) out.push_back(child.get());
    return out;
  }
  float content_width() {
    // The tick strip spans the whole content of the card, so its width stands for the content
    // width.
    return panel::find_by_id(*card("FastForward"), "ticks")->geometry().width;
  }
};

TEST_F(TimeCards, TheThreeCardsInOrder) {
  EXPECT_EQ(shown_cards(), (std::vector<std::string>{"Rewind", "FastForward", "Pause"}));
}

TEST_F(TimeCards, TheFieldsBoundEachOtherLive) {
  struct Case {
    int history, interval_max, interval, history_max;
    std::pair<std::string, std::string> interval_bounds, history_bounds;
  };
  // The interval's upper bound is the smaller of the history and its own maximum: 45 and 60 give
  // 45, while 45 and 10 give 10. The history's lower bound is the interval, so an interval of 5
  // raises it from 1 to 5.
  const Case cases[] = {
      {30, 60, 1, 3600, {"1", "30"}, {"1", "3600"}},
      {45, 60, 1, 3600, {"1", "45"}, {"1", "3600"}},
      {45, 10, 1, 3600, {"1", "10"}, {"1", "3600"}},
      {45, 60, 5, 600, {"1", "45"}, {"5", "600"}},
  };
  for (const Case& c : cases) {
    panel->set_rewind_history_seconds(c.history);
    panel->set_rewind_interval_max(c.interval_max);
    panel->set_rewind_interval_seconds(c.interval);
    panel->set_rewind_history_max(c.history_max);
    update();
    EXPECT_EQ(bounds(kInterval), c.interval_bounds) << c.history << " " << c.interval_max;
    EXPECT_EQ(bounds(kHistory), c.history_bounds) << c.interval << " " << c.history_max;
  }
  EXPECT_TRUE(calls.empty()) << "host writes call nothing";
}

TEST_F(TimeCards, AValueOutsideTheBoundsStandsAndStepsFromItAreRefused) {
  panel->set_rewind_history_seconds(30);
  // A history of 30 bounds the interval to 1 to 30, yet the host's 40 is shown as it is and not
  // clamped.
  panel->set_rewind_interval_seconds(40);
  update();
  EXPECT_EQ(node_of(Role::SpinBox, kInterval).value, "40");
  // A step from 40 leads to 41 or 39, both still above 30, so neither is stored or sent.
  act(kInterval, Role::SpinBox, Action::Increment);
  act(kInterval, Role::SpinBox, Action::Decrement);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(panel->get_rewind_interval_seconds(), 40);
  property_read_at_call = [this] { return panel->get_rewind_interval_seconds(); };
  // 30 is the bound itself and is accepted, which gives the user a way back into the range.
  act(kInterval, Role::SpinBox, Action::SetValue, "30");
  EXPECT_EQ(calls, std::vector<std::string>{"interval 30"});
  EXPECT_EQ(seen_when_called, std::vector<int>{30}) << "the property holds it first";
}

TEST_F(TimeCards, TypingSendsEachInRangeNumberAndTheFocusIsTold) {
  const Rect box = reads(Role::SpinBox, kInterval).window_geometry();
  // A click inside the box, near its left end, puts the focus in the field's text, and both focus
  // flags must follow.
  pointer_at(PointerEventKind::Pressed, {box.x + 20, box.y + box.height / 2});
  pointer_at(PointerEventKind::Released, {box.x + 20, box.y + box.height / 2});
  EXPECT_TRUE(panel->get_text_editor_focused());
  EXPECT_TRUE(panel->root_state().rewind_interval_focused.peek());
  property_read_at_call = [this] { return panel->get_rewind_interval_seconds(); };
  // End and Backspace remove the lone "1". The empty text sends nothing, so the first call comes
  // with the "4", and the "5" then makes it 45, which is within 1 to 60.
  key_event(Key::End);
  key_event(Key::Backspace);
  window.dispatch(KeyEvent::typed("4", KeyEventKind::Pressed));
  update();
  window.dispatch(KeyEvent::typed("5", KeyEventKind::Pressed));
  update();
  EXPECT_EQ(calls, (std::vector<std::string>{"interval 4", "interval 45"}));
  EXPECT_EQ(seen_when_called, (std::vector<int>{4, 45}));
  // Giving the hold button the focus must not start a hold, and leaving the field must not send
  // its number again.
  ASSERT_TRUE(window.set_focus(hold_button()));
  update();
  EXPECT_FALSE(panel->get_text_editor_focused());
  EXPECT_EQ(calls.size(), 2u) << "a focus move holds nothing";
}

TEST_F(TimeCards, RewindOffLeavesEverythingUsable) {
  // The switch is first put on so that the flip is certain to turn it off.
  panel->set_rewind_enabled(true);
  update();
  flip("Rewind history");
  EXPECT_FALSE(panel->get_rewind_enabled());
  // Both fields step by one from the values set on opening, 60 to 59 and 1 to 2, although rewind
  // is now off.
  act(kHistory, Role::SpinBox, Action::Decrement);
  act(kInterval, Role::SpinBox, Action::Increment);
  EXPECT_TRUE(node_of(Role::Button, "Hold to rewind").enabled);
  EXPECT_EQ(calls, (std::vector<std::string>{"enabled 0", "history 59", "interval 2"}));
}

TEST_F(TimeCards, APointerHoldEndsOnlyWithItsReleaseOnOrOff) {
  const Point on = centre_of(hold_button());
  // 200 above the centre is well clear of the button, while the drag and the release still have to
  // reach it.
  const Point off{on.x, on.y - 200};
  pointer_at(PointerEventKind::Pressed, on);
  EXPECT_EQ(calls, std::vector<std::string>{"held 1"});
  pointer_at(PointerEventKind::Moved, off);
  EXPECT_EQ(calls.size(), 1u) << "dragging off keeps the hold";
  // The release ends the hold even away from the button; otherwise the host would go on rewinding
  // after the user let go.
  pointer_at(PointerEventKind::Released, off);
  pointer_at(PointerEventKind::Pressed, on);
  pointer_at(PointerEventKind::Released, on);
  EXPECT_EQ(calls, (std::vector<std::string>{"held 1", "held 0", "held 1", "held 0"}));
}

TEST_F(TimeCards, KeyHoldsRepeatsTabAndAnOverlappingPointer) {
  ASSERT_TRUE(window.set_focus(hold_button()));
  update();
  key_event(Key::Space);
  // Repeats of a held key must not count as new presses, so five of them add no calls.
  for (int i = 0; i < 5; ++i) key_event(Key::Space, KeyEventKind::Repeated);
  key_event(Key::Space, KeyEventKind::Released);
  EXPECT_EQ(calls, (std::vector<std::string>{"held 1", "held 0"}));
  calls.clear();
  key_event(Key::Space);
  key_event(Key::Tab);
  EXPECT_EQ(calls, (std::vector<std::string>{"held 1", "held 0"})) << "the focus leaving ends it";
  // The release that follows the Tab lifts the key before the next part. The log is cleared after
  // it, so what it calls is not checked here.
  key_event(Key::Space, KeyEventKind::Released);
  calls.clear();
  // The Tab moved the focus away, so the button needs it again before Return can hold it.
  ASSERT_TRUE(window.set_focus(hold_button()));
  update();
  const Point on = centre_of(hold_button());
  key_event(Key::Return);
  // A whole pointer click falls inside the key's hold. It must neither start a second hold nor end
  // the first, so "held 0" has to wait for the release of Return.
  pointer_at(PointerEventKind::Pressed, on);
  pointer_at(PointerEventKind::Released, on);
  EXPECT_EQ(calls, std::vector<std::string>{"held 1"}) << "the key still holds";
  key_event(Key::Return, KeyEventKind::Released);
  EXPECT_EQ(calls, (std::vector<std::string>{"held 1", "held 0"}));
}

TEST_F(TimeCards, TheStatusLineIsAsHighAsTheButtonUntilItWraps) {
  // The same element is measured before and after the text changes, so the reference relies on the
  // line not being made again.
  Element& line = *panel::find_by_id(*card("Rewind"), "status-line");
  panel->set_time_status("");
  update();
  // Even an empty status keeps the button's height, so the card does not jump when a short text
  // arrives.
  EXPECT_FLOAT_EQ(line.geometry().height, hold_button().geometry().height);
  const float card_height = card("Rewind")->geometry().height;
  std::string long_status;
  // Twelve copies of the sentence are far too long for one line in this window, which forces the
  // wrap.
  for (int i = 0; i < 12; ++i) long_status += "Rewind holds 30 s of play in 12 MB. ";
  panel->set_time_status(long_status);
  update();
  EXPECT_GT(line.geometry().height, hold_button().geometry().height + 20);
  // The card grows by just what the line has beyond the button, since the button already took up
  // that much of the row.
  EXPECT_FLOAT_EQ(card("Rewind")->geometry().height - card_height,
                  line.geometry().height - hold_button().geometry().height);
  EXPECT_EQ(node_of(Role::Text, long_status).label, long_status);
}

TEST_F(TimeCards, TheSliderSnapsAndSendsOnlyANewRate) {
  panel->set_fast_forward_rate(1);
  panel->set_fast_forward_position(1);
  update();
  // Each row gives the value set, the rate in force, the position expected and the call. 2.4 snaps
  // to 2 and 2.5 to 3. 3.2 snaps to 3, which is already in force, so nothing is sent. In the last
  // row the slider already stands at 3 but the rate is 1, so "rate 3" is sent: the comparison is
  // with the rate and not with the slider.
  const std::tuple<const char*, int, float, const char*> steps[] = {{"2.4", 1, 2, "rate 2"},
                                                                    {"2.5", 1, 3, "rate 3"},
                                                                    {"2.6", 1, 3, "rate 3"},
                                                                    {"3.2", 3, 3, nullptr},
                                                                    {"2.7", 1, 3, "rate 3"}};
  for (const auto& [value, rate, position, sent] : steps) {
    panel->set_fast_forward_rate(rate);
    update();
    calls.clear();
    act(kRate, Role::Slider, Action::SetValue, value);
    EXPECT_FLOAT_EQ(panel->get_fast_forward_position(), position) << value;
    EXPECT_EQ(calls, sent ? std::vector<std::string>{sent} : std::vector<std::string>{}) << value;
  }
}

TEST_F(TimeCards, KeysOnTheSliderStepAndClamp) {
  Element& slider = reads(Role::Slider, kRate);
  ASSERT_TRUE(window.set_focus(slider));
  const std::tuple<int, Key, const char*> steps[] = {{4, Key::Right, "rate 5"},
                                                     {5, Key::Right, nullptr},
                                                     {1, Key::End, "rate 5"},
                                                     {5, Key::Home, "rate 0"}};
  for (const auto& [at, key, sent] : steps) {
    // Both are set because a key steps from the slider's position, while the call depends on
    // whether the result differs from the rate in force.
    panel->set_fast_forward_rate(at);
    panel->set_fast_forward_position(float(at));
    update();
    calls.clear();
    key_event(key);
    EXPECT_EQ(calls, sent ? std::vector<std::string>{sent} : std::vector<std::string>{}) << at;
  }
}

TEST_F(TimeCards, HostWritesMoveThumbTickLabelAndTextSilently) {
  panel->set_fast_forward_rate(3);
  panel->set_fast_forward_position(3);
  update();
  EXPECT_EQ(node_of(Role::Slider, kRate).value, "3");
  // Rate 3 is the fourth name in the list, so the text must read "15×".
  EXPECT_TRUE(find(Role::Text, "15×"));
  const auto ticks = strip("ticks");
  const auto labels = strip("rate-labels");
  ASSERT_EQ(ticks.size(), 6u);
  ASSERT_EQ(labels.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    // The tick of the rate in force is 7 high and the others 4. The short ones start at 1.5, half
    // the difference, so all share one middle line.
    EXPECT_FLOAT_EQ(ticks[i]->geometry().height, i == 3 ? 7 : 4) << i;
    EXPECT_FLOAT_EQ(ticks[i]->geometry().y, i == 3 ? 0 : 1.5f) << i;
    const Brush wanted = i == 3 ? Brush(accent().peek()) : Brush(Color::argb(kRateDim));
    EXPECT_TRUE(ticks[i]->rectangle().background.peek() == wanted) << i;
    EXPECT_EQ(labels[i]->text().color.peek(), Color::argb(i == 3 ? kRateBright : kRateDim)) << i;
  }
  EXPECT_TRUE(calls.empty());
}

TEST_F(TimeCards, TicksAndLabelsAtFourHundredAndBelowThreeEighty) {
  // Make the content width exactly 400, then 379.
  open_with_content_width(400);
  ASSERT_FLOAT_EQ(content_width(), 400);
  // The centres run from 10 to 390, that is 10 in from each end, and the 380 between them makes
  // five steps of 76.
  const float centres[] = {10, 86, 162, 238, 314, 390};
  auto ticks = strip("ticks");
  auto labels = strip("rate-labels");
  for (int i = 0; i < 6; ++i) {
    // A tick is placed by its left edge, and adding 0.5 gives its middle.
    EXPECT_FLOAT_EQ(ticks[i]->geometry().x + 0.5f, centres[i]) << i;
    EXPECT_FLOAT_EQ(labels[i]->geometry().y, 0) << i;
  }
  // A label is centred under its tick where there is room: the third starts 15 left of 162. The
  // first and last would stick out, so they stay inside the strip, at 0 and at 342, where a width
  // of 58 ends exactly at 400.
  EXPECT_FLOAT_EQ(labels[0]->geometry().x, 0);
  EXPECT_FLOAT_EQ(labels[2]->geometry().x, 162 - 15);
  EXPECT_FLOAT_EQ(labels[5]->geometry().x, 342);
  EXPECT_FLOAT_EQ(labels[5]->geometry().width, 58);
  Element& label_strip = *panel::find_by_id(*card("FastForward"), "rate-labels");
  EXPECT_FLOAT_EQ(label_strip.geometry().height, 16);
  const float wide_height = card("FastForward")->geometry().height;

  open_with_content_width(379);
  ASSERT_FLOAT_EQ(content_width(), 379);
  // Reopening made new cards, so the old label pointers must be replaced before use.
  labels = strip("rate-labels");
  Element& narrow_strip = *panel::find_by_id(*card("FastForward"), "rate-labels");
  // At 379 the labels take two rows, with the odd ones 18 lower. A row is 16 high, so the strip
  // needs 18 + 16 = 34.
  EXPECT_FLOAT_EQ(narrow_strip.geometry().height, 34);
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(labels[i]->geometry().y, i % 2 ? 18 : 0) << i;
  // The second row costs the card 18, the same as the strip's growth from 16 to 34.
  EXPECT_FLOAT_EQ(card("FastForward")->geometry().height, wide_height + 18);
}

TEST_F(TimeCards, TheRateInForceAndOneOutOfRange) {
  panel->set_fast_forward_rate(5);
  update();
  EXPECT_FLOAT_EQ(strip("ticks")[5]->geometry().height, 7);
  EXPECT_TRUE(find(Role::Text, "Uncapped"));
  EXPECT_EQ(panel::find_by_id(*card("FastForward"), "value")->text().text.peek(), "Uncapped");
  // These lie just outside the valid indexes 0 to 5. The readout goes blank and no tick stands
  // out, so a wrong rate is not shown as one of its neighbours.
  for (int rate : {-1, 6}) {
    panel->set_fast_forward_rate(rate);
    update();
    EXPECT_EQ(panel::find_by_id(*card("FastForward"), "value")->text().text.peek(), "") << rate;
    for (Element* tick : strip("ticks")) EXPECT_FLOAT_EQ(tick->geometry().height, 4) << rate;
  }
}

TEST_F(TimeCards, FewerThanTwoRates) {
  panel->set_fast_forward_rates(
      std::make_shared<ListModel<std::string>>(std::vector<std::string>{"1×"}));
  update();
  ASSERT_EQ(strip("ticks").size(), 1u);
  // A lone rate leaves no distance to divide into steps, so its tick goes in the middle of the
  // strip.
  EXPECT_FLOAT_EQ(strip("ticks")[0]->geometry().x + 0.5f, content_width() / 2);
  panel->set_fast_forward_rates(std::make_shared<ListModel<std::string>>());
  update();
  EXPECT_TRUE(strip("ticks").empty());
  EXPECT_TRUE(strip("rate-labels").empty());
  act(kRate, Role::Slider, Action::SetValue, "3");
  EXPECT_EQ(calls, std::vector<std::string>{}) << "the rate in force is 0, where it clamps";
}

TEST_F(TimeCards, TheButtonAsksForTheToggleAndItsTextFollowsTheHost) {
  const char* start = "Start fast-forward";
  // The button sends a request and changes nothing by itself. Its text turns to "Stop" when the
  // host sets the property, as the test does below.
  act(start, Role::Button, Action::Default);
  EXPECT_EQ(calls, std::vector<std::string>{"action 4"});
  EXPECT_TRUE(find(Role::Button, start)) << "the host has not answered";
  panel->set_fast_forward(true);
  update();
  act("Stop fast-forward", Role::Button, Action::Default);
  // Starting and stopping send the same action, so it is up to the host to know which of the two
  // is meant.
  EXPECT_EQ(calls, (std::vector<std::string>{"action 4", "action 4"}));
  Rect row = panel::find_by_id(*card("FastForward"), "button-row")->geometry();
  Rect button = reads(Role::Button, "Stop fast-forward").geometry();
  // The button's position is measured from its row, so its right edge has to equal the row's
  // width.
  EXPECT_FLOAT_EQ(button.x + button.width, row.width) << "at the row's right end";
  EXPECT_GE(button.height, 32);
}

TEST_F(TimeCards, PauseSwitchSendsEachFlipAndHostWritesAreSilent) {
  const char* label = "Pause when the window loses focus";
  // The bool is read as 1 or 0 inside each call, which shows that the property had already flipped
  // by then.
  property_read_at_call = [this] { return panel->get_pause_on_focus_loss() ? 1 : 0; };
  flip(label);
  flip(label);
  EXPECT_EQ(calls, (std::vector<std::string>{"pause 1", "pause 0"}));
  EXPECT_EQ(seen_when_called, (std::vector<int>{1, 0}));
  panel->set_pause_on_focus_loss(true);
  update();
  EXPECT_TRUE(node_of(Role::Switch, label).checked);
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(TimeCards, ThePauseRowFlipsByItsCaptionAndByTheSwitchKeys) {
  const char* label = "Pause when the window loses focus";
  Element& toggle = reads(Role::Switch, label);
  // The switch is scrolled into view before the row is measured, because scrolling can change the
  // window position that the press below uses.
  into_view(toggle);
  // The caption is the row's text cell, left of the switch.
  Element& row = *cell_elements("Pause")[0];
  const Rect r = row.window_geometry();
  press(r.x + 20, r.y + r.height / 2);
  release(r.x + 20, r.y + r.height / 2);
  update();
  EXPECT_EQ(calls, std::vector<std::string>{"pause 1"}) << "a press and release on the caption";
  EXPECT_EQ(window.focused(), nullptr) << "the caption takes no focus";
  // The click left the focus empty, so the switch is given it here, as a Tab would, before the
  // keys are tried.
  window.set_focus(toggle, FocusReason::Tab);
  update();
  EXPECT_TRUE(key(Key::Space));
  // A repeat comes between the press and the release and must not flip the switch a second time.
  key(Key::Space, KeyEventKind::Repeated);
  key(Key::Space, KeyEventKind::Released);
  update();
  EXPECT_TRUE(key(Key::Return));
  key(Key::Return, KeyEventKind::Released);
  update();
  EXPECT_EQ(calls, (std::vector<std::string>{"pause 1", "pause 0", "pause 1"}))
      << "Space and Return flip once a press";
  EXPECT_TRUE(panel->get_pause_on_focus_loss());
}

TEST_F(TimeCards, CardsMadeAgainOnReturnShowWhatTheHostSetMeanwhile) {
  // Leaving the section takes the cards away, so the writes that follow have no controls to
  // receive them and must be picked up when the cards are made again.
  panel->set_selected_section(panel::kAboutSection);
  update();
  panel->set_rewind_enabled(false);
  panel->set_rewind_interval_seconds(7);
  panel->set_rewind_history_seconds(90);
  panel->set_fast_forward_position(4);
  panel->set_time_status("12 of 90 seconds available");
  panel->set_pause_on_focus_loss(true);
  panel->set_selected_section(panel::kTimeSection);
  update();
  EXPECT_EQ(shown_cards(), (std::vector<std::string>{"Rewind", "FastForward", "Pause"}));
  EXPECT_FALSE(node_of(Role::Switch, "Rewind history").checked);
  EXPECT_EQ(node_of(Role::SpinBox, kInterval).value, "7");
  EXPECT_EQ(node_of(Role::SpinBox, kHistory).value, "90");
  EXPECT_EQ(bounds(kInterval).second, "90") << "the bounds follow the values read on return";
  // The slider takes its place from the position property, which was set to 4, while the rate was
  // not touched.
  EXPECT_FLOAT_EQ(slider_value(kRate), 4);
  EXPECT_TRUE(find(Role::Text, "12 of 90 seconds available"));
  EXPECT_TRUE(node_of(Role::Switch, "Pause when the window loses focus").checked);
  // The two entries belong to the change to About and the change back, one each.
  EXPECT_EQ(calls, (std::vector<std::string>{"held 0", "held 0"}))
      << "each section change ends any hold; the rebuilt cards send nothing";
}

TEST_F(TimeCards, ANarrowPauseCardGrowsWithItsLabel) {
  const float wide = card("Pause")->geometry().height;
  // This reopens the panel at 300 in place of the 640 it had, so the label has to wrap.
  open_time(300);
  const float narrow = card("Pause")->geometry().height;
  EXPECT_GT(narrow, wide);
  // The card is 28 wider and 26 higher than its content, so its height is that of the label at the
  // remaining width plus 26.
  EXPECT_FLOAT_EQ(
      narrow,
      height_for_width(*cell_elements("Pause")[0], card("Pause")->geometry().width - 28) + 26);
}

}  // namespace
}  // namespace qel_ui::cards
