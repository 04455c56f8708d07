// The pad's navigation of the panel as scripts of a virtual pad on the harness clock: the keys a
// card receives, the direction repeat, the section buttons, East, Back, the Return sent for
// South and its one release, and the panel's own widgets driven by the pad.

#include <limits>
#include <set>

#include "bridge_fixture.h"
#include "qel_ui/widgets/choice.h"
#include "qel_ui/widgets/number_box.h"
#include "qel_ui/widgets/ring_slider.h"
#include "qel_ui/widgets/segmented.h"

namespace qel_ui::bridge {
namespace panel_input_test {
namespace {

using qel_toolkit::Key;
using qel_toolkit::KeyEvent;
using qel_toolkit::KeyResult;
using Keys = std::vector<std::string>;

// A key outside the eight named ones becomes "other", so an unexpected key still lands in the log
// and fails the comparison instead of going unnoticed.
std::string name_of(Key key) {
  switch (key) {
    case Key::Tab:
      return "Tab";
    case Key::Backtab:
      return "Backtab";
    case Key::Return:
      return "Return";
    case Key::Escape:
      return "Escape";
    case Key::Up:
      return "Up";
    case Key::Down:
      return "Down";
    case Key::Left:
      return "Left";
    case Key::Right:
      return "Right";
    default:
      return "other";
  }
}

// What the recording card saw, and how it answers.
struct KeyLog {
  Keys presses, releases;
  std::set<Key> refused;            // passed on: the panel does not take them
  bool backs = false;               // takes an Escape as a step back (sets PadFocus.backed)
  std::function<void()> on_return;  // at a Return press
};

// The Sound card as a focus area that takes every key the pad sends and writes it down, so
// the focus stays on it.
panel::PanelSlots recording_slots(const std::shared_ptr<KeyLog>& log) {
  panel::PanelSlots slots = panel::probe_cards();
  // The factory and the handlers below hold the log by shared pointer, so it stays alive as long
  // as the card or the fixture does.
  slots.cards[0] = [log](panel::SettingsPanel& panel) {
    auto card = panel::make_probe("Sound");
    // The handlers go on the probe's last child, the element refocus() also finds through
    // children().back(). Both rely on that child order.
    qel_toolkit::ElementPtr focus = card->children().back();
    qel_toolkit::FocusScopeStyle& scope = focus->focus_scope();
    PadFocus* pad = &panel.pad_focus();
    scope.on_key_pressed = [log, pad](const KeyEvent& event) {
      // The key is written down before the card answers, so a refused key is logged too. That is
      // how a refused Right followed by its fallback reads as {"Right", "Tab"}.
      log->presses.push_back(name_of(event.key));
      if (event.key == Key::Return && log->on_return) log->on_return();
      // The step back is reported through the flag and not through the answer. Escape is consumed
      // either way unless it is in the refused set, and the East test shows that consuming it
      // alone does not keep the panel open.
      if (event.key == Key::Escape && log->backs) pad->backed.set(true);
      return log->refused.contains(event.key) ? KeyResult::Pass : KeyResult::Consume;
    };
    scope.on_key_released = [log](const KeyEvent& event) {
      log->releases.push_back(name_of(event.key));
      return KeyResult::Consume;
    };
    return card;
  };
  return slots;
}

// Fixture for the navigation tests: card 0 is the recording card, and close requests are counted
// rather than acted on. Tests call place_focus() first when they need keys to reach the card, then
// compare either the whole log or what new_presses() cuts from it.
class PadNavigationTest : public PadHarness {
 protected:
  void SetUp() override {
    PadHarness::SetUp();
    open_with(recording_slots(log));
    panel->on_close_requested([this] { closes++; });
  }
  // The first poll records; a South press then only puts the focus on the first card.
  void place_focus() {
    poll_at(0);
    hold("South");
    poll();
    let_go("South");
    poll();
    ASSERT_EQ(focused_id(), "Sound-focus");
    ASSERT_TRUE(log->presses.empty()) << "placing the focus reaches no card";
    // The presses are already empty here, so clearing the releases leaves both lists empty and
    // `seen` still right at 0.
    log->releases.clear();  // the release of the Tab that moved the focus here
  }
  std::string focused_id() const {
    // With nothing focused the id reads as an empty string, so a comparison fails with a message
    // instead of following a null pointer.
    const qel_toolkit::Element* focused = window.focused();
    return focused ? focused->id : std::string();
  }
  // The presses logged since the last call.
  Keys new_presses() {
    // `seen` is an index into presses: with 1 seen and 3 logged, the last two are returned and
    // `seen` becomes 3. A test that clears presses must therefore not mix that with this method,
    // since the index would point past the end.
    Keys fresh(log->presses.begin() + static_cast<std::ptrdiff_t>(seen), log->presses.end());
    seen = log->presses.size();
    return fresh;
  }
  // Puts the focus back on the recording element between cases, because a case may have moved it
  // away, as dismissing the quit confirmation does.
  void refocus() { window.set_focus(*panel::PanelHarness::card("Sound")->children().back()); }

