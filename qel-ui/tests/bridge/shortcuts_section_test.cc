// The app shortcuts card end to end: through the view's door, with settings.json behind it,
// the host's key path and the pad poll for the capture.

#include "door_fixture.h"

namespace qel_ui::bridge {
namespace shortcuts_section_test {
namespace {

using qel_settings::SettingChange;
using qel_settings::controls::AppAction;
using qel_toolkit::Role;

// Fixture that opens the real panel on the shortcuts section and feeds it host keys and pad polls.
// A capture test calls start() first, then presses and releases, and reads the result from the
// panel and from the stored settings.
class ShortcutsSection : public DoorHarness {
 protected:
  void SetUp() override {
    DoorHarness::SetUp();
    open();
    bridge->panel().set_selected_section(panel::kShortcutsSection);
    frame();
    poll({});  // the pad's first poll only records what is held
  }
  // A key held or let go as the host sends it while a capture listens.
  void host_key(const std::string& code, bool down) {
    // The return value tells whether the capture took the key, so this helper fits only while one
    // is listening.
    EXPECT_TRUE(bridge->listen_key(code, down)) << code;
    frame();
  }
  // One pad poll a tenth of a second after the last, these buttons held.
  void poll(std::initializer_list<std::string_view> held, std::array<float, 4> sticks = {}) {
    // The pad state is built afresh on each call, so a button is let go simply by leaving its name
    // out of the next poll.
    std::array<bool, 16> pad{};
    for (std::string_view name : held) {
      const auto at = std::find(kPadInputNames.begin(), kPadInputNames.end(), name);
      // Guards the write below: an unknown name gives the end position, and a name beyond the
      // first sixteen is not a button of this array.
      ASSERT_LT(at - kPadInputNames.begin(), 16) << name;
      pad[static_cast<std::size_t>(at - kPadInputNames.begin())] = true;
    }
    bridge->gamepad(pad, sticks, pad_time += 0.1);
    frame();
  }
  void start(const std::string& action) {
    click(reveal(Role::Button, "Bind " + action));
    ASSERT_EQ(bridge->panel().get_listen_list(), panel::kListenShortcuts) << action;
    poll({});  // the pad's part of the capture counts from a poll with nothing held
  }
  int listening() { return bridge->panel().get_listen_list(); }
  std::string note() { return bridge->panel().get_binding_note(); }

  double pad_time = 0;
};

TEST_F(ShortcutsSection, ACtrlSChordCapturedForSaveStateTakesItFromLoadState) {
  // Load state gets the chord first, so the capture has an owner to take it from and a note to
  // write.
  ASSERT_TRUE(service->apply(
      SettingChange{SettingChange::BindAppChord{AppAction::LoadState, {"ControlLeft", "KeyS"}}}));
  frame();
  start("Save state");
  EXPECT_EQ(bridge->panel().get_listen_row(), 0);
  host_key("ControlLeft", true);
  EXPECT_TRUE(bridge->panel().get_listen_held());
  host_key("KeyS", true);
  // Releasing S does not finish the capture. It ends when the last key is up and then binds the
  // whole chord, in the order the keys were pressed.
  host_key("KeyS", false);
  EXPECT_EQ(listening(), panel::kListenShortcuts) << "Ctrl is still held";
  host_key("ControlLeft", false);
  EXPECT_EQ(listening(), 0);
  EXPECT_EQ(stored(".app_bindings.SaveState.keyboard"), "[\"ControlLeft\",\"KeyS\"]");
  // The fallback after the slashes lets a missing entry and an empty list pass alike.
  EXPECT_EQ(stored(".app_bindings.LoadState.keyboard // []"), "[]");
  EXPECT_TRUE(reads(Role::Button, "Save state: Ctrl+S"));
  EXPECT_EQ(note(), "Ctrl+S no longer does Load state.");
  EXPECT_TRUE(reads(Role::Text, "Ctrl+S no longer does Load state.")) << "the card's note";
}

TEST_F(ShortcutsSection, APadChordCapturedForLoadStateMovesItFromSaveState) {
  start("Load state");
  // The pad chord builds up over polls: Back, then Back with South, then Back alone. The poll with
  // nothing held completes it, and it leaves Save state, which had it before.
  poll({"Back"});
  EXPECT_TRUE(bridge->panel().get_listen_held());
  poll({"Back", "South"});
  poll({"Back"});
  EXPECT_EQ(listening(), panel::kListenShortcuts) << "Back is still held";
  poll({});
  EXPECT_EQ(listening(), 0);
  EXPECT_EQ(stored(".app_bindings.LoadState.gamepad"), "[\"Back\",\"South\"]");
  EXPECT_EQ(stored(".app_bindings.SaveState.gamepad // []"), "[]");
  EXPECT_TRUE(reads(Role::Button, "Load state: Back+South"));
  EXPECT_FALSE(reads(Role::Button, "Save state: Back+South"));
  EXPECT_EQ(note(), "Back+South no longer does Save state.");
}

TEST_F(ShortcutsSection, BackspaceOnAFocusedChipEmptiesItsChordAndLeavesTheFocusOnTheField) {
  reveal(Role::Button, "Save state: F5");
  auto chip = reads(Role::Button, "Save state: F5");
  ASSERT_TRUE(chip);
  qel_toolkit::Element* chip_focus = nullptr;
  // The chip itself does not take the focus; its child with the id "focus" does, so that child is
  // looked up first.
  for (const auto& c : chip->element->children()) {
    if (c->id == "focus") chip_focus = c.get();
  }
  ASSERT_TRUE(chip_focus);
  ASSERT_TRUE(bridge->window().set_focus(*chip_focus));
  tap(qel_host::view::PanelKey::Backspace);
  EXPECT_EQ(stored(".app_bindings.SaveState.keyboard // []"), "[]");
  // Backspace clears just the keyboard chord the chip stands for; the pad chord of the same action
  // stays.
  EXPECT_EQ(stored(".app_bindings.SaveState.gamepad"), "[\"Back\",\"South\"]");
  EXPECT_FALSE(reads(Role::Button, "Save state: F5"));
  auto field = reads(Role::Button, "Bind Save state");
  ASSERT_TRUE(field);
  qel_toolkit::Element* focused = bridge->window().focused();
  ASSERT_TRUE(focused);
  EXPECT_EQ(focused->id, "focus");
  // Chips have a child with the id "focus" as well, so the id alone does not prove the place. The
  // focused element must be one of the field's own children.
  bool inside = false;
  for (const auto& c : field->element->children()) inside = inside || c.get() == focused;
  EXPECT_TRUE(inside) << "the focus is on the row's field";
}

TEST_F(ShortcutsSection, AStickOnlyPadCaptureBindsNothingAndKeepsWaiting) {
  start("Rewind (hold)");
  // Each stick is pushed fully and then let rest. Had a stick counted as an input, the rest would
  // have completed a chord and ended the capture.
  poll({}, {1, 0, 0, 0});
  poll({}, {0, 0, 0, 1});
  poll({});
  EXPECT_EQ(listening(), panel::kListenShortcuts);
  EXPECT_EQ(bridge->panel().get_listen_row(), 2);
  EXPECT_FALSE(reads(Role::Button, "Rewind (hold): LStickRight"));
  EXPECT_EQ(note(), "");
}

}  // namespace
}  // namespace shortcuts_section_test
}  // namespace qel_ui::bridge
