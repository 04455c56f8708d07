// One member's derived values and one stat panel build inside the translated module, beside an
// empty call into it: the character's equipment fields and shown values and the party slot's
// gear values (gear 5, whose twin takes the most work), against an aim of 0.1% of the
// console's 16.7 ms frame (17 us); and a comparing build of the seven character rows with
// their changes, against 1% (167 us). The runtime's own services answer the imports.
#include <benchmark/benchmark.h>

#include <chrono>

#include "menu/global_addresses.h"
#include "menu_equipment_entries.h"
#include "mode/global_addresses.h"
#include "tests/menu/shared/host/menu_bench_harness.h"
#include "tests/menu/widgets/menu_widgets_bench_world.h"

namespace {

using menu_widgets_test::World;
using u32 = std::uint32_t;
using namespace menu_equipment_test;

constexpr double kMemberAim = 16.7e-3 * 0.001, kPanelAim = 16.7e-3 * 0.01;
constexpr u32 kGameData = game_globals::game_data, kCharacters = kGameData + 620,
              kGears = kGameData + 2424;

struct Equipment {
  World world;
  u32 state = 0, directory = 0;
  bool ready = false;

  void w8(u32 address, u32 v) {
    (void)world.module.memory().write_u8(address, static_cast<std::uint8_t>(v));
  }
  Equipment() {
    if (!world.ready) return;
    state = world.r32(menu_widgets_test::kBenchStateCurrent);
    if (!world.call(menu_widgets_test::kAllocOrFree, {5, 1})) return;
    directory = world.r32(state + 816);
    const u32 tables[4][2] = {
        {0, kWeaponTable}, {4, kAccessoryTable}, {20, kPartTable}, {24, kGearWeaponTable}};
    for (const auto& t : tables) world.w32(directory + t[0], t[1]);
    // Every table entry non-zero, kinds spread over the effects.
    for (u32 id = 0; id < 256; ++id) {
      for (u32 b = 0; b < 16; ++b) w8(kWeaponTable + 16 * id + b, id + b);
      for (u32 b = 0; b < 16; ++b) w8(kAccessoryTable + 16 * id + b, id * 3 + b);
      w8(kAccessoryTable + 16 * id + 9, id % 11);
      for (u32 b = 0; b < 28; ++b) w8(kPartTable + 28 * id + b, id + 5 * b);
      w8(kPartTable + 28 * id + 21, id % 12);
      for (u32 b = 0; b < 20; ++b) w8(kGearWeaponTable + 20 * id + b, id ^ b);
    }
    const u32 c = kCharacters + 164;
    for (u32 k = 0; k < 3; ++k) w8(c + 116 + k, 10 + 40 * k);
    w8(c + 106, 77);
    w8(c + 160, 5);  // character 1 rides gear 5
    const u32 g = kGears + 164 * 5;
    for (u32 k = 0; k < 3; ++k) w8(g + 9 + k, 30 + 50 * k);
    for (u32 k = 0; k < 4; ++k) w8(g + 4 + k, 90 + k);
    for (u32 n = 0; n < 20; ++n) w8(game_globals::menu_gear_pilots + n, n % 11);
    w8(world.r32(state + 828) + 48, 1);
    u32 block = 0;
    if (!world.zeroed(13044, block)) return;
    world.w32(state + 860, block);
    if (!world.zeroed(684, block)) return;
    world.w32(state + 864, block);
    for (u32 k = 0; k < 7; ++k) world.w16(block + 640 + 2 * k, 40 * k + 13);
    for (u32 k = 0; k < 14; ++k) world.w32(game_globals::menu_stat_name_images + 4 * k, 270 + k);
    if (!world.call(kComputeEquipment, {directory, 1}) ||
        !world.call(kComputeStats, {directory, 1})) {
      return;
    }
    ready = true;
  }
};

void run(benchmark::State& state, u32 entry, double aim) {
  Equipment e;
  menu_bench::time_calls(
      state, e.ready, "the equipment world did not set up",
      [&] {
        return e.world.call(entry, {e.directory, 1, 0});
      },
      aim);
}

void BM_EmptyCall(benchmark::State& state) { run(state, menu_widgets_test::kNothing, 0); }
void BM_MemberValues(benchmark::State& state) { run(state, kBenchMember, kMemberAim); }
void BM_PanelBuild(benchmark::State& state) { run(state, kBenchPanel, kPanelAim); }

}  // namespace

BENCHMARK(BM_EmptyCall);
BENCHMARK(BM_MemberValues);
BENCHMARK(BM_PanelBuild);
BENCHMARK_MAIN();
