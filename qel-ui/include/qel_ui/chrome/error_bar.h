#pragma once

// The error bar: the panel's `error` at the bottom of its main column, with an alert icon and
// a dismiss button. The panel makes it while `error` is not empty; dismissing empties `error`
// and then puts the focus at the start of the shown section.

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
