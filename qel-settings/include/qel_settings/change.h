#pragma once

// One typed edit of the settings (`SettingChange`): a whole replacement, one member, one member
// record or one binding operation. Every way of changing the settings expresses its edit as one
// and hands it to `SettingsService::apply`; the control command reads it from JSON, and every
// refusal quotes its one-line text.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "qel_settings/settings.h"

namespace qel_settings {

struct SettingChange {
  struct Replace {
    Settings value;
    bool operator==(const Replace&) const = default;
  };
  struct BindApp {
    controls::AppAction action{};
    controls::AppBinding binding;
    bool operator==(const BindApp&) const = default;
    static constexpr auto form() {
      return record_form("BindApp", json::UnknownKeys::Skip,
                         required_member("action", &BindApp::action),
                         required_member("binding", &BindApp::binding));
    }
  };
  struct FastForwardRate {
    qel_core::time::FastForwardRate value;
    bool operator==(const FastForwardRate&) const = default;
  };
  struct InvertTriggerChords {
    bool value = false;
    bool operator==(const InvertTriggerChords&) const = default;
  };
  struct MouseCamera {
    bool value = false;
    bool operator==(const MouseCamera&) const = default;
  };
  struct MouseSensitivity {
    std::uint16_t value = 0;
    bool operator==(const MouseSensitivity&) const = default;
  };
  struct MouseDeadzone {
    std::uint16_t value = 0;
    bool operator==(const MouseDeadzone&) const = default;
  };
  struct RunByDefault {
    bool value = false;
    bool operator==(const RunByDefault&) const = default;
  };
  struct HideIdleCursor {
    bool value = false;
    bool operator==(const HideIdleCursor&) const = default;
  };
  struct RewindEnabled {
    bool value = false;
    bool operator==(const RewindEnabled&) const = default;
  };
  struct RewindIntervalSeconds {
    std::uint32_t value = 0;
    bool operator==(const RewindIntervalSeconds&) const = default;
  };
  struct RewindHistorySeconds {
    std::uint32_t value = 0;
    bool operator==(const RewindHistorySeconds&) const = default;
  };
  // Signed and wider than the member, so that a refused value is quoted as it was given.
  struct MasterVolume {
    std::int32_t value = 0;
    bool operator==(const MasterVolume&) const = default;
  };
  // Also switches binaural play off.
  struct AudioOutput {
    qel_settings::AudioOutput value{};
    bool operator==(const AudioOutput&) const = default;
  };
  struct Binaural {
    qel_core::binaural::Config value;
    bool operator==(const Binaural&) const = default;
  };
  struct Scale {
    qel_settings::Scale value{};
    bool operator==(const Scale&) const = default;
  };
  struct Filter {
    qel_settings::Filter value{};
    bool operator==(const Filter&) const = default;
  };
  struct ShowFps {
    bool value = false;
    bool operator==(const ShowFps&) const = default;
  };
  struct Fullscreen {
    bool value = false;
    bool operator==(const Fullscreen&) const = default;
  };
  struct Graphics {
    graphics::Graphics value;
    bool operator==(const Graphics&) const = default;
  };
  struct PauseOnFocusLoss {
    bool value = false;
    bool operator==(const PauseOnFocusLoss&) const = default;
  };
  struct BindGame {
    bindings::InputContext context{};
    bindings::GameAction action{};
    bindings::GameBinding binding;
    bool operator==(const BindGame&) const = default;
    static constexpr auto form() {
      return record_form("BindGame", json::UnknownKeys::Skip,
                         required_member("context", &BindGame::context),
                         required_member("action", &BindGame::action),
                         required_member("binding", &BindGame::binding));
    }
  };
  struct BindGameInput {
    bindings::InputContext context{};
    bindings::GameAction action{};
    std::string input;
    bool operator==(const BindGameInput&) const = default;
    static constexpr auto form() {
      return record_form("BindGameInput", json::UnknownKeys::Skip,
                         required_member("context", &BindGameInput::context),
                         required_member("action", &BindGameInput::action),
                         required_member("input", &BindGameInput::input));
    }
  };
  struct UnbindGameInput {
    bindings::InputContext context{};
    bindings::GameAction action{};
    std::string input;
    bool operator==(const UnbindGameInput&) const = default;
    static constexpr auto form() {
      return record_form("UnbindGameInput", json::UnknownKeys::Skip,
                         required_member("context", &UnbindGameInput::context),
                         required_member("action", &UnbindGameInput::action),
                         required_member("input", &UnbindGameInput::input));
    }
  };
  struct BindAppChord {
    controls::AppAction action{};
    std::vector<std::string> chord;
    bool operator==(const BindAppChord&) const = default;
    static constexpr auto form() {
      return record_form("BindAppChord", json::UnknownKeys::Skip,
                         required_member("action", &BindAppChord::action),
                         required_member("chord", &BindAppChord::chord));
    }
  };
  // Empties one side of the action's entry; an action without one is left as it is.
  struct UnbindAppChord {
    controls::AppAction action{};
    bool gamepad = false;
    bool operator==(const UnbindAppChord&) const = default;
    static constexpr auto form() {
      return record_form("UnbindAppChord", json::UnknownKeys::Skip,
                         required_member("action", &UnbindAppChord::action),
                         required_member("gamepad", &UnbindAppChord::gamepad));
    }
  };
  struct ResetGameBindings {
    bool operator==(const ResetGameBindings&) const = default;
  };
  struct Assisted {
    qel_settings::Assisted value;
    bool operator==(const Assisted&) const = default;
  };
  struct RandomBattles {
    qel_settings::RandomBattles value{};
    bool operator==(const RandomBattles&) const = default;
  };
  struct EncounterRate {
    qel_settings::EncounterRate value{};
    bool operator==(const EncounterRate&) const = default;
  };
  struct TextSpeed {
    qel_settings::TextSpeed value{};
    bool operator==(const TextSpeed&) const = default;
  };
  struct AutoAdvance {
    qel_settings::AutoAdvance value;
    bool operator==(const AutoAdvance&) const = default;
  };
  struct MovieSkip {
    bool value = false;
    bool operator==(const MovieSkip&) const = default;
  };
  struct MovieSubtitles {
    bool value = false;
    bool operator==(const MovieSubtitles&) const = default;
  };
  struct FastDisc {
    bool value = false;
    bool operator==(const FastDisc&) const = default;
  };
  struct Language {
    qel_core::locale::Language value{};
    bool operator==(const Language&) const = default;
  };
  struct Voices {
    qel_settings::Voices value{};
    bool operator==(const Voices&) const = default;
  };

