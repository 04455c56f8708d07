// The buy list's widgets inside the translated module, beside an empty call into it: its three
// panels laid out, the list cursor and scroll bar placed, eight labels placed, and all of them
// drawn into the frame's ordering table, against an aim of 1% of the console's 16.7 ms frame
// (167 us). The runtime's own services answer the imports, with the real GPU device.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "item_shop_widgets_entries.h"
#include "tests/menu/shared/host/menu_bench_harness.h"
#include "tests/menu/widgets/menu_widgets_bench_world.h"

namespace {

using namespace item_shop_widgets_test;
using menu_widgets_test::World;
using u32 = std::uint32_t;

constexpr double kFrameAim = 16.7e-3 * 0.01;

// The widget world with the shop's blocks: its details block, panels 2, 3 and 5 and the cursor.
bool ready_for_the_shop(World& world) {
  if (!world.ready || !world.call(kShopBlock, {7, 1})) return false;
  for (const u32 index : {2u, 3u, 5u}) {
    if (!world.call(kPanelOpen, {index, 0, 0, 32, 32, 0, 0})) return false;
  }
  return world.call(kListCursorAlloc);
}

void run(benchmark::State& state, bool widgets) {
  World world;
  const bool ready = ready_for_the_shop(world);
  menu_bench::time_calls(
      state, ready, "the shop's widgets did not set up",
      [&] {
        return world.call(widgets ? u32{kBenchShopWidgets} : u32{menu_widgets_test::kNothing});
      },
      widgets ? kFrameAim : 0);
}

void BM_EmptyCall(benchmark::State& state) { run(state, false); }
void BM_ShopWidgetFrame(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_EmptyCall);
BENCHMARK(BM_ShopWidgetFrame);
BENCHMARK_MAIN();