  std::shared_ptr<KeyLog> log = std::make_shared<KeyLog>();
  std::size_t seen = 0;
  int closes = 0;
};

TEST_F(PadNavigationTest, AHeldDirectionActsAtOnceAfter400MsThenEvery80Ms) {
  place_focus();
  struct Poll {
    std::int64_t ms;
    bool down, up;
    Keys sent;
  };
  // Times are absolute. Down pressed at 100 acts at once, then at 100 + 400 = 500, then at 580 and
  // 660; the polls at 499 and 579 sit one millisecond before the edge. The last poll, at 2300,
  // comes 500 ms after Up is let go, long enough for a restarted delay to show.
  const Poll script[] = {
      {100, true, false, {"Tab"}},
      {499, true, false, {}},
      {500, true, false, {"Tab"}},
      {579, true, false, {}},
      {580, true, false, {"Tab"}},
      {660, true, false, {"Tab"}},
      {700, false, false, {}},  // let go: the repeat ends
      {1200, false, false, {}},
      {1210, true, false, {"Tab"}},  // pressed again: at once
      // Up pressed while Down is held takes over and starts its own delay.
      {1300, true, true, {"Backtab"}},
      {1699, true, true, {}},
      {1700, true, true, {"Backtab"}},
      {1780, true, true, {"Backtab"}},
      // Up let go: Down, still held but not newly pressed, does not take the repeat back.
      {1800, true, false, {}},
      {2300, true, false, {}},
  };
  for (const Poll& p : script) {
    // Both buttons are set from the row at each step, so a row is the whole state of the pad at
    // that time and not a change to it.
    hold("Down", p.down);
    hold("Up", p.up);
    poll_at(p.ms);
    EXPECT_EQ(new_presses(), p.sent) << "at " << p.ms << " ms";
  }
}

TEST_F(PadNavigationTest, OneDirectionAPollFromTheDpadOrTheLeftStickPastHalfWay) {
  place_focus();
  struct Case {
    const char* what;
    std::vector<std::string> buttons;
    std::array<float, 4> sticks;
    Keys sent;
  };
  // Ordered comparisons with a NaN are false, so a threshold test written the wrong way round
  // would let this value through as a direction.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Sticks are listed left x, left y, right x, right y, with negative y meaning up. Vertical wins
  // over horizontal whatever the order of the buttons: Up with Right sends Backtab, and Right with
  // Down sends Tab. Exactly 0.5 is still at rest, and the right stick sends nothing.
  const Case cases[] = {
      {"up and right at once", {"Up", "Right"}, {}, {"Backtab"}},
      {"down before right", {"Right", "Down"}, {}, {"Tab"}},
      {"the stick at half way", {}, {0.5f, 0, 0, 0}, {}},
      {"the stick past half way", {}, {0.51f, 0, 0, 0}, {"Right"}},
      {"the stick up", {}, {0, -0.8f, 0, 0}, {"Backtab"}},
      {"the stick left", {}, {-1, 0, 0, 0}, {"Left"}},
      {"the right stick", {}, {0, 0, 1, 1}, {}},
      {"a stick that is not a number", {}, {nan, nan, 0, 0}, {}},
  };
  std::int64_t ms = 100;
  for (const Case& c : cases) {
    // A poll with nothing held separates the cases, so each direction counts as newly pressed and
    // acts at once. The first case rests at 200 and acts at 300.
    let_go_of_everything();
    poll_at(ms += 100);
    for (const std::string& button : c.buttons) hold(button);
    sticks = c.sticks;
    poll_at(ms += 100);
    EXPECT_EQ(new_presses(), c.sent) << c.what;
  }
}

TEST_F(PadNavigationTest, ADirectionSendsItsKeyAndFallsBackWhenTheControlRefusesIt) {
  place_focus();
  struct Case {
    const char* direction;
    bool list_open, number_focused;
    std::set<Key> refused;
    Keys sent;
  };
  // An open list gets Up and Down as arrows and swallows Left and Right, even with a number field
  // focused. With no list, Up and Down turn into Backtab and Tab. Left and Right then become Down
  // and Up on a number field; elsewhere they go out as themselves and fall back to Backtab and Tab
  // when refused.
  const Case cases[] = {
      {"Up", true, false, {}, {"Up"}},
      {"Down", true, false, {}, {"Down"}},
      {"Left", true, false, {}, {}},
      {"Right", true, true, {}, {}},
      {"Up", false, false, {}, {"Backtab"}},
      {"Down", false, true, {}, {"Tab"}},
      {"Left", false, true, {}, {"Down"}},
      {"Right", false, true, {Key::Up}, {"Up"}},  // a number field's step, and nothing else
      {"Right", false, false, {}, {"Right"}},
      {"Right", false, false, {Key::Right}, {"Right", "Tab"}},
      {"Left", false, false, {Key::Left}, {"Left", "Backtab"}},
  };
  PadFocus& focus = panel->pad_focus();
  std::int64_t ms = 100;
  for (const Case& c : cases) {
    let_go_of_everything();
    poll_at(ms += 100);
    refocus();
    // The recording card has neither a list nor a number field, so the test sets both flags by
    // hand. They are set in each case, so no state carries over from the one before.
    focus.list_open.set(c.list_open);
    focus.number_focused.set(c.number_focused);
    log->refused = c.refused;
    hold(c.direction);
    poll_at(ms += 100);
    EXPECT_EQ(new_presses(), c.sent)
        << c.direction << (c.list_open ? " list open" : "") << (c.number_focused ? " number" : "");
  }
}

TEST_F(PadNavigationTest, TheSectionButtonsWrapAndPutTheFocusOnTheFirstCard) {
  // Plain probe cards replace the recording one, because this test looks at where the focus lands
  // and not at the keys.
  open_with(panel::probe_cards());
  struct Case {
    int from;
    std::vector<std::string> buttons;
    int to;
    std::string focused;
  };
  // Sections run from 0 to 9 here, so L1 at 0 wraps to 9 and R1 at 9 wraps to 0. With both pressed
  // in one poll, 5 goes to 4 and back to 5, and the focus still lands on that section's first
  // card.
  const Case cases[] = {
      {0, {"L1"}, 9, "ProductAndVersion-focus"},
      {9, {"R1"}, 0, "Sound-focus"},
      {3, {"R1"}, 4, "Rewind-focus"},
      {5, {"L1", "R1"}, 5, "SaveStates-focus"},  // L1 first, then R1 from there
  };
  std::int64_t ms = 0;
  for (const Case& c : cases) {
    let_go_of_everything();
    panel->set_selected_section(c.from);
    poll_at(ms += 100);
    for (const std::string& button : c.buttons) hold(button);
    poll_at(ms += 100);
    EXPECT_EQ(panel->get_selected_section(), c.to) << "from " << c.from;
    const qel_toolkit::Element* focused = window.focused();
    EXPECT_EQ(focused ? focused->id : "", c.focused) << "from " << c.from;
  }
}

TEST_F(PadNavigationTest, EastClosesThePanelUnlessSomethingTakesItsEscape) {
  struct Case {
    const char* what;
    bool quit_confirming, list_open, backs;
    int closes;
    Keys sent;
  };
  // With nothing open the card consumes Escape and the panel closes all the same; a set backed
  // flag or an open list is what prevents it. The quit confirmation is dismissed by East itself,
  // so no key reaches the card.
  const Case cases[] = {
      {"nothing open", false, false, false, 1, {"Escape"}},
      {"the quit confirmation", true, false, false, 0, {}},
      {"a card that steps back", false, false, true, 0, {"Escape"}},
      {"an open list", false, true, false, 0, {"Escape"}},
  };
  place_focus();
  std::int64_t ms = 100;
  for (const Case& c : cases) {
    let_go_of_everything();
    poll_at(ms += 100);
    // The quit case leaves the focus on the section start, and without this the next case's Escape
    // would miss the recording card.
    refocus();
    closes = 0;
    panel->set_quit_confirming(c.quit_confirming);
    panel->pad_focus().list_open.set(c.list_open);
    log->backs = c.backs;
    hold("East");
    poll_at(ms += 100);
    EXPECT_EQ(closes, c.closes) << c.what;
    EXPECT_EQ(new_presses(), c.sent) << c.what;
    EXPECT_FALSE(panel->get_quit_confirming()) << c.what;
    if (c.quit_confirming) {
      EXPECT_EQ(window.focused(), panel->elements().section_start.get()) << "the section refocused";
    }
  }
}

TEST_F(PadNavigationTest, WhileBackIsHeldThePadDoesNothingAndARepeatStops) {
  place_focus();
  const int section = panel->get_selected_section();
  hold("Down");
  poll_at(100);
  ASSERT_EQ(new_presses(), Keys{"Tab"});
  hold("Back");
  // These go down together with Back, so at the next poll each would be a fresh press if Back did
  // not mute the pad.
  for (const char* button : {"South", "East", "L1", "R1", "Up", "Left"}) hold(button);
  poll_at(200);
  poll_at(600);  // the repeat would have come at 500
  // Only Back is let go; Down and the other buttons stay held. The polls at 700 and 1200 are 500
  // ms apart, more than the 400 ms delay, so a repeat started again by the release would show.
  let_go("Back");
  poll_at(700);
  poll_at(1200);
  EXPECT_EQ(new_presses(), Keys{}) << "the buttons held with Back are not pressed anew";
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(panel->get_selected_section(), section);
}

TEST_F(PadNavigationTest, TheReturnForSouthIsReleasedWhenTheCaptureItStartedBegins) {
  // The capture starts from inside the key press, while the pad is still sending Return. Setting
  // this before place_focus() is harmless, as placing the focus sends the card no Return.
  log->on_return = [this] { panel->listen(kGameList, 7); };
  place_focus();
  hold("South");
  poll();
  EXPECT_EQ(log->presses, Keys{"Return"});
  EXPECT_EQ(panel->get_listen_list(), kGameList);
  EXPECT_TRUE(log->releases.empty()) << "released only once South is let go or a capture begins";
  poll();
  EXPECT_EQ(log->releases, Keys{"Return"}) << "the capture's first poll";
  // South is still down while the capture runs and is let go during it, yet neither binds it nor
  // ends the capture. West, pressed and released afterwards, does both.
  poll();
  let_go("South");
  poll();
  hold("West");
  poll();
  let_go("West");
  poll();
  EXPECT_EQ(panel->get_listen_list(), panel::kListenNone);
  EXPECT_EQ(stored().game_bindings.play.at(GameAction::Jump).gamepad,
            (std::vector<std::string>{"North", "West"}))
      << "South, held from the start, is not bound";
  EXPECT_EQ(log->presses, Keys{"Return"});
  // Letting South go later adds no second release, because the start of the capture had already
  // sent it.
  EXPECT_EQ(log->releases, Keys{"Return"});
}

TEST_F(PadNavigationTest, EachReturnForSouthIsReleasedOnceWhenSouthIsLetGoOrThePointerCancelled) {
  place_focus();
  hold("South");
  poll();
  poll();
  EXPECT_EQ(log->presses, Keys{"Return"});
  EXPECT_TRUE(log->releases.empty()) << "held on";
  let_go("South");
  poll();
  // A further poll with South up shows that the release is not sent again.
  poll();
  EXPECT_EQ(log->releases, Keys{"Return"});

  log->presses.clear();
  log->releases.clear();
  hold("South");
  poll();
  ASSERT_EQ(log->presses, Keys{"Return"});
  // Cancelling the pointer releases the Return at once, with no poll in between. South is still
  // held afterwards, and neither the next polls nor letting it go may add a press or a second
  // release.
  input->cancel_pointer();
  EXPECT_EQ(log->releases, Keys{"Return"});
  poll();
  poll();
  let_go("South");
  poll();
  EXPECT_EQ(log->presses, Keys{"Return"});
  EXPECT_EQ(log->releases, Keys{"Return"});
  // The state started over: the next press only places the focus again.
  window.clear_focus();
  hold("South");
  poll();
  EXPECT_EQ(log->presses, Keys{"Return"});
  EXPECT_EQ(focused_id(), "Sound-focus");
}

// A card of the panel's own widgets, each stepped by the pad as the sections
// will use them.
struct WidgetCard {
  widgets::RingSlider slider;
  widgets::Segmented segmented;
  widgets::NumberBox number;
  widgets::Choice choice;
};

TEST_F(PadHarness, ThePadStepsThePanelsWidgetsAndReachesAnOpenList) {
  // The card factory fills this while the panel is built, and the test reads it afterwards.
  // Sharing it keeps the widgets' handles valid in both places.
  auto card = std::make_shared<WidgetCard>();
  panel::PanelSlots slots = panel::probe_cards();
  slots.cards[0] = [card](panel::SettingsPanel& p) {
    using namespace qel_toolkit;
    card->slider = widgets::make_ring_slider(p.pad_focus());
    card->slider.step.set(1);
    card->slider.maximum.set(100);
    card->slider.value.set(50);
    card->segmented = widgets::make_segmented({"Mono", "Stereo", "Wide"});
    card->number = widgets::make_number_box(p.pad_focus());
    card->number.maximum.set(100);
    card->number.value.set(5);
    card->choice = widgets::make_choice(p.window(), {"A", "B", "C", "D"});
    auto box = make_vertical_box();
    box->vertical_stretch.set(0);
    // The order of adding is the order in which Down walks the focus: slider, segmented, number
    // box, choice.
    for (const ElementPtr& part :
         {card->slider.root, card->segmented.root, card->number.root, card->choice.root})
      box->add(part);
    return box;
  };
  open_with(slots);
  int closes = 0;
  panel->on_close_requested([&] { closes++; });
  update();
  // The second poll, with the button up, is needed so that the next tap of the same button counts
  // as a new press.
  const auto tap = [this](const char* button) {
    hold(button);
    poll();
    let_go(button);
    poll();
  };
  poll_at(0);
  tap("South");  // into the panel: the slider
  tap("Right");
  tap("Right");
  tap("Left");
  // From 50 in steps of 1: 51, 52, then back to 51.
  EXPECT_EQ(card->slider.value.peek(), 51.0f);
  EXPECT_TRUE(panel->pad_focus().shown.peek()) << "the pad's keys show the focus marks";
  tap("Down");
  tap("Right");
  EXPECT_EQ(card->segmented.current_index.peek(), 1);
  tap("Down");
  ASSERT_TRUE(panel->pad_focus().number_focused.peek());
  tap("Right");
  tap("Right");
  tap("Left");
  // The field starts at 5 and goes to 6, 7 and back to 6.
  EXPECT_EQ(card->number.value.peek(), 6) << "Right and Left step the field up and down";
  tap("Down");
  EXPECT_FALSE(panel->pad_focus().number_focused.peek());
  tap("Right");
  EXPECT_EQ(card->choice.current_index.peek(), 1);
  tap("South");
  ASSERT_TRUE(panel->pad_focus().list_open.peek()) << "Return opens the list";
  // The choice stood at 1 after Right with the list closed. With the list open, Down is sent as an
  // arrow and moves it to 2 instead of moving the focus on.
  tap("Down");
  EXPECT_EQ(card->choice.current_index.peek(), 2) << "the Down arrow moves in the list";
  for (const char* nothing : {"L1", "R1", "Left", "Right"}) tap(nothing);
  EXPECT_EQ(panel->get_selected_section(), panel::kAudioSection);
  EXPECT_EQ(card->choice.current_index.peek(), 2);
  EXPECT_TRUE(panel->pad_focus().list_open.peek());
  tap("East");
  EXPECT_FALSE(panel->pad_focus().list_open.peek()) << "Escape closes the list";
  EXPECT_EQ(closes, 0);
  tap("South");
  tap("Up");
  EXPECT_EQ(card->choice.current_index.peek(), 1) << "the Up arrow";
  tap("South");
  EXPECT_FALSE(panel->pad_focus().list_open.peek()) << "Return closes the list";
  // The focus must be back on the choice itself before the next Down, or the check that Down
  // leaves it would prove nothing.
  ASSERT_EQ(window.focused(), card->choice.root.get());
  tap("Down");
  EXPECT_NE(window.focused(), card->choice.root.get()) << "with the list closed, Down moves on";
  EXPECT_EQ(card->choice.current_index.peek(), 1);
}

}  // namespace
}  // namespace panel_input_test
}  // namespace qel_ui::bridge
