#pragma once

// The Audio section's one card, "Sound": the master volume, the sound mode, and while the mode
// is Binaural a rule and its four rows (spatial music, positional effects, music immersion,
// head-tracked music in the headset). Every control shares its panel property; only the
// user's edits call the panel's callbacks.
//
// `make_sound_card`, the Audio section's card: master volume, sound mode and, while
// `audio_output` is 3, the rule and the four binaural rows.

#include <array>

#include "qel_toolkit/element.h"
#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::cards {

inline constexpr std::array<const char*, 4> kSoundModes = {"Mono", "Stereo", "Wide", "Binaural"};
inline constexpr int kBinauralMode = 3;

qel_toolkit::ElementPtr make_sound_card(panel::SettingsPanel& panel);

}  // namespace qel_ui::cards
