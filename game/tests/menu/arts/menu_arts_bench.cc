// One build of the arts list inside the translated module, beside an empty call into it: a
// member with all twelve character arts learned, each name and cost rendered, uploaded and
// waited for, with the EP and maximum EP, their labels set up and placed, the two list words and
// the member's name, against an aim of 3% of the console's 16.7 ms frame (500 us). The kit's
// state image holds the game data and the main menu program's tables; the runtime's own
// services answer the imports.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "dialogue/global_addresses.h"
#include "menu/global_addresses.h"
#include "qel_testkit/menu/menu_set.h"
#include "tests/menu/items/menu_items_entries.h"
#include "tests/menu/shared/host/menu_bench_harness.h"
#include "tests/menu/widgets/menu_widgets_bench_world.h"

namespace {

using menu_widgets_test::World;
using u32 = std::uint32_t;
namespace kit = qel_testkit::menu;

constexpr double kFrameAim = 16.7e-3 * 0.03;
constexpr u32 kArtTable = 0x8004C000, kCodeTable = 0x8003DA00, kSystemTable = 0x8003DE00;
constexpr u32 kUsableMasks = game_globals::menu_arts_screen_usable_art_masks,
              kCostX = game_globals::menu_arts_screen_cost_x_table,
              kCostY = game_globals::menu_arts_screen_cost_y_table;

struct List {
  World world;
  bool ready = false;

  List() {
    if (!world.ready) return;
    const kit::MenuSet set = kit::make_menu_set();
    kit::GameData data = set.game_data;
    data.skills[0].levelSkills = 0xFFF0;
    data.characters[0].ep = 99;
    auto memory = world.module.memory();
    std::memcpy(memory.base() + kit::kGameDataAddress, &data, sizeof(data));
    std::memcpy(memory.base() + kit::kScreenProgramAddress, set.screen_programs[0].data(),
                set.screen_programs[0].size());
    const u32 state = world.r32(menu_widgets_test::kBenchStateCurrent);
    (void)memory.write_u8(world.r32(state + 828) + 48, 0);  // party slot 0: character 0
    u32 directory = 0, labels = 0;
    if (!world.zeroed(204, directory) || !world.zeroed(4244, labels)) return;
    world.w32(state + 816, directory);
    world.w32(state + 1072, labels);
    world.w32(directory + 32, kArtTable);
    for (u32 i = 0; i < 1360; i += 4) world.w32(kArtTable + i, 0);
    for (u32 n = 0; n < 12; ++n) (void)memory.write_u8(kArtTable + 880 + 40 * n + 19, 5 + n);
    world.w16(kUsableMasks, 0x0FFF);
    for (u32 n = 0; n < 14; ++n) {
      world.w32(kCostX + 4 * n, 120 + 136 * (n % 2));
      world.w32(kCostY + 4 * n, 18 + 16 * (n / 2));
    }
    for (u32 n = 0; n < 512; ++n) {
      (void)memory.write_u8(menu_items_test::kArtNames + n, static_cast<std::uint8_t>(n % 17 + 1));
    }
    for (u32 n = 0; n < 256; ++n) {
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
        return build ? l.world.call(menu_items_test::kArtsBuildList, {0, 0})
                     : l.world.call(menu_widgets_test::kNothing);
      },
      build ? kFrameAim : 0);
}

void BM_EmptyCall(benchmark::State& state) { run(state, false); }
void BM_BuildArtsList(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_EmptyCall);
BENCHMARK(BM_BuildArtsList);
BENCHMARK_MAIN();
