// The Shortcuts section's "App shortcuts" card: one binding row per application action on list 1,
// and the capture's prompt or its last note under the table.
#include <string>

#include "qel_ui/cards/card.h"
#include "qel_ui/cards/shortcuts_cards.h"

namespace qel_ui::cards {

using namespace qel_toolkit;
using panel::SettingsPanel;

namespace {

// One row of the table, its requests answered on list 1 with its own index, none once the
// panel is being taken down. A mouse button is never bound here, so `mouse_bound` stays unset.
ElementPtr make_shortcut_row(SettingsPanel& panel,
                             const qel_toolkit::Row<panel::BindingRow>& entry) {
  BindingEntry row = make_table_entry(panel, kAppShortcutsList, entry);
  row.input_removed.set([owner = panel.as_weak(), index = row.index](int chord) {
    if (auto p = owner.lock()) p->invoke_shortcut_removed(index.peek(), chord);
  });
  return row.root;
}

}  // namespace

ElementPtr make_app_shortcuts_card(SettingsPanel& panel) {
  Card card = make_card(kAppShortcutsTitle, false);
  card.root->id = "AppShortcuts";
  card.content->add(
      make_binding_table(panel, panel.bindings(), kAppShortcutsTitle, make_shortcut_row));
  add_conditional_cell(
      card, binding_note_shown(panel, panel::kListenShortcuts),
      [owner = panel.as_weak()]() -> ElementPtr {
        auto p = owner.lock();
        return p ? make_binding_note(*p, panel::kListenShortcuts, kShortcutCapturePrompt) : nullptr;
      });
  return card.root;
}

void add_shortcuts_cards(panel::PanelSlots& slots) {
  using panel::Card;
  slots.cards[static_cast<std::size_t>(Card::AppKeysAndViews)] = make_app_keys_card;
  slots.cards[static_cast<std::size_t>(Card::AppShortcuts)] = make_app_shortcuts_card;
}

}  // namespace qel_ui::cards
