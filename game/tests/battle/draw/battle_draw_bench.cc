// The battle objects' drawing inside the translated module, beside an empty call into it: one
// frame of the trackers and the object pass over eleven shown objects of 16 parts, each with two
// 64-triangle surfaces on five chains and two trails (aim: 333 us, 1/50 of the console's
// 16.7 ms frame), and the GPU device drawing that frame's ordering table. The model drawer is
// the suite's logging double, so the parts' own primitives are not in the figure.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "battle_draw_world.h"
#include "qel_core/devices/gpu.h"

namespace {

using namespace battle_draw_test;

SurfaceSpec sheet() {
  SurfaceSpec f;
  f.part = 1;
  for (s16 c = 0; c < 5; c++) {
    f.chains.push_back({100, 100, 100, 100, 100, 100, 100, 100, 0});
    f.anchors.push_back({static_cast<s16>(-200 + 100 * c), 0, 0});
    for (s16 k = 0; k < 9; k++)
      f.positions.push_back({static_cast<s16>(-200 + 100 * c), static_cast<s16>(100 * k), 0});
    f.droops.insert(f.droops.end(), 9, 8);
  }
  for (s16 c = 0; c < 4; c++) {
    for (s16 k = 0; k < 8; k++) {
      const s16 a = static_cast<s16>(9 * c + k), b = static_cast<s16>(9 * (c + 1) + k);
      f.triangles.push_back({a, b, static_cast<s16>(a + 1)});
      f.triangles.push_back({b, static_cast<s16>(b + 1), static_cast<s16>(a + 1)});
    }
  }
  f.spheres = {{{0, 300, 50}, 2, 120}};
  return f;
}

struct Scene : DrawWorld {
  bool ready = false;
  Scene() {
    ready = start();
    make_pool(150);
    set_matrix(kCameraMatrix, identity(), {0, 0, 6000});
    set_shalf(kWindStrength, 9);
    set_tracker(0, {0, -500, 0}, 2000, 1, 3);
    set_tracker(1, {300, -200, 100}, 1500, -1, 0);
    for (u32 i = 0; i < 11; i++) {
      std::vector<ObjectPartSpec> parts;
      for (u32 k = 1; k < 17; k++) {
        parts.push_back({static_cast<u16>(k - 1),
                         0,
                         true,
                         static_cast<s16>(k % 3),
                         {0, static_cast<s32>(-40 * k), 0}});
      }
      const u32 o = make_object_of(i, parts, {static_cast<s32>(400 * i) - 2000, 0, 0}, 17);
      set_half(o + obj::kFlags, 0);
      set_half(o + obj::kHalfWidth, 300);
      set_half(o + obj::kHalfDepth, 200);
      set_shalf(o + obj::kGround, 2000);
      give_surfaces(o, {sheet(), sheet()});
      TrailSpec world, screen;
      screen.world = 0;
      give_trails(o, {world, screen});
    }
  }
};

void bench_empty_call(benchmark::State& state) {
  Scene scene;
  if (!scene.ready) return state.SkipWithError("the module did not start");
  for (auto _ : state) benchmark::DoNotOptimize(scene.run(kSquareRoot, {4096}));
}
BENCHMARK(bench_empty_call);

// Argument 1 takes the surfaces away, 2 the trails, 3 the parts: the share of each.
void bench_object_pass(benchmark::State& state) {
  Scene scene;
  if (!scene.ready) return state.SkipWithError("the module did not start");
  for (u32 i = 0; i < 11; i++) {
    const u32 o = kFirstObject + kObjectSpan * i;
    if (state.range(0) == 1) scene.set_byte(o + obj::kSurfaceCount, 0);
    if (state.range(0) == 2) scene.set_byte(o + obj::kTrailCount, 0);
    if (state.range(0) == 3) scene.set_half(DrawWorld::entry(o, 0) + part::kCount, 1);
  }
  for (auto _ : state) {
    scene.clear_log();
    benchmark::DoNotOptimize(scene.run(kFrames, {1, 0x00404040}));
  }
}
BENCHMARK(bench_object_pass)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// The frame's list (its ordering table linked from the last entry down) drawn by the GPU device.
void bench_rasterise_frame(benchmark::State& state) {
  Scene scene;
  if (!scene.ready) return state.SkipWithError("the module did not start");
  scene.set(kOt, kTerminator);
  for (u32 k = 1; k < kOtEntries; k++) scene.set(kOt + 4 * k, (kOt + 4 * (k - 1)) & kTerminator);
  scene.clear_log();
  if (!scene.run(kFrames, {1, 0x00404040})) return state.SkipWithError("the frame trapped");
  qel_core::devices::gpu::Gpu gpu;
  gpu.core().write_gp0_words(
      std::vector<u32>{0xE1000000, 0xE3000000, 0xE4000000 | 319 | 239 << 10, 0xE5000000});
  auto ram = scene.module.memory();
  std::vector<qel_core::devices::Interrupt> interrupts;
  std::optional<std::string> error;
  qel_core::devices::DeviceContext context{ram, interrupts, error, 0};
  const std::array<u32, 3> dma{kOt + 4 * (kOtEntries - 1), 0, 0x01000401};
  for (auto _ : state) {
    if (!gpu.import("dma", dma, context)) return state.SkipWithError("the list was refused");
    gpu.run_events(context);
  }
}
BENCHMARK(bench_rasterise_frame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
