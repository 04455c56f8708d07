// One frame's sky, horizon and screen fade in the module on the host: the four bands and the
// strip projected and linked, the fade's quad linked at its level, 64 frames to a run so that
// the call into the module weighs little; against the 10 µs a frame of them may take.
#include <benchmark/benchmark.h>

#include "worldmap_display_world.h"

namespace worldmap_layers_bench {
namespace {

using namespace worldmap_display_test;

constexpr u32 kFramesPerRun = 64;
constexpr u32 kSlotWords = 32;

struct BenchLayers {
  BenchLayers() {
    if (auto started = start_display_world(world); !started) {
      error = started.error();
      return;
    }
    for (u32 k = 0; k < kSlotWords; ++k) world.disc.set(kActorTable + 4 * k, 0);
    world.disc.set(kFadeRate, 2);
    world.disc.set(kFadeStep, 0);  // a fade that never ends draws every frame
    // The camera at the origin looking ahead, turned a little by its heading.
    const u32 identity[8] = {0x1000, 0, 0x1000, 0, 0x1000, 0, 0, 0};
    for (u32 k = 0; k < 8; ++k) world.disc.set(kCameraMatrix + 4 * k, identity[k]);
    world.disc.set(kCameraAngle, 300u << 16);
    for (const u32 entry : {kInitDisplay, kSkyInit, kHorizonInit, kFadeStart, kClearTable}) {
      if (!world.disc.run(entry)) error = "the layers were not prepared";
    }
  }
  WorldDisc world;
  std::string error;
};

void BM_FrameLayers(benchmark::State& state) {
  BenchLayers b;
  if (!b.error.empty()) return state.SkipWithError(b.error.c_str());
  for (auto _ : state) {
    if (!b.world.disc.run(kFrameLayers, kFramesPerRun))
      return state.SkipWithError("a frame failed");
  }
  // The time a frame of the three takes.
  state.counters["frame_time"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFramesPerRun,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameLayers)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace worldmap_layers_bench
