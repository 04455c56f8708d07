#pragma once

// The Graphics section's "Texture Filtering" card with the Ostravel renderer (its box read as
// "Filtering"): one two-way segmented row per picture layer, each reporting a new selection
// through `graphics_edited` with the layer's key.
//
// `make_filtering_card`, "Texture Filtering" (box "Filtering"): World,
// Sprites, Interface and Movies, each a `Segmented` under its own accessible name.

#include <array>

#include "qel_toolkit/element.h"
#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::cards {

inline constexpr std::array<const char*, 2> kFilterLayerOptions = {"Nearest", "Linear"};
inline constexpr std::array<const char*, 2> kMovieOptions = {"Enhanced", "Original"};

qel_toolkit::ElementPtr make_filtering_card(panel::SettingsPanel& panel);

}  // namespace qel_ui::cards
