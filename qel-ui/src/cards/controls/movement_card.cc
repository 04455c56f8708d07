// The Controls section's "Movement, mouse and triggers" card: its switches and the mouse camera's
// two slider rows, which come and go with their switch.
#include "qel_ui/cards/controls_section.h"
#include "qel_ui/cards/slider_row.h"
#include "qel_ui/widgets/icon.h"
#include "switch_cells.h"

namespace qel_ui::cards {

using namespace qel_toolkit;
using panel::SettingsPanel;

ElementPtr make_movement_card(SettingsPanel& panel) {
  Card card = make_card(kMovementTitle, false);
  card.root->id = "Movement";
  Element& column = *card.content;
  column.add(controls::make_switch_cell(
      panel, "Run by default", panel.run_by_default(),
      [](SettingsPanel& p, bool on) { p.invoke_run_by_default_edited(on); }));
  column.add(widgets::make_divider());
  column.add(controls::make_switch_cell(
      panel, "Turn the camera with the mouse", panel.mouse_camera(),
      [](SettingsPanel& p, bool on) { p.invoke_mouse_camera_edited(on); }));
  // The mouse camera's two rows come and go together, as soon as its switch flips.
  controls::add_cell_while(card, panel, panel.mouse_camera(),
                           [](SettingsPanel& p) { return make_mouse_sensitivity_row(p).root; });
  controls::add_cell_while(card, panel, panel.mouse_camera(),
                           [](SettingsPanel& p) { return make_mouse_deadzone_row(p).root; });
  column.add(widgets::make_divider());
  column.add(controls::make_switch_cell(
      panel, "Hide the cursor when the mouse is idle", panel.hide_idle_cursor(),
      [](SettingsPanel& p, bool on) { p.invoke_hide_idle_cursor_edited(on); }));
  column.add(widgets::make_divider());
  // On while the triggers rewind and fast-forward: the setting's own sense, not inverted.
  column.add(controls::make_switch_cell(
      panel, "LT and RT rewind and fast-forward", panel.invert_trigger_chords(),
      [](SettingsPanel& p, bool on) { p.invoke_invert_trigger_chords_edited(on); }));
  return card.root;
}

}  // namespace qel_ui::cards
