#pragma once

// The Graphics section's "Original limits" card, under the Custom profile with the Ostravel
// renderer (its name read by assistive technology, never drawn): one switch per console limit,
// each sending its index and new state through `fidelity_edited` and moved to its stored state
// at each later change of it (off where the stored list is short).
//
// `make_original_limits_card`, under Custom (box "Original limits", no
// heading): a switch per console limit sending `fidelity_edited`, moved at each later change of its
// stored state (off past a short list).

#include "qel_toolkit/element.h"
#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::cards {

qel_toolkit::ElementPtr make_original_limits_card(panel::SettingsPanel& panel);

}  // namespace qel_ui::cards
