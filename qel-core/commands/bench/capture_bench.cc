// Stopping a 60-second audio capture: the reply's frames, FNV-1a 64 digest, peaks and levels over
// 5,292,000 interleaved samples, beside the same figures made in separate passes over the
// captured bytes (the byte copy, the shared digest, then the levels).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "qel_core/commands/device_commands.h"
#include "qel_core/commands/vocabulary.h"
#include "qel_core/memory/hash.h"

namespace {

using namespace qel_core;

constexpr std::size_t kSamples = 60 * 44'100 * 2;

// Two tones a little apart, so that no stretch of bytes is zero.
const std::vector<std::int16_t>& capture() {
  static const std::vector<std::int16_t> samples = [] {
    std::vector<std::int16_t> out(kSamples);
    for (std::size_t i = 0; i < kSamples; i += 2) {
      const double t = static_cast<double>(i / 2) / 44'100;
      out[i] = static_cast<std::int16_t>(12'000 * std::sin(6.283185307 * 440 * t) + 1);
      out[i + 1] = static_cast<std::int16_t>(-9'000 * std::sin(6.283185307 * 660 * t) - 1);
    }
    return out;
  }();
  return samples;
}

void BM_StopReply(benchmark::State& state) {
  const auto& samples = capture();
  for (auto _ : state) {
    benchmark::DoNotOptimize(control::capture_reply(samples, false));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kSamples));
}
BENCHMARK(BM_StopReply)->Unit(benchmark::kMillisecond);

void BM_SeparatePasses(benchmark::State& state) {
  const auto& samples = capture();
  for (auto _ : state) {
    const std::vector<std::uint8_t> bytes = control::audio_bytes(samples);
    const std::uint64_t hash = fnv1a64(bytes);
    std::array<std::uint32_t, 2> peak{};
    std::array<double, 2> squares{};
    for (std::size_t i = 0; i < samples.size(); i++) {
      const std::int32_t s = samples[i];
      peak[i & 1] = std::max(peak[i & 1], static_cast<std::uint32_t>(std::abs(s)));
      squares[i & 1] += static_cast<double>(s) * s;
    }
    benchmark::DoNotOptimize(hash);
    benchmark::DoNotOptimize(peak);
    benchmark::DoNotOptimize(squares);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kSamples));
}
BENCHMARK(BM_SeparatePasses)->Unit(benchmark::kMillisecond);

}  // namespace
