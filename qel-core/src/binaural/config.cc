/*
 * Fills a default-constructed Config from six named members of a JSON record and returns it, or
 * passes on the record reader's error and drops the partly filled value.
 */
#include "qel_core/binaural/config.h"

namespace qel_core::binaural {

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

}  // namespace qel_core::binaural
