// The frame preparation on the software Vulkan driver: a frame of 1,500 traced primitives
// replayed into the frame targets at scales 1, 4 and 16, and the displayed area copied out of
// the VRAM picture at scale 4, waited for each time, in frames a second beside the console's 60;
// and 20,000 world triangles of three pixels replayed at scale 4, their projection ring's
// precise positions sound or wild (NaN, infinite, a million pixels off), side by side. Each
// reports the process's CPU time a frame (the driver draws on threads of its own) and the
// machine's load average beside the wall time: on a shared machine the wall time alone says
// little.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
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

double process_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The process's CPU seconds a frame and the one-minute load average, as counters.
struct Spent {
  double start = process_seconds();
  void report(benchmark::State& state) const {
    state.counters["cpu_s"] =
        benchmark::Counter(process_seconds() - start, benchmark::Counter::kAvgIterations);
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) state.counters["load1"] = load[0];
  }
};

// Textured triangles of three pixels spread over the screen. Wild, their ring positions are NaN,
// infinite, or a million pixels off every way, enough to cover the screen, by turns.
std::vector<qel_gpu::trace::TraceOp> small_triangles(bool wild) {
  constexpr float kBig = 1e6f;
  const std::array<std::array<std::array<float, 2>, 3>, 3> kWild{{
      {{{NAN, NAN}, {NAN, NAN}, {NAN, NAN}}},
      {{{-INFINITY, -INFINITY}, {INFINITY, -INFINITY}, {-INFINITY, INFINITY}}},
      {{{-kBig, -kBig}, {kBig, -kBig}, {-kBig, kBig}}},
  }};
  std::vector<qel_gpu::trace::TraceOp> ops;
  ops.emplace_back(qel_gpu::trace::Fill{{0, 0, 320, 240}, 0x202020});
  for (int i = 0; i < 20'000; i++) {
    auto p = qel_render::bench::base(0, qel_gpu::trace::Class::kScene);
    p.projection = std::pair{160u | 120u << 16, std::uint16_t{256}};
    p.textured = true;
    p.mode = 8 | 2 << 7;
    const float x = float(i % 300 + 10), y = float(i / 300 % 220 + 10);
    const std::array<std::array<float, 2>, 3> corners{{{x, y}, {x + 2, y}, {x, y + 2}}};
    // Each nearer than the one before, so that no fragment is spared by the depth test.
    const float z = 60'000 - 2.5f * float(i);
    for (std::size_t k = 0; k < 3; k++) {
      qel_render::bench::at(p, k, corners[k][0], corners[k][1], 0x4080C0);
      p.vertices[k].depth = z;
      p.vertices[k].view =
          std::array<float, 3>{(corners[k][0] - 160) * z / 256, (corners[k][1] - 120) * z / 256, z};
      if (wild) p.vertices[k].position = kWild[i % 3][k];
    }
    ops.emplace_back(p);
  }
  return ops;
}

void prepare_frames(benchmark::State& state, bool replay,
                    std::vector<qel_gpu::trace::TraceOp> ops) {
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
  log.ops = std::move(ops);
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
  const Spent spent;
  for (auto _ : state) {
    qel_gfx::CommandEncoder encoder = gpu->device.create_command_encoder();
    frame.prepare(gpu->device, gpu->queue, encoder, renderer, kShown, framing);
    frame.draw_overlay(gpu->device, gpu->queue, encoder, renderer, std::nullopt);
    gpu->queue.submit(encoder.finish());
    if (!gpu->device.poll_wait()) return state.SkipWithError("the device was lost");
  }
  if (frame.replayed != replay) return state.SkipWithError("the frame took the other path");
  spent.report(state);
  state.counters["fps"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["of_60"] =
      benchmark::Counter(1.0 / 60, benchmark::Counter::kIsIterationInvariantRate);
}

void replayed_frame(benchmark::State& state) {
  prepare_frames(state, true, qel_render::bench::frame());
}
void copied_frame(benchmark::State& state) {
  prepare_frames(state, false, qel_render::bench::frame());
}
void sound_ring(benchmark::State& state) { prepare_frames(state, true, small_triangles(false)); }
void wild_ring(benchmark::State& state) { prepare_frames(state, true, small_triangles(true)); }

BENCHMARK(replayed_frame)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(copied_frame)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(sound_ring)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(wild_ring)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
