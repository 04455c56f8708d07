// The raster pass on the software Vulkan driver: one frame of 1,500 traced primitives drawn into
// the VRAM picture at scales 1, 4 and 8, waited for each time, in frames a second beside the
// console's 60, and with semi-transparent drawing over it; and a snapshot update of two
// changed bands while a raw frame holds the last.

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <vector>

#include "frame.h"
#include "qel_render/enhanced/renderer.h"
#include "qel_render/gpu.h"
#include "software_gpu.h"

namespace {

using namespace qel_render::enhanced;

void raster_frame(benchmark::State& state) {
  const auto scale = static_cast<std::uint32_t>(state.range(0));
  auto gpu = qel_render::bench::software_gpu();
  if (!gpu) return state.SkipWithError("no software GPU");
  TraceRenderer renderer(gpu->device, gpu->queue, scale);
  if (renderer.scale != scale) return state.SkipWithError("the device cannot hold the pictures");
  renderer.primed = true;
  qel_gfx::CommandEncoder made = gpu->device.create_command_encoder();
  renderer.materialize(made);
  gpu->queue.submit(made.finish());
  RawFrame frame;
  frame.ops = qel_render::bench::frame();
  frame.before = frame.after = renderer.snapshot;
  frame.capture = renderer.capture;
  frame.options.culling.back_faces = true;
  for (auto _ : state) {
    qel_gfx::CommandEncoder encoder = gpu->device.create_command_encoder();
    renderer.raster(encoder, frame, nullptr);
    gpu->queue.submit(encoder.finish());
    if (!gpu->device.poll_wait()) return state.SkipWithError("the device was lost");
  }
  state.counters["fps"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["of_60"] =
      benchmark::Counter(1.0 / 60, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(raster_frame)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frame with 300 semi-transparent pieces over it at scale 1, blended on the 8-bit target
// (0) and, with 15-bit colour, in 5-bit units over snapshots of what lies under them (1).
void raster_semi_frame(benchmark::State& state) {
  auto gpu = qel_render::bench::software_gpu();
  if (!gpu) return state.SkipWithError("no software GPU");
  TraceRenderer renderer(gpu->device, gpu->queue, 1);
  renderer.primed = true;
  qel_gfx::CommandEncoder made = gpu->device.create_command_encoder();
  renderer.materialize(made);
  gpu->queue.submit(made.finish());
  RawFrame frame;
  frame.ops = qel_render::bench::semi_frame();
  frame.before = frame.after = renderer.snapshot;
  frame.capture = renderer.capture;
  frame.options.culling.back_faces = true;
  frame.options.fidelity.color_15bit = state.range(0) != 0;
  for (auto _ : state) {
    qel_gfx::CommandEncoder encoder = gpu->device.create_command_encoder();
    renderer.raster(encoder, frame, nullptr);
    gpu->queue.submit(encoder.finish());
    if (!gpu->device.poll_wait()) return state.SkipWithError("the device was lost");
  }
  state.counters["fps"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(raster_semi_frame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void update_two_bands(benchmark::State& state) {
  std::vector<std::uint16_t> native(kVramWords);
  const std::span<const std::uint16_t, kVramWords> words(native.data(), kVramWords);
  auto snapshot = std::make_shared<VramSnapshot>();
  std::uint64_t dirty = ~std::uint64_t{0};
  std::shared_ptr<const VramSnapshot> held = VramSnapshot::update(snapshot, dirty, words);
  std::uint16_t n = 0;
  for (auto _ : state) {
    n++;
    native[3 * kBandWords + 17] = n;
    native[40 * kBandWords + 900] = n;
    dirty = 1ull << 3 | 1ull << 40;
    held = VramSnapshot::update(snapshot, dirty, words);  // the frame before still holds its own
    benchmark::DoNotOptimize(held.get());
  }
}

BENCHMARK(update_two_bands)->Unit(benchmark::kMicrosecond);

}  // namespace
