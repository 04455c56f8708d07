// The generic script commands inside the translated module, beside an empty call into it: one
// frame of 64 sprite tasks whose scripts each run twenty generic commands a tick (motion,
// gravity, angles, scales, colour with its recolouring, variables, the frame index and a
// place on the ground) and show a frame, against an aim of 2% of the console's 16.7 ms frame
// (333 us). The runtime's own services answer the imports, with the real GPU device, as in the
// shipped program.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>

#include "qel_core/devices/gpu.h"
#include "qel_core/runtime/services.h"
#include "qel_game/native.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/sprite/animation_resource.h"
#include "qel_testkit/test_entry.h"
#include "sprite_commands_entries.h"
#include "system/global_addresses.h"
#include "tests/shared/host/services_call.h"

namespace {

using namespace sprite_commands_test;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;

constexpr u32 kSprites = 64;
constexpr u32 kList = 0x80036000, kScript = 0x80035000, kSource = 0x80035100;
constexpr u32 kVariables = 0x80035200;  // 16 bytes a sprite
constexpr double kFrameAim = 16.7e-3 * 0.02;

// Twenty generic commands, a frame shown, and back to the start.
constexpr u8 kCommands[] = {0xA0, 8,    0xA8, 4,    0xAE, 2,    0xB6, 1,    0xB7, 0xFF, 0xD6,
                            0x80, 1,    0xD0, 0x81, 0x80, 0xDB, 0x82, 1,    0xE5, 0x83, 40,
                            0xF2, 1,    0xFF, 0,    0xA5, 1,    0xAB, 1,    0xA9, 0xFF, 0xCD,
                            0x20, 0x00, 0xE9, 1,    0,    0xBB, 1,    0xB3, 5,    0xA3, 2,
                            0xAD, 64,   0xEE, 0x10, 0x00, 0x40, 0xE1};
constexpr u32 kGenericCount = 20;

struct World {
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_core::runtime::Services services;
  bool ready = false;

  bool call(u32 entry, std::initializer_list<u32> args = {}, u32* result = nullptr) {
    return services_call::call(module, services, kArguments, entry, args, result);
  }
  void w8(u32 address, u32 v) { (void)module.memory().write_u8(address, static_cast<u8>(v)); }
  void w16(u32 address, u32 v) { (void)module.memory().write_u16(address, static_cast<u16>(v)); }
  void w32(u32 address, u32 v) { (void)module.memory().write_u32(address, v); }
  u32 r32(u32 address) { return module.memory().read_u32(address).value_or(0); }

  World() {
    services.devices.gpu = std::make_unique<qel_core::devices::gpu::Gpu>();
    services.presentation.enabled = true;
    module.set_handler(&services);
    auto memory = module.memory();
    if (!qel_testkit::geometry_tables::install(memory)) return;
    if (!qel_testkit::sprite::install_command_lengths(memory)) return;
    w16(game_globals::gpu_max_width, 1024);
    w16(game_globals::gpu_max_height, 512);
    w32(game_globals::gpu_ot_end, 0x00FFFFFF);
    w32(game_globals::task_new_tasks_active, 1);  // new tasks active
    w16(kSource, 1 << 9);                         // a frame table of one part
    u32 at = kScript;
    for (const u8 b : kCommands) w8(at++, b);
    const u32 back = kScript - (at - 1);  // the jump's offset, from its own opcode
    w8(at++, back & 0xFF);
    w8(at++, back >> 8);
    if (!call(kInitDigests) || !call(kHeapInit) || !call(kAllocQueues, {8192}) ||
        !call(kStartFill, {0})) {
      return;
    }
    for (u32 i = 0; i < kSprites; ++i) {
      if (!make_sprite(i)) return;
    }
    ready = true;
  }

  bool make_sprite(u32 i) {
    u32 task = 0;
    if (!call(kTaskCreate, {0, 1, kSource, 0, 0}, &task) || !call(kInitByKind, {task}))
      return false;
    const u32 s = task + 56;
    if (!call(kAllocEntries, {s})) return false;
    w32(s + 64, 1u << 2);               // kind 0, one part
    w32(s + 60, 1);                     // parts
    w32(s + 172, 256u << 7);            // the normal time divisor
    w16(s + 44, 4096);                  // scale
    w16(s + 130, 4096);                 // gravity scale
    w32(s + 136, kVariables + 16 * i);  // the variable area
    w32(s + 100, kScript);
    w16(s + 158, 1);
    w32(kList + 4 * i, s);
    return true;
  }
};

void run(benchmark::State& state, bool commands) {
  World world;
  if (!world.ready) {
    state.SkipWithError("the sprites did not set up");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    world.services.presentation.end_frame();  // as at each vertical blank
    const bool ran = commands ? world.call(kTickAll, {kList, kSprites}) : world.call(kNothing);
    if (!ran) {
      state.SkipWithError("the call did not run to its end");
      return;
    }
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const double each = took.count() / double(state.iterations());
  if (commands) {
    state.counters["share_of_aim"] = each / kFrameAim;
    state.counters["generic_commands"] = kSprites * kGenericCount;
  }
  state.counters["us_per_call"] = each * 1e6;
}

void BM_EmptyCall(benchmark::State& state) { run(state, false); }
void BM_GenericCommandsFrame(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_EmptyCall);
BENCHMARK(BM_GenericCommandsFrame);
BENCHMARK_MAIN();
