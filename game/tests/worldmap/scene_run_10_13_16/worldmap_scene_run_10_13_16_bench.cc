// Scenes 10, 13 and 16's whole runs headless, boot and kernel menu included, against the
// console's time for the same host frames (one vertical blank each; the scenes' loops take two a
// frame): the ratio is how many times faster than the console each run plays (aim at least 20).
#include <benchmark/benchmark.h>

#include <chrono>

#include "worldmap_scene_run_10_13_16.h"

namespace {

using namespace worldmap_scene_run_10_13_16;

constexpr double kVerticalBlanksASecond = 59.94;
constexpr int kLimit = 4000;

void WholeRun(benchmark::State& state, u32 mode) {
  double console_seconds = 0, host_seconds = 0;
  for (auto _ : state) {
    const auto begun = std::chrono::steady_clock::now();
    SceneBoot run(scene_disc(mode));
    if (auto started = run.start(); !started) {
      state.SkipWithError(started.error().c_str());
      return;
    }
    if (auto played = run.play(kLimit, [](int) {}); !played) {
      state.SkipWithError(played.error().c_str());
      return;
    }
    host_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    console_seconds += run.frames_run() / kVerticalBlanksASecond;
  }
  state.counters["times_faster_than_console"] = console_seconds / host_seconds;
}

void SceneTenWholeRun(benchmark::State& state) { WholeRun(state, kLanding); }
void SceneThirteenWholeRun(benchmark::State& state) { WholeRun(state, kHalo); }
void SceneSixteenWholeRun(benchmark::State& state) { WholeRun(state, kHaze); }
BENCHMARK(SceneTenWholeRun)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SceneThirteenWholeRun)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SceneSixteenWholeRun)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
