// The menu widgets inside the translated module, beside an empty call into it: two panels,
// eight labels, the highlight, two list cursors, four markers and a scroll bar laid out and
// drawn into the frame's ordering table, against an aim of 1% of the console's 16.7 ms frame
// (167 us). The runtime's own services answer the imports, with the real GPU device.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>

#include "qel_core/devices/gpu.h"
#include "qel_core/runtime/services.h"
#include "qel_game/native.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/test_entry.h"
#include "menu_widgets_entries.h"

namespace {

using namespace menu_widgets_test;
using u32 = std::uint32_t;
using u16 = std::uint16_t;

constexpr double kFrameAim = 16.7e-3 * 0.01;
constexpr u32 kStateCurrent = 0x800625A0;

struct World {
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_core::runtime::Services services;
  bool ready = false;

  bool call(u32 entry, std::initializer_list<u32> args = {}, u32* result = nullptr) {
    auto memory = module.memory();
    u32 i = 0;
    for (const u32 a : args) (void)memory.write_u32(kArguments + 4 * i++, a);
    (void)memory.write_u32(0x10000FC8, 0);  // no yield to the host
    const auto r = qel_testkit::call_test(module, entry);
    if (r && result) *result = *r;
    return r && module.async_state() == qel_core::module::AsyncState::Normal &&
           !services.pending_error;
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
    w16(0x800568D4, 1024);
    w16(0x800568D6, 512);
    w32(0x8005698C, 0x00FFFFFF);  // the word cleared tables end at
    u32 state = 0, block = 0;
    if (!call(kHeapInit) || !zeroed(7832, state)) return;
    w32(kStateCurrent, state);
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

void run(benchmark::State& state, bool widgets) {
  World world;
  if (!world.ready) {
    state.SkipWithError("the widgets did not set up");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (!world.call(widgets ? kBenchLayoutAndDraw : kNothing)) {
      state.SkipWithError("the call did not run to its end");
      return;
    }
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const double each = took.count() / double(state.iterations());
  if (widgets) state.counters["share_of_aim"] = each / kFrameAim;
  state.counters["us_per_call"] = each * 1e6;
}

void BM_EmptyCall(benchmark::State& state) { run(state, false); }
void BM_WidgetFrame(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_EmptyCall);
BENCHMARK(BM_WidgetFrame);
BENCHMARK_MAIN();
