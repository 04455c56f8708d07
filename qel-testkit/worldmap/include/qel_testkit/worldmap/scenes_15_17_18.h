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

namespace qel_testkit::worldmap {

struct Scenes151718 {
  static constexpr std::uint32_t kAmbientSounds = 0x8009A5A0;   // u16[3][3]
  static constexpr std::uint32_t kStartPositions = 0x8009A5B4;  // SVECTOR[3]
  static constexpr std::uint32_t kExitWords = 0x8009A5CC;       // u16[3]
  static constexpr std::uint32_t kCueSequences = 0x8009A65C;    // {states, durations}[3]
  static constexpr std::uint32_t kStopPoints = 0x8009A674;      // SVECTOR[3]
  static constexpr std::uint32_t kFlameSizes = 0x8009A68C;      // u16[5]
  static constexpr std::uint32_t kCueArrays = 0x8009A698;       // the sequences' arrays
  static constexpr std::uint32_t kScene17Script = 0x8009A758;
  static constexpr std::uint32_t kPulseSettings[3] = {0x8009AABC, 0x8009AB48, 0x8009ABD4};
  static constexpr std::uint32_t kScene18Script = 0x8009AC60;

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
