// The Debug section's field and battle tests through the view's door: the host's status in,
// the buttons' requests queued for the host, a refusal on the error bar with nothing queued.

#include "door_fixture.h"
#include "qel_ui/chrome/error_bar.h"

namespace qel_ui::bridge {
namespace {

namespace debug = qel_core::debug;
using qel_settings::controls::AppRequest;
using qel_toolkit::Role;

class DebugSection : public DoorHarness {
 protected:
  void SetUp() override {
    DoorHarness::SetUp();
    panel::PanelSlots slots = cards::panel_cards();
    chrome::add_error_bar(slots);
    open(std::move(slots));
    bridge->on_app_request(queue);
    // A game runs and no test is pending, as the host says through the view's record.
    bridge->properties().debug_available = true;
    bridge->properties().debug_status = "Ready.";
    bridge->panel().set_selected_section(panel::kDebugSection);
    frame();
  }
  void type(const std::string& field, const std::string& value) {
    auto node = reads(Role::SpinBox, field);
    ASSERT_TRUE(node) << field;
    qel_toolkit::invoke(*node->element, qel_toolkit::Action::SetValue, value);
    frame();
  }
  void pick(const std::string& field, const std::string& entry) {
    click(reveal(Role::ComboBox, field));
    auto item = reads(Role::ListItem, entry);
    ASSERT_TRUE(item) << entry << " in the open list";
    // Read rather than clicked: the list shows six of its rows at a time.
    qel_toolkit::invoke(*item->element, qel_toolkit::Action::Default);
    frame();
  }
  std::vector<AppRequest> taken() {
    std::vector<AppRequest> out(queue->begin(), queue->end());
    queue->clear();
    return out;
  }
  static AppRequest field(std::uint16_t map, std::uint16_t entry) {
    return AppRequest{AppRequest::Debug{{debug::Field{map, entry}}}};
  }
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
  click(reveal(Role::Button, "Go to developer room"));
  EXPECT_EQ(taken(), std::vector<AppRequest>{field(0, 0)});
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
  const debug::Battle battle{3, 0, {0, 4, 2}, {0, 0, 2}};
  EXPECT_EQ(taken(), std::vector<AppRequest>{AppRequest{AppRequest::Debug{{battle}}}});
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

}  // namespace
}  // namespace qel_ui::bridge
