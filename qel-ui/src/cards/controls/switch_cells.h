#pragma once

// What the Controls section's cards share: a switch row that reports through the panel while
// it lives, and a conditional cell made from the panel while it lives.

#include <functional>
#include <memory>
#include <string>

#include "qel_toolkit/element.h"
#include "qel_ui/cards/card.h"
#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::cards::controls {

// A toggle row sharing `state`; each user flip calls `report` with the panel and the new
// state, unless the panel is being taken down.
qel_toolkit::ElementPtr make_switch_cell(panel::SettingsPanel& panel, std::string label,
                                         qel_toolkit::Property<bool> state,
                                         std::function<void(panel::SettingsPanel&, bool)> report);

// A cell that exists while `shown` holds, made by `make` from the panel (nothing once the
// panel is being taken down).
void add_cell_while(Card& card, panel::SettingsPanel& panel, qel_toolkit::Property<bool> shown,
                    std::function<qel_toolkit::ElementPtr(panel::SettingsPanel&)> make);

}  // namespace qel_ui::cards::controls
