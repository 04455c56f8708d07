#pragma once

// The panel's test harness, for the root and every section: a SettingsPanel in the bench's
// window at 640 x 560 scale 1 (wide) or 440 x 560 scale 2 (narrow), opened as the host opens
// it, with the clock, pointer and keys scripted, accessibility queries, probe cards for the
// card slots, and goldens in tests/panel/golden.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "panel_test.h"
#include "qel_toolkit/accessibility.h"
#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::panel {

enum class Arrangement { Wide, Narrow };

// The cards' names, in slot order, as the probes carry them.
inline const std::array<const char*, kCardCount>& card_names() {
  static const std::array<const char*, kCardCount> names = {"Sound",
                                                            "Picture",
                                                            "Look",
                                                            "Effects",
                                                            "OriginalLimits",
                                                            "MotionAndFraming",
                                                            "TextureFiltering",
                                                            "Headset",
                                                            "Movement",
                                                            "GameControls",
                                                            "HeadsetsAndTouch",
                                                            "AppKeys",
                                                            "AppShortcuts",
                                                            "Rewind",
                                                            "FastForward",
                                                            "Pause",
                                                            "GameDisc",
                                                            "SaveStates",
                                                            "Backups",
                                                            "Language",
                                                            "Battles",
                                                            "DialogueAndMovies",
                                                            "Loading",
                                                            "AchievementsNote",
                                                            "AchievementsAccount",
                                                            "GameAchievements",
                                                            "KernelMenu",
                                                            "FieldTest",
                                                            "BattleTest",
                                                            "WorldMapTest",
                                                            "BattlingTest",
                                                            "MenuTest",
                                                            "MovieTest",
                                                            "ProductAndVersion",
                                                            "SaveTitleFont",
                                                            "ToolkitCredit",
                                                            "FanTranslationCredit",
                                                            "BinauralCredit"};
  return names;
}

// A stand-in card: a tinted rectangle with the card's name as id, `height` high and not
// stretching, with a focus scope inside so that Tab can land in it. With `words` it holds a
// wrapping text instead and is as high as that text at its width.
struct Probe {
  float height = 40;
  std::string words;
  qel_toolkit::Color tint = qel_toolkit::Color::argb(0x2060CDFF);
};

inline qel_toolkit::ElementPtr make_probe(const std::string& name, const Probe& probe = {}) {
  using namespace qel_toolkit;
  auto card = make_rectangle();
  card->id = name;
  card->rectangle().background.set(Brush{probe.tint});
  card->rectangle().border_radius.set(10);
  card->vertical_stretch.set(0);
  if (probe.words.empty()) {
    card->min_height.set(probe.height);
    card->preferred_height.set(probe.height);
  } else {
    auto text = make_text(probe.words);
    text->text().wrap.set(Wrap::WordWrap);
    text->text().color.set(Color::argb(0xEBFFFFFF));
    card->add(text);
  }
  auto focus = make_focus_scope();
  focus->id = name + "-focus";
  focus->x.set(0);
  focus->y.set(0);
  focus->width.set(10);
  focus->height.set(10);
  card->add(focus);
  return card;
}

// A probe in every card slot.
inline PanelSlots probe_cards(const Probe& probe = {}) {
  PanelSlots slots;
  for (int i = 0; i < kCardCount; ++i) {
    std::string name = card_names()[static_cast<std::size_t>(i)];
    slots.cards[static_cast<std::size_t>(i)] = [name, probe](SettingsPanel&) {
      return make_probe(name, probe);
    };
  }
  return slots;
}

// A plain element of a given size for a chrome slot, named by its id.
inline SlotFactory probe_part(const std::string& name, std::optional<float> width,
                              std::optional<float> height) {
  return [=](SettingsPanel&) {
    auto part = qel_toolkit::make_rectangle();
    part->id = name;
    part->rectangle().background.set(qel_toolkit::Brush{qel_toolkit::Color::argb(0x40FFA3A3)});
    if (width) part->width.set(*width);
    if (height) part->height.set(*height);
    part->vertical_stretch.set(0);
    auto focus = qel_toolkit::make_focus_scope();
    focus->id = name + "-focus";
    part->add(focus);
    return part;
  };
}

