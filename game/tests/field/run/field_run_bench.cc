// One field frame of the kit map on the real runtime and devices (the game program with its
// doubles, the GPU drawing, the sound processor rendering the music, the CD idle), beside the
// console's field frame of 33.4 ms; the aim is at most a twentieth of it. The frame is the
// host frames until the field's exit step has logged the next frame (two vertical blanks).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "field_run_host.h"

namespace {

constexpr double kConsoleFrame = 33.4e-3;

void BM_FieldFrame(benchmark::State& state) {
  field_run::FieldRun& run = field_run::walking_field_run();
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto ran = run.run_field_frames(1);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ran) {
      state.SkipWithError(ran.error().c_str());
      break;
    }
    state.PauseTiming();
    run.drop_audio();
    state.ResumeTiming();
  }
  // The mean host time of a field frame as a share of the console's frame.
  state.counters["of_console_frame"] =
      seconds / (static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)) *
                 kConsoleFrame);
}
BENCHMARK(BM_FieldFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
