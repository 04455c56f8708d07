// The item shop's frame inside the translated module, beside an empty call into it: the frame
// with the sell list shown as a plain cancel leaves it (both panels, eight rows of labels, the
// top bar's labels, cursor, thumb, portraits, frames, marks and headings, the amounts), its
// vertical blank a double that does not wait, against an aim of 2% of the console's 16.7 ms
// frame (333 us). The runtime's own services answer the imports, with the real GPU device.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "item_shop_screen_entries.h"
#include "menu/global_addresses.h"
#include "mode/global_addresses.h"
#include "tests/menu/shared/host/menu_bench_harness.h"
#include "tests/menu/widgets/menu_widgets_bench_world.h"

namespace {

using namespace item_shop_screen_test;
using menu_widgets_test::World;
using u32 = std::uint32_t;

constexpr double kFrameAim = 16.7e-3 * 0.02;
constexpr u32 kState = game_globals::menu_state_current;

// The shop's blocks, a weapon inventory of twelve entries with their records, three members
// present, and the sell list run once to a plain cancel.
bool show_sell_list(World& world) {
  if (!world.ready) return false;
  for (const u32 block : {0u, 2u, 3u, 4u, 6u, 7u}) {
    if (!world.call(item_shop_widgets_test::kShopBlock, {block, 1})) return false;
  }
  const u32 state = world.r32(kState);
  u32 records = 0;
  if (!world.zeroed(256 * 16, records)) return false;
  const u32 directory = world.r32(state + 816);
  world.w32(directory, records), world.w32(directory + 4, records),
      world.w32(directory + 28, records);
  for (u32 id = 0; id < 256; ++id) world.w32(records + 16 * id, 0x00C80007);
  world.w32(kDiscModeWord, 0xFFFFFFFF);
  world.w32(game_globals::mode_disc_mode_pointer, kDiscModeWord);
  for (u32 c = 0; c < 3; ++c) (void)world.module.memory().write_u8(state + 780 + c, 1);
  const u32 ids = game_globals::game_data + 0x1D38 + 100, counts = ids - 100;
  for (u32 k = 0; k < 12; ++k) {
    (void)world.module.memory().write_u8(ids + k, static_cast<std::uint8_t>(40 + k));
    (void)world.module.memory().write_u8(counts + k, 3);
  }
  (void)world.module.memory().write_u8(state + 807, 1);  // the screen shown
  world.w32(kScript, 20);
  world.w32(kScript + 4, 0);
  for (u32 k = 0; k < 20; ++k)
    (void)world.module.memory().write_u8(kScriptActions + k, k < 19 ? 8 : 5);
  return world.call(kSellList, {100, ids, counts, 0, 1, counts, 0});
}

void run(benchmark::State& state, bool frame) {
  World world;
  const bool ready = show_sell_list(world);
  menu_bench::time_calls(
      state, ready, "the sell list did not set up",
      [&] { return world.call(frame ? u32{kRunFrame} : u32{menu_widgets_test::kNothing}); },
      frame ? kFrameAim : 0);
}

void BM_EmptyCall(benchmark::State& state) { run(state, false); }
void BM_ShopFrameWithTheSellList(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_EmptyCall);
BENCHMARK(BM_ShopFrameWithTheSellList);
BENCHMARK_MAIN();
