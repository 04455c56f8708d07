// The equipment screen inside the translated module, beside an empty call into it: one pass's
// work for a list cursor move (the preview written into the slot, the character's equipment
// fields and shown values, the three description lines, the comparing stat panel) against an aim
// of 5% of the console's 16.7 ms frame (833 us); and a rebuild of the candidate list with eight
// rows laid out. The runtime's own services answer the imports (the real GPU device takes the
// uploads); the text renderer is the test module's double.
#include <benchmark/benchmark.h>

#include <chrono>

#include "menu/global_addresses.h"
#include "menu_equip_screen_entries.h"
#include "mode/global_addresses.h"
#include "tests/menu/shared/host/menu_bench_harness.h"
#include "tests/menu/widgets/menu_widgets_bench_world.h"

namespace {

using menu_widgets_test::World;
using u32 = std::uint32_t;
using namespace menu_equip_screen_test;

constexpr double kMoveAim = 16.7e-3 * 0.05;
constexpr u32 kGameData = game_globals::game_data, kCharacters = kGameData + 620;
constexpr u32 kWeaponCounts = kGameData + 0x1D38, kWeaponIds = kGameData + 0x1D9C;
constexpr u32 kBitMasks = game_globals::menu_bit_masks;

struct Screen {
  World world;
  u32 state = 0, directory = 0;
  bool ready = false;

  void w8(u32 address, u32 v) {
    (void)world.module.memory().write_u8(address, static_cast<std::uint8_t>(v));
  }
  Screen() {
    if (!world.ready) return;
    state = world.r32(menu_widgets_test::kBenchStateCurrent);
    if (!world.call(menu_widgets_test::kAllocOrFree, {5, 1})) return;
    directory = world.r32(state + 816);
    const u32 tables[4][2] = {
        {0, kWeaponTable}, {4, kAccessoryTable}, {20, kPartTable}, {24, kGearWeaponTable}};
    for (const auto& t : tables) world.w32(directory + t[0], t[1]);
    // Every record non-zero; every weapon fits character 1's weapon slot.
    for (u32 id = 0; id < 256; ++id) {
      for (u32 b = 0; b < 16; ++b) w8(kWeaponTable + 16 * id + b, id + b);
      world.w16(kWeaponTable + 16 * id, 0xFFFF);
      w8(kWeaponTable + 16 * id + 6, id % 5);
      for (u32 b = 0; b < 16; ++b) w8(kAccessoryTable + 16 * id + b, id * 3 + b);
      w8(kAccessoryTable + 16 * id + 9, id % 11);
    }
    for (u32 k = 0; k < 16; ++k) world.w16(kBitMasks + 2 * k, 1u << k);
    const u32 c = kCharacters + 164;
    for (u32 k = 0; k < 3; ++k) w8(c + 116 + k, 10 + 40 * k);
    w8(c + 106, 7);
    w8(c + 160, 255);
    w8(world.r32(state + 828) + 48, 1);
    // Twenty weapons of the inventory fit, every one with a count of two digits.
    for (u32 i = 0; i < 100; ++i) {
      w8(kWeaponIds + i, i < 20 ? 1 + 2 * i : 0);
      w8(kWeaponCounts + i, i < 20 ? 10 + i : 0);
    }
    // The system text's tables and code pairs, the description tables.
    world.w32(kSystemResources, kSystemTableList);
    for (const auto& [n, table] : {std::pair<u32, u32>{23, kWeaponNames},
                                   {17, kAccessoryNames},
                                   {50, kGearAccessoryNames},
                                   {51, kGearPartNames},
                                   {27, kCodeTable}}) {
      world.w32(kSystemTableList + 4 * n, table);
    }
    for (u32 n = 0; n < 256; ++n) {
      w8(kWeaponNames + n, n % 7);
      w8(kCodeTable + 2 * n, 0);
      w8(kCodeTable + 2 * n + 1, n % 9);
    }
    u32 block = 0;
    if (!world.zeroed(13044, block)) return;
    world.w32(state + 860, block);
    if (!world.zeroed(684, block)) return;
    world.w32(state + 864, block);
    for (u32 k = 0; k < 14; ++k) world.w32(game_globals::menu_stat_name_images + 4 * k, 0);
    if (!world.zeroed(2588, block)) return;
    world.w32(state + 1076, block);
    for (u32 t = 0; t < 4; ++t) world.w32(block + 2560 + 4 * t, kDescriptionTables + 0x400 * t);
    // The screen: character 1's weapon slot, the list open at its top.
    for (u32 k = 0; k < 16; ++k) world.w32(kScreen + 4 * k, 0);
    world.w32(kScreen + 4 * 5, 1);  // list_mode
    if (!world.call(kKeepParts, {0, 0}) || !world.call(kRebuild)) return;
    ready = true;
  }
};

void run(benchmark::State& state, u32 entry, double aim) {
  Screen s;
  menu_bench::time_calls(
      state, s.ready, "the equipment screen's world did not set up",
      [&] { return s.world.call(entry); }, aim);
}

void BM_EmptyCall(benchmark::State& state) { run(state, menu_widgets_test::kNothing, 0); }
void BM_ListCursorMove(benchmark::State& state) { run(state, kBenchMove, kMoveAim); }
void BM_ListRebuild(benchmark::State& state) { run(state, kBenchRebuild, 0); }

}  // namespace

BENCHMARK(BM_EmptyCall);
BENCHMARK(BM_ListCursorMove);
BENCHMARK(BM_ListRebuild);
BENCHMARK_MAIN();
