#pragma once

// The settings shown in the panel: `show` copies a whole settings record into the panel's
// properties, `set_languages` rebuilds its list of game-text languages. The panel never reads
// the settings itself; everything that changes what it must show ends with these.
//
// `show` (every settings property, then both binding tables), `set_languages`,
// the rate list and the headset note.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "qel_settings/settings.h"
#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::bridge {

using qel_core::time::FastForwardRate;

// The six fast-forward rates the panel offers, by position: 1, 5, 10, 15 and 20 times, then
// uncapped.
inline constexpr std::size_t kRateCount = 6;
// "1×" to "20×", then "Uncapped".
std::array<std::string, kRateCount> rate_labels();
// A rate's position in that list; a fixed rate the list lacks shows as the first.
int rate_position(const FastForwardRate& rate);
// The rate at a position; none outside 0 to 5.
std::optional<FastForwardRate> rate_at(int position);

// The panel's orders of the effect levels (by their names, the levels' own keys) and of the
// console limits, as the Graphics cards' rows and their callbacks count them.
inline constexpr std::array<std::string_view, 9> kEffectOrder = {
    "lighting", "shadows",       "ambient_occlusion", "fog",  "light_shafts",
    "bloom",    "color_grading", "depth_of_field",    "focus"};
using qel_settings::graphics::Fidelity;
inline constexpr std::array<bool Fidelity::*, 6> kFidelityOrder = {
    &Fidelity::affine_textures, &Fidelity::vertex_snapping,   &Fidelity::color_15bit,
    &Fidelity::dithering,       &Fidelity::native_resolution, &Fidelity::painter_ordering};

// The game-text languages' labels, in the languages' order; Japanese last.
const std::array<const char*, 7>& language_labels();

inline constexpr const char* kDioramaNote =
    "The diorama does not draw the profile's Vellum effects; the screen it gives way to keeps "
    "them.";
// The Headset card's note: the sentence above while the diorama would leave out effects the
// profile draws on the screen, else empty.
std::string headset_note(const qel_settings::graphics::Graphics& graphics);

// Writes every settings property of the panel from the record, then both binding tables. It
// never asks the service: it also runs inside a change, from the change's own record.
void show(panel::SettingsPanel& panel, const qel_settings::Settings& settings);
// A new language list, without Japanese while the panel does not offer it.
void set_languages(panel::SettingsPanel& panel);

}  // namespace qel_ui::bridge
