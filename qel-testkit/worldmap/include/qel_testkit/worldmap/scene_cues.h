#pragma once

// Cue tables of scenes 13 and 16 of this kit's own (the retail tables are disc data): each
// entry a state code and the frames to wait after it, reaching the scene's end code within its
// entries. Scene 13's runs every action once after a first wait (entry 0, loaded twice); scene
// 16's sets every haze strength, fades the objects in, makes object 2 opaque, plays its sounds
// and fades out.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "qel_core/game_globals.h"

namespace qel_testkit::worldmap {

struct Cue {
  std::int16_t state = 0;
  std::uint16_t frames = 0;
};

struct SceneCues {
  static constexpr std::uint32_t kScene13States =
      game_globals::worldmap_scene13_cue_states;  // s16[10]
  static constexpr std::uint32_t kScene13Durations =
      game_globals::worldmap_scene13_cue_durations;  // s16[10]
  static constexpr std::uint32_t kScene16States =
      game_globals::worldmap_scene16_cue_states;  // s16[38]
  static constexpr std::uint32_t kScene16Durations =
      game_globals::worldmap_scene16_cue_durations;  // u16[38]
  static constexpr std::size_t kScene13Entries = 10, kScene16Entries = 38;

  std::vector<Cue> scene13;
  std::vector<Cue> scene16;

  // The four tables as little-endian halfwords by console address, each padded to its entries
  // with zeros.
  std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> runs() const;
};

SceneCues scene_cues();

}  // namespace qel_testkit::worldmap
