// The main menu on the booted game program: one frame of the field's main menu with everything
// shown (the three field-info blocks, the gold and play-time windows, the command window), the
// whole frame the runtime runs, against an aim of 2% of a console frame (333 us); and the
// scripted run from the kernel menu through the debug selection into the main menu and out
// again, its host time against its console time (frames x 16.7 ms, aim 50 times faster).
//
// Under `valgrind --tool=callgrind --collect-atstart=no --instr-atstart=no` only the frame
// benchmark's measured frames are counted, so its instructions per frame read straight off the
// profile (the total over the sum of its runs' iterations).
#include <benchmark/benchmark.h>

#include <chrono>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include "menu_main_disc.h"

namespace {

using namespace menu_main_disc;

constexpr double kConsoleFrame = 16.7e-3;

// The measured frames, and only they, under callgrind; nothing outside it.
struct CountedFrames {
  CountedFrames() {
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_TOGGLE_COLLECT;
  }
  ~CountedFrames() {
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_STOP_INSTRUMENTATION;
  }
  CountedFrames(const CountedFrames&) = delete;
  CountedFrames& operator=(const CountedFrames&) = delete;
};

void main_menu_frame(benchmark::State& state) {
  Runner r;
  if (!r.ready() || !r.enter_screen(0) || !r.main_menu_open()) {
    state.SkipWithError(("the main menu did not open: " + r.error).c_str());
    return;
  }
  r.idle(5);
  // Per frame: the entries of the game's fiber (each rewinds its stack) and the interrupts
  // delivered.
  std::uint64_t entries = 0, interrupts = 0;
  {
    const CountedFrames counted;
    for (auto _ : state) {
      const auto report = r.runtime().run_frame();
      if (!report) {
        state.SkipWithError("a frame failed");
        return;
      }
      entries += report->fiber_entries;
      interrupts += report->interrupts;
    }
  }
  state.counters["aim_us"] = kConsoleFrame * 0.02 * 1e6;
  state.counters["fiber_entries"] =
      benchmark::Counter(static_cast<double>(entries), benchmark::Counter::kAvgIterations);
  state.counters["interrupts"] =
      benchmark::Counter(static_cast<double>(interrupts), benchmark::Counter::kAvgIterations);
}
BENCHMARK(main_menu_frame)->Unit(benchmark::kMicrosecond);

void scripted_run(benchmark::State& state) {
  double host = 0, console = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Runner r;
    if (!r.ready()) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const bool ran = r.enter_screen(0) && r.main_menu_open() && r.main_menu_left();
    host += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    console += r.frames * kConsoleFrame;
    if (!ran) {
      state.SkipWithError(("the scripted run stopped: " + r.error).c_str());
      return;
    }
  }
  state.counters["times_faster"] = console / host;
}
BENCHMARK(scripted_run)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
