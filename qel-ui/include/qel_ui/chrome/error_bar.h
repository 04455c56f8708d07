#pragma once

// The error bar: the panel's `error` at the bottom of its main column, with an alert icon and
// a dismiss button. The panel makes it while `error` is not empty; dismissing empties `error`
// and then puts the focus at the start of the shown section.
//
// `make_error_bar`, the panel's `error` over a #FFA3A3 tint (alpha 0.08) under a
// 1-pixel rule (alpha 0.3): the 15-pixel alert icon (stroke 1.9), the wrapping 12-pixel message
// taking the spare width and a "Dismiss" `IconButton` in the box "error-bar" (padding 18/5/8/5,
// spacing 8), a group "Error" as high as its message needs (44 for one line). Dismissing empties
// `error`, then runs `focus_section`. `add_error_bar` fills its slot.

#include <cstdint>

#include "qel_toolkit/element.h"

namespace qel_ui::panel {
class SettingsPanel;
struct PanelSlots;
}  // namespace qel_ui::panel

namespace qel_ui::chrome {

inline constexpr std::uint32_t kErrorInk = 0xFFFFA3A3;

// The bar asks for its height at its width: one line gives 44, a wrapped message more.
qel_toolkit::ElementPtr make_error_bar(panel::SettingsPanel& panel);

// Fills the error bar's slot with the above.
void add_error_bar(panel::PanelSlots& slots);

}  // namespace qel_ui::chrome
