// The renderer's cost per audio second (44,100 frames): 24 voices on 24 moving sources with the
// CD route on (aim: at least 100× real time, under 10 ms), the same on the baseline's vector path
// where the processor has AVX2, the same with 8 sources, and a never-enabled pass-through, side
// by side; "realtime" is audio seconds per second. Last, the
// journal's memory at its cap.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "qel_binaural/fft.h"
#include "qel_binaural/render.h"

namespace {

using namespace qel_binaural::render;

constexpr std::size_t kSecond = 44100;

std::int16_t noise(std::uint32_t n) {
  std::uint32_t x = n * 2654435761u + 0x9E3779B9u;
  x ^= x >> 15;
  x *= 2246822519u;
  x ^= x >> 13;
  return static_cast<std::int16_t>(static_cast<std::int32_t>(x % 12001) - 6000);
}

// One audio second with the given number of voices sounding and CD audio.
std::vector<TapFrame> second(std::size_t voices) {
  std::vector<TapFrame> frames(kSecond);
  for (std::uint32_t n = 0; n < kSecond; n++) {
    TapFrame& f = frames[n];
    for (std::size_t v = 0; v < voices; v++) {
      f.voices[v] = noise(n * 31 + static_cast<std::uint32_t>(v));
      f.voice_volumes[v] = {static_cast<std::int16_t>(4000 + 700 * v),
                            static_cast<std::int16_t>(20000 - 600 * v)};
    }
    f.cd = {noise(n + 1000000), noise(n + 2000000)};
    f.main_volume = {0x3000, 0x3000};
    f.mix = {noise(n + 3000000), noise(n + 4000000)};
  }
  return frames;
}

Direction around(std::size_t k, std::size_t block) {
  // 0.055 degrees a block: the heard direction passes 0.5 degrees, and the filter is rebuilt,
  // every 10 blocks.
  const double azimuth = (360.0 * k / 24 + 0.055 * block) * std::numbers::pi / 180;
  return {static_cast<float>(std::sin(azimuth)), 0, static_cast<float>(std::cos(azimuth))};
}

void moving_sources(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::vector<TapFrame> frames = second(count);
  Renderer r;
  r.set_enabled(true);
  r.reset();
  r.set_cd_route(true, 0.7f);
  for (std::size_t k = 0; k < count; k++) {
    r.set_source(static_cast<std::uint32_t>(k), around(k, 0), true);
    (void)r.set_route(k, static_cast<std::uint32_t>(k));
  }
  std::vector<std::int16_t> out;
  out.reserve(2 * kSecond + 2 * kBlock);
  std::size_t block = 0;
  std::size_t rebuilds = 0;
  for (auto _ : state) {
    out.clear();
    for (std::size_t n = 0; n < kSecond; n++) {
      if (r.block_position() == 0) {
        block++;
        for (std::size_t k = 0; k < count; k++) {
          r.set_source(static_cast<std::uint32_t>(k), around(k, block), true);
        }
      }
      r.push(frames[n], out);
      if (r.block_position() == 0) {
        for (const Source& s : r.source_list()) rebuilds += s.crossfade;
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["realtime"] =
      benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["rebuilds_per_source_block"] =
      static_cast<double>(rebuilds) / static_cast<double>(block * count);
}

void BM_Render24MovingSourcesWithCd(benchmark::State& state) { moving_sources(state); }
BENCHMARK(BM_Render24MovingSourcesWithCd)->Arg(24)->Unit(benchmark::kMillisecond);

void BM_Render24MovingSourcesWithCdPlainPath(benchmark::State& state) {
  const qel_binaural::fft::VectorPath before = qel_binaural::fft::vector_path();
  qel_binaural::fft::use_vector_path(qel_binaural::fft::VectorPath::kPlain);
  moving_sources(state);
  qel_binaural::fft::use_vector_path(before);
}
BENCHMARK(BM_Render24MovingSourcesWithCdPlainPath)->Arg(24)->Unit(benchmark::kMillisecond);

void BM_Render8MovingSourcesWithCd(benchmark::State& state) { moving_sources(state); }
BENCHMARK(BM_Render8MovingSourcesWithCd)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_RenderNeverEnabledPassThrough(benchmark::State& state) {
  const std::vector<TapFrame> frames = second(24);
  Renderer r;
  std::vector<std::int16_t> out;
  out.reserve(2 * kSecond + 2 * kBlock);
  for (auto _ : state) {
    out.clear();
    for (const TapFrame& f : frames) r.push(f, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["realtime"] =
      benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RenderNeverEnabledPassThrough)->Unit(benchmark::kMillisecond);

// 30 seconds of frames recorded to the cap; the time is that of rendering them with the journal
// open, the counters the journal's memory.
void BM_JournalAtItsCap(benchmark::State& state) {
  const std::vector<TapFrame> frames = second(24);
  for (auto _ : state) {
    Renderer r;
    r.start_journal();
    std::vector<std::int16_t> out;
    for (std::size_t n = 0; n <= kJournalCap; n++) {
      r.push(frames[n % kSecond], out);
      if (out.size() > 1 << 20) out.clear();
    }
    const Journal& j = *r.journal();
    state.counters["frames"] = static_cast<double>(j.frames.size());
    state.counters["full"] = j.full;
    state.counters["frame_bytes"] = static_cast<double>(j.frames.capacity() * sizeof(TapFrame));
    state.counters["start_bytes"] = static_cast<double>(sizeof(Renderer));
  }
}
BENCHMARK(BM_JournalAtItsCap)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
