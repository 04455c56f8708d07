#pragma once

// The Debug section's tests as requests: the section's fields for an operation (the number its
// buttons send), checked against the request's field widths and then by the request's own
// validation.
//
// the Debug section's fields as a checked and validated debug request.

#include <expected>
#include <string>

#include "qel_core/debug/request.h"
#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::bridge {

// Operations 0 field, 1 battle, 2 world map, 3 battling, 4 menu, 5 movie, 6 field at map 0
// entry 0. The request, or the text the error bar shows: a value out of its width, a missing
// party or Gear slot, an unknown operation or the validation's refusal.
std::expected<qel_core::debug::Request, std::string> debug_request(
    const panel::SettingsPanel& panel, int operation);

}  // namespace qel_ui::bridge
