#pragma once

// The Graphics section's "Effects" card, under the Vellum and Custom profiles with the Ostravel
// renderer: the profile's name and a compact "Reset Defaults" button in its caption line, which
// sends ("profile-reset", 0), then one row per effect. A row shows the effect's name, a slider
// and the stored level; letting go of the slider sends the level it rests at through
// `effect_edited` every time, and each later change of the stored level moves the slider there.
//
// `make_effects_card`, under Vellum and Custom with Ostravel: the
// caption "Vellum" or "Custom" (box "Vellum effects" or "Effects") with the compact "Reset
// Defaults" button, sending ("profile-reset", 0), and `make_effect_row` per effect: the 12.5-pixel
// name in at least 118, a `RingSlider` (Focus from -100, to 100, step 5), the stored level in at
// least 30; each release sends its rounded level through `effect_edited`, and each later change of
// the stored level moves the slider there.

#include "qel_toolkit/element.h"
#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::cards {

inline constexpr float kEffectNameMinWidth = 118, kEffectLevelMinWidth = 30;
inline constexpr float kEffectNameSize = 12.5f, kEffectLevelSize = 12, kEffectRowSpacing = 12;
inline constexpr int kFocusEffect = 8;  // the one level that runs from -100

qel_toolkit::ElementPtr make_effects_card(panel::SettingsPanel& panel);

// The row for entry `index` of the effect list, named `name`.
qel_toolkit::ElementPtr make_effect_row(panel::SettingsPanel& panel, int index,
                                        const std::string& name);

}  // namespace qel_ui::cards
