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

// A change that carries one value; K is its variant's place in the declaration order.
template <std::size_t K, class T>
struct SetValue {
  T value{};
  bool operator==(const SetValue&) const = default;
};

struct SettingChange {
  using Replace = SetValue<0, Settings>;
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
  using FastForwardRate = SetValue<2, qel_core::time::FastForwardRate>;
  using InvertTriggerChords = SetValue<3, bool>;
  using MouseCamera = SetValue<4, bool>;
  using MouseSensitivity = SetValue<5, std::uint16_t>;
  using MouseDeadzone = SetValue<6, std::uint16_t>;
  using RunByDefault = SetValue<7, bool>;
  using HideIdleCursor = SetValue<8, bool>;
  using RewindEnabled = SetValue<9, bool>;
  using RewindIntervalSeconds = SetValue<10, std::uint32_t>;
  using RewindHistorySeconds = SetValue<11, std::uint32_t>;
  // Signed and wider than the member, so that a refused value is quoted as it was given.
  using MasterVolume = SetValue<12, std::int32_t>;
  // Also switches binaural play off.
  using AudioOutput = SetValue<13, qel_settings::AudioOutput>;
  using Binaural = SetValue<14, qel_core::binaural::Config>;
  using Scale = SetValue<15, qel_settings::Scale>;
  using Filter = SetValue<16, qel_settings::Filter>;
  using ShowFps = SetValue<17, bool>;
  using Fullscreen = SetValue<18, bool>;
  using Graphics = SetValue<19, graphics::Graphics>;
  using PauseOnFocusLoss = SetValue<20, bool>;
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
  using Assisted = SetValue<27, qel_settings::Assisted>;
  using RandomBattles = SetValue<28, qel_settings::RandomBattles>;
  using EncounterRate = SetValue<29, qel_settings::EncounterRate>;
  using TextSpeed = SetValue<30, qel_settings::TextSpeed>;
  using AutoAdvance = SetValue<31, qel_settings::AutoAdvance>;
  using MovieSkip = SetValue<32, bool>;
  using MovieSubtitles = SetValue<33, bool>;
  using FastDisc = SetValue<34, bool>;
  using Language = SetValue<35, qel_core::locale::Language>;
  using Voices = SetValue<36, qel_settings::Voices>;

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
