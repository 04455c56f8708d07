// The menu widgets inside the translated module, beside an empty call into it: two panels,
// eight labels, the highlight, two list cursors, four markers and a scroll bar laid out and
// drawn into the frame's ordering table, against an aim of 1% of the console's 16.7 ms frame
// (167 us). The runtime's own services answer the imports, with the real GPU device.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>

#include "menu_widgets_bench_world.h"
#include "tests/menu/shared/host/menu_bench_harness.h"

namespace {

using namespace menu_widgets_test;

constexpr double kFrameAim = 16.7e-3 * 0.01;

void run(benchmark::State& state, bool widgets) {
  World world;
  menu_bench::time_calls(
      state, world.ready, "the widgets did not set up",
      [&] { return world.call(widgets ? kBenchLayoutAndDraw : kNothing); },
      widgets ? kFrameAim : 0);
}

void BM_EmptyCall(benchmark::State& state) { run(state, false); }
void BM_WidgetFrame(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_EmptyCall);
BENCHMARK(BM_WidgetFrame);
BENCHMARK_MAIN();
