// The frame preparation on the software Vulkan driver: a frame of 1,500 traced primitives
// replayed into the frame targets at scales 1, 4 and 16, and the displayed area copied out of
// the VRAM picture at scale 4, waited for each time, in frames a second beside the console's 60.

#include <benchmark/benchmark.h>

#include <vector>

#include "frame.h"
#include "qel_render/enhanced/frame/frame_renderer.h"
#include "qel_render/enhanced/renderer.h"
#include "qel_render/gpu.h"
#include "software_gpu.h"

namespace {

using namespace qel_render::enhanced;
using qel_render::enhanced::frame::FrameRenderer;
using qel_render::enhanced::frame::Framing;

constexpr qel_gpu::trace::VramRect kShown{0, 0, 320, 240};

void prepare_frames(benchmark::State& state, bool replay) {
  const auto scale = static_cast<std::uint32_t>(state.range(0));
  auto gpu = qel_render::bench::software_gpu();
  if (!gpu) return state.SkipWithError("no software GPU");
  TraceRenderer renderer(gpu->device, gpu->queue, scale);
  if (renderer.scale != scale) return state.SkipWithError("the device cannot hold the scale");
  renderer.options.culling.back_faces = true;
  renderer.snapshot = std::make_shared<VramSnapshot>();
  FrameLog log;
  log.rect = kShown;
  log.identity = 1;
  log.ops = qel_render::bench::frame();
  log.snapshot = renderer.snapshot;
  renderer.logs.push_back(std::move(log));
  if (!replay) {
    renderer.primed = true;
    qel_gfx::CommandEncoder made = gpu->device.create_command_encoder();
    renderer.materialize(made);
    gpu->queue.submit(made.finish());
  }
  FrameRenderer frame(gpu->device);
  Framing framing;
  if (replay) framing.now = 0.0;
  for (auto _ : state) {
    qel_gfx::CommandEncoder encoder = gpu->device.create_command_encoder();
    frame.prepare(gpu->device, gpu->queue, encoder, renderer, kShown, framing);
    frame.draw_overlay(gpu->device, gpu->queue, encoder, renderer, std::nullopt);
    gpu->queue.submit(encoder.finish());
    if (!gpu->device.poll_wait()) return state.SkipWithError("the device was lost");
  }
  if (frame.replayed != replay) return state.SkipWithError("the frame took the other path");
  state.counters["fps"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["of_60"] = benchmark::Counter(1.0 / 60, benchmark::Counter::kIsIterationInvariantRate);
}

void replayed_frame(benchmark::State& state) { prepare_frames(state, true); }
void copied_frame(benchmark::State& state) { prepare_frames(state, false); }

BENCHMARK(replayed_frame)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(copied_frame)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
