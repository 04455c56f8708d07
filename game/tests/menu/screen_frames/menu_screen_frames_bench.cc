// A member change frame inside the translated module, beside an empty call into it: nothing
// queued on the pad, the flip, the cursor and pick markers, the nine status panels shown (each
// with three labels, a portrait, a name and three-digit numbers) and the member list window,
// the fade and the show, with the vertical blank's wait left out (the frame doubles' blank
// returns at once), against an aim of 2% of the console's 16.7 ms frame (333 us). The runtime's
// own services answer the imports, with the real GPU device.
#include <benchmark/benchmark.h>

#include "menu/global_addresses.h"
#include "menu_screen_frames_entries.h"
#include "mode/global_addresses.h"
#include "tests/menu/shared/host/menu_bench_harness.h"
#include "tests/menu/widgets/menu_widgets_bench_world.h"

namespace {

using menu_widgets_test::u32;
using menu_widgets_test::World;
constexpr double kFrameAim = 16.7e-3 * 0.02;
constexpr u32 kFlags = 828, kStatusPanelsShown = 70, kScreenActive = 807;
constexpr u32 kStatusPanels = 7664,
              kLayoutImages = game_globals::member_change_status_panel_layout_images,
              kBitMasks = game_globals::member_change_bit_masks;
constexpr u32 kMemberPanelX = game_globals::member_change_member_panel_x_table,
              kMemberPanelY = game_globals::member_change_member_panel_y_table;
constexpr u32 kCharacters = game_globals::game_data + 620;

// The nine panels built (six list rows, three party slots), the window open, both markers.
bool set_up(World& w) {
  using namespace menu_screen_frames_test;
  const u32 state = w.r32(menu_widgets_test::kBenchStateCurrent);
  if (!w.call(menu_widgets_test::kAllocOrFree, {3, 1}) || !w.call(menu_frame_test::kSetUpDisplay) ||
      !w.call(kAllocStatusPanels, {1})) {
    return false;
  }
  for (u32 k = 0; k < 9; ++k) w.w32(kLayoutImages + 4 * k, k % 3 == 0 ? 200 + k : 0xFFFF);
  for (u32 k = 0; k < 17; ++k) {
    w.w32(kMemberPanelX + 4 * k, 130 + 8 * k);
    w.w32(kMemberPanelY + 4 * k, 12 + (k % 3) * 8);
  }
  for (u32 m = 0; m < 11; ++m) {
    const u32 c = kCharacters + 164 * m;
    w.w16(c + 76, 321), w.w16(c + 78, 999), w.w16(c + 80, 45), w.w16(c + 82, 99);
    (void)w.module.memory().write_u8(c + 98, 42);
  }
  for (u32 k = 0; k < 16; ++k) w.w16(kBitMasks + 2 * k, 1u << k);
  for (u32 k = 0; k < 9; ++k) {
    const u32 panel = w.r32(state + kStatusPanels + 4 * k);
    if (!w.call(kStatusPanelBuild, {panel, k, k % 6, kMemberPanelX, kMemberPanelY, 32})) {
      return false;
    }
  }
  if (!w.call(kPanelOpen, {2, 120, 6, 184, 200, 0}) || !w.call(kMarkerPlace, {1, 2, 0}) ||
      !w.call(kMarkerPlace, {0, 1, 1})) {
    return false;
  }
  (void)w.module.memory().write_u8(w.r32(state + kFlags) + kStatusPanelsShown, 1);
  (void)w.module.memory().write_u8(state + kScreenActive, 1);
  // Past the window's opening, so every frame draws alike.
  for (u32 n = 0; n < 8; ++n) {
    if (!w.call(kBenchFrame)) return false;
  }
  return true;
}

void run(benchmark::State& state, bool frame) {
  World world;
  const bool ready = world.ready && set_up(world);
  menu_bench::time_calls(
      state, ready, "the member change screen did not set up",
      [&] {
        return world.call(frame ? u32{menu_screen_frames_test::kBenchFrame}
                                : u32{menu_widgets_test::kNothing});
      },
      frame ? kFrameAim : 0);
}

void BM_EmptyCall(benchmark::State& state) { run(state, false); }
void BM_MemberChangeFrame(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_EmptyCall);
BENCHMARK(BM_MemberChangeFrame);
BENCHMARK_MAIN();
