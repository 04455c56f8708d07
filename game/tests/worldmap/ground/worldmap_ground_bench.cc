// One full window of the world map's terrain in the translated module with the landed triangle
// hook: classified and drawn to about 2,000 triangles (aim a tenth of the console's world-map
// frame of two vertical blanks, 33.4 ms), and the same frame's ordering table drawn by the GPU
// device's software rasteriser beside it.
#include <benchmark/benchmark.h>

#include <chrono>

#include "qel_core/devices/gpu.h"
#include "worldmap_ground_fixture.h"

namespace worldmap_ground_test {
namespace {

constexpr double kConsoleFrameUs = 33400;
constexpr u32 kFrames = 20;

// High above the ground looking nearly straight down: the budget fills.
void full_window(GroundWorld& w) {
  w.scene.target_x = (2048 * 3 + 500) << 12;
  w.scene.target_z = (2048 * 2 + 900) << 12;
  w.scene.camera = look_at(0.3, 1.45, 3300, -100);
  w.scene.placement = identity();
  w.reg(32 + 26, 192);
  std::vector<u32> pool(kPoolPackets * kPacketWords), ot(kOtEntries);
  w.start_frame(pool, ot, 1);
}

void report(benchmark::State& state, std::chrono::steady_clock::time_point start, u32 frames) {
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  const double us = took.count() / (static_cast<double>(state.iterations()) * frames);
  state.counters["us_a_frame"] = us;
  state.counters["share_of_console_frame"] = us / kConsoleFrameUs;
}

void BM_TerrainWindowWithTheHook(benchmark::State& state) {
  GroundWorld w;
  if (const auto failed = w.start()) return state.SkipWithError(failed->c_str());
  full_window(w);
  const u32 drawn = w.call(kFrame, kOt, kPool);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) w.call(kBenchFrames, kFrames, kOt, kPool);
  if (w.failure) return state.SkipWithError(w.failure->c_str());
  state.counters["triangles"] = drawn;
  report(state, start, kFrames);
}
BENCHMARK(BM_TerrainWindowWithTheHook)->Unit(benchmark::kMillisecond);

// The frame's table drawn again and again (the packets do not change by being drawn).
void BM_TerrainWindowRasterised(benchmark::State& state) {
  GroundWorld w;
  if (const auto failed = w.start()) return state.SkipWithError(failed->c_str());
  full_window(w);
  const u32 drawn = w.call(kFrame, kOt, kPool);
  qel_core::devices::gpu::Gpu device;
  device.core().write_gp0_words(
      std::vector<u32>{0xE1000000, 0xE3000000, 0xE4000000 | 319 | 215 << 10, 0xE5000000});
  auto ram = w.module.memory();
  std::vector<qel_core::devices::Interrupt> interrupts;
  std::optional<std::string> error;
  const std::array<u32, 3> dma{kOt + 4 * (kOtEntries - 1), 0, 0x01000401};
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    qel_core::devices::DeviceContext context{ram, interrupts, error, 0};
    if (!device.import("dma", dma, context)) return state.SkipWithError("the list failed");
    device.run_events(context);
    benchmark::DoNotOptimize(device.vram()[0]);
  }
  state.counters["triangles"] = drawn;
  report(state, start, 1);
}
BENCHMARK(BM_TerrainWindowRasterised)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace worldmap_ground_test
