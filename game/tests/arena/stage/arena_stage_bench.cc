// A thousand ground-height queries at fighter level over a kit stage of rolling hills with every
// floor kind (the aim: 1% of a console frame, 167 us), beside an empty entry.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "arena/global_addresses.h"
#include "arena_stage_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/arena/stage_files.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/scripted_imports.h"

namespace {

using namespace arena_stage_test;

// Times ground-height queries made through the module's test entry. Stage builds a world with a
// computed height grid and the global pointer that leads the queries to it. Both benchmarks build
// it before their timed loop, and the second calls the same entry with a count of 0, which leaves
// the cost of the call alone to set against the first.
struct Stage {
  Stage() {
    module.set_handler(&imports);
    auto ram = module.memory();
    if (!qel_testkit::geometry_tables::install(ram)) std::abort();
    qel_testkit::arena::StageFloor f;
    f.height = [](std::uint32_t c, std::uint32_t r) {
      return static_cast<std::int16_t>(-40 * std::sin(c / 9.0) - 25 * std::cos(r / 7.0));
    };
    f.kind = [](std::uint32_t c, std::uint32_t r) {
      // Patches of 5 columns by 3 rows: c = 12, r = 7 gives (2 + 2) % 4 = 0.
      return static_cast<std::uint8_t>((c / 5 + r / 3) % 4);
    };
    const auto grid = qel_testkit::arena::loaded_height_grid(f);
    std::memcpy(ram.base() + 0x80100000u, grid.data(), grid.size());
    // Must name the address the grid was just copied to.
    console_memory::set_word(ram.base(), game_globals::arena_stage_height_grid, 0x80100000);
  }
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
};

void BM_ThousandGroundHeights(benchmark::State& state) {
  Stage s;
  for (auto _ : state) {
    qel_testkit::bench_call(s.module, kHeights, 1000, 0, 0);
  }
}
BENCHMARK(BM_ThousandGroundHeights)->Unit(benchmark::kMicrosecond);

void BM_EmptyEntry(benchmark::State& state) {
  Stage s;
  for (auto _ : state) {
    qel_testkit::bench_call(s.module, kHeights, 0, 0, 0);
  }
}
BENCHMARK(BM_EmptyEntry)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
