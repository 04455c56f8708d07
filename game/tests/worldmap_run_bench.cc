// The world map on the real runtime and devices, booted from the run's synthetic disc: the
// whole way to the open map (boot, the kernel menu, its press and the map's start up to the
// loop's first frame; its host frames counted and the time per host frame beside the console's
// half frame), and one loop frame of the kit's open map (the actors, the terrain streamed
// and drawn, the loop's steps, the GPU drawing and the sound processor rendering), standing and
// walking across block edges, each beside the console's frame of two vertical blanks (33.4 ms;
// the aim is at most a tenth of it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>

#include "worldmap_run.h"

namespace {

using namespace worldmap_run;

constexpr double kConsoleFrame = 33.4e-3;

double elapsed(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A fresh boot each time.
void BM_OpenMapStart(benchmark::State& state) {
  double seconds = 0, frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    WorldmapRun run;
    state.ResumeTiming();
    const auto since = std::chrono::steady_clock::now();
    auto started = run.start();
    seconds += elapsed(since);
    if (!started) {
      state.SkipWithError(started.error().c_str());
      break;
    }
    frames += run.host_frames();
  }
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["host_frames"] = frames / n;
  state.counters["of_console_frame_per_host_frame"] = seconds / (frames * kConsoleFrame / 2);
}
BENCHMARK(BM_OpenMapStart)->Unit(benchmark::kMillisecond)->Iterations(3);

WorldmapRun& started_run() {
  static std::optional<WorldmapRun> run;
  if (!run) {
    run.emplace();
    if (!run->start()) std::abort();
  }
  return *run;
}

// One loop frame (two host frames), the pad held as `buttons`.
void loop_frames(benchmark::State& state, std::uint16_t buttons) {
  WorldmapRun& run = started_run();
  run.runtime().services().pads.ports[0].buttons = buttons;
  double seconds = 0;
  for (auto _ : state) {
    const auto since = std::chrono::steady_clock::now();
    auto ran = run.loop_frame();
    seconds += elapsed(since);
    if (!ran) {
      state.SkipWithError(ran.error().c_str());
      break;
    }
  }
  run.runtime().services().pads.ports[0].buttons = 0;
  state.counters["of_console_frame"] =
      seconds / (static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)) *
                 kConsoleFrame);
}
void BM_LoopFrameStanding(benchmark::State& state) { loop_frames(state, 0); }
// 200 loop frames walk about 1,600 units, over several block edges, short of an encounter.
void BM_LoopFrameWalking(benchmark::State& state) { loop_frames(state, kPadUp); }
BENCHMARK(BM_LoopFrameStanding)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_LoopFrameWalking)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
