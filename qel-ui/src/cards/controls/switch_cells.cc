// The switch row and the conditional cell the Controls cards share, each reporting through the
// panel only while it lives.
#include "switch_cells.h"

#include "qel_ui/widgets/toggle_row.h"

namespace qel_ui::cards::controls {

using namespace qel_toolkit;
using panel::SettingsPanel;

ElementPtr make_switch_cell(SettingsPanel& panel, std::string label, Property<bool> state,
                            std::function<void(SettingsPanel&, bool)> report) {
  widgets::ToggleRow row = widgets::make_toggle_row(std::move(label));
  link(state, row.checked);
  row.toggled.set([owner = panel.as_weak(), report = std::move(report)](bool on) {
    if (auto p = owner.lock()) report(*p, on);
  });
  return row.root;
}

void add_cell_while(Card& card, SettingsPanel& panel, Property<bool> shown,
                    std::function<ElementPtr(SettingsPanel&)> make) {
  add_conditional_cell(
      card, [shown] { return shown.get(); },
      [owner = panel.as_weak(), make = std::move(make)]() -> ElementPtr {
        auto p = owner.lock();
        return p ? make(*p) : nullptr;
      });
}

}  // namespace qel_ui::cards::controls
