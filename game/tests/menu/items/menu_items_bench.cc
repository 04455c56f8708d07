// A full build of the item list inside the translated module, beside an empty call into it:
// sixteen rows of usable items, each a name and a count rendered, uploaded and waited for, its
// two labels set up and placed, against an aim of 3% of the console's 16.7 ms frame (500 us).
// The kit's state image holds the game data; the runtime's own services answer the imports.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "dialogue/global_addresses.h"
#include "menu_items_entries.h"
#include "qel_testkit/menu/menu_set.h"
#include "tests/menu/shared/host/menu_bench_harness.h"
#include "tests/menu/widgets/menu_widgets_bench_world.h"

namespace {

using menu_widgets_test::World;
using u32 = std::uint32_t;
namespace kit = qel_testkit::menu;

constexpr double kFrameAim = 16.7e-3 * 0.03;
constexpr u32 kItemTable = 0x8004C000, kCodeTable = 0x8003DA00, kSystemTable = 0x8003DE00;

struct List {
  World world;
  bool ready = false;

  List() {
    if (!world.ready) return;
    kit::GameData data = kit::make_menu_set().game_data;
    for (u32 s = 0; s < 150; ++s) {
      data.itemIds[s] = static_cast<std::uint8_t>(s < 16 ? s + 1 : 0);
      data.itemCounts[s] = static_cast<std::uint8_t>(s < 16 ? 5 * s + 3 : 0);
    }
    auto memory = world.module.memory();
    std::memcpy(memory.base() + kit::kGameDataAddress, &data, sizeof(data));
    const u32 state = world.r32(menu_widgets_test::kBenchStateCurrent);
    u32 directory = 0, labels = 0;
    if (!world.zeroed(204, directory) || !world.zeroed(4504, labels)) return;
    world.w32(state + 816, directory);
    world.w32(state + 1068, labels);
    world.w32(directory + 28, kItemTable);
    for (u32 id = 0; id < 256; ++id) {
      for (u32 i = 0; i < 16; i += 4) world.w32(kItemTable + 16 * id + i, 0);
      (void)memory.write_u8(kItemTable + 16 * id + 6, 0xC0);
    }
    for (u32 n = 0; n < 256; ++n) {
      (void)memory.write_u8(menu_items_test::kItemNames + n, static_cast<std::uint8_t>(n % 23));
      (void)memory.write_u8(kCodeTable + 2 * n, 0);
      (void)memory.write_u8(kCodeTable + 2 * n + 1, static_cast<std::uint8_t>(n % 40 + 1));
    }
    world.w32(game_globals::text_system_resources, kSystemTable);
    world.w32(kSystemTable + 4 * 27, kCodeTable);
    ready = true;
  }
};

void run(benchmark::State& state, bool build) {
  List l;
  menu_bench::time_calls(
      state, l.ready, "the list did not set up",
      [&] {
        return build ? l.world.call(menu_items_test::kBuildList, {0})
                     : l.world.call(menu_widgets_test::kNothing);
      },
      build ? kFrameAim : 0);
}

void BM_EmptyCall(benchmark::State& state) { run(state, false); }
void BM_BuildList(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_EmptyCall);
BENCHMARK(BM_BuildList);
BENCHMARK_MAIN();
