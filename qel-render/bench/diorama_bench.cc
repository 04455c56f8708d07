// The diorama's scene build of a frame of 1,500 traced primitives on the CPU (the sprites
// substituted, the winding tallied, every op routed into the world, the walls, the tint or the
// pane), against its aim of 2 ms, a fifth of a 90 Hz headset frame; beside the plain copy of
// the frame's ops that the faced scene makes anyway.

#include <benchmark/benchmark.h>

#include <vector>

#include "frame.h"
#include "qel_render/enhanced/diorama/scene.h"
#include "qel_render/enhanced/diorama/steps.h"

namespace {

using namespace qel_render::enhanced;
using qel_gpu::trace::TraceOp;

constexpr double kBudgetMicroseconds = 2000;

// The benchmark frame seen by a camera at the origin looking along z.
std::vector<TraceOp> field_frame() {
  std::vector<TraceOp> ops = qel_render::bench::frame();
  qel_gpu::trace::Camera camera;
  camera.rotation = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
  camera.focus = {0, 0, 1000};
  camera.focus_depth = 1000;
  ops.insert(ops.begin(), camera);
  return ops;
}

void copy_frame(benchmark::State& state) {
  const std::vector<TraceOp> ops = field_frame();
  std::vector<TraceOp> working;
  for (auto _ : state) {
    working.assign(ops.begin(), ops.end());
    benchmark::DoNotOptimize(working.data());
  }
}

BENCHMARK(copy_frame)->Unit(benchmark::kMicrosecond);

void scene_build(benchmark::State& state) {
  const std::vector<TraceOp> ops = field_frame();
  const qel_gpu::trace::Camera& camera = std::get<qel_gpu::trace::Camera>(ops.front());
  const RenderOptions options;
  diorama::Placed placed = diorama::placed_at(camera.focus, 0, -1, 0.9f / 3200);
  placed.face(std::nullopt, diorama::Table{}, diorama::kIdentity4);
  BuilderBuffers storage;
  std::uint32_t placed_count = 0;
  for (auto _ : state) {
    const diorama::Faced faced = diorama::Faced::create(ops);
    const std::vector<TraceOp> faced_ops = faced.ops(ops);
    const auto stats =
        diorama::build_scene(storage, {faced_ops, camera, placed, {0, 0, 320, 240}, false, options});
    placed_count = stats ? stats->placed : 0;
    benchmark::DoNotOptimize(storage.vertices.data());
  }
  state.counters["placed"] = placed_count;
  state.counters["budget_us"] = kBudgetMicroseconds;
}

BENCHMARK(scene_build)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
