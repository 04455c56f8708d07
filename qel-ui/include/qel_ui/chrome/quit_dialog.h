#pragma once

// The quit confirmation: a dimming backdrop over the whole panel and a centred card asking
// "Quit Tessalune Ostravel?" with Cancel and Quit. The panel makes it while `quit_confirming`
// holds. It takes every pointer event and wheel step, fades in over 120 ms, takes the focus
// when it opens and keeps Tab and Shift+Tab between its two buttons.
//
// `make_quit_dialog`, the confirmation over the whole panel: a #B80A0B0E backdrop
// that takes every click (cancelling) and wheel step, and a focus scope over the card (min(W - 32,
// 340) wide, centred, as high as its content; #1C1F26, radius 12, shadow #99000000 blur 30 and 10
// down) with the power badge, the title and note and the Cancel and primary Quit buttons. It fades
// in over 120 ms and takes the focus once laid out; Tab and Shift+Tab alternate Cancel and Quit.
// Cancel clears `quit_confirming` then runs `focus_section`; Quit clears it then runs
// `quit_requested`. `add_quit_dialog` fills its slot.

#include <cstdint>

#include "qel_toolkit/element.h"

namespace qel_ui::panel {
class SettingsPanel;
struct PanelSlots;
}  // namespace qel_ui::panel

namespace qel_ui::chrome {

inline constexpr float kQuitCardWidth = 340, kQuitCardMargin = 16;
inline constexpr std::int64_t kQuitFadeMs = 120;

// The card's width in a panel W wide.
float quit_card_width(float panel_width);

// Cancel (and a click on the backdrop) clears `quit_confirming`, then runs `focus_section`;
// Quit clears it, then runs `quit_requested`.
qel_toolkit::ElementPtr make_quit_dialog(panel::SettingsPanel& panel);

// Fills the quit dialog's slot with the above.
void add_quit_dialog(panel::PanelSlots& slots);

}  // namespace qel_ui::chrome
