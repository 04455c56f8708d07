// A menu panel's opening frame inside the translated module, beside an empty call into it: a
// 188 x 64 panel opened, grown and laid out, drawn part by part under its own view with the
// label layers of four command labels and eight list labels, and closed again, against an aim
// of 1% of the console's 16.7 ms frame (167 us). The runtime's own services answer the imports,
// with the real GPU device.
#include <benchmark/benchmark.h>

#include "menu_member_change_entries.h"
#include "tests/menu/shared/host/menu_bench_harness.h"
#include "tests/menu/widgets/menu_widgets_bench_world.h"

namespace {

using menu_widgets_test::World;
constexpr double kFrameAim = 16.7e-3 * 0.01;
constexpr menu_widgets_test::u32 kFlags = 828, kCommandLabelsShown = 52, kListLabelsShown = 12;

void run(benchmark::State& state, bool opening) {
  World world;
  if (world.ready) {
    const auto flags = world.r32(world.r32(menu_widgets_test::kBenchStateCurrent) + kFlags);
    for (menu_widgets_test::u32 k = 0; k < 4; ++k) {
      (void)world.module.memory().write_u8(flags + kCommandLabelsShown + k, 1);
    }
    for (menu_widgets_test::u32 k = 0; k < 8; ++k) {
      (void)world.module.memory().write_u8(flags + kListLabelsShown + k, 1);
    }
  }
  menu_bench::time_calls(
      state, world.ready, "the widgets did not set up",
      [&] {
        return world.call(opening ? u32{menu_member_change_test::kBenchOpenAndDraw}
                                  : u32{menu_widgets_test::kNothing});
      },
      opening ? kFrameAim : 0);
}

void BM_EmptyCall(benchmark::State& state) { run(state, false); }
void BM_PanelOpeningFrame(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_EmptyCall);
BENCHMARK(BM_PanelOpeningFrame);
BENCHMARK_MAIN();
