#pragma once

// The player's whole configuration as one record: its members and defaults, the settings.json
// text, the generic form, the strict and the tolerant readers, validation and the one-line
// text.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "qel_core/binaural/config.h"
#include "qel_core/commands/fast_forward.h"
#include "qel_core/text/locale/language.h"
#include "qel_settings/bindings.h"
#include "qel_settings/controls.h"
#include "qel_settings/form.h"
#include "qel_settings/graphics.h"
#include "qel_settings/members.h"

namespace qel_settings {

template <>
struct OutsideForm<qel_core::binaural::Config> {
  // Objects nest at most this deep in a value it reads (its members are flags and a number).
  static constexpr std::size_t nesting = 1;
  static json::OrderedValue to_json(const qel_core::binaural::Config& config);
  static json::Result<qel_core::binaural::Config> read(json::Node node);
  static std::string diagnostic(const qel_core::binaural::Config& config);
};

template <>
struct OutsideForm<qel_core::time::FastForwardRate> {
  static constexpr std::size_t nesting = 1;  // {"Fixed": n}
  static json::OrderedValue to_json(const qel_core::time::FastForwardRate& rate);
  static json::Result<qel_core::time::FastForwardRate> read(json::Node node);
  static std::string diagnostic(const qel_core::time::FastForwardRate& rate);
};

// The record owns every member by value: a copy shares nothing with the record copied. It
// enforces no range itself; `validate` does, and the service keeps only records that pass.
struct Settings {
  std::uint8_t master_volume = 80;  // percent
  AudioOutput audio_output = AudioOutput::Stereo;
  qel_core::binaural::Config binaural;
  Presentation presentation;
  graphics::Graphics graphics;
  bindings::GameBindings game_bindings;
  controls::AppBindings app_bindings = controls::defaults();
  qel_core::time::FastForwardRate fast_forward_rate = qel_core::time::FastForwardRate::fixed(10);
  bool invert_trigger_chords = false;
  bool mouse_camera = false;
  std::uint16_t mouse_sensitivity = 50;  // percent
  std::uint16_t mouse_deadzone = 40;     // pixels
  bool run_by_default = false;
  bool hide_idle_cursor = true;
  bool rewind_enabled = true;
  std::uint32_t rewind_interval_seconds = 1;
  std::uint32_t rewind_history_seconds = 30;
  bool pause_on_focus_loss = true;
  Assisted assisted;
  RandomBattles random_battles = RandomBattles::NotWhilePlatforming;
  EncounterRate encounter_rate = EncounterRate::Original;
  TextSpeed text_speed = TextSpeed::Original;
  AutoAdvance auto_advance;
  bool movie_skip = false;
  bool movie_subtitles = false;
  bool fast_disc = false;
  qel_core::locale::Language language = qel_core::locale::Language::English;
  Voices voices = Voices::English;

  static Settings defaults() { return {}; }

  // The stored document read tolerantly: each member that cannot be taken keeps its default,
  // down to the smallest member that fails, and the missing default shortcuts are filled in
  // where their chords are free. Only a value that is no object is refused. It knows from the
  // forms which members the strict reader refuses or passes over wherever they stand
  // (src/shape.h) and builds no candidate for them: its time and memory follow the document's
  // size, however deep.
  static std::expected<Settings, std::string> read(json::Node node);
  // The message of the first rule the record breaks.
  Check validate() const;
  // The field maps on which random battles are off.
  std::vector<std::uint16_t> random_battles_off() const;

  bool operator==(const Settings&) const = default;
  static constexpr auto form() {
    using S = Settings;
    return record_form(
        "Settings", json::UnknownKeys::Refuse, member("master_volume", &S::master_volume),
        member("audio_output", &S::audio_output), member("binaural", &S::binaural),
        member("presentation", &S::presentation), member("graphics", &S::graphics),
        member("game_bindings", &S::game_bindings), member("app_bindings", &S::app_bindings),
        member("fast_forward_rate", &S::fast_forward_rate),
        member("invert_trigger_chords", &S::invert_trigger_chords),
        member("mouse_camera", &S::mouse_camera),
        member("mouse_sensitivity", &S::mouse_sensitivity),
        member("mouse_deadzone", &S::mouse_deadzone), member("run_by_default", &S::run_by_default),
        member("hide_idle_cursor", &S::hide_idle_cursor),
        member("rewind_enabled", &S::rewind_enabled),
        member("rewind_interval_seconds", &S::rewind_interval_seconds),
        member("rewind_history_seconds", &S::rewind_history_seconds),
        member("pause_on_focus_loss", &S::pause_on_focus_loss), member("assisted", &S::assisted),
        member("random_battles", &S::random_battles), member("encounter_rate", &S::encounter_rate),
        member("text_speed", &S::text_speed), member("auto_advance", &S::auto_advance),
        member("movie_skip", &S::movie_skip), member("movie_subtitles", &S::movie_subtitles),
        member("fast_disc", &S::fast_disc), member("language", &S::language),
        member("voices", &S::voices));
  }
};

// The bytes of settings.json: two spaces a level, keys in declaration order, no final line
// break.
std::string settings_file(const Settings& settings);

}  // namespace qel_settings
