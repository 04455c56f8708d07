#include "qel_testkit/worldmap/scenes_15_17_18.h"

#include "qel_testkit/worldmap/effect_tables.h"

namespace qel_testkit::worldmap {
namespace {

using Op = ScriptOp;
using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
  put16(b, static_cast<std::uint16_t>(v));
  put16(b, static_cast<std::uint16_t>(v >> 16));
}

Scenes151718 build() {
  Scenes151718 s;
  // Each short of its runs' points, high enough for the dive to take a few frames.
  s.start_positions = {{{7000, -200, 21000}, {7600, -200, 22000}, {9500, -200, 21500}}};
  s.exit_words = {1, 3, 5};
  s.ambient_sounds = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
  // The vehicle's stop: 500 units short of the fixed point in x, 800 in z.
  for (std::size_t e = 0; e < 3; ++e) {
    s.stop_points[e] = {static_cast<std::int16_t>(s.start_positions[e][0] + 500),
                        static_cast<std::int16_t>(s.start_positions[e][2] - 800)};
  }
  s.flame_sizes = {4096, 3600, 3200, 2800, 2400};
  // Entry 0: the vehicle held at its stop, the first run, the flight to the point, the dive
  // with its flashes, the second run and turn, the burst and the growing objects.
  s.cues[0] = {{61, 10}, {2, 90}, {5, 60},  {62, 10}, {4, 80},  {6, 8}, {7, 100},
               {8, 90},  {9, 8},  {10, 60}, {3, 20},  {63, 70}, {64, 0}};
  // Entry 1: the vehicle passing the point on to its last, the third run and its settle.
  s.cues[1] = {{61, 5}, {16, 60}, {17, 80}, {18, 40}, {63, 70}, {64, 0}};
  // Entry 2: the vehicle past its point, the fourth run and the slowing turn.
  s.cues[2] = {{61, 5}, {24, 40}, {25, 90}, {63, 70}, {64, 0}};
  // Pulse settings: per actor position, colours and their speeds, yaw, depth phase, width and
  // its growth; setting 4 holds still in colour and width.
  for (std::size_t t = 0; t < 3; ++t) {
    for (std::size_t k = 0; k < 5; ++k) {
      const auto i = static_cast<std::int16_t>(k);
      const std::array<std::int16_t, 14> e = {static_cast<std::int16_t>(28841 + 60 * (i - 2)),
                                              -360,
                                              static_cast<std::int16_t>(17066 - 40 * i),
                                              static_cast<std::int16_t>(90 + 30 * i),
                                              static_cast<std::int16_t>(140 + 20 * i),
                                              200,
                                              static_cast<std::int16_t>(t == 2 ? 0 : 3 + i),
                                              static_cast<std::int16_t>(t == 2 ? 0 : -2 - i),
                                              0,
                                              static_cast<std::int16_t>(400 * i),
                                              static_cast<std::int16_t>(512 * i),
                                              static_cast<std::int16_t>(2048 + 512 * i),
                                              static_cast<std::int16_t>(t == 2 ? 0 : 16 * (t + 1)),
                                              0};
      for (std::size_t w = 0; w < 14; ++w) s.pulse_settings[t][14 * k + w] = e[w];
    }
  }
  s.reload_point = {20000, -300, 12000};
  return s;
}

Bytes script17(const Scenes151718& s) {
  std::vector<ScriptInstruction> p = {
      {Op::kSetFade, 2, 16},
      {Op::kSendActor, 0, 12},
      {Op::kSendActor, 3, 1},
      {Op::kSendActor, 4, 2},
      {Op::kSendActor, 5, 4},
      {Op::kSendActor, 6, 1},
      {Op::kSendActor, 7, 2},
      {Op::kSendActor, 2, 2},
      {Op::kWait, 30},
      {Op::kSendActor, 2, 1},
      {Op::kWait, 30},
      {Op::kSendActor, 2, 3},
      {Op::kWait, 40},
      {Op::kSendActor, 2, 4},
      {Op::kWait, 40},
      {Op::kSendActor, 2, 5},
      {Op::kWait, 70},
      {Op::kSendActor, 2, 6},
      {Op::kWait, 30},
      {Op::kSendActor, 2, 7},
      {Op::kWait, 30},
      {Op::kSetPlayerPosition, s.reload_point[0], s.reload_point[1], s.reload_point[2]},
      {Op::kSendActor, 8, 1},
      {Op::kWait, 5},
      {Op::kSendActor, 2, 8},
      {Op::kWait, 30},
      {Op::kSendActor, 2, 9},
      {Op::kSendActor, 3, 3},
      {Op::kWait, 30},
      {Op::kSendActor, 2, 10},
      {Op::kWait, 30},
      {Op::kSendActor, 2, 11},
      {Op::kWait, 30},
      {Op::kSendActor, 2, 12},
      {Op::kWait, 60},
      {Op::kSetEmitterPosition, 28841, -328, 17066},
      {Op::kStartEmitters, 5},
      {Op::kPlaySound, 1},
      {Op::kWait, 20},
      {Op::kStopEmitters, 5},
      {Op::kStopEffects, 5},
      {Op::kFadeMusic, 0, 240},
      {Op::kSendActor, 0, 13},
      {Op::kWait, 40},
      {Op::kExit}};
  return assemble_script(p);
}

Bytes script18() {
  std::vector<ScriptInstruction> p = {
      {Op::kSendActor, 0, 12}, {Op::kSendActor, 3, 1}, {Op::kSendActor, 2, 2},
      {Op::kWait, 60},         {Op::kSendActor, 2, 3}, {Op::kWait, 40},
      {Op::kSendActor, 3, 2},  {Op::kSendActor, 2, 4}, {Op::kWait, 60},
      {Op::kSendActor, 3, 3},  {Op::kSendActor, 2, 5}, {Op::kWait, 60},
      {Op::kSendActor, 3, 4},  {Op::kSendActor, 2, 6}, {Op::kWait, 60},
      {Op::kSendActor, 2, 1},  {Op::kWait, 60},        {Op::kPlaySound, 2},
      {Op::kSendActor, 0, 13}, {Op::kWait, 40},        {Op::kExit}};
  return assemble_script(p);
}

}  // namespace

