#pragma once

// The Gameplay section's four cards, top to bottom: Language (game text from the host's
// `languages`, movie subtitles, and while Japanese is offered the movies' and voices'
// language), Battles (random battles, the encounter rate and its note), Dialogue and movies
// (text speed, auto-advance with its wait while on, movie skipping) and Loading (fast disc).
// Each control shares its panel property; only the user's edits call the panel's callbacks,
// with the keys the bridge knows.
//
// the Gameplay section's cards and `add_gameplay_cards`:
// Language (the host's `languages` in a drop-down at least 204 wide, read "Game text language",
// every pick sent; movie subtitles; while `japanese_offered` a rule and the "Movies and voices"
// segments), Battles (random battles, the encounter rate and its 11.5 note), Dialogue and movies
// (text speed; auto-advance and, while on, the wait slider 30 to 600 tied one way, each report
// snapped to 15, its seconds the shortest decimal that reads back; movie skipping) and Loading
// (fast disc); `wait_seconds_text` and `snapped_wait`.

#include <array>
#include <cstdint>
#include <string>

#include "qel_toolkit/element.h"
#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::cards {

inline constexpr float kLanguageChoiceMinWidth = 204;
inline constexpr float kBattleNoteSize = 11.5f;
inline constexpr float kWaitMinimum = 30, kWaitMaximum = 600, kWaitStep = 15;
inline constexpr std::array<const char*, 2> kVoiceOptions = {"English", "\u65E5\u672C\u8A9E"};
inline constexpr std::array<const char*, 2> kRandomBattleOptions = {"Not while platforming",
                                                                    "Original"};
inline constexpr std::array<const char*, 2> kEncounterRateOptions = {"Original", "Half"};
inline constexpr std::array<const char*, 3> kTextSpeedOptions = {"Original", "Fast", "Instant"};

// The wait on each page in seconds, as the card shows it: vertical blanks / 60, in the
// shortest plain decimal that reads back (single precision below 2^24), then " s".
std::string wait_seconds_text(std::int32_t vertical_blanks);
// A slider report as the wait sent: the nearest multiple of 15, halves away from zero.
std::int32_t snapped_wait(float reported);

qel_toolkit::ElementPtr make_language_card(panel::SettingsPanel& panel);
qel_toolkit::ElementPtr make_battles_card(panel::SettingsPanel& panel);
qel_toolkit::ElementPtr make_dialogue_card(panel::SettingsPanel& panel);
qel_toolkit::ElementPtr make_loading_card(panel::SettingsPanel& panel);

// Fills the Gameplay section's four card slots.
void add_gameplay_cards(panel::PanelSlots& slots);

}  // namespace qel_ui::cards
