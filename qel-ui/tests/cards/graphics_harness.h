#pragma once

// The Graphics section's cards in a panel of the host's cards: the calls the panel's graphics
// callbacks received, the cells of a card read as their first texts, and picks by the means
// assistive technology has.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "panel_harness.h"
#include "qel_ui/cards/panel_cards.h"

namespace qel_ui::cards {

class GraphicsHarness : public panel::PanelHarness {
 protected:
  void SetUp() override {
    PanelHarness::SetUp();
    open_graphics(panel::Arrangement::Wide);
  }
  // A panel of the host's cards on the Graphics section, its callbacks recorded.
  void open_graphics(panel::Arrangement arrangement) {
    open(arrangement, panel_cards());
    record_calls();
    panel->set_selected_section(panel::kGraphicsSection);
    update();
  }
  void open_graphics_at(float width, float height, float at_scale) {
    open_at(width, height, at_scale, panel_cards());
    record_calls();
    panel->set_selected_section(panel::kGraphicsSection);
    update();
  }

  // The element assistive technology reads with that role and label, or null.
  qel_toolkit::Element* find(qel_toolkit::Role role, const std::string& label) {
    for (const auto& node : tree()) {
      if (node.role == role && node.label == label) return node.element;
    }
    return nullptr;
  }
  qel_toolkit::Element& reads(qel_toolkit::Role role, const std::string& label) {
    if (auto* found = find(role, label)) return *found;
    ADD_FAILURE() << "nothing reads as " << label;
    static qel_toolkit::ElementPtr none = qel_toolkit::make_group();
    return *none;
  }
  qel_toolkit::AccessibleNode node_of(qel_toolkit::Role role, const std::string& label) {
    for (const auto& node : tree()) {
      if (node.role == role && node.label == label) return node;
    }
    ADD_FAILURE() << "nothing reads as " << label;
    return {};
  }

  // A segment picked by its accessible default action, as a click picks it.
  void pick_segment(const std::string& option) {
    qel_toolkit::invoke(reads(qel_toolkit::Role::RadioButton, option),
                        qel_toolkit::Action::Default);
    update();
  }
  // An entry of the drop-down read as `field`, picked in its opened list.
  void pick_entry(const std::string& field, const std::string& entry) {
    qel_toolkit::invoke(reads(qel_toolkit::Role::ComboBox, field), qel_toolkit::Action::Expand);
    update();
    qel_toolkit::invoke(reads(qel_toolkit::Role::ListItem, entry), qel_toolkit::Action::Default);
    update();
  }
  // The element scrolled to 200 below the window's top, so the pointer can reach it.
  void into_view(qel_toolkit::Element& e) {
    qel_toolkit::ScrollView scroll = panel->elements().section_scroll;  // handles
    scroll.offset_y.set(std::max(0.0f, scroll.offset_y.peek() + e.window_geometry().y - 200));
    update();
  }
  // The slider read as `name` let go at `value`: set as assistive technology sets it, then a
  // key released over it.
  void release_at(const std::string& name, const std::string& value) {
    qel_toolkit::Element& slider = reads(qel_toolkit::Role::Slider, name);
    qel_toolkit::invoke(slider, qel_toolkit::Action::SetValue, value);
    window.set_focus(slider);
    key(qel_toolkit::Key::End, qel_toolkit::KeyEventKind::Released);
    update();
  }
  float slider_value(const std::string& name) {
    return std::stof(node_of(qel_toolkit::Role::Slider, name).value);
  }
  void flip(const std::string& label) {
    qel_toolkit::invoke(reads(qel_toolkit::Role::Switch, label), qel_toolkit::Action::Default);
    update();
  }

  // The cells of a card's content column, top to bottom, each read as the first text under
  // it ("-" for a rule, which has none).
  std::vector<std::string> cells_of(const std::string& name) {
    std::vector<std::string> out;
    for (qel_toolkit::Element* cell : cell_elements(name)) out.push_back(first_text(*cell));
    return out;
  }
  std::vector<qel_toolkit::Element*> cell_elements(const std::string& name) {
    std::vector<qel_toolkit::Element*> out;
    auto found = card(name);
    if (!found) return out;
    qel_toolkit::Element* content = panel::find_by_id(*found, "card-content");
    if (!content) return out;
    for (const auto& child : content->children()) {
      if (!child->is_slot()) {
        out.push_back(child.get());
        continue;
      }
      for (const auto& held : child->children()) out.push_back(held.get());
    }
    return out;
  }
  static std::string first_text(qel_toolkit::Element& e) {
    if (const auto* a = e.accessibility(); a && a->role.peek() == qel_toolkit::Role::Text)
      return a->label.peek();
    for (const auto& child : e.children()) {
      if (auto found = first_text(*child); found != "-") return found;
    }
    return "-";
  }

  std::vector<std::string> calls;
  // What graphics_edited's handler reads when it runs, one entry a call.
  std::function<int()> property_read_at_call;
  std::vector<int> seen_when_called;

 private:
  void record_calls() {
    calls.clear();
    panel->on_graphics_edited([this](std::string key, int n) {
      calls.push_back(key + " " + std::to_string(n));
      seen_when_called.push_back(property_read_at_call ? property_read_at_call() : 0);
    });
    panel->on_scale_edited([this](int n) { calls.push_back("scale_edited " + std::to_string(n)); });
    panel->on_filter_edited(
        [this](int n) { calls.push_back("filter_edited " + std::to_string(n)); });
    panel->on_show_fps_edited(
        [this](bool on) { calls.push_back(std::string("show_fps_edited ") + (on ? "1" : "0")); });
    panel->on_effect_edited([this](int effect, int level) {
      calls.push_back("effect " + std::to_string(effect) + " " + std::to_string(level));
    });
    panel->on_fidelity_edited([this](int index, bool on) {
      calls.push_back("fidelity " + std::to_string(index) + (on ? " 1" : " 0"));
    });
    panel->on_fullscreen_edited(
        [this](bool on) { calls.push_back(std::string("fullscreen_edited ") + (on ? "1" : "0")); });
  }
};

}  // namespace qel_ui::cards
