// Taking in frames on the software Vulkan driver: a frame of 1,500 traced primitives at scales
// 1 and 4, in microseconds a primitive; a frame holding only a vertical blank; and painting
// the oldest frame into its tiles, per tile.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "frame.h"
#include "qel_render/enhanced/renderer.h"
#include "software_gpu.h"

namespace {

using namespace qel_render::enhanced;
using qel_gpu::trace::TraceOp;

// One write over all 1024 × 512 words, so the word count has to match the rectangle.
TraceOp whole_vram() {
  return qel_gpu::trace::Write{
      std::make_shared<const std::vector<std::uint16_t>>(kVramWords, 0x1234),
      {0, 0, 1024, 512},
      true};
}

// Takes the ops by value, so a caller passing a list it keeps pays for a copy inside its timing.
// It submits without waiting; a caller that wants the GPU's time waits itself.
void ingest(TraceRenderer& r, qel_render::gpu::Gpu& gpu, std::vector<TraceOp> ops) {
  qel_gfx::CommandEncoder encoder = gpu.device.create_command_encoder();
  r.ingest(encoder, std::move(ops), true);
  gpu.queue.submit(encoder.finish());
}

void ingest_frame(benchmark::State& state) {
  const auto scale = static_cast<std::uint32_t>(state.range(0));
  auto gpu = qel_render::bench::software_gpu();
  if (!gpu) return state.SkipWithError("no software GPU");
  TraceRenderer r(gpu->device, gpu->queue, scale);
  ingest(r, *gpu, {whole_vram()});
  const std::vector<TraceOp> frame = qel_render::bench::frame();
  std::size_t primitives = 0;
  // Only primitives count, which leaves the frame's opening fill out of the divisor.
  for (const TraceOp& op : frame)
    primitives += std::holds_alternative<qel_gpu::trace::Primitive>(op);
  for (auto _ : state) {
    ingest(r, *gpu, frame);
    if (!gpu->device.poll_wait()) return state.SkipWithError("the device was lost");
  }
  // The rate multiplies by the iterations and divides by the time, and the inversion turns seconds
  // per million primitives into microseconds per primitive. At 3 ms a frame, 0.003 / 0.0015 gives
  // 2.
  state.counters["us_per_primitive"] = benchmark::Counter(
      static_cast<double>(primitives) * 1e-6,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(ingest_frame)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

void ingest_vertical_blank(benchmark::State& state) {
  auto gpu = qel_render::bench::software_gpu();
  if (!gpu) return state.SkipWithError("no software GPU");
  TraceRenderer r(gpu->device, gpu->queue, 1);
  ingest(r, *gpu, {whole_vram()});
  // There is no wait for the GPU here, so this times building, recording and submitting.
  for (auto _ : state) ingest(r, *gpu, {qel_gpu::trace::VBlank{}});
}
BENCHMARK(ingest_vertical_blank)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One frame of fills touching eight cells, painted; the tiles stay, so each later paint
// repaints them too.
void paint_oldest_per_tile(benchmark::State& state) {
  auto gpu = qel_render::bench::software_gpu();
  if (!gpu) return state.SkipWithError("no software GPU");
  TraceRenderer r(gpu->device, gpu->queue, 2);
  ingest(r, *gpu, {whole_vram()});
  RawFrame frame;
  // Capture and snapshot are taken after the whole VRAM was written, so the frame starts from that
  // state; before and after are the same snapshot.
  frame.capture = r.capture;
  frame.before = frame.after = r.snapshot;
  for (std::uint16_t i = 0; i < 8; i++) {
    // Squares of 40 pixels, 64 apart: the first spans x 8 to 47, the last 456 to 495, so none
    // overlap. Each fill's rectangle is also listed as a region.
    const qel_gpu::trace::VramRect rect{static_cast<std::uint16_t>(64 * i + 8), 8, 40, 40};
    frame.ops.emplace_back(qel_gpu::trace::Fill{rect, 0x00F800});
    frame.regions.push_back(rect);
  }
  for (auto _ : state) {
    // Pushes a copy, so that each iteration has a frame to paint; the copy is part of the time.
    r.raw_frames.push_back(frame);
    qel_gfx::CommandEncoder encoder = gpu->device.create_command_encoder();
    if (!r.paint_oldest(encoder)) return state.SkipWithError("the frame was refused");
    gpu->queue.submit(encoder.finish());
    if (!gpu->device.poll_wait()) return state.SkipWithError("the device was lost");
  }
  // Read after the loop, because the tiles come from the painting.
  state.counters["tiles"] = static_cast<double>(r.tiles.size());
  state.counters["us_per_tile"] = benchmark::Counter(
      static_cast<double>(r.tiles.size()) * 1e-6,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(paint_oldest_per_tile)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