  // In declaration order, which is the order of `kSettingChangeNames`.
  std::variant<Replace, BindApp, FastForwardRate, InvertTriggerChords, MouseCamera,
               MouseSensitivity, MouseDeadzone, RunByDefault, HideIdleCursor, RewindEnabled,
               RewindIntervalSeconds, RewindHistorySeconds, MasterVolume, AudioOutput, Binaural,
               Scale, Filter, ShowFps, Fullscreen, Graphics, PauseOnFocusLoss, BindGame,
               BindGameInput, UnbindGameInput, BindAppChord, UnbindAppChord, ResetGameBindings,
               Assisted, RandomBattles, EncounterRate, TextSpeed, AutoAdvance, MovieSkip,
               MovieSubtitles, FastDisc, Language, Voices>
      value;

  // The variant's name, as JSON and the one-line text write it.
  std::string_view name() const;
  // The edit on a candidate record, after the change's own check; the first broken check's
  // message. A failed edit may leave the candidate half changed: edit a copy.
  Check edit(Settings& candidate) const;

  bool operator==(const SettingChange&) const = default;
};

inline constexpr std::array<std::string_view, 37> kSettingChangeNames{
    "Replace",
    "BindApp",
    "FastForwardRate",
    "InvertTriggerChords",
    "MouseCamera",
    "MouseSensitivity",
    "MouseDeadzone",
    "RunByDefault",
    "HideIdleCursor",
    "RewindEnabled",
    "RewindIntervalSeconds",
    "RewindHistorySeconds",
    "MasterVolume",
    "AudioOutput",
    "Binaural",
    "Scale",
    "Filter",
    "ShowFps",
    "Fullscreen",
    "Graphics",
    "PauseOnFocusLoss",
    "BindGame",
    "BindGameInput",
    "UnbindGameInput",
    "BindAppChord",
    "UnbindAppChord",
    "ResetGameBindings",
    "Assisted",
    "RandomBattles",
    "EncounterRate",
    "TextSpeed",
    "AutoAdvance",
    "MovieSkip",
    "MovieSubtitles",
    "FastDisc",
    "Language",
    "Voices",
};
static_assert(std::variant_size_v<decltype(SettingChange::value)> == kSettingChangeNames.size());

// The JSON form: "ResetGameBindings" (or {"ResetGameBindings": null}), else an object of one
// member named as the variant holding the payload in its settings-file form. `Replace` reads
// its record strictly; the variants with named members take an object only, with every named
// member once, and pass over members of other names.
json::Result<SettingChange> read_change(json::Node node);
// The one-line text: ResetGameBindings, MasterVolume(120), FastForwardRate(Fixed(10)),
// UnbindAppChord { action: SaveState, gamepad: true }.
std::string change_text(const SettingChange& change);

// The game's own sound-mode number as an output: 0 Mono, 1 Stereo, 2 Wide; none for another.
std::optional<AudioOutput> audio_output_from_game_mode(std::uint32_t mode);

}  // namespace qel_settings
