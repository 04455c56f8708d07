// The chord matcher's work each frame: `requests` and `gamepad_for_game` over the default
// chords and twenty more bound actions. Aim: under a ten-thousandth of a console frame (1.7 us).
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "qel_settings/app_input.h"

namespace {

using namespace qel_settings::controls;

// The defaults, and every action without a default bound on both sides.
AppBindings many_bindings() {
  AppBindings bindings = defaults();
  const std::array<std::string, 20> keys{
      "F2",   "F3",   "F4",   "F6",   "F9",   "F10",    "F11",    "F12",    "KeyG",   "KeyH",
      "KeyJ", "KeyK", "KeyL", "KeyN", "KeyM", "Digit7", "Digit8", "Digit9", "Digit0", "KeyP"};
  const std::array<std::string, 5> firsts{"L1", "R1", "L3", "R3", "Up"};
  const std::array<std::string, 4> seconds{"Down", "Left", "Right", "North"};
  std::size_t k = 0;
  for (std::size_t a = 0; a < kAppActionNames.size() && k < keys.size(); a++) {
    const auto action = static_cast<AppAction>(a);
    if (bindings.contains(action)) continue;
    bindings[action] = {{"ControlLeft", keys[k]}, {"Back", firsts[k % 5], seconds[k / 5]}};
    k++;
  }
  return bindings;
}

// Play without a shortcut: movement keys and a face button held.
void BM_MatcherFrameWhilePlaying(benchmark::State& state) {
  const AppBindings bindings = many_bindings();
  AppInput input;
  input.key("KeyW", true);
  input.key("ShiftLeft", true);
  std::array<bool, 16> pad{};
  pad[0] = pad[12] = true;
  for (auto _ : state) {
    input.pad(pad);
    benchmark::DoNotOptimize(input.requests(bindings, false));
    benchmark::DoNotOptimize(input.gamepad_for_game(bindings, false));
  }
}
BENCHMARK(BM_MatcherFrameWhilePlaying);

// A shortcut held on both devices, with inversion on.
void BM_MatcherFrameHoldingChords(benchmark::State& state) {
  const AppBindings bindings = many_bindings();
  AppInput input;
  input.key("ControlLeft", true);
  input.key("KeyG", true);
  std::array<bool, 16> pad{};
  pad[8] = pad[6] = pad[0] = true;
  for (auto _ : state) {
    input.pad(pad);
    benchmark::DoNotOptimize(input.requests(bindings, true));
    benchmark::DoNotOptimize(input.gamepad_for_game(bindings, true));
  }
}
BENCHMARK(BM_MatcherFrameHoldingChords);

}  // namespace
