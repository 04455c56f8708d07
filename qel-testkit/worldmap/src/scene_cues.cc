#include "qel_testkit/worldmap/scene_cues.h"

namespace qel_testkit::worldmap {

namespace {

using Run = std::pair<std::uint32_t, std::vector<std::uint8_t>>;

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Longer lists than their tables hold are cut to them.
void table(std::vector<Run>& runs, const std::vector<Cue>& cues, std::size_t entries,
           std::uint32_t states, std::uint32_t durations) {
  std::vector<std::uint8_t> s, d;
  for (std::size_t k = 0; k < entries; ++k) {
    const Cue c = k < cues.size() ? cues[k] : Cue{};
    put16(s, static_cast<std::uint16_t>(c.state));
    put16(d, c.frames);
  }
  runs.push_back({states, s});
  runs.push_back({durations, d});
}

}  // namespace

std::vector<Run> SceneCues::runs() const {
  std::vector<Run> runs;
  table(runs, scene13, kScene13Entries, kScene13States, kScene13Durations);
  table(runs, scene16, kScene16Entries, kScene16States, kScene16Durations);
  return runs;
}

SceneCues scene_cues() {
  SceneCues c;
  // Wait, effects, steady shake, sounds, white flash out and in with the halo, the jolt, the
  // fade to black, the end.
  c.scene13 = {{1, 20}, {2, 30}, {3, 60}, {8, 10}, {4, 8}, {5, 40}, {6, 60}, {7, 80}, {64, 0}};
  // Wait, haze bands, objects fading in, the haze growing, sounds, shrinking, sprinkled, object
  // 2 opaque, every spread 2, haze code 0, the fade out, the end.
  c.scene16 = {{1, 30}, {2, 60},  {16, 30}, {4, 90}, {8, 10},  {5, 60},
               {6, 40}, {17, 30}, {7, 30},  {3, 10}, {63, 80}, {64, 0}};
  return c;
}

}  // namespace qel_testkit::worldmap
