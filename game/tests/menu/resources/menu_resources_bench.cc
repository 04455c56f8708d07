// One frame of a slide of the three field-info blocks inside the translated module, beside an
// empty call into it: the three blocks laid out (portrait, name, the kit program's 19 parts and
// every figure split and drawn) at their movers' places and the movers stepped, against an aim
// of 1% of the console's 16.7 ms frame (167 us). The kit's menu set gives the state image and the
// main menu program's tables; the runtime's own services answer the imports.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "menu_resources_entries.h"
#include "qel_testkit/menu/menu_set.h"
#include "tests/menu/shared/host/menu_bench_harness.h"
#include "tests/menu/widgets/menu_widgets_bench_world.h"

namespace {

using menu_widgets_test::World;
using u32 = std::uint32_t;
namespace kit = qel_testkit::menu;

constexpr double kFrameAim = 16.7e-3 * 0.01;

struct Slide {
  World world;
  bool ready = false;

  Slide() {
    if (!world.ready) return;
    const kit::MenuSet set = kit::make_menu_set();
    u32 area = 0;
    if (!world.call(menu_resources_test::kReserveTop, {0x37000}, &area) ||
        area > kit::kScreenProgramAddress) {
      return;
    }
    auto memory = world.module.memory();
    std::memcpy(memory.base() + kit::kScreenProgramAddress, set.screen_programs[0].data(),
                set.screen_programs[0].size());
    std::memcpy(memory.base() + kit::kGameDataAddress, &set.game_data, sizeof(kit::GameData));
    const u32 state = world.r32(menu_widgets_test::kBenchStateCurrent);
    const u32 flags = world.r32(state + 828);
    for (u32 s = 0; s < 3; ++s) (void)memory.write_u8(flags + 48 + s, static_cast<std::uint8_t>(s));
    if (!world.call(menu_resources_test::kAllocFieldBlocks, {1})) return;
    const std::int32_t paths[3][4] = {{256, 134, 96, 6}, {264, 62, 104, 62}, {272, -10, 112, 118}};
    for (u32 i = 0; i < 3; ++i) {
      const auto* p = paths[i];
      if (!world.call(menu_widgets_test::kMoverStart,
                      {u32(p[0]), u32(p[1]), u32(p[2]), u32(p[3]), i})) {
        return;
      }
    }
    ready = true;
  }
};

void run(benchmark::State& state, bool slide) {
  Slide s;
  const u32 entry =
      slide ? u32{menu_resources_test::kBenchSlideFrame} : u32{menu_widgets_test::kNothing};
  menu_bench::time_calls(
      state, s.ready, "the slide did not set up", [&] { return s.world.call(entry); },
      slide ? kFrameAim : 0);
}

void BM_EmptyCall(benchmark::State& state) { run(state, false); }
void BM_SlideFrame(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_EmptyCall);
BENCHMARK(BM_SlideFrame);
BENCHMARK_MAIN();
