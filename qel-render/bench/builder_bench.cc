// Building one frame of 1,500 traced primitives (interface triangles drawn as exact rows,
// projected world and model triangles, sprites and interface lines) into vertices and
// commands, per primitive, built into one program with the rasteriser's triangle set-ups
// (bench_raster's triangle_setups) so that both run side by side.

#include <benchmark/benchmark.h>

#include <vector>

#include "frame.h"
#include "qel_render/enhanced/builder.h"

namespace builder_bench {
namespace {

using qel_gpu::trace::TraceOp;
using qel_render::bench::frame;
using qel_render::bench::kPrimitives;
using namespace qel_render::enhanced;

void build_frame(benchmark::State& state) {
  const std::vector<TraceOp> ops = frame();
  RenderOptions options;
  options.culling.back_faces = true;
  BuilderBuffers buffers;
  const std::optional<ScreenOffset> offset = scene_offset(ops);
  std::size_t vertices = 0;
  for (auto _ : state) {
    Builder builder = Builder::reusing(options, ops, offset, buffers);
    for (const TraceOp& op : ops) builder.op(op);
    vertices = builder.vertices.size();
    std::move(builder).store(buffers);
    benchmark::ClobberMemory();
  }
  // Seconds a primitive.
  state.counters["per_primitive"] = benchmark::Counter(
      kPrimitives, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["vertices"] = static_cast<double>(vertices);
}

BENCHMARK(build_frame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace builder_bench
