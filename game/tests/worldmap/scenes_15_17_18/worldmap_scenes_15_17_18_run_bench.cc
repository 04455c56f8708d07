// Scenes 15 (each entry), 17 and 18 headless, boot and kernel menu included, against the
// console's time for the same host frames (one vertical blank each; a scene's loop takes two a
// frame): the ratio is how many times faster than the console the run plays (aim at least 20).
#include <benchmark/benchmark.h>

#include <chrono>

#include "worldmap_scenes_15_17_18_run.h"

namespace {

using namespace worldmap_scenes_15_17_18_run;

constexpr double kVerticalBlanksASecond = 59.94;

void WholeRun(benchmark::State& state, u32 scene, u32 entry) {
  double console_seconds = 0, host_seconds = 0;
  for (auto _ : state) {
    const auto begun = std::chrono::steady_clock::now();
    SceneBoot run(scene_disc(scene, entry));
    if (auto started = run.start(); !started) {
      state.SkipWithError(started.error().c_str());
      return;
    }
    if (auto played = play(run, [](int) {}); !played) {
      state.SkipWithError(played.error().c_str());
      return;
    }
    host_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    console_seconds += run.frames_run() / kVerticalBlanksASecond;
  }
  state.counters["times_faster_than_console"] = console_seconds / host_seconds;
}
BENCHMARK_CAPTURE(WholeRun, scene15_entry0, kTimeline, 0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(WholeRun, scene15_entry1, kTimeline, 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(WholeRun, scene15_entry2, kTimeline, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(WholeRun, scene17, kScripted, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(WholeRun, scene18, kLift, 0)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
