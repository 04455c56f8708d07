#pragma once

// Scenes 15, 17 and 18's overlay data, with values of this kit's own: scene 15's fixed points,
// exit words, cue sequences (one per entry, together using every cue state), ambient sounds,
// the flying vehicle's stop points and the flames' sizes; scene 17's slot script and its three
// pulse settings; scene 18's slot script. The scripts use every request code their actors
// take, scene 17's a new fixed point before its terrain reload. The retail data is disc data.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "qel_core/game_globals.h"

namespace qel_testkit::worldmap {

struct Scenes151718 {
  static constexpr std::uint32_t kAmbientSounds =
      game_globals::worldmap_scene15_ambient_sounds;  // u16[3][3]
  static constexpr std::uint32_t kStartPositions =
      game_globals::worldmap_scene15_start_positions;  // SVECTOR[3]
  static constexpr std::uint32_t kExitWords =
      game_globals::worldmap_scene15_exit_entry_parameters;  // u16[3]
  static constexpr std::uint32_t kCueSequences =
      game_globals::worldmap_scene15_cue_sequences;  // {states, durations}[3]
  static constexpr std::uint32_t kStopPoints =
      game_globals::worldmap_scene15_vehicle_stop_points;  // SVECTOR[3]
  static constexpr std::uint32_t kFlameSizes =
      game_globals::worldmap_scene15_flame_sizes;  // u16[5]
  static constexpr std::uint32_t kCueArrays =
      game_globals::worldmap_scene13_cue_states;  // the sequences' arrays
  static constexpr std::uint32_t kScene17Script = game_globals::worldmap_scene17_script;
  static constexpr std::uint32_t kPulseSettings[3] = {
      game_globals::worldmap_scene17_pulse_settings_1,
      game_globals::worldmap_scene17_pulse_settings_2,
      game_globals::worldmap_scene17_pulse_settings_4};
  static constexpr std::uint32_t kScene18Script = game_globals::worldmap_scene18_script;

  struct Cue {
    std::int16_t state;
    std::uint16_t frames;
  };

  std::array<std::array<std::int16_t, 3>, 3> start_positions{};  // whole units
  std::array<std::uint16_t, 3> exit_words{};
  std::array<std::vector<Cue>, 3> cues;
  std::array<std::array<std::uint16_t, 3>, 3> ambient_sounds{};
  std::array<std::array<std::int16_t, 2>, 3> stop_points{};  // x and z, whole units
  std::array<std::uint16_t, 5> flame_sizes{};
  std::array<std::array<std::int16_t, 70>, 3> pulse_settings{};
  std::array<std::int16_t, 3> reload_point{};  // scene 17's new fixed point, whole units

  // Every table and script at its console address.
  std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> runs() const;
};

const Scenes151718& scenes_15_17_18();

}  // namespace qel_testkit::worldmap
