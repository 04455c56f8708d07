#pragma once

// The "Game controls" card on the panel harness: a table the test writes into game_bindings,
// the card's three callbacks recorded, and readers of its rows, fields and tokens.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "controls_fixture.h"
#include "qel_ui/cards/binding_entry.h"

namespace qel_ui::cards {

using Table = std::vector<std::pair<std::string, std::vector<std::string>>>;

inline panel::Model<panel::BindingRow> binding_table(const Table& rows) {
  std::vector<panel::BindingRow> out;
  for (const auto& [action, inputs] : rows)
    out.push_back({action, std::make_shared<qel_toolkit::ListModel<std::string>>(inputs)});
  return std::make_shared<qel_toolkit::ListModel<panel::BindingRow>>(std::move(out));
}

inline const Table kThreeActions = {
    {"Up", {"W", "Up"}}, {"Jump", {}}, {"Menu", {"Tab", "North", "Right-click"}}};

class GameControlsHarness : public ControlsHarness {
 protected:
  void SetUp() override {
    PanelHarness::SetUp();
    open_game(panel::Arrangement::Wide);
  }
  void open_game(panel::Arrangement arrangement, const Table& rows = kThreeActions) {
    panel::PanelSlots slots = panel_cards();
    const auto app_keys = static_cast<std::size_t>(panel::Card::AppKeysAndViews);
    slots.cards[app_keys] = [](panel::SettingsPanel&) { return panel::make_probe("AppKeys"); };
    open_controls(arrangement, std::move(slots));
    panel->set_game_bindings(binding_table(rows));
    panel->on_game_bindings_reset([this] { calls.push_back("reset"); });
    panel->on_game_input_removed([this](int row, int input) {
      calls.push_back("removed " + std::to_string(row) + " " + std::to_string(input));
    });
    panel->on_game_mouse_bound([this](int row, int button) {
      calls.push_back("mouse " + std::to_string(row) + " " + std::to_string(button));
    });
    update();
  }

  qel_toolkit::Element& box() { return *panel::find_by_id(*card("GameControls"), "card-box"); }
  // The rows, top to bottom.
  std::vector<qel_toolkit::Element*> rows() {
    std::vector<qel_toolkit::Element*> out;
    for (const auto& n : tree()) {
      if (n.role == qel_toolkit::Role::ListItem) out.push_back(n.element);
    }
    return out;
  }
  qel_toolkit::Element& field(const std::string& action) {
    return element(qel_toolkit::Role::Button, "Bind " + action);
  }
  qel_toolkit::Element& field_focus(const std::string& action) {
    return *panel::find_by_id(field(action), "focus");
  }
  qel_toolkit::Element& token(const std::string& action, const std::string& input) {
    return element(qel_toolkit::Role::Button, action + ": " + input);
  }
  qel_toolkit::Element* prompt_line() {
    return panel::find_by_id(*card("GameControls"), "capture-prompt");
  }
  qel_toolkit::Element& reset_button() {
    return element(qel_toolkit::Role::Button, "Restore defaults");
  }
  // The element scrolled to 200 below the window's top, so that the pointer reaches it.
  qel_toolkit::Rect into_view(qel_toolkit::Element& e) {
    qel_toolkit::ScrollView scroll = panel->elements().section_scroll;
    scroll.offset_y.set(std::max(0.0f, scroll.offset_y.peek() + e.window_geometry().y - 200));
    update();
    return e.window_geometry();
  }
  // A press and release of the button in the middle of the element.
  void click_with(qel_toolkit::Element& e, qel_toolkit::PointerButton button, bool touch = false) {
    const qel_toolkit::Rect r = into_view(e);
    const float x = r.x + r.width / 2, y = r.y + r.height / 2;
    pointer(qel_toolkit::PointerEventKind::Pressed, x, y, touch, button);
    update();
    pointer(qel_toolkit::PointerEventKind::Released, x, y, touch, button);
    update();
  }
  // The capture as the panel holds it: "list row".
  std::string capture() {
    return std::to_string(panel->get_listen_list()) + " " + std::to_string(panel->get_listen_row());
  }
};

}  // namespace qel_ui::cards
