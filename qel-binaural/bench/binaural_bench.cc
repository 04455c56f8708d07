// The music stage's cost once per song and the inverse pan law's cost per voice and sample:
// `arrange` of 32 parts (aim: under 5 us), beside `roles` alone, and `unpan` (aim: under 20 ns)
// over volumes of every kind.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "qel_binaural/music.h"
#include "qel_binaural/pan.h"

namespace binaural_bench {
namespace {

using namespace qel_binaural;

// A song of 32 parts of every role: rhythm, bass, pads and supports on all sides, a lead, and
// parts too short to tell.
std::vector<music::PartProfile> song() {
  std::vector<music::PartProfile> parts;
  for (std::uint32_t k = 0; k < 32; k++) {
    const std::uint32_t notes = k % 7 == 6 ? 3 : 8 + k;
    music::PartProfile p{.pitch_sum = (36.0 + 1.5 * k) * notes,
                         .duration_sum = (k % 3 == 0 ? 120u : 48u) * notes,
                         .velocity_sum = (80u + k) * notes,
                         .notes = notes,
                         .unpitched_notes = k % 5 == 4 ? notes : 0,
                         .has_pan = k % 2 == 0,
                         .pan = static_cast<std::uint16_t>(k * 1024),
                         .complete = true};
    parts.push_back(p);
  }
  return parts;
}

void BM_Arrange32Parts(benchmark::State& state) {
  const std::vector<music::PartProfile> parts = song();
  for (auto _ : state) benchmark::DoNotOptimize(music::arrange(parts));
}
BENCHMARK(BM_Arrange32Parts);

void BM_Roles32Parts(benchmark::State& state) {
  const std::vector<music::PartProfile> parts = song();
  for (auto _ : state) benchmark::DoNotOptimize(music::roles(parts));
}
BENCHMARK(BM_Roles32Parts);

void BM_Unpan(benchmark::State& state) {
  std::array<std::uint32_t, 64> volumes{};
  for (std::uint32_t k = 0; k < volumes.size(); k++) {
    const std::uint32_t left = (k * 509) & 0x7FFF;
    const std::uint32_t right = (k * 1021 + 77) & 0x7FFF;
    volumes[k] = k % 16 == 15 ? 0x80000000u : left | right << 16;
  }
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pan::unpan(volumes[k++ % volumes.size()]));
  }
}
BENCHMARK(BM_Unpan);

}  // namespace
}  // namespace binaural_bench
