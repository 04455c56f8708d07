// The menu widgets inside the translated module, beside an empty call into it: two panels,
// eight labels, the highlight, two list cursors, four markers and a scroll bar laid out and
// drawn into the frame's ordering table, against an aim of 1% of the console's 16.7 ms frame
// (167 us). The runtime's own services answer the imports, with the real GPU device.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>

#include "menu_widgets_bench_world.h"

namespace {

using namespace menu_widgets_test;

constexpr double kFrameAim = 16.7e-3 * 0.01;

void run(benchmark::State& state, bool widgets) {
  World world;
  if (!world.ready) {
    state.SkipWithError("the widgets did not set up");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (!world.call(widgets ? kBenchLayoutAndDraw : kNothing)) {
      state.SkipWithError("the call did not run to its end");
      return;
    }
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const double each = took.count() / double(state.iterations());
  if (widgets) state.counters["share_of_aim"] = each / kFrameAim;
  state.counters["us_per_call"] = each * 1e6;
}

void BM_EmptyCall(benchmark::State& state) { run(state, false); }
void BM_WidgetFrame(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_EmptyCall);
BENCHMARK(BM_WidgetFrame);
BENCHMARK_MAIN();
