// The player input's work each frame: `buttons` over the default bindings, with nothing held and
// with every bound key, gamepad input and mouse button held, in the play and attack contexts.
// Aim: under a ten-thousandth of a console frame (1.7 us).
#include <benchmark/benchmark.h>

#include <array>

#include "qel_settings/player.h"

namespace {

using namespace qel_settings::player;

void frame(benchmark::State& state, bool every_input, bool attack) {
  const GameBindings bindings = GameBindings::defaults();
  PlayerInput input;
  input.run_by_default = true;
  PadContext pad;
  pad.controls = 1;
  pad.context = qel_core::context::Walk{};
  pad.attack = attack;
  if (every_input) {
    for (const std::string& key : bindings.keys()) input.key(bindings, key, true);
    std::array<bool, 16> buttons{};
    buttons.fill(true);
    const std::array<float, 4> axes{-1.0f, -1.0f, 1.0f, 0.0f};
    input.gamepad(buttons, axes);
    input.mouse.held_buttons = 0x07;
  }
  double now = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(input.buttons(bindings, now, pad));
    input.frames_ran(1);
    now += 1000.0 / 60;
  }
}

void BM_ButtonsNothingHeld(benchmark::State& state) { frame(state, false, false); }
void BM_ButtonsEveryInputHeld(benchmark::State& state) { frame(state, true, false); }
void BM_ButtonsEveryInputHeldInAttack(benchmark::State& state) { frame(state, true, true); }
BENCHMARK(BM_ButtonsNothingHeld);
BENCHMARK(BM_ButtonsEveryInputHeld);
BENCHMARK(BM_ButtonsEveryInputHeldInAttack);

}  // namespace
