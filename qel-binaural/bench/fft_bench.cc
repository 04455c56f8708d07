// The renderer's transforms per voice and block: a 256-point `forward` (aim: under 1 us) beside
// `forward_block` of a 128-sample block, with one real block and with two packed as one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "qel_binaural/fft.h"

namespace fft_bench {
namespace {

using namespace qel_binaural::fft;

std::vector<float> block(float step) {
  std::vector<float> out(128);
  for (std::size_t k = 0; k < out.size(); k++) out[k] = std::sin(step * k);
  return out;
}

void BM_Forward256(benchmark::State& state) {
  const Fft plan(256);
  const std::vector<float> re = block(0.1f);
  std::vector<Complex> data(256);
  for (auto _ : state) {
    std::fill(data.begin(), data.end(), Complex{});
    for (std::size_t k = 0; k < re.size(); k++) data[k].re = re[k];
    plan.forward(data);
    benchmark::DoNotOptimize(data.data());
  }
}
BENCHMARK(BM_Forward256);

void BM_ForwardBlock256(benchmark::State& state) {
  const Fft plan(256);
  const std::vector<float> re = block(0.1f);
  std::vector<Complex> data(256);
  for (auto _ : state) {
    plan.forward_block(re, std::nullopt, data);
    benchmark::DoNotOptimize(data.data());
  }
}
BENCHMARK(BM_ForwardBlock256);

void BM_ForwardBlock256TwoBlocks(benchmark::State& state) {
  const Fft plan(256);
  const std::vector<float> re = block(0.1f);
  const std::vector<float> im = block(0.37f);
  std::vector<Complex> data(256);
  for (auto _ : state) {
    plan.forward_block(re, std::span<const float>(im), data);
    benchmark::DoNotOptimize(data.data());
  }
}
BENCHMARK(BM_ForwardBlock256TwoBlocks);

}  // namespace
}  // namespace fft_bench
