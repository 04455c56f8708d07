// The detail page inside the translated module, beside an empty call into it: one build of the
// character page and one of the gear page (every area, the tabs, the stat panel and the
// equipment labels, without the build's two frame waits) against an aim of 2% of the console's
// 16.7 ms frame (333 us). The runtime's own services answer the imports (the real GPU device
// takes the uploads); the text renderer is the test module's double.
#include <benchmark/benchmark.h>

#include <chrono>

#include "menu/global_addresses.h"
#include "menu_status_entries.h"
#include "mode/global_addresses.h"
#include "tests/menu/equip_screen/menu_equip_screen_entries.h"
#include "tests/menu/widgets/menu_widgets_bench_world.h"

namespace {

using menu_widgets_test::World;
using u32 = std::uint32_t;
namespace es = menu_equip_screen_test;
using namespace menu_status_test;

constexpr double kPageAim = 16.7e-3 * 0.02;
constexpr u32 kGameData = game_globals::game_data, kCharacters = kGameData + 620,
              kGears = kGameData + 2424;
constexpr u32 kPartImages = game_globals::menu_detail_part_images,
              kPartX = game_globals::menu_detail_part_x_table,
              kPartY = game_globals::menu_detail_part_y_table;
constexpr u32 kPositions = game_globals::menu_detail_level_x,
              kTabImages = game_globals::menu_detail_tab_images;

struct Page {
  World world;
  bool ready = false;

  void w8(u32 address, u32 v) {
    (void)world.module.memory().write_u8(address, static_cast<std::uint8_t>(v));
  }
  Page() {
    if (!world.ready) return;
    const u32 state = world.r32(menu_widgets_test::kBenchStateCurrent);
    if (!world.call(menu_widgets_test::kAllocOrFree, {5, 1})) return;
    const u32 directory = world.r32(state + 816);
    const u32 tables[4][2] = {{0, es::kWeaponTable},
                              {4, es::kAccessoryTable},
                              {20, es::kPartTable},
                              {24, es::kGearWeaponTable}};
    for (const auto& t : tables) world.w32(directory + t[0], t[1]);
    world.w32(es::kSystemResources, es::kSystemTableList);
    world.w32(es::kSystemTableList + 4 * 27, es::kCodeTable);
    for (u32 n = 0; n < 256; ++n) w8(es::kCodeTable + 2 * n + 1, n % 9);
    u32 block = 0;
    for (const auto& [offset, size] :
         {std::pair<u32, u32>{856, 10992}, {860, 13044}, {864, 684}, {1076, 2588}}) {
      if (!world.zeroed(size, block)) return;
      world.w32(state + offset, block);
    }
    // Slot 0 holds character 1 with gear 3; every figure has all its digits; a full page of
    // part images on both pages.
    const u32 c = kCharacters + 164;
    world.w16(c + 76, 987);
    world.w16(c + 78, 999);
    world.w16(c + 80, 88);
    world.w16(c + 82, 99);
    world.w32(c + 60, 87654321);
    world.w32(c + 64, 12345678);
    world.w32(c + 68, 7654321);
    world.w32(c + 72, 1234567);
    w8(c + 98, 123);
    w8(c + 99, 45);
    w8(c + 119, 200);
    w8(c + 160, 3);
    const u32 g = kGears + 164 * 3;
    world.w32(g + 96, 98765);
    world.w32(g + 100, 99999);
    world.w16(g + 56, 4321);
    world.w16(g + 58, 9999);
    world.w16(g + 104, 54321);
    w8(world.r32(state + 828) + 48, 1);
    for (u32 k = 0; k < 48; ++k) {
      world.w32(kPartImages + 4 * k, 300 + k % 24);
      world.w32(kPartX + 4 * k, 10 * (k % 24));
      world.w32(kPartY + 4 * k, 20);
    }
    for (u32 k = 0; k < 24; ++k) world.w32(kPositions + 4 * k, 40 + 4 * k);
    world.w32(kTabImages, 340);
    world.w32(kTabImages + 4, 341);
    ready = true;
  }
};

void run(benchmark::State& state, u32 entry, std::initializer_list<u32> args, double aim) {
  Page p;
  if (!p.ready) {
    state.SkipWithError("the detail page's world did not set up");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (!p.world.call(entry, args)) {
      state.SkipWithError("the call did not run to its end");
      return;
    }
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const double each = took.count() / double(state.iterations());
  if (aim > 0) state.counters["share_of_aim"] = each / aim;
  state.counters["us_per_call"] = each * 1e6;
}

void BM_EmptyCall(benchmark::State& state) { run(state, menu_widgets_test::kNothing, {}, 0); }
void BM_CharacterPage(benchmark::State& state) { run(state, kBenchPage, {0, 0}, kPageAim); }
void BM_GearPage(benchmark::State& state) { run(state, kBenchPage, {0, 1}, kPageAim); }

}  // namespace

BENCHMARK(BM_EmptyCall);
BENCHMARK(BM_CharacterPage);
BENCHMARK(BM_GearPage);
BENCHMARK_MAIN();
