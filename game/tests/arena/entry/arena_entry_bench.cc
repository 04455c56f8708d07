// One frame of the arena's driver with a task that links an empty 4,096-entry layer, run by the
// real runtime (the vertical-blank wait is the emulated clock's, which costs no host time),
// beside one frame of the scripted field that only waits, in the same module. The aim: the
// driver's frame within 1% of a console frame (167 us).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "arena_entry_ids.h"
#include "qel_core/runtime/runtime.h"
#include "qel_game/native.h"

namespace {

using namespace arena_entry_test;
using Game = qel_core::runtime::Runtime<qel_game::native::NativeModule>;

Game visiting(std::uint32_t field_frames) {
  Game game(qel_game::native::NativeModule::create());
  auto& m = game.memory();
  if (!m.write_u32(kScenario, kVisiting) || !m.write_u32(kFieldFrames, field_frames) ||
      !m.write_u32(kTaskFrames, 0xFFFFFFFF)) {
    std::abort();
  }
  return game;
}

void frame(benchmark::State& state, Game& game) {
  for (auto _ : state) {
    if (!game.run_frame()) {
      state.SkipWithError("the game stopped");
      return;
    }
  }
}

void BM_FieldFrame(benchmark::State& state) {
  Game game = visiting(0xFFFFFFFF);
  frame(state, game);
}
BENCHMARK(BM_FieldFrame)->Unit(benchmark::kMicrosecond);

void BM_ArenaDriverFrame(benchmark::State& state) {
  Game game = visiting(1);
  for (int k = 0; k < 4; k++) {
    if (!game.run_frame()) std::abort();
  }
  frame(state, game);
}
BENCHMARK(BM_ArenaDriverFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
