// Host time per second of audio (44,100 samples): one iteration renders one second. Each
// workload runs twice, through the block path of `run` and through the sample-by-sample
// reference, `tick`, so their ratio comes from one run.

#include <benchmark/benchmark.h>

#include <random>

#include "../tests/scenario.h"
#include "qel_spu/spu.h"

namespace {

constexpr std::size_t kSamplesPerSecond = 44100;
constexpr std::size_t kCdBatch = 4410;

enum class Path { Blocks, Samples };

void render(qel_spu::Spu& spu, Path path, std::size_t samples, std::vector<std::int16_t>& out) {
  if (path == Path::Blocks) {
    spu.run(samples, out);
    return;
  }
  for (std::size_t i = 0; i < samples; ++i) {
    const std::uint32_t pair = spu.tick();
    out[2 * i] = static_cast<std::int16_t>(pair & 0xFFFF);
    out[2 * i + 1] = static_cast<std::int16_t>(pair >> 16);
  }
}

void BM_LoopingVoicesReverbAndCd(benchmark::State& state, Path path) {
  std::vector<qel_spu::testing::Instrument> instruments;
  qel_spu::Spu spu = qel_spu::testing::busy_spu(1, instruments, true);
  std::mt19937 rng(1);
  const auto cd = qel_spu::testing::random_cd_audio(rng, kCdBatch);
  std::vector<std::int16_t> out(2 * kCdBatch);
  for (auto _ : state) {
    for (std::size_t done = 0; done < kSamplesPerSecond; done += kCdBatch) {
      spu.push_cd_audio(cd);
      render(spu, path, kCdBatch, out);
    }
    benchmark::DoNotOptimize(out.data());
  }
  int audible = 0;
  for (const auto& v : spu.voices) audible += v.envelope_level != 0;
  state.counters["audible_voices"] = audible;
}
BENCHMARK_CAPTURE(BM_LoopingVoicesReverbAndCd, blocks, Path::Blocks)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoopingVoicesReverbAndCd, samples, Path::Samples)
    ->Unit(benchmark::kMillisecond);

void BM_IdleVoices(benchmark::State& state, Path path) {
  qel_spu::Spu spu;
  spu.write16(qel_spu::kControl, 0xC000);
  spu.write16(qel_spu::kMainVolumeLeft, 0x3FFF);
  spu.write16(qel_spu::kMainVolumeRight, 0x3FFF);
  std::vector<std::int16_t> out(2 * kSamplesPerSecond);
  for (auto _ : state) {
    render(spu, path, kSamplesPerSecond, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK_CAPTURE(BM_IdleVoices, blocks, Path::Blocks)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IdleVoices, samples, Path::Samples)->Unit(benchmark::kMillisecond);

// Keyed-off voices still step through their samples, deferring the decoding.
void BM_SilentVoicesStillStepping(benchmark::State& state, Path path) {
  std::vector<qel_spu::testing::Instrument> instruments;
  qel_spu::Spu spu = qel_spu::testing::busy_spu(1, instruments, true);
  spu.write16(qel_spu::kKeyOffLow, 0xFFFF);
  spu.write16(qel_spu::kKeyOffHigh, 0x00FF);
  for (unsigned v = 0; v < qel_spu::kVoiceCount; ++v) spu.write16(v * 16 + 12, 0);
  spu.write16(qel_spu::kControl, 0xC000);
  std::vector<std::int16_t> out(2 * kSamplesPerSecond);
  for (auto _ : state) {
    render(spu, path, kSamplesPerSecond, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK_CAPTURE(BM_SilentVoicesStillStepping, blocks, Path::Blocks)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SilentVoicesStillStepping, samples, Path::Samples)
    ->Unit(benchmark::kMillisecond);

// Voices as a sound library's start-up leaves them: all Off at level 0 and pitch 0x3FFF, never
// keyed on, stepping through sound RAM that is mostly zero but for a tenth of sample data
// (blocks of the predicting filters without loop flags), deferring every block they pass.
void BM_SilentVoicesAtStartUpPitch(benchmark::State& state, Path path) {
  qel_spu::Spu spu;
  std::mt19937 rng(1);
  for (std::uint32_t a = 0x10000; a < 0x10000 + qel_spu::kSoundRamSize / 10; a += 16) {
    qel_spu::adpcm::Block block = qel_spu::testing::random_block(rng, 0);
    block[0] = static_cast<std::uint8_t>(((1 + rng() % 4) << 4) | (rng() % 13));
    qel_spu::testing::write_block(spu, a, block);
  }
  spu.write16(qel_spu::kReverbStart, 0xE000);
  spu.write16(qel_spu::kControl, 0xC000);
  spu.write16(qel_spu::kMainVolumeLeft, 0x3FFF);
  spu.write16(qel_spu::kMainVolumeRight, 0x3FFF);
  for (unsigned v = 0; v < qel_spu::kVoiceCount; ++v) spu.write16(v * 16 + 4, 0x3FFF);
  std::vector<std::int16_t> out(2 * kSamplesPerSecond);
  for (auto _ : state) {
    render(spu, path, kSamplesPerSecond, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK_CAPTURE(BM_SilentVoicesAtStartUpPitch, blocks, Path::Blocks)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SilentVoicesAtStartUpPitch, samples, Path::Samples)
    ->Unit(benchmark::kMillisecond);

// Voices at high pitch through the capture buffers and the reverb's work area, as a sound
// library's start-up leaves them: every other one silent (an envelope of 0 that never rises),
// all re-keyed each tenth of a second from inside the buffers and the area, over sound RAM of
// blocks without loop flags; reverb on and CD input captured.
void BM_VoicesCrossingWrittenRam(benchmark::State& state, Path path) {
  std::vector<qel_spu::testing::Instrument> instruments;
  qel_spu::Spu spu = qel_spu::testing::busy_spu(1, instruments, true);
  std::mt19937 rng(1);
  for (std::uint32_t a = 0; a < qel_spu::kSoundRamSize; a += 16) {
    qel_spu::testing::write_block(spu, a, qel_spu::testing::random_block(rng, 0));
  }
  spu.write16(qel_spu::kReverbStart, 0xE000);
  const auto key_on = [&] {
    for (unsigned v = 0; v < qel_spu::kVoiceCount; ++v) {
      const std::uint32_t start = v < 12 ? v * 0x150 : 0x70000 + (v - 12) * 0x1000;
      spu.write16(v * 16 + 4, 0x3FFF);
      spu.write16(v * 16 + 6, static_cast<std::uint16_t>(start / 8));
      spu.write16(v * 16 + 8, v % 2 ? 0x00FF : 0x7F00);
    }
    spu.write16(qel_spu::kKeyOnLow, 0xFFFF);
    spu.write16(qel_spu::kKeyOnHigh, 0x00FF);
  };
  const auto cd = qel_spu::testing::random_cd_audio(rng, kCdBatch);
  std::vector<std::int16_t> out(2 * kCdBatch);
  for (auto _ : state) {
    for (std::size_t done = 0; done < kSamplesPerSecond; done += kCdBatch) {
      key_on();
      spu.push_cd_audio(cd);
      render(spu, path, kCdBatch, out);
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK_CAPTURE(BM_VoicesCrossingWrittenRam, blocks, Path::Blocks)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VoicesCrossingWrittenRam, samples, Path::Samples)
    ->Unit(benchmark::kMillisecond);

}  // namespace
