// One pass of the item shop's buy list inside the translated module, beside an empty call into
// it: the frame double's flip, the cursor moved down or up a row and the details rebuilt (the
// description rendered and uploaded, the members' marks and changes, the held number), against
// an aim of 3% of the console's 16.7 ms frame (500 us). The kit's shop 0 after the shop's set-up
// in the suite's module; the runtime's own services answer the imports. And the gear shop's
// set-up from its entry to the command strip's opening (its frames the doubles', which do not
// wait), against an aim of 10% of the frame; each call on a MenuState and resource file of its
// own, the shop left between calls outside the timing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "dialogue/global_addresses.h"
#include "menu/global_addresses.h"
#include "menu_item_shop_entries.h"
#include "mode/global_addresses.h"
#include "qel_testkit/menu/menu_set.h"
#include "tests/menu/shared/host/menu_bench_harness.h"
#include "tests/menu/widgets/menu_widgets_bench_world.h"

namespace {

using menu_widgets_test::kBenchStateCurrent;
using menu_widgets_test::World;
using u32 = std::uint32_t;
using u8 = std::uint8_t;
namespace kit = qel_testkit::menu;
namespace ms = menu_screens_test;
namespace shop = menu_item_shop_test;

constexpr double kFrameAim = 16.7e-3 * 0.03;
constexpr double kSetUpAim = 16.7e-3 * 0.10;
constexpr u32 kSystemResources = game_globals::text_system_resources, kPointers = 0x8003F000,
              kPairs = 0x8003F100;
constexpr u32 kResourceFile = game_globals::menu_state_resource_file,
              kGameData = game_globals::game_data;
constexpr u8 kDown = 1, kUp = 3;

struct Shop {
  World world;
  kit::MenuSet set = kit::make_menu_set();
  bool ready = false;
  u8 next = kDown;

  bool write(u32 address, const kit::Bytes& bytes) {
    return world.module.memory().write(address, bytes).has_value();
  }
  bool copy_to_heap(const kit::Bytes& bytes, u32& block) {
    return world.zeroed(static_cast<u32>(bytes.size()), block) && write(block, bytes);
  }

  Shop() {
    if (!world.ready) return;
    u32 program_area = 0, resource = 0, archive = 0;
    if (!world.call(ms::kReserveTop, {0x37000}, &program_area)) return;
    const kit::Bytes data(reinterpret_cast<const u8*>(&set.game_data),
                          reinterpret_cast<const u8*>(&set.game_data) + sizeof(kit::GameData));
    if (!write(kGameData, data) || !write(kit::kScreenProgramAddress, set.screen_programs[4]))
      return;
    if (!copy_to_heap(set.resource_file, resource) || !copy_to_heap(set.archive, archive)) return;
    world.w32(kResourceFile, resource);
    world.w32(ms::kDiscFiles, 1);
    const u32 file[4] = {16, kit::kArchiveFile, archive, static_cast<u32>(set.archive.size())};
    for (u32 k = 0; k < 4; ++k) world.w32(ms::kDiscFiles + 4 + 4 * k, file[k]);
    world.w32(kSystemResources, kPointers);
    world.w32(kPointers + 108, kPairs);
    for (u32 c = 0; c < 256; ++c) world.w16(kPairs + 2 * c, c % 20 + 1);
    for (u32 w = 0; w < 4; ++w) world.w32(ms::kScript + 4 * w, 0);
    // The first pass waits out the zoom and reads no move.
    ready = world.call(shop::kSetUp) && world.call(shop::kBuyListStart) && pass();
    next = kDown;
  }

  // One pass reading the next move; the frame count starts again so the double never stops.
  bool pass() {
    world.w32(ms::kScript, 1);
    world.w32(ms::kScript + 4, 0);
    world.w32(ms::kScript + 8, 0);
    (void)world.module.memory().write_u8(ms::kScriptActions, next);
    next = next == kDown ? kUp : kDown;
    u32 going_on = 0;
    return world.call(shop::kBuyListPass, {}, &going_on) && going_on == 1;
  }
};

struct GearShop {
  World world;
  kit::MenuSet set = kit::make_menu_set();
  bool ready = false;

  bool write(u32 address, const kit::Bytes& bytes) {
    return world.module.memory().write(address, bytes).has_value();
  }

  GearShop() {
    if (!world.ready) return;
    u32 program_area = 0;
    if (!world.call(ms::kReserveTop, {0x37000}, &program_area)) return;
    const kit::Bytes data(reinterpret_cast<const u8*>(&set.game_data),
                          reinterpret_cast<const u8*>(&set.game_data) + sizeof(kit::GameData));
    if (!write(kGameData, data)) return;
    world.w32(kSystemResources, kPointers);
    world.w32(kPointers + 108, kPairs);
    world.w32(ms::kDiscFiles, 0);
    ready = true;
  }

  // A fresh MenuState, program image and resource file, as the menu mode leaves them.
  bool stage() {
    u32 state = 0, resource = 0;
    if (!write(kit::kScreenProgramAddress, set.screen_programs[5])) return false;
    if (!world.zeroed(7832, state)) return false;
    world.w32(kBenchStateCurrent, state);
    world.w32(state + 468, state + 108);
    if (!world.zeroed(static_cast<u32>(set.resource_file.size()), resource) ||
        !write(resource, set.resource_file)) {
      return false;
    }
    world.w32(kResourceFile, resource);
    for (u32 w = 0; w < 4; ++w) world.w32(ms::kScript + 4 * w, 0);
    world.w32(ms::kLog, 0);
    return true;
  }
};

void BM_GearShopSetUp(benchmark::State& state) {
  GearShop g;
  if (!g.ready) {
    state.SkipWithError("the gear shop's world did not set up");
    return;
  }
  std::chrono::duration<double> took{0};
  for (auto _ : state) {
    state.PauseTiming();
    const bool staged = g.stage();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const bool set_up = staged && g.world.call(shop::kGearSetUp);
    took += std::chrono::steady_clock::now() - start;
    state.PauseTiming();
    const bool left = set_up && g.world.call(shop::kGearLeave);
    state.ResumeTiming();
    if (!left) {
      state.SkipWithError("the set-up or the leaving did not run to its end");
      return;
    }
  }
  const double each = took.count() / double(state.iterations());
  state.counters["us_per_call"] = each * 1e6;
  state.counters["share_of_aim"] = each / kSetUpAim;
}

void BM_EmptyCall(benchmark::State& state) {
  Shop s;
  menu_bench::time_calls(
      state, s.ready, "the shop did not set up",
      [&] { return s.world.call(menu_widgets_test::kNothing); }, 0);
}

void BM_BuyListPassWithDetails(benchmark::State& state) {
  Shop s;
  menu_bench::time_calls(
      state, s.ready, "the shop did not set up", [&] { return s.pass(); }, kFrameAim);
}

}  // namespace

BENCHMARK(BM_EmptyCall);
BENCHMARK(BM_BuyListPassWithDetails);
BENCHMARK(BM_GearShopSetUp);
BENCHMARK_MAIN();
