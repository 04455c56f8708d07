// Motion between frames on the CPU: re-projecting a frame of 1,500 traced primitives through a
// blended camera and moving models (the aim is 0.5 ms at most), beside the plain copy of the
// frame's ops that every replay makes anyway; and following a frame log that did not change.

#include <benchmark/benchmark.h>

#include <vector>

#include "frame.h"
#include "qel_render/enhanced/frame/frame_renderer.h"
#include "software_gpu.h"

namespace {

using namespace qel_render::enhanced;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;

constexpr VramRect kScreen{0, 0, 320, 240};

// A small turn and shift of camera space, and every third placement moving.
frame::Motion blend() {
  frame::Motion m;
  m.scene = {{{0.9998f, 0, 0.02f, 1.5f}, {0, 1, 0, 0}, {-0.02f, 0, 0.9998f, 2}}};
  m.first = 1;
  for (int i = 0; i < 64; ++i) {
    if (i % 3 == 0)
      m.placements.emplace_back(frame::Rows{{{1, 0, 0, 4}, {0, 1, 0, -2}, {0, 0, 1, 3}}});
    else
      m.placements.emplace_back();
  }
  return m;
}

std::vector<TraceOp> placed_frame() {
  std::vector<TraceOp> ops = qel_render::bench::frame();
  std::uint32_t n = 0;
  for (TraceOp& op : ops)
    if (auto* p = std::get_if<Primitive>(&op)) p->source = 1 + n++ % 64;
  return ops;
}

void copy_frame(benchmark::State& state) {
  const std::vector<TraceOp> ops = placed_frame();
  std::vector<TraceOp> working;
  for (auto _ : state) {
    working.assign(ops.begin(), ops.end());
    benchmark::DoNotOptimize(working.data());
  }
}

BENCHMARK(copy_frame)->Unit(benchmark::kMicrosecond);

void copy_and_apply_motion(benchmark::State& state) {
  const std::vector<TraceOp> ops = placed_frame();
  const frame::Motion motion = blend();
  const std::optional<ScreenOffset> offset = scene_offset(ops);
  std::vector<TraceOp> working;
  for (auto _ : state) {
    working.assign(ops.begin(), ops.end());
    motion.apply(working, offset);
    benchmark::DoNotOptimize(working.data());
  }
}

BENCHMARK(copy_and_apply_motion)->Unit(benchmark::kMicrosecond);

void track_unchanged_frame(benchmark::State& state) {
  auto gpu = qel_render::bench::software_gpu();
  if (!gpu) return state.SkipWithError("no software GPU");
  TraceRenderer renderer(gpu->device, gpu->queue, 1);
  FrameLog log;
  log.rect = kScreen;
  log.identity = 1;
  log.ops = placed_frame();
  log.camera = qel_gpu::trace::Camera{};
  log.camera->rotation = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
  renderer.logs.push_back(std::move(log));
  frame::FrameRenderer f(gpu->device);
  if (!f.track(renderer, kScreen, 0.0)) return state.SkipWithError("the frame was not adopted");
  double now = 0;
  for (auto _ : state) {
    now += 1.0 / 60;
    benchmark::DoNotOptimize(f.track(renderer, kScreen, now));
  }
}

BENCHMARK(track_unchanged_frame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
