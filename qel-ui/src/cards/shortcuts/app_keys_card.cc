// The "App keys and views" card: the application's fixed keys as caps, the rows the first-person
// and headset flags allow.
#include <memory>
#include <string>
#include <vector>

#include "qel_ui/cards/card.h"
#include "qel_ui/cards/shortcuts_cards.h"
#include "qel_ui/widgets/control_row.h"

namespace qel_ui::cards {

using namespace qel_toolkit;
using panel::SettingsPanel;

namespace {

using Keys = std::function<std::vector<std::string>()>;

// A row whose caps follow `keys`, rebuilt as a fresh list whenever a flag it reads changes.
ElementPtr make_keys_row(std::string label, Keys keys) {
  widgets::ControlRow row = widgets::make_control_row(std::move(label));
  // `keys()` has to run inside this lambda: the flags it reads there are what make the binding run
  // again.
  row.keys.bind(
      [keys = std::move(keys)] { return std::make_shared<ListModel<std::string>>(keys()); });
  return row.root;
}

// For caps that depend on nothing: the closure reads no property, so no flag change can rebuild
// its list.
Keys fixed(std::vector<std::string> keys) {
  return [keys = std::move(keys)] { return keys; };
}

// A row that exists while `present` holds.
void add_row_while(Card& card, std::function<bool()> present, std::string label, Keys keys) {
  // `label` and `keys` are copied into each row, not moved out, because a row that goes and comes
  // back needs them again.
  add_conditional_cell(
      card, std::move(present),
      [label = std::move(label), keys = std::move(keys)] { return make_keys_row(label, keys); });
}

}  // namespace

// Takes a plain bool, so the caller must read the property inside its own binding for the caps to
// follow it.
std::vector<std::string> first_person_view_keys(bool headset) {
  if (headset) return {"Underhand grab", "Right stick click"};
  return {"Select", "R3"};
}

std::vector<std::string> look_around_keys(bool headset, bool mouse_camera, bool touch) {
  // The headset answer is complete in itself: `mouse_camera` and `touch` are ignored.
  if (headset) return {"Head", "Right stick"};
  // Without a headset, a mouse camera and no touch give Arrows, Right stick, Mouse.
  std::vector<std::string> keys = {"Arrows", "Right stick"};
  if (mouse_camera) keys.push_back("Mouse");
  if (touch) keys.push_back("Drag");
  return keys;
}

ElementPtr make_app_keys_card(SettingsPanel& panel) {
  Card card = make_captioned_card(kAppKeysTitle, kAppKeysCaption);
  card.root->id = "AppKeys";
  // `in_headset` decides whether the Settings rows exist, while `headset` below only picks caps.
  // Keep the two apart when changing a row.
  const Property<bool> first_person = panel.first_person(), in_headset = panel.in_headset();
  const Property<bool> headset = panel.first_person_headset();
  const Property<bool> mouse = panel.mouse_camera(), touch = panel.first_person_touch();
  auto in_first_person = [first_person] { return first_person.get(); };
  auto on_screen = [in_headset] { return !in_headset.get(); };

  add_row_while(card, in_first_person, "First-person view (in a field)",
                [headset] { return first_person_view_keys(headset.get()); });
  add_row_while(card, in_first_person, "Look around in FPV", [headset, mouse, touch] {
    return look_around_keys(headset.get(), mouse.get(), touch.get());
  });
  // Has no condition, so the row stays outside first person as well. Only its single cap follows
  // `headset`.
  card.content->add(make_keys_row("Hide dialogue (held)", [headset] {
    return std::vector<std::string>{headset.get() ? "Right stick click" : "Select"};
  }));
  card.content->add(make_keys_row("Settings", fixed({"Esc", "Back+Start"})));
  add_row_while(card, on_screen, "In Settings: move, change", fixed({"D-pad", "Left stick"}));
  add_row_while(card, on_screen, "In Settings: choose, go back", fixed({"South", "East"}));
  add_row_while(card, on_screen, "In Settings: sections", fixed({"L1", "R1"}));
  return card.root;
}

}  // namespace qel_ui::cards