std::vector<std::pair<std::uint32_t, Bytes>> Scenes151718::runs() const {
  std::vector<std::pair<std::uint32_t, Bytes>> out;
  Bytes b;
  for (const auto& e : ambient_sounds)
    for (std::uint16_t v : e) put16(b, v);
  out.push_back({kAmbientSounds, b});
  b.clear();
  for (const auto& p : start_positions) {
    for (std::int16_t v : p) put16(b, static_cast<std::uint16_t>(v));
    put16(b, 0);
  }
  out.push_back({kStartPositions, b});
  b.clear();
  for (std::uint16_t v : exit_words) put16(b, v);
  out.push_back({kExitWords, b});
  // Each entry's states, then its durations, one after another from the arrays' address.
  Bytes arrays, sequences;
  for (const auto& entry : cues) {
    const std::uint32_t states = kCueArrays + static_cast<std::uint32_t>(arrays.size());
    for (const Cue& c : entry) put16(arrays, static_cast<std::uint16_t>(c.state));
    const std::uint32_t durations = kCueArrays + static_cast<std::uint32_t>(arrays.size());
    for (const Cue& c : entry) put16(arrays, c.frames);
    put32(sequences, states);
    put32(sequences, durations);
  }
  out.push_back({kCueSequences, sequences});
  out.push_back({kCueArrays, arrays});
  b.clear();
  for (const auto& p : stop_points) {
    put16(b, static_cast<std::uint16_t>(p[0]));
    put16(b, 0);
    put16(b, static_cast<std::uint16_t>(p[1]));
    put16(b, 0);
  }
  out.push_back({kStopPoints, b});
  b.clear();
  for (std::uint16_t v : flame_sizes) put16(b, v);
  out.push_back({kFlameSizes, b});
  for (std::size_t t = 0; t < 3; ++t) {
    b.clear();
    for (std::int16_t v : pulse_settings[t]) put16(b, static_cast<std::uint16_t>(v));
    out.push_back({kPulseSettings[t], b});
  }
  out.push_back({kScene17Script, script17(*this)});
  out.push_back({kScene18Script, script18()});
  return out;
}

const Scenes151718& scenes_15_17_18() {
  static const Scenes151718 s = build();
  return s;
}

}  // namespace qel_testkit::worldmap
