#pragma once

// The Graphics section's "Look" card, which exists with the Ostravel renderer (its name read by
// assistive technology, never drawn): the graphics profile, the internal resolution unless the
// profile is Console, the Vellum quality under Vellum and Custom, each of those two with a rule
// above it, then a rule and the full-size sprites switch. The drop-downs report every pick,
// the current one again, through `graphics_edited`.
//
// `make_look_card`, the "Look" card with the Ostravel renderer: the profile
// (read "Graphics profile"; "Modern", "Vellum", "Console", "Custom"), the resolution row (read
// "Internal resolution") and its rule unless the profile is Console, the Vellum quality row and its
// rule under Vellum and Custom, a rule and the full-size sprites switch; the drop-downs report
// every pick through `graphics_edited`. The rows they share are in
// `src/cards/graphics/graphics_rows.h`.

#include <array>
#include <string>
#include <vector>

#include "qel_toolkit/element.h"
#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::cards {

// The profiles in stored order. The third is the console's own look, named for what it is.
inline constexpr std::array<const char*, 4> kProfileOptions = {"Modern", "Vellum", "Console",
                                                               "Custom"};
inline constexpr int kConsoleProfile = 2;
inline constexpr std::array<const char*, 9> kResolutionOptions = {"Auto", "1x", "2x", "3x", "4x",
                                                                  "5x",   "6x", "7x", "8x"};
inline constexpr std::array<const char*, 5> kQualityOptions = {"Auto", "Low", "Medium", "High",
                                                               "Ultra"};

qel_toolkit::ElementPtr make_look_card(panel::SettingsPanel& panel);

// The resolution row's options: "Auto" names the scale it takes now ("Auto (2x)") when the host
// tells one (`gfx_auto_scale` above 0).
std::vector<std::string> resolution_options(int auto_scale);
// The card's two drop-down rows, each made afresh when its condition turns true.
qel_toolkit::ElementPtr make_resolution_row(panel::SettingsPanel& panel);
qel_toolkit::ElementPtr make_quality_row(panel::SettingsPanel& panel);

}  // namespace qel_ui::cards
