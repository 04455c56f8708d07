#pragma once

// The Graphics section's first card, "Picture" (its name read by assistive technology, never
// drawn): while the host offers full screen the Fullscreen row and a rule, then the renderer,
// the scale, "Force 4:3", the screen filter and "Show FPS", a rule between each two. Every
// control shares its panel property; only the user's edits call the panel's callbacks, the
// segmented controls for a change of selection only, the scale for every pick.
//
// `make_picture_card`, the Graphics section's first card (the box read
// as "Picture", no heading): while `can_fullscreen` the Fullscreen row and its rule, then the
// renderer and filter (`Segmented`, a new selection only), the scale (a 150-wide `Choice`, every
// pick), "Force 4:3" and "Show FPS", a rule between each two.

#include <array>

#include "qel_toolkit/element.h"
#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::cards {

inline constexpr std::array<const char*, 2> kRendererOptions = {"Original", "Ostravel"};
inline constexpr std::array<const char*, 3> kScaleOptions = {"Fit", "Integer", "Stretch"};
inline constexpr std::array<const char*, 2> kFilterOptions = {"Nearest", "Linear"};
// The width of a drop-down in a card's row.
inline constexpr float kRowChoiceWidth = 150;

qel_toolkit::ElementPtr make_picture_card(panel::SettingsPanel& panel);

}  // namespace qel_ui::cards
