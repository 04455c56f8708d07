// The binaural settings read from their JSON record and written in its settings-file form.
#include "qel_core/binaural/config.h"

namespace qel_core::binaural {

// Moves the settings between a Config and its outside forms, through three free functions that
// share no state. Reading binds each key to a member of a default-built Config, so a missing value
// leaves its default standing; a caller must run validate() itself before relying on the
// immersion's range.
json::Result<Config> read_config(json::Node node) {
  Config config;
  const auto read = json::read_record(
      node, "Config",
      {json::field("enabled", config.enabled), json::field("spatial_music", config.spatial_music),
       json::field("positional_effects", config.positional_effects),
       json::field("music_immersion", config.music_immersion),
       json::field("head_tracked_music", config.head_tracked_music),
       json::field("bypass", config.bypass)});
  if (!read) return std::unexpected(read.error());
  return config;
}

json::OrderedValue config_json(const Config& config) {
  // The ordered object keeps its keys as they are inserted, so the order of these assignments is
  // the order in the settings file.
  json::OrderedValue out = json::OrderedValue::object();
  out["enabled"] = config.enabled;
  out["spatial_music"] = config.spatial_music;
  out["positional_effects"] = config.positional_effects;
  out["music_immersion"] = config.music_immersion;
  out["head_tracked_music"] = config.head_tracked_music;
  out["bypass"] = config.bypass;
  return out;
}

std::string config_text(const Config& config) {
  const auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
  // std::to_string widens the 8-bit immersion to int, so 70 is shown as the digits 70 and not as
  // the character with that code.
  return json::diagnostic::record("Config",
                                  {{"enabled", flag(config.enabled)},
                                   {"spatial_music", flag(config.spatial_music)},
                                   {"positional_effects", flag(config.positional_effects)},
                                   {"music_immersion", std::to_string(config.music_immersion)},
                                   {"head_tracked_music", flag(config.head_tracked_music)},
                                   {"bypass", flag(config.bypass)}});
}

}  // namespace qel_core::binaural
