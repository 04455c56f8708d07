// Scenes 12 and 14's whole runs headless, boot and kernel menu included, against the console's
// time for the same host frames (one vertical blank each; the scenes' loop takes two a frame):
// the ratio is how many times faster than the console each run plays (aim at least 20).
#include <benchmark/benchmark.h>

#include <chrono>

#include "worldmap_scene_run_12_14.h"

namespace {

using namespace worldmap_scene_run_12_14;

constexpr double kVerticalBlanksASecond = 59.94;

void WholeRun(benchmark::State& state, u32 scene) {
  double console_seconds = 0, host_seconds = 0;
  for (auto _ : state) {
    const auto begun = std::chrono::steady_clock::now();
    SceneBoot run(scene_disc(scene));
    if (auto started = run.start(); !started) {
      state.SkipWithError(started.error().c_str());
      return;
    }
    for (int n = 0; n < kSceneFrameLimit && run.word(kLoopRunning) == 1; ++n) {
      if (auto ran = run.frame(); !ran) {
        state.SkipWithError(ran.error().c_str());
        return;
      }
    }
    if (run.word(kLoopRunning) != 0) {
      state.SkipWithError("the scene never ended");
      return;
    }
    host_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    console_seconds += run.frames_run() / kVerticalBlanksASecond;
  }
  state.counters["times_faster_than_console"] = console_seconds / host_seconds;
}
void SceneTwelveWholeRun(benchmark::State& state) { WholeRun(state, kDrifting); }
void SceneFourteenWholeRun(benchmark::State& state) { WholeRun(state, kRigFlight); }
BENCHMARK(SceneTwelveWholeRun)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SceneFourteenWholeRun)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
