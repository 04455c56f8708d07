// The gear shop inside the translated module, beside an empty call into it: the frame with the
// model (the double's one quad in the big table), the notice panel and the command strip of
// eight cells, with the lamps, indicator and flicker running and the vertical blank not waited
// for, against an aim of 5% of the console's 16.7 ms frame (833 us); and the rebuild of a gear
// with three parts (effects of kinds 4, 5 and 9) and its weapon, against 0.5% (83 us); and one
// buy list pass's own work after its frame with the cursor moved, the details and the two
// members' comparisons rebuilt, against 3% (500 us). The runtime's own services answer the
// imports, with the real GPU device drawing each frame.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "gear_shop_screen_entries.h"
#include "menu/global_addresses.h"
#include "mode/global_addresses.h"
#include "tests/menu/shared/host/menu_bench_harness.h"
#include "tests/menu/widgets/menu_widgets_bench_world.h"

namespace {

using namespace gear_shop_screen_test;
using menu_widgets_test::World;
using u32 = std::uint32_t;

constexpr double kFrameAim = 16.7e-3 * 0.05;
constexpr double kRebuildAim = 16.7e-3 * 0.005;
constexpr double kBuyPassAim = 16.7e-3 * 0.03;
constexpr u32 kBenchGear = 3;

bool block(World& w, u32 state, u32 field, u32 size) {
  u32 b = 0;
  if (!w.zeroed(size, b)) return false;
  w.w32(state + field, b);
  return true;
}

// The shop's blocks, the model records and big tables, the notice panel grown, eight strip
// cells, and the model, lamps and strip shown.
bool ready_for_the_gear_shop(World& w) {
  if (!w.ready) return false;
  const u32 state = w.r32(menu_widgets_test::kBenchStateCurrent);
  for (const u32 b : {0u, 2u, 3u, 4u, 7u}) {
    if (!w.call(item_shop_widgets_test::kShopBlock, {b, 1})) return false;
  }
  if (!w.call(kGearScreenBlock, {1}) || !block(w, state, 1088, 452) || !block(w, state, 1116, 20) ||
      !block(w, state, 284, 4096) || !block(w, state, 464, 4096) || !block(w, state, 740, 32)) {
    return false;
  }
  w.w32(kDiscModeWord, 0xFFFFFFFF);
  w.w32(game_globals::mode_disc_mode_pointer, kDiscModeWord);
  w.w32(kModelQuads, 0x05000000), w.w32(kModelQuads + 4, 0x28404040);
  w.w32(kModelQuads + 24, 0x05000000), w.w32(kModelQuads + 28, 0x28404040);
  (void)w.module.memory().write_u8(state + 807, 1);
  const u32 images = w.r32(state + 848);
  for (u32 k = 0; k < 8; ++k) {
    if (!w.call(menu_widgets_test::kDrawScaled,
                {menu_widgets_test::kSheet, 264, images + 80 * k, 0, 160 + 8 * k, 150, 4096})) {
      return false;
    }
  }
  w.w32(images + 4488, 8);
  const u32 gear = w.r32(state + 1108);
  (void)w.module.memory().write_u8(gear + 7897, 1);  // lamp 0 switching on
  (void)w.module.memory().write_u8(gear + 7899, 1);  // the indicator starting
  (void)w.module.memory().write_u8(gear + 7896, 1);  // the flicker on
  const u32 flags = w.r32(state + 828);
  for (const u32 f : {9u, 99u, 101u}) (void)w.module.memory().write_u8(flags + f, 1);
  if (!w.call(item_shop_widgets_test::kPanelOpen, {4, 66, 70, 192, 64, 0, 0})) return false;
  // The gear tables, gear 3 with three parts of effect kinds 4, 5 and 9 and a weapon.
  const u32 directory = w.r32(state + 816);
  const u32 sizes[5] = {24, 16, 20, 28, 20};
  for (u32 k = 0; k < 5; ++k) {
    u32 t = 0;
    if (!w.zeroed(sizes[k] * 8, t)) return false;
    w.w32(directory + 8 + 4 * k, t);
  }
  const u32 parts = w.r32(directory + 20);
  const u32 kinds[3] = {4, 5, 9};
  for (u32 k = 0; k < 3; ++k) {
    w.w32(parts + 28 * (k + 1) + 20, 0x00000101u | kinds[k] << 8);
    w.w32(parts + 28 * (k + 1) + 24, 0x00030000u);
    w.w16(parts + 28 * (k + 1) + 22, 0x8181);
  }
  const u32 record = game_globals::game_data + 2424 + 164 * kBenchGear;
  for (u32 k = 0; k < 3; ++k) {
    (void)w.module.memory().write_u8(record + 9 + k, static_cast<u8>(k + 1));
  }
  (void)w.module.memory().write_u8(record + 12, 2);
  return w.call(kRunFrames, {1});
}

// The buy list over seven accessories of the shop's fourth list, members 0 and 2 flying gears
// 1 and 3 that every accessory fits, after the first pass that opens its panels.
bool ready_for_the_buy_list(World& w) {
  if (!ready_for_the_gear_shop(w)) return false;
  const u32 state = w.r32(menu_widgets_test::kBenchStateCurrent);
  const u32 details = w.r32(state + 1104), directory = w.r32(state + 816);
  for (u32 k = 0; k < 8; ++k) w.w32(details + 17972 + 4 * k, kNames);
  for (u32 id = 1; id < 8; ++id) {
    (void)w.module.memory().write_u8(details + 18208 + 20 * 3 + id - 1, static_cast<u8>(id));
    w.w32(w.r32(directory + 20) + 28 * id, 0xFFFFFFFF);
    w.w16(w.r32(directory + 20) + 28 * id + 4, static_cast<std::uint16_t>(100 * id));
  }
  w.w32(game_globals::gear_shop_stock_list_counts + 12, 7);
  for (u32 g = 0; g < 32; ++g) w.w32(game_globals::gear_shop_bit_masks32 + 4 * g, 1u << g);
  for (u32 c = 0; c < 16; ++c) {
    const bool member = c == 0 || c == 2;
    (void)w.module.memory().write_u8(state + 780 + c, member ? 1 : 0);
    if (c < 11) {
      (void)w.module.memory().write_u8(game_globals::game_data + 620 + 164 * c + 160,
                                       member ? static_cast<u8>(c + 1) : 0xFF);
    }
  }
  (void)w.module.memory().write_u8(game_globals::gear_shop_gear_pilots + 1, 0);
  (void)w.module.memory().write_u8(game_globals::gear_shop_gear_pilots + 3, 2);
  (void)w.module.memory().write_u8(state + 824, 0);
  w.w32(game_globals::game_data + 6436, 100000);
  return w.call(kBuyRunStart, {1, 0}) && w.call(kBuyRunStep, {0});
}

enum class Timed { kNothing, kFrame, kRebuild, kBuyPass };

void run(benchmark::State& state, Timed timed) {
  World world;
  const bool ready =
      timed == Timed::kBuyPass ? ready_for_the_buy_list(world) : ready_for_the_gear_shop(world);
  u32 row = 0;
  const u32 directory = world.r32(world.r32(menu_widgets_test::kBenchStateCurrent) + 816);
  menu_bench::time_calls(
      state, ready, "the gear shop did not set up",
      [&] {
        switch (timed) {
          case Timed::kFrame:
            return world.call(kRunFrames, {1});
          case Timed::kRebuild:
            return world.call(kRebuildGearValues, {directory, kBenchGear});
          case Timed::kBuyPass:
            row = row == 0 ? 1 : 0;
            return world.call(kBuyRunStep, {row});
          default:
            return world.call(menu_widgets_test::kNothing);
        }
      },
      timed == Timed::kFrame     ? kFrameAim
      : timed == Timed::kRebuild ? kRebuildAim
      : timed == Timed::kBuyPass ? kBuyPassAim
                                 : 0);
}

void BM_EmptyCall(benchmark::State& state) { run(state, Timed::kNothing); }
void BM_GearShopFrame(benchmark::State& state) { run(state, Timed::kFrame); }
void BM_RebuildGearValues(benchmark::State& state) { run(state, Timed::kRebuild); }
void BM_BuyListPass(benchmark::State& state) { run(state, Timed::kBuyPass); }

}  // namespace

BENCHMARK(BM_EmptyCall);
BENCHMARK(BM_GearShopFrame);
BENCHMARK(BM_RebuildGearValues);
BENCHMARK(BM_BuyListPass);
BENCHMARK_MAIN();
