// The per-frame CPU passes over a frame of 1,500 traced primitives: welding shared corners and
// computing the coplanar lifts (the aim is 1 ms at most each), beside the plain copy of the
// frame's ops that every replay makes anyway; and the first-person re-projection with its lifts
// computed and taken from the cache (the cache's aim: the lifts cost at most 20 us).

#include <benchmark/benchmark.h>

#include <vector>

#include "frame.h"
#include "qel_render/enhanced/frame/layering.h"
#include "qel_render/enhanced/frame/welder.h"

namespace {

using namespace qel_render::enhanced;
using qel_gpu::trace::TraceOp;

frame::Look look() {
  frame::Look l;
  l.eye = {10, -5, 40};
  l.rows = {{{0.9998f, 0, 0.02f}, {0, 1, 0}, {-0.02f, 0, 0.9998f}}};
  l.up = {0, -1, 0};
  l.focal = {512, 512};
  l.near = 1;
  return l;
}

void copy_frame(benchmark::State& state) {
  const std::vector<TraceOp> ops = qel_render::bench::frame();
  std::vector<TraceOp> working;
  for (auto _ : state) {
    working.assign(ops.begin(), ops.end());
    benchmark::DoNotOptimize(working.data());
  }
}

BENCHMARK(copy_frame)->Unit(benchmark::kMicrosecond);

void copy_and_weld(benchmark::State& state) {
  const std::vector<TraceOp> ops = qel_render::bench::frame();
  std::vector<TraceOp> working;
  frame::Welder welder;
  for (auto _ : state) {
    working.assign(ops.begin(), ops.end());
    welder.weld(working);
    benchmark::DoNotOptimize(working.data());
  }
}

BENCHMARK(copy_and_weld)->Unit(benchmark::kMicrosecond);

void plane_layers(benchmark::State& state) {
  const std::vector<TraceOp> ops = qel_render::bench::frame();
  const auto offset = scene_offset(ops);
  for (auto _ : state) benchmark::DoNotOptimize(frame::plane_layers(ops, offset).data());
}

BENCHMARK(plane_layers)->Unit(benchmark::kMicrosecond);

void copy_and_first_person(benchmark::State& state) {
  const std::vector<TraceOp> ops = qel_render::bench::frame();
  const frame::Look l = look();
  std::vector<TraceOp> working;
  frame::PlaneLayers cache;
  const bool cached = state.range(0) != 0;
  for (auto _ : state) {
    working.assign(ops.begin(), ops.end());
    frame::first_person_layered(
        working, l, cached ? std::optional(frame::LiftCache{cache, {{0, 0}, 1}}) : std::nullopt);
    benchmark::DoNotOptimize(working.data());
  }
}

BENCHMARK(copy_and_first_person)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
