// The menu widget benchmarks' world: the translated module with the runtime's own services
// answering its imports and the real GPU device, a MenuState with its flag, highlight and marker
// blocks, panel slots 0 and 1, two list cursors, a sheet whose every cell is one part, and the
// labels, highlight sprite and markers shown.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "menu/global_addresses.h"
#include "menu_widgets_entries.h"
#include "qel_core/devices/gpu.h"
#include "qel_core/runtime/services.h"
#include "qel_game/native.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/test_entry.h"
#include "system/global_addresses.h"
#include "tests/shared/host/services_call.h"

namespace menu_widgets_test {

using u32 = std::uint32_t;
using u16 = std::uint16_t;

constexpr u32 kBenchStateCurrent = game_globals::menu_state_current;

struct World {
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_core::runtime::Services services;
  bool ready = false;

  bool call(u32 entry, std::initializer_list<u32> args = {}, u32* result = nullptr) {
    return services_call::call(module, services, kArguments, entry, args, result);
  }
  void w32(u32 address, u32 v) { (void)module.memory().write_u32(address, v); }
  void w16(u32 address, u32 v) { (void)module.memory().write_u16(address, static_cast<u16>(v)); }
  u32 r32(u32 address) { return module.memory().read_u32(address).value_or(0); }
  bool zeroed(u32 size, u32& block) {
    if (!call(kHeapAlloc, {size}, &block)) return false;
    for (u32 i = 0; i < size; i += 4) w32(block + i, 0);
    return true;
  }

  World() {
    services.devices.gpu = std::make_unique<qel_core::devices::gpu::Gpu>();
    module.set_handler(&services);
    auto memory = module.memory();
    if (!qel_testkit::geometry_tables::install(memory)) return;
    w16(game_globals::gpu_max_width, 1024);
    w16(game_globals::gpu_max_height, 512);
    w32(game_globals::gpu_ot_end, 0x00FFFFFF);  // the word cleared tables end at
    u32 state = 0, block = 0;
    if (!call(kHeapInit) || !zeroed(7832, state)) return;
    w32(kBenchStateCurrent, state);
    w32(state + 468, state + 108);  // the draw buffer
    w32(state + 488, 512);          // the view at rest
    w32(state + 732, kSheet);
    if (!call(kAllocOrFree, {1, 1}) || !call(kAllocOrFree, {2, 1})) return;
    if (!zeroed(332, block)) return;
    w32(state + 1064, block);
    // One single-part cell at every number the widgets draw.
    w16(kSheet + 4, 0);
    const u32 cell = kSheet + 4 + 2 * 360;
    for (u32 n = 0; n < 360; ++n) w16(kSheet + 4 + 2 * n, cell - kSheet);
    w16(cell, 1);
    const u32 part[13] = {0, 0, 16, 16, 0, 0, 0, 0, 0, 0, 496, 640, 0};
    for (u32 h = 0; h < 13; ++h) w16(cell + 4 + 2 * h, part[h]);
    for (u32 slot = 0; slot < 2; ++slot) {
      if (!zeroed(1824, block)) return;
      w32(state + 868 + 4 * slot, block);
      if (!zeroed(24, block)) return;
      w32(state + 896 + 4 * slot, block);
    }
    if (!call(kGpuStart, {160, 112, 512}) || !call(kReadSheetEntries) ||
        !call(kInitHighlightAndFade) || !call(kPanelInit, {0}) || !call(kPanelInit, {1}) ||
        !call(kListCursorAlloc, {0}) || !call(kListCursorAlloc, {1})) {
      return;
    }
    const u32 flags = r32(state + 828);
    for (u32 k = 0; k < 8; ++k) (void)module.memory().write_u8(flags + 56 + k, 1);
    (void)module.memory().write_u8(flags + 4, 1);
    const u32 markers = r32(state + 1064);
    for (u32 k = 0; k < 4; ++k) (void)module.memory().write_u8(markers + 320 + k, 1);
    ready = true;
  }
};

}  // namespace menu_widgets_test
