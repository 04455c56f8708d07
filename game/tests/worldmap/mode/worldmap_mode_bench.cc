// The frame loop's own steps inside the translated module, over the real GPU library and device,
// with one scripted actor and doubles for the stream, pads and sprites: fifty frames a run
// against the console's frame of two vertical blanks (33.4 ms; aim at most a tenth of it for
// the whole map's frame, of which these steps are the fixed part).
#include <benchmark/benchmark.h>

#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/worldmap/overlay.h"
#include "system/global_addresses.h"
#include "worldmap/global_addresses.h"
#include "worldmap_mode_ids.h"

namespace {

using namespace worldmap_mode_test;
using u32 = std::uint32_t;

constexpr u32 kFrames = 50;
constexpr u32 kWidthLimits = game_globals::gpu_width_limits,
              kHeightLimits = game_globals::gpu_height_limits,
              kMovePacket = game_globals::gpu_move_packet;
constexpr u32 kOtEnd = game_globals::gpu_ot_end;
constexpr u32 kActorStart = 0x8008E190, kActorUpdate = 0x8008E76C;
constexpr u32 kMovementMode = game_globals::worldmap_movement_mode,
              kPathName = game_globals::worldmap_path_name_id,
              kDestinationName = game_globals::worldmap_destination_name_id;

struct World {
  qel_testkit::ScriptedImports imports;
  qel_testkit::HostedGpu hosted;
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  u32 slots = 0;
  bool ready = false;

  World() {
    module.set_handler(&imports);
    hosted.attach(imports);
    auto memory = module.memory();
    const auto overlay = qel_testkit::worldmap::WorldmapOverlay::load();
    ready = call(kInitDigests) && overlay && overlay->install(memory).has_value();
    for (u32 k = 0; k < 5; k++) {
      write32(kWidthLimits + 4 * k, 1024);
      write32(kHeightLimits + 4 * k, 512);
    }
    write32(kMovePacket, 0x04FFFFFF);
    write32(kMovePacket + 4, 0x80000000);
    write32(kOtEnd, 0x00FFFFFF);
    ready = ready && call(kSetUp);
    write32(kMovementMode, 1);
    (void)memory.write_u16(kPathName, 0xFFFF);
    (void)memory.write_u16(kDestinationName, 0xFFFF);
    for (u32 r = 0; r < kActorRecords; r++) {
      for (u32 k = 0; k < 6; k++) write32(kActorScript + kActorRecordBytes * r + 4 * k, kKeep);
    }
    write32(kActorScript + kActorRecordBytes * (kFrames - 1), 5);  // the last frame stops
  }
  void write32(u32 address, u32 value) { (void)module.memory().write_u32(address, value); }
  bool call(u32 entry) {
    const u32 result = qel_testkit::bench_call(module, entry);
    if (entry == kSetUp) slots = result;
    return true;
  }
  bool run() {
    for (const u32 a : {kLog, kActorRuns, kPadQueue, kPadQueue + 4, kNoPadCalls, kStreamErrors})
      write32(a, 0);
    write32(slots, 0);
    write32(slots + 24, kActorStart);
    write32(slots + 28, kActorUpdate);
    return call(kFrameLoop);
  }
};

void BM_FrameLoopSteps(benchmark::State& state) {
  World world;
  if (!world.ready) {
    state.SkipWithError("the module could not be set up");
    return;
  }
  for (auto _ : state) {
    if (!world.run()) {
      state.SkipWithError("the loop stopped");
      return;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFrames));  // frames
}
BENCHMARK(BM_FrameLoopSteps)->Unit(benchmark::kMillisecond);

}  // namespace
