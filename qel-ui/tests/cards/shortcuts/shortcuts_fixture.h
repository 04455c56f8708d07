#pragma once

// The Shortcuts section on the panel harness: the "App shortcuts" card over a table the test
// writes into bindings, its removals recorded as "removed row chord", and readers of its
// frame and note; the binding row readers are the game controls harness's.

#include <string>

#include "../controls/game_controls_fixture.h"
#include "qel_ui/cards/shortcuts_cards.h"

namespace qel_ui::cards {

inline const Table kShortcutActions = {
    {"Save state", {"F2", "Back+South"}}, {"Load state", {"F4"}}, {"Pause", {}}};

class ShortcutsHarness : public GameControlsHarness {
 protected:
  void SetUp() override {
    PanelHarness::SetUp();
    open_shortcuts(panel::Arrangement::Wide);
  }
  void open_shortcuts(panel::Arrangement arrangement, const Table& rows = kShortcutActions) {
    open(arrangement, panel_cards());
    panel->set_selected_section(panel::kShortcutsSection);
    panel->set_bindings(binding_table(rows));
    panel->on_shortcut_removed([this](int row, int chord) {
      calls.push_back("removed " + std::to_string(row) + " " + std::to_string(chord));
    });
    update();
  }
  qel_toolkit::Element& frame() { return *panel::find_by_id(*card("AppShortcuts"), "card-box"); }
  qel_toolkit::Element* note() {
    return panel::find_by_id(*card("AppShortcuts"), "capture-prompt");
  }
};

}  // namespace qel_ui::cards