// The first element of the id in the tree under `e`, depth first, or null.
inline qel_toolkit::Element* find_by_id(qel_toolkit::Element& e, const std::string& id) {
  if (e.id == id) return &e;
  for (const auto& child : e.children()) {
    if (auto* found = find_by_id(*child, id)) return found;
  }
  return nullptr;
}

class PanelHarness : public widgets::PanelTest {
 protected:
  PanelHarness() {
    golden_directory = QEL_UI_PANEL_GOLDEN;
    // A whole panel is large: a share that lets a widget's few stray pixels pass would let a
    // changed corner through here, so only a handful may differ.
    golden_tolerance.differing = 0.00002;
  }
  ~PanelHarness() override { panel.reset(); }

  // Opens a panel as the host does: the window at its size, wide_layout from the logical
  // width, the panel shown, one frame drawn.
  void open(Arrangement arrangement, PanelSlots slots = {}) {
    if (arrangement == Arrangement::Wide)
      open_at(640, 560, 1, std::move(slots));
    else
      open_at(440, 560, 2, std::move(slots));
  }
  void open_at(float width, float height, float at_scale, PanelSlots slots = {}) {
    panel.reset();
    window.root().clear();
    size_window(width, height, at_scale);
    panel = SettingsPanel::create(window, std::move(slots));
    panel->set_wide_layout(width >= kWideLayoutMinWidth);
    panel->show();
    update();
  }
  // A resize as the host makes it.
  void resize_to(float width, float height, float at_scale) {
    size_window(width, height, at_scale);
    panel->set_wide_layout(width >= kWideLayoutMinWidth);
    update();
  }

  // Moves the clock by ms and runs timers and reactions, without drawing.
  void pass(std::int64_t ms) {
    now += ms;
    window.advance(now);
  }

  std::vector<qel_toolkit::AccessibleNode> tree() {
    return qel_toolkit::accessibility_tree(window);
  }
  // The first node of the role, or null.
  std::optional<qel_toolkit::AccessibleNode> node(qel_toolkit::Role role) {
    for (const auto& n : tree()) {
      if (n.role == role) return n;
    }
    return std::nullopt;
  }

  // The ids of the elements that the conditional in `place` holds now (through a holder).
  static std::vector<std::string> held(const qel_toolkit::ElementPtr& place) {
    std::vector<std::string> ids;
    for (const auto& conditional : place->children()) {
      for (const auto& child : conditional->children()) ids.push_back(child->id);
    }
    return ids;
  }
  // The cards that exist, top to bottom, and the card element of a name.
  std::vector<std::string> shown_cards() const {
    std::vector<std::string> ids;
    for (const auto& place : panel->elements().card_slots) {
      if (auto card = card_in(place)) ids.push_back(card->id);
    }
    return ids;
  }
  qel_toolkit::ElementPtr card(const std::string& name) const {
    for (const auto& place : panel->elements().card_slots) {
      if (auto found = card_in(place); found && found->id == name) return found;
    }
    return nullptr;
  }

  std::shared_ptr<SettingsPanel> panel;

 private:
  void size_window(float width, float height, float at_scale) {
    scale = at_scale;
    window.resize(static_cast<std::uint32_t>(width * at_scale),
                  static_cast<std::uint32_t>(height * at_scale), at_scale);
  }
  static qel_toolkit::ElementPtr card_in(const qel_toolkit::ElementPtr& place) {
    for (const auto& conditional : place->children()) {
      for (const auto& holder : conditional->children()) {
        for (const auto& card : holder->children()) return card;
      }
    }
    return nullptr;
  }
};

}  // namespace qel_ui::panel
