// The game controls card end to end: through the view's door, with settings.json behind it
// and the host's key path for the capture.

#include "door_fixture.h"

namespace qel_ui::bridge {
namespace game_controls_section_test {
namespace {

using qel_host::view::PanelButton;
using qel_host::view::PanelKey;
using qel_host::view::PanelPointerEvent;
using qel_settings::SettingChange;
using qel_settings::bindings::GameAction;
using qel_settings::bindings::InputContext;
using qel_toolkit::Role;

// Depth-first search that tests the element itself before its children, so the first match in tree
// order wins. Null means no element in the subtree has the id.
qel_toolkit::Element* child(qel_toolkit::Element& e, const std::string& id) {
  if (e.id == id) return &e;
  for (const auto& c : e.children()) {
    if (auto* found = child(*c, id)) return found;
  }
  return nullptr;
}

// Each test starts with the panel open on the controls section and one frame run, so the first
// lookup already sees that section's elements.
class GameControlsSection : public DoorHarness {
 protected:
  void SetUp() override {
    DoorHarness::SetUp();
    open();
    bridge->panel().set_selected_section(panel::kControlsSection);
    frame();
  }
  // A key as the host sends it while a capture listens: to the capture, not the panel.
  void host_key(const std::string& code) {
    // Both the press and the release must be reported as taken, even where one of them has already
    // ended the capture. A frame follows each, so the panel is up to date before the next event.
    for (bool down : {true, false}) {
      EXPECT_TRUE(bridge->listen_key(code, down)) << code;
      frame();
    }
  }
  void press(PanelButton button, const qel_toolkit::Rect& r) {
    for (auto kind : {PanelPointerEvent::Kind::Pressed, PanelPointerEvent::Kind::Released}) {
      bridge->pointer({kind, r.x + r.width / 2, r.y + r.height / 2, button});
      frame();
    }
  }
  // The focus goes to the descendant with the id "focus", not to the element that carries the
  // label. The static empty scope only gives the reference something to bind to when the lookup
  // finds nothing; a label that can't be read also fails the expectation.
  qel_toolkit::Element& focus_of(Role role, const std::string& label) {
    auto node = reads(role, label);
    EXPECT_TRUE(node) << label;
    static qel_toolkit::ElementPtr none = qel_toolkit::make_focus_scope();
    qel_toolkit::Element* found = node ? child(*node->element, "focus") : nullptr;
    return found ? *found : *none;
  }
  // 0 while nothing is being captured, 2 while a row of the game controls is.
  int listening() { return bridge->panel().get_listen_list(); }
};

TEST_F(GameControlsSection, SpaceCapturedForJumpLeavesConfirmWithANote) {
  // Jump holds Space by default, so Space is first given to Confirm. Otherwise the capture would
  // have nothing to take away and no note to show.
  ASSERT_TRUE(service->apply(SettingChange{
      SettingChange::BindGameInput{InputContext::Play, GameAction::Confirm, "Space"}}));
  frame();
  EXPECT_FALSE(reads(Role::Button, "Jump: Space"));
  click(reveal(Role::Button, "Bind Jump"));
  ASSERT_EQ(listening(), 2);
  EXPECT_EQ(bridge->panel().get_listen_row(), 7);
  host_key("Space");
  EXPECT_EQ(listening(), 0);
  EXPECT_EQ(stored(".game_bindings.play.Jump.keyboard"), "[\"Space\"]");
  // jq's index gives null when the array lacks the string, so this checks only that Space has left
  // Confirm, whatever other keys remain there.
  EXPECT_EQ(stored(".game_bindings.play.Confirm.keyboard | index(\"Space\")"), "null");
  EXPECT_EQ(bridge->panel().get_binding_note(), "Space no longer plays Confirm, talk.");
  EXPECT_TRUE(reads(Role::Text, "Space no longer plays Confirm, talk.")) << "the prompt line";
  EXPECT_TRUE(reads(Role::Button, "Jump: Space"));
}

TEST_F(GameControlsSection, ReturnStartsACaptureAndTheSecondReturnIsCaptured) {
  reveal(Role::Button, "Bind Jump");
  ASSERT_TRUE(bridge->window().set_focus(focus_of(Role::Button, "Bind Jump")));
  tap(PanelKey::Return);
  ASSERT_EQ(listening(), 2);
  // The first Return went to the panel as a key. With the capture listening, the second comes by
  // the host's key path under its code, "Enter".
  host_key("Enter");
  EXPECT_EQ(listening(), 0);
  // A capture adds to the inputs the action has: the default Space stays first and Enter follows
  // it. Enter is taken from Start, which the note reports.
  EXPECT_EQ(stored(".game_bindings.play.Jump.keyboard"), "[\"Space\",\"Enter\"]");
  EXPECT_EQ(bridge->panel().get_binding_note(), "Enter no longer plays Start (pause).");
}

TEST_F(GameControlsSection, ARightPressOnTheCapturingMenuFieldBindsMouseRight) {
  const qel_toolkit::Rect menu = reveal(Role::Button, "Bind Menu");
  click(menu);
  ASSERT_EQ(listening(), 2);
  // The field is looked up again because starting the capture may have changed the layout since
  // the rectangle was first read. The right press lands on the field that is capturing and counts
  // as an input for it.
  press(PanelButton::Right, where(Role::Button, "Bind Menu"));
  EXPECT_EQ(listening(), 0);
  EXPECT_EQ(stored(".game_bindings.play.Menu.mouse"), "[\"MouseRight\"]");
  EXPECT_TRUE(reads(Role::Button, "Menu: Right-click"));
}

TEST_F(GameControlsSection, APadSouthStartsACaptureThatWaitsForItsReleaseThenLTBinds) {
  press_pad("Down");  // the pad's first step only puts the focus into the panel
  reveal(Role::Button, "Bind Menu");
  // Focus is set directly, so the test doesn't depend on how many pad steps lead to the field.
  ASSERT_TRUE(bridge->window().set_focus(focus_of(Role::Button, "Bind Menu")));
  press_pad("South");
  ASSERT_EQ(listening(), 2) << "South is still held at the start: not an input";
  EXPECT_EQ(bridge->panel().get_listen_row(), 8);
  // LT is the first new input after South, so it is bound and ends the capture. It joins the
  // default West, and South appears nowhere in the list.
  press_pad("LT");
  EXPECT_EQ(listening(), 0);
  EXPECT_EQ(stored(".game_bindings.play.Menu.gamepad"), "[\"West\",\"LT\"]");
}

TEST_F(GameControlsSection, DeleteOnAFocusedTokenRemovesItsInputAndFocusesTheField) {
  reveal(Role::Button, "Menu: West");
  ASSERT_TRUE(bridge->window().set_focus(focus_of(Role::Button, "Menu: West")));
  tap(PanelKey::Delete);
  // West is the only pad input Menu has by default, so removing it stores an empty list.
  EXPECT_EQ(stored(".game_bindings.play.Menu.gamepad"), "[]");
  EXPECT_FALSE(reads(Role::Button, "Menu: West"));
  // The focused token is gone after the removal, so the focus has to move; comparing addresses
  // shows it is on the field's own focus element.
  EXPECT_EQ(bridge->window().focused(), &focus_of(Role::Button, "Bind Menu"));
}

TEST_F(GameControlsSection, EscapeEndsTheCaptureBindingNothing) {
  click(reveal(Role::Button, "Bind Jump"));
  ASSERT_EQ(listening(), 2);
  // The result is true because a running capture counts as an open dialog.
  EXPECT_TRUE(bridge->cancel_dialog());
  frame();
  EXPECT_EQ(listening(), 0);
  // The settings file doesn't exist until a change is stored, so its absence shows that neither
  // starting nor cancelling a capture saves. A change applied earlier in this test would defeat
  // the check.
  EXPECT_FALSE(std::filesystem::exists(file())) << "nothing changed, nothing saved";
}

TEST_F(GameControlsSection, RestoreDefaultsWritesTheDefaultBindingsAndKeepsTheCapture) {
  // Moving Space from Jump to Confirm makes the bindings differ from the defaults, so the restore
  // has two actions to put right.
  ASSERT_TRUE(service->apply(SettingChange{
      SettingChange::BindGameInput{InputContext::Play, GameAction::Confirm, "Space"}}));
  frame();
  click(reveal(Role::Button, "Bind Up"));
  ASSERT_EQ(listening(), 2);
  click(reveal(Role::Button, "Restore defaults"));
  EXPECT_EQ(stored(".game_bindings.play.Jump.keyboard"), "[\"Space\"]");
  EXPECT_EQ(stored(".game_bindings.play.Confirm.keyboard"), "[\"KeyE\",\"Backslash\"]");
  EXPECT_TRUE(reads(Role::Button, "Jump: Space"));
  // The click on the button is neither captured as an input for Up nor ends the capture, which
  // still listens on row 0.
  EXPECT_EQ(listening(), 2);
  EXPECT_EQ(bridge->panel().get_listen_row(), 0);
}

}  // namespace
}  // namespace game_controls_section_test
}  // namespace qel_ui::bridge
