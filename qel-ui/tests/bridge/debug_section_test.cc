// The Debug section's tests through the view's door: the host's status in, the buttons'
// requests queued for the host, a refusal on the error bar with nothing queued, and the order
// the keyboard and a pad walk the test cards' controls.

#include "door_fixture.h"
#include "qel_ui/chrome/error_bar.h"

namespace qel_ui::bridge {
namespace debug_section_test {
namespace {

namespace debug = qel_core::debug;
using qel_settings::controls::AppRequest;
using qel_toolkit::Role;

// The tests play the host: they write its status into the bridge's properties, draw a frame, and
// read the requests back from a queue shared with the bridge.
class DebugSection : public DoorHarness {
 protected:
  void SetUp() override {
    DoorHarness::SetUp();
    panel::PanelSlots slots = cards::panel_cards();
    chrome::add_error_bar(slots);
    open(std::move(slots));
    // Has to follow open, which replaces the bridge. The bridge and the test hold the same deque,
    // so what a button queues can be read here directly.
    bridge->on_app_request(queue);
    // A game runs and no test is pending, as the host says through the view's record.
    bridge->properties().debug_available = true;
    bridge->properties().debug_status = "Ready.";
    bridge->panel().set_selected_section(panel::kDebugSection);
    frame();
  }
  // Sets the value through the accessibility action, as text and without keystrokes. A failed
  // ASSERT leaves this helper only; the calling test runs on.
  void type(const std::string& field, const std::string& value) {
    auto node = reads(Role::SpinBox, field);
    ASSERT_TRUE(node) << field;
    qel_toolkit::invoke(*node->element, qel_toolkit::Action::SetValue, value);
    frame();
  }
  void pick(const std::string& field, const std::string& entry) {
    click(reveal(Role::ComboBox, field));
    // The entry is looked up only after the click, once the list is open.
    auto item = reads(Role::ListItem, entry);
    ASSERT_TRUE(item) << entry << " in the open list";
    // Read rather than clicked: the list shows six of its rows at a time.
    qel_toolkit::invoke(*item->element, qel_toolkit::Action::Default);
    frame();
  }
  // Empties the queue as it copies it, so each expectation sees just the requests made since the
  // last call.
  std::vector<AppRequest> taken() {
    std::vector<AppRequest> out(queue->begin(), queue->end());
    queue->clear();
    return out;
  }
  static AppRequest field(std::uint16_t map, std::uint16_t entry) {
    return AppRequest{AppRequest::Debug{{debug::Field{map, entry}}}};
  }
  // A missing error bar gives a text of its own, so the comparison fails readably and no null
  // pointer is followed.
  std::string error_bar_text() {
    auto* text = panel::find_by_id(*bridge->panel().elements().error_bar_slot, "error-text");
    return text ? text->text().text.get() : std::string("(no error bar)");
  }

