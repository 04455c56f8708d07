// Nanoseconds per projected vertex inside the translated module (RTPS, RTPT, and the library's
// RotTransPers and RotTransPers3 with their loads and linked stores).
#include <benchmark/benchmark.h>

#include "gte/gte.h"
#include "gte_entries.h"
#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/scripted_imports.h"

namespace {

using namespace gte_test;

// Measures the cost of geometry commands inside a translated module. Each benchmark hands run a
// bench kind, a vertex count and a tracking switch; run creates a fresh module, writes one scene
// into its memory and then times calls of the module's bench entry. The repeat loop sits in the
// module, so the cost of entering it is spread over many projections. The scene has to be in place
// before the first timed call, because the bench loop itself changes only the first vertex's x.
constexpr std::uint32_t kData = gte::kData, kControl = gte::kControl;

void set_scene(qel_game::native::RawMemory memory, bool tracking) {
  // Identity rotation, a translation in front of the screen, InitGeom's screen settings.
  const std::uint32_t control[32] = {
      0x1000,    0,   0x1000, 0,         0x1000,    0,    0,
      2000,      0,   0,      0,         0,         0,    0,
      0,         0,   0,      0,         0,         0,    0,
      0,         0,   0,      160 << 16, 120 << 16, 1000, std::uint32_t(-4194),
      0x1400000, 341, 256,    0};
  for (unsigned i = 0; i < 32; ++i) (void)memory.write_u32(kControl + 4 * i, control[i]);
  // Each vertex takes 8 bytes, with x and y as the halves of one word and z in the next. Vertex 2
  // is (74, 22, 102).
  for (unsigned i = 0; i < 3; ++i) {
    (void)memory.write_u32(kBenchVertices + 8 * i, (i * 37) | (i * 11) << 16);
    (void)memory.write_u32(kBenchVertices + 8 * i + 4, 100 + i);
  }
  (void)memory.write_u32(0x70000018, tracking ? 1 : 0);
  (void)memory.write_u32(kData, 0);
}

void run(benchmark::State& state, BenchKind kind, unsigned vertices, bool tracking) {
  auto module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  module.set_handler(&imports);
  set_scene(module.memory(), tracking);
  constexpr std::uint32_t kIterations = 100000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(qel_testkit::bench_call(module, kEntryBench, kind, kIterations));
  }
  // Ten state iterations of a three-vertex kind count 10 * 100000 * 3 = 3000000 vertices. The rate
  // and invert flags then turn this total into time per vertex.
  const double per_vertex = double(state.iterations()) * kIterations * vertices;
  state.counters["ns_per_vertex"] =
      benchmark::Counter(per_vertex, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // The console: RTPS takes 15 cycles, RTPT 23 for three vertices, at 33.8688 MHz.
  const double console_ns = (vertices == 1 ? 15.0 : 23.0 / 3.0) * 1e9 / 33868800.0;
  // A computed constant for comparison, not a measurement: about 443 for a single vertex and 226
  // for each of three.
  state.counters["console_ns_per_vertex"] = console_ns;
}

void BM_Rtps(benchmark::State& s) { run(s, kBenchRtps, 1, false); }
void BM_Rtpt(benchmark::State& s) { run(s, kBenchRtpt, 3, false); }
void BM_RtpsTracking(benchmark::State& s) { run(s, kBenchRtps, 1, true); }
void BM_RtptTracking(benchmark::State& s) { run(s, kBenchRtpt, 3, true); }
void BM_RotTransPers(benchmark::State& s) { run(s, kBenchRotTransPers, 1, true); }
void BM_RotTransPers3(benchmark::State& s) { run(s, kBenchRotTransPers3, 3, true); }

BENCHMARK(BM_Rtps);
BENCHMARK(BM_Rtpt);
BENCHMARK(BM_RtpsTracking);
BENCHMARK(BM_RtptTracking);
BENCHMARK(BM_RotTransPers);
BENCHMARK(BM_RotTransPers3);

}  // namespace
