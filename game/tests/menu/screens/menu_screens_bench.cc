// Building the name entry's 36 grid cells inside the translated module, beside an empty call
// into it: each cell's five codes decoded, rendered into the work buffer, uploaded and waited
// for, and its quad laid out, against an aim of 5% of the console's 16.7 ms frame (833 us). The
// kit's letter grid in its program's place; a code table of one byte per code; the runtime's own
// services answer the imports.
#include <benchmark/benchmark.h>

#include <chrono>

#include "dialogue/global_addresses.h"
#include "menu_screens_entries.h"
#include "qel_testkit/menu/menu_set.h"
#include "tests/menu/shared/host/menu_bench_harness.h"
#include "tests/menu/widgets/menu_widgets_bench_world.h"

namespace {

using menu_widgets_test::World;
using u32 = std::uint32_t;
namespace kit = qel_testkit::menu;

constexpr double kFrameAim = 16.7e-3 * 0.05;
constexpr u32 kSystemResources = game_globals::text_system_resources, kPointers = 0x8003F000,
              kPairs = 0x8003F100;

struct Cells {
  World world;
  bool ready = false;

  Cells() {
    if (!world.ready) return;
    const auto grid = kit::name_entry_grid();
    auto memory = world.module.memory();
    for (u32 i = 0; i < grid.size(); ++i) {
      (void)memory.write_u8(kit::tables::kNameEntryGridCodes + i, grid[i]);
    }
    world.w32(kSystemResources, kPointers);
    world.w32(kPointers + 108, kPairs);
    for (u32 c = 0; c < 256; ++c) world.w16(kPairs + 2 * c, (c % 20 + 1) << 8);
    ready = world.call(menu_screens_test::kAllocNameEntryBlock, {1});
  }
};

void run(benchmark::State& state, bool build) {
  Cells s;
  const u32 entry =
      build ? u32{menu_screens_test::kGridBuildCells} : u32{menu_widgets_test::kNothing};
  menu_bench::time_calls(
      state, s.ready, "the grid did not set up", [&] { return s.world.call(entry); },
      build ? kFrameAim : 0);
}

void BM_EmptyCall(benchmark::State& state) { run(state, false); }
void BM_BuildGridCells(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_EmptyCall);
BENCHMARK(BM_BuildGridCells);
BENCHMARK_MAIN();
