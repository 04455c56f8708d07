#pragma once

// The binaural presentation's settings, as the settings file, the command layer and the
// headless options give them.

#include <cstdint>
#include <optional>
#include <string>

namespace qel_core::binaural {

struct Config {
  bool enabled = false;
  bool spatial_music = true;
  bool positional_effects = true;
  std::uint32_t music_immersion = 70;  // 0 to 100
  bool head_tracked_music = false;
  bool bypass = false;

  // The refusal of a value out of range, or none.
  std::optional<std::string> validate() const {
    if (music_immersion > 100) return "music immersion must be 0-100";
    return std::nullopt;
  }
  bool operator==(const Config&) const = default;
};

}  // namespace qel_core::binaural
