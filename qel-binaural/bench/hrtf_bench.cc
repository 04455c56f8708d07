// The head-related set's costs: the built-in parse, once per process (aim: under 20 ms), and
// `Hrtf::filter` per change of a voice's direction (aim: under 2 us), beside `Hrtf::around`.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "qel_binaural/hrtf.h"

namespace hrtf_bench {
namespace {

using namespace qel_binaural::hrtf;

void BM_ParseBuiltIn(benchmark::State& state) {
  for (auto _ : state) {
    auto set = Hrtf::parse(kemar_container());
    if (!set) std::abort();
    benchmark::DoNotOptimize(set->shelf);
  }
}
BENCHMARK(BM_ParseBuiltIn)->Unit(benchmark::kMillisecond);

void BM_Filter(benchmark::State& state) {
  const Hrtf& set = Hrtf::kemar();
  Filter out;
  float azimuth = 0;
  for (auto _ : state) {
    set.filter(azimuth, 17.5f, out);
    benchmark::DoNotOptimize(out.left[3]);
    azimuth += 7.3f;
  }
}
BENCHMARK(BM_Filter);

void BM_Around(benchmark::State& state) {
  const Ring& ring = Hrtf::kemar().rings[4];
  float azimuth = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Hrtf::around(ring.points, azimuth));
    azimuth = azimuth >= 353 ? 0 : azimuth + 7.3f;
  }
}
BENCHMARK(BM_Around);

}  // namespace
}  // namespace hrtf_bench