  qel_host::view::AppRequests queue = std::make_shared<std::deque<AppRequest>>();
};

TEST_F(DebugSection, FieldTestsAreQueuedWithTheFieldsOrTheDeveloperRoom) {
  EXPECT_TRUE(reads(Role::Text, "Ready.")) << "the host's status line";
  type("Debug field map", "500");
  type("Debug field entrance", "7");
  click(reveal(Role::Button, "Start field test"));
  EXPECT_EQ(taken(), std::vector<AppRequest>{field(500, 7)});
  // The fields still hold 500 and 7, yet the request must be for field 0, entrance 0.
  click(reveal(Role::Button, "Go to developer room"));
  EXPECT_EQ(taken(), std::vector<AppRequest>{field(0, 0)});
  // The entrance is at the top of its 16 bits here and must arrive unchanged.
  type("Debug field map", "1023");
  type("Debug field entrance", "65535");
  click(reveal(Role::Button, "Start field test"));
  EXPECT_EQ(taken(), std::vector<AppRequest>{field(1023, 65535)});
  EXPECT_EQ(bridge->panel().get_error(), "");
  // While the test is pending nothing more is sent.
  bridge->properties().debug_busy = true;
  frame();
  click(reveal(Role::Button, "Start field test"));
  EXPECT_TRUE(taken().empty());
}

TEST_F(DebugSection, ABattleTestIsQueuedAndOneWithoutAPartyIsRefusedOnTheErrorBar) {
  pick("Debug party member 2", "Character 5");
  pick("Debug Gear 3", "Bar");
  click(reveal(Role::Button, "Start battle test"));
  // The picks show up as numbers: "Character 5" is 4 in the second party slot and "Bar" is 2 in
  // the third Gear slot. The formation, the file and the other slots keep the values the panel
  // opened with.
  const debug::Battle battle{3, 0, {0, 4, 2}, {0, 0, 2}};
  EXPECT_EQ(taken(), std::vector<AppRequest>{AppRequest{AppRequest::Debug{{battle}}}});
  // Emptying all three slots is what makes the battle invalid, as one member would be enough.
  for (const char* slot : {"Debug party member 1", "Debug party member 2", "Debug party member 3"})
    pick(slot, "None");
  click(reveal(Role::Button, "Start battle test"));
  EXPECT_TRUE(taken().empty());
  const std::string refused =
      "Choose formation 0\u201315, at least one party member, and Off, Normal or Bar Gears.";
  EXPECT_EQ(bridge->panel().get_error(), refused);
  EXPECT_EQ(error_bar_text(), refused);
  EXPECT_EQ(bridge->properties().error, refused) << "the view's record carries it too";
}

TEST_F(DebugSection, TheLaterTestsAreQueuedWithTheirCardsValues) {
  const auto debug_request = [](debug::Request request) {
    return AppRequest{AppRequest::Debug{std::move(request)}};
  };
  click(reveal(Role::Button, "Start world map test"));
  EXPECT_EQ(taken(), std::vector<AppRequest>{debug_request({debug::Worldmap{}})});
  click(reveal(Role::Button, "Start Battling"));
  EXPECT_EQ(taken(), std::vector<AppRequest>{debug_request({debug::Battling{}})});
  // The allowed parameter depends on the screen: 200 is accepted for this one, while 31 is refused
  // for menu 0 in the test of outside values.
  pick("Debug menu screen", "Gear shop");
  type("Debug menu parameter", "200");
  click(reveal(Role::Button, "Open test menu"));
  EXPECT_EQ(taken(), std::vector<AppRequest>{debug_request({debug::Menu{5, 200}})});
  // 63 is the last movie number that the refusal's text allows.
  type("Debug movie number", "63");
  pick("Debug movie type", "Audio");
  click(reveal(Role::Button, "Play test movie"));
  EXPECT_EQ(taken(), std::vector<AppRequest>{debug_request({debug::Movie{63, 2}})});
  EXPECT_EQ(bridge->panel().get_error(), "");
}

TEST_F(DebugSection, ValuesWrittenFromOutsideAreRefusedOnTheErrorBar) {
  struct Case {
    int menu, parameter, movie;
    const char* button;
    const char* refused;
  };
  // The first two cases fit in a byte and fail the operation's own check; the other three exceed
  // 255 and stop at the width check before it.
  const Case cases[] = {
      {0, 31, 0, "Open test menu",
       "Choose a menu screen and a valid character, shop or disc number."},
      {0, 0, 64, "Play test movie",
       "Choose movie 0\u201363 and Picture, Picture and audio, or Audio."},
      {300, 0, 0, "Open test menu", "Debug value must be between 0 and 255."},
      {0, 300, 0, "Open test menu", "Debug value must be between 0 and 255."},
      {0, 0, 300, "Play test movie", "Debug value must be between 0 and 255."},
  };
  for (const Case& c : cases) {
    // All three are written every round. Otherwise the menu's 300 would stay for the next case and
    // bring the same sentence, hiding whether the parameter was checked.
    bridge->panel().set_debug_menu(c.menu);
    bridge->panel().set_debug_parameter(c.parameter);
    bridge->panel().set_debug_movie(c.movie);
    frame();
    click(reveal(Role::Button, c.button));
    EXPECT_TRUE(taken().empty()) << c.refused;
    EXPECT_EQ(bridge->panel().get_error(), c.refused);
    EXPECT_EQ(error_bar_text(), c.refused);
    // Cleared because the last three cases share one sentence, and a leftover would pass for a new
    // refusal.
    bridge->panel().set_error("");
  }
}

TEST_F(DebugSection, KeysAndAPadWalkTheTestCardsInOrder) {
  const std::vector<std::pair<Role, std::string>> order = {
      {Role::Button, "Start battle test"},     {Role::Button, "Start world map test"},
      {Role::Button, "Start Battling"},        {Role::ComboBox, "Debug menu screen"},
      {Role::SpinBox, "Debug menu parameter"}, {Role::Button, "Open test menu"},
      {Role::SpinBox, "Debug movie number"},   {Role::ComboBox, "Debug movie type"},
      {Role::Button, "Play test movie"}};
  // What holds the focus, read as its element or the nearest read one above it.
  const auto holder = [this]() -> std::pair<Role, std::string> {
    for (auto* at = bridge->window().focused(); at; at = at->parent()) {
      if (const auto* a = at->accessibility();
          a && a->role.peek() != Role::None && a->role.peek() != Role::Text)
        return {a->role.peek(), a->label.peek()};
    }
    return {Role::None, ""};
  };
  ASSERT_TRUE(tab_to(order[0].first, order[0].second));
  // Starts at 1 because the focus is already on the first entry.
  for (std::size_t i = 1; i < order.size(); ++i) {
    tap(qel_host::view::PanelKey::Tab);
    EXPECT_EQ(holder(), order[i]) << "Tab " << i;
  }
  // The pad walks from its own place, the section's first control.
  for (int i = 0; i < 40 && holder() != order[0]; ++i) press_pad("Down");
  // Tells arriving at the button apart from running out of the forty presses, so that the walk
  // below starts from a known place.
  ASSERT_EQ(holder(), order[0]);
  for (std::size_t i = 1; i < order.size(); ++i) {
    press_pad("Down");
    EXPECT_EQ(holder(), order[i]) << "Down " << i;
  }
}

}  // namespace
}  // namespace debug_section_test
}  // namespace qel_ui::bridge
