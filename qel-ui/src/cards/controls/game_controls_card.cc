// The Controls section's "Game controls" card: one binding row per game action, answered on list 2.
#include <string>

#include "qel_toolkit/controls.h"
#include "qel_ui/cards/binding_entry.h"
#include "qel_ui/cards/card.h"
#include "qel_ui/cards/controls_section.h"

namespace qel_ui::cards {

using namespace qel_toolkit;
using panel::SettingsPanel;

namespace {

// One row of the table, its requests answered on list 2 with its own index, none once the
// panel is being taken down.
ElementPtr make_game_row(SettingsPanel& panel, const qel_toolkit::Row<panel::BindingRow>& entry) {
  BindingEntry row = make_table_entry(panel, kGameControlsList, entry);
  const std::weak_ptr<SettingsPanel> owner = panel.as_weak();
  row.mouse_bound.set([owner, index = row.index](int button) {
    if (auto p = owner.lock()) p->invoke_game_mouse_bound(index.peek(), button);
  });
  row.input_removed.set([owner, index = row.index](int input) {
    if (auto p = owner.lock()) p->invoke_game_input_removed(index.peek(), input);
  });
  return row.root;
}

}  // namespace

ElementPtr make_game_controls_card(SettingsPanel& panel) {
  Card card = make_card(kGameControlsTitle, false);
  card.root->id = "GameControls";

  card.content->add(
      make_binding_table(panel, panel.game_bindings(), kGameControlsTitle, make_game_row));
  add_conditional_cell(
      card, binding_note_shown(panel, panel::kListenGameControls),
      [owner = panel.as_weak()]() -> ElementPtr {
        auto p = owner.lock();
        return p ? make_binding_note(*p, panel::kListenGameControls, kGameCapturePrompt) : nullptr;
      });

  Button reset = make_button("Restore defaults");
  reset.root->horizontal_stretch.set(0);
  reset.clicked.set([owner = panel.as_weak()] {
    if (auto p = owner.lock()) p->invoke_game_bindings_reset();
  });
  auto button_line = make_horizontal_box();
  button_line->id = "reset-line";
  button_line->box().alignment.set(Alignment::End);
  button_line->add(reset.root);
  card.content->add(button_line);
  return card.root;
}

}  // namespace qel_ui::cards
