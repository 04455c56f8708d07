// One frame of a full main menu inside the translated module, beside an empty call into it:
// panels 0 and 1, the command window, the play-time window, the gold window, three field-info
// blocks, the highlight, markers and labels, drawn and shown through the real GPU device, with
// the vertical blank a double that does not wait; against an aim of 2% of the console's 16.7 ms
// frame (333 us). The same frame again with both drawing areas one pixel small, so that the
// device rejects every primitive at once, shows the game program's own share apart from the
// device's rasterizing. The runtime's own services answer the imports.
#include <benchmark/benchmark.h>

#include <chrono>

#include "menu/global_addresses.h"
#include "menu_frame_entries.h"
#include "mode/global_addresses.h"
#include "system/global_addresses.h"
#include "tests/menu/shared/host/menu_bench_harness.h"
#include "tests/menu/widgets/menu_widgets_bench_world.h"

namespace {

using menu_widgets_test::World;
using u32 = std::uint32_t;

constexpr double kFrameAim = 16.7e-3 * 0.02;
constexpr u32 kCommandImages = game_globals::menu_field_command_images;

struct MainMenu {
  World world;
  u32 state = 0;
  bool ready = false;

  bool block(u32 offset, u32 size) {
    u32 b = 0;
    if (!world.zeroed(size, b)) return false;
    world.w32(state + offset, b);
    return true;
  }
  void show(u32 flag) { (void)world.module.memory().write_u8(world.r32(state + 828) + flag, 1); }
  // A field-info block: portrait, name, two parts and the digits of each area.
  bool field_block(u32 k) {
    u32 b = 0;
    if (!world.zeroed(4732, b)) return false;
    world.w32(state + 924 + 4 * k, b);
    const u32 areas[9] = {2320, 2560, 2800, 3040, 3280, 3440, 3600, 4160, 160};
    const u32 counts[9] = {2, 2, 3, 3, 2, 2, 7, 7, 6};
    for (u32 a = 0; a < 9; ++a) {
      for (u32 n = 0; n < counts[a]; ++n) {
        if (!world.call(menu_widgets_test::kDrawScaled,
                        {menu_widgets_test::kSheet, a, b + areas[a] + 80 * n, 0, 120 + 8 * n,
                         30 + 60 * k + 6 * a, 4096})) {
          return false;
        }
      }
      (void)world.module.memory().write_u8(b + 4721 + a, static_cast<std::uint8_t>(counts[a]));
    }
    show(k);
    return true;
  }

  explicit MainMenu(bool rasterized) {
    if (!world.ready) return;
    state = world.r32(menu_widgets_test::kBenchStateCurrent);
    for (const u32 kind : {0u, 3u, 4u}) {
      if (!world.call(menu_widgets_test::kAllocOrFree, {kind, 1})) return;
    }
    if (!block(836, 884) || !block(832, 808)) return;
    world.w32(world.r32(state + 832) + 800, 8);
    if (!world.call(menu_frame_test::kSetUpDisplay)) return;
    if (!rasterized) {
      for (const u32 buffer : {108u, 288u}) {
        (void)world.module.memory().write_u16(state + buffer + 4, 1);  // the clip's width
        (void)world.module.memory().write_u16(state + buffer + 6, 1);  // and height
      }
    }
    world.w32(game_globals::gpu_move_packet, 0x04FFFFFF);  // the move packet's tag and copy command
    world.w32(0x8005697C, 0x80000000);
    world.w32(0x80048930, 0xFFFFFFFF);  // no debug stop
    world.w32(game_globals::mode_disc_mode_pointer, 0x80048930);
    (void)world.module.memory().write_u8(state + 807, 1);  // the screen runs
    for (u32 k = 0; k < 7; ++k) {
      world.w32(kCommandImages + 8 * k, 100 + k);
      world.w32(kCommandImages + 8 * k + 4, 120 + k);
    }
    for (u32 k = 0; k < 3; ++k) {
      if (!field_block(k)) return;
    }
    if (!world.call(menu_widgets_test::kPanelOpen, {0, 20, 20, 136, 100, 0, 0, 1}) ||
        !world.call(menu_widgets_test::kPanelOpen, {1, 200, 190, 100, 28, 0, 1, 0}) ||
        !world.call(menu_frame_test::kCommandWindowSetCursor, {7, 2, kCommandImages}) ||
        !world.call(menu_widgets_test::kMarkersLayout, {0})) {
      return;
    }
    for (const u32 flag : {5u, 6u, 9u}) show(flag);  // gold, play time, command window
    ready = true;
  }
};

void run(benchmark::State& state, bool frame, bool rasterized) {
  MainMenu menu(rasterized);
  const u32 entry = frame ? u32{menu_frame_test::kRunFrame} : u32{menu_widgets_test::kNothing};
  menu_bench::time_calls(
      state, menu.ready, "the main menu did not set up", [&] { return menu.world.call(entry); },
      frame ? kFrameAim : 0);
}

void BM_EmptyCall(benchmark::State& state) { run(state, false, true); }
void BM_MainMenuFrame(benchmark::State& state) { run(state, true, true); }
void BM_MainMenuFrameUnrasterized(benchmark::State& state) { run(state, true, false); }

}  // namespace

BENCHMARK(BM_EmptyCall);
BENCHMARK(BM_MainMenuFrame);
BENCHMARK(BM_MainMenuFrameUnrasterized);
BENCHMARK_MAIN();
