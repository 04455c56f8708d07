#pragma once

// The binaural presentation's settings, as the settings file, the command layer and the
// headless options give them.

#include <cstdint>
#include <optional>
#include <string>

#include "qel_core/json/json.h"

namespace qel_core::binaural {

struct Config {
  bool enabled = false;
  bool spatial_music = true;
  bool positional_effects = true;
  std::uint8_t music_immersion = 70;  // validation keeps it within 0 to 100
  bool head_tracked_music = false;
  bool bypass = false;

  // The refusal of a value out of range, or none.
  std::optional<std::string> validate() const {
    if (music_immersion > 100) return "music immersion must be 0-100";
    return std::nullopt;
  }
  bool operator==(const Config&) const = default;
};
// A plain value, copied wherever it is needed.
static_assert(sizeof(Config) == 6);

// The JSON form: an object of the keys "enabled", "spatial_music", "positional_effects",
// "music_immersion", "head_tracked_music" and "bypass" (each may be left out for its default;
// no other key, none twice), or an array of their values in that order, missing ones at its end
// keeping their defaults. Reading does not validate.
json::Result<Config> read_config(json::Node node);
// The object of the six keys in that order, as the settings file holds it.
json::OrderedValue config_json(const Config& config);
// Config { enabled: false, spatial_music: true, … }, as a settings message shows it.
std::string config_text(const Config& config);

}  // namespace qel_core::binaural
