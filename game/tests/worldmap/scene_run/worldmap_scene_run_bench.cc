// Scene 9's whole run headless, boot and kernel menu included, against the console's time for
// the same host frames (one vertical blank each; the scene's loop takes two a frame): the ratio
// is how many times faster than the console the run plays (aim at least 20).
#include <benchmark/benchmark.h>

#include <chrono>

#include "worldmap_scene_run.h"

namespace {

using namespace worldmap_scene_run;

constexpr double kVerticalBlanksASecond = 59.94;

void SceneNineWholeRun(benchmark::State& state) {
  double console_seconds = 0, host_seconds = 0;
  for (auto _ : state) {
    const auto begun = std::chrono::steady_clock::now();
    SceneBoot run(scene_disc(kRigFlight));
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
BENCHMARK(SceneNineWholeRun)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
