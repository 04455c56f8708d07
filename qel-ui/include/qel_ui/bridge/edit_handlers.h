#pragma once

// The panel bound to the settings service both ways: each edit the player makes becomes at most
// one setting change that the service applies, and every applied change, from the panel or
// elsewhere, is shown in the panel again. A refused change springs the control back and puts
// the reason in the error bar.
//
// `bind` (the listener and the 28 edit handlers, each at most one change; "Not
// applied: " or "Not saved: " and the reason in `error`), `graphics_edit`.

#include <cstdint>
#include <optional>
#include <string_view>

#include "qel_settings/graphics.h"
#include "qel_ui/bridge/settings_cell.h"
#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::bridge {

// Once per panel: the rate labels, the languages and the whole record shown, the service's
// listener added, then a handler on each of the 28 edit callbacks. The handlers and the
// listener hold the panel weakly and act only on the thread that bound it.
void bind(panel::SettingsPanel& panel, const SettingsCell& settings);

// The group with the one field the key names set from the value; none for a key outside the
// table or a value outside the field's range (read as unsigned, except the diorama's height).
std::optional<qel_settings::graphics::Graphics> graphics_edit(
    const qel_settings::graphics::Graphics& current, std::string_view key, std::int32_t value);

}  // namespace qel_ui::bridge
