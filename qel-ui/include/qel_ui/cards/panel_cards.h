#pragma once

// The panel's slots filled with the cards built so far, as the host's panel gets them.
//
// `panel_cards`, the panel's slots with the cards built so far (the host's).

#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::cards {

panel::PanelSlots panel_cards();

}  // namespace qel_ui::cards
