#pragma once

// The Controls section on the panel harness: the panel's own cards, probes in the slots of the
// cards built elsewhere (the game controls, the app keys), callbacks recorded with the value
// of the property they report at the moment of the call, and readers of a card's cells.

#include <string>
#include <vector>

#include "panel_harness.h"
#include "qel_ui/cards/controls_section.h"
#include "qel_ui/cards/panel_cards.h"

namespace qel_ui::cards {

inline panel::PanelSlots controls_slots() {
  panel::PanelSlots slots = panel_cards();
  for (panel::Card other : {panel::Card::GameControls, panel::Card::AppKeysAndViews}) {
    const auto i = static_cast<std::size_t>(other);
    slots.cards[i] = [name = std::string(panel::card_names()[i])](panel::SettingsPanel&) {
      return panel::make_probe(name);
    };
  }
  return slots;
}

class ControlsHarness : public panel::PanelHarness {
 protected:
  void SetUp() override {
    PanelHarness::SetUp();
    open_controls(panel::Arrangement::Wide);
  }
  void open_controls(panel::Arrangement arrangement, panel::PanelSlots slots = controls_slots()) {
    open(arrangement, std::move(slots));
    panel->set_selected_section(panel::kControlsSection);
    record();
    update();
  }
  // Each call as "name value"; `seen` the property's value at the call.
  void record() {
    auto with = [this](const char* name, qel_toolkit::Property<bool> shown) {
      return [this, name, shown](bool v) {
        calls.push_back(std::string(name) + (v ? " true" : " false"));
        seen.push_back(shown.peek());
      };
    };
    panel->on_run_by_default_edited(with("run", panel->run_by_default()));
    panel->on_mouse_camera_edited(with("mouse", panel->mouse_camera()));
    panel->on_hide_idle_cursor_edited(with("cursor", panel->hide_idle_cursor()));
    panel->on_invert_trigger_chords_edited(with("triggers", panel->invert_trigger_chords()));
    panel->on_mouse_sensitivity_edited(
        [this](int n) { calls.push_back("sensitivity " + std::to_string(n)); });
    panel->on_mouse_deadzone_edited(
        [this](int n) { calls.push_back("deadzone " + std::to_string(n)); });
    panel->on_assist_edited(
        [this](std::string key, int n) { calls.push_back(key + " " + std::to_string(n)); });
  }

  std::optional<qel_toolkit::AccessibleNode> reads(qel_toolkit::Role role,
                                                   const std::string& label) {
    for (const auto& n : tree()) {
      if (n.role == role && n.label == label) return n;
    }
    return std::nullopt;
  }
  qel_toolkit::Element& element(qel_toolkit::Role role, const std::string& label) {
    auto n = reads(role, label);
    if (n) return *n->element;
    ADD_FAILURE() << "nothing reads as " << label;
    static qel_toolkit::ElementPtr none = qel_toolkit::make_group();
    return *none;
  }
  // What the element reads as its value; empty when nothing reads so.
  std::string value_of(qel_toolkit::Role role, const std::string& label) {
    auto n = reads(role, label);
    EXPECT_TRUE(n) << label;
    return n ? n->value : "";
  }
  bool checked(const std::string& label) {
    auto n = reads(qel_toolkit::Role::Switch, label);
    EXPECT_TRUE(n) << label;
    return n && n->checked;
  }
  void flip(const std::string& label) {
    EXPECT_TRUE(invoke(element(qel_toolkit::Role::Switch, label), qel_toolkit::Action::Default))
        << label;
    update();
  }

  // The cells of a card's content column that exist now, in order.
  std::vector<qel_toolkit::Element*> cells(const std::string& card_name) {
    std::vector<qel_toolkit::Element*> out;
    auto c = card(card_name);
    if (!c) return out;
    auto* content = panel::find_by_id(*c, "card-content");
    if (!content) return out;
    for (const auto& child : content->children()) {
      if (child->is_slot()) {
        for (const auto& held : child->children()) out.push_back(held.get());
      } else {
        out.push_back(child.get());
      }
    }
    return out;
  }
  // A cell by its first text, "rule" for a divider.
  static std::string name_of(qel_toolkit::Element& e) {
    if (std::holds_alternative<qel_toolkit::TextStyle>(e.style())) return e.text().text.get();
    for (const auto& child : e.children()) {
      std::string found = name_of(*child);
      if (found != "rule") return found;
    }
    return "rule";
  }
  std::vector<std::string> cell_names(const std::string& card_name) {
    std::vector<std::string> names;
    for (auto* cell : cells(card_name)) names.push_back(name_of(*cell));
    return names;
  }

  std::vector<std::string> calls;
  std::vector<bool> seen;
};

}  // namespace qel_ui::cards
