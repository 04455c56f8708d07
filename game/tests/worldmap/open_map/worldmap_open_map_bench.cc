// The free-roaming frame drawer's own work inside the translated module: one frame with all 64
// slots holding a visible sprite (placement, depth, turn and facing of each; the layers' drawers
// are the suite's logging doubles), and the scene drawer's frame without sprites, beside an
// empty call into the module.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/scripted_imports.h"
#include "worldmap/global_addresses.h"
#include "worldmap_open_map_ids.h"

namespace {

using namespace worldmap_open_map_test;
using u32 = std::uint32_t;

constexpr u32 kSlotTable = game_globals::worldmap_actor_slots, kSlots = 0x80100000,
              kSprites = 0x80090000;
constexpr u32 kCamera = game_globals::worldmap_camera,
              kCameraMatrix = game_globals::worldmap_camera_matrix,
              kCurrentDisplay = game_globals::worldmap_current_display_buffer;
constexpr u32 kDisplayBuffers = game_globals::worldmap_display_buffers,
              kBlocksX = game_globals::worldmap_area_blocks_x,
              kBlocksZ = game_globals::worldmap_area_blocks_z;

struct Bench {
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  std::uint8_t* memory = nullptr;

  Bench() {
    module.set_handler(&imports);
    memory = module.memory().base();
    set(kSlotTable, kSlots);
    set(kBlocksX, 16);
    set(kBlocksZ, 16);
    set(kDisplayBuffers + 112, 0x80170000);
    set(kCurrentDisplay, kDisplayBuffers);
    set(kCamera, 3000u << 12);
    set(kCamera + 8, 5000u << 12);
    for (u32 k = 0; k < 3; k++) console_memory::set_half(memory, kCameraMatrix + 8 * k, 4096);
    set(kCameraMatrix + 28, 1000);
    // A ring of actors round the camera, each turning toward a heading of its own.
    for (u32 n = 0; n < 64; n++) {
      const u32 slot = kSlots + 128 * n;
      set(slot + 28, 1);
      set(slot + 40, (3000u + 8 * (n % 8)) << 12);
      set(slot + 48, (5000u - 40 * (n / 8)) << 12);
      console_memory::set_half(memory, slot + 72, static_cast<std::uint16_t>(n * 64));
      set(slot + 76, kSprites + 180 * n);
    }
  }
  void set(u32 a, u32 v) { console_memory::set_word(memory, a, v); }
  u32 call(u32 entry) {
    set(kLog, 0);
    return qel_testkit::bench_call(module, entry);
  }
};

void BM_OpenMapFrame64Sprites(benchmark::State& state) {
  Bench b;
  for (auto _ : state) benchmark::DoNotOptimize(b.call(kOpenMapFrame));
}
BENCHMARK(BM_OpenMapFrame64Sprites)->Unit(benchmark::kMicrosecond);

void BM_SceneFrame(benchmark::State& state) {
  Bench b;
  for (auto _ : state) benchmark::DoNotOptimize(b.call(kSceneFrame));
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMicrosecond);

void BM_EmptyCall(benchmark::State& state) {
  Bench b;
  for (auto _ : state) benchmark::DoNotOptimize(b.call(0));
}
BENCHMARK(BM_EmptyCall)->Unit(benchmark::kMicrosecond);

}  // namespace
