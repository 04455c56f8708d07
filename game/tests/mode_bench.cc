// Unpacking a mode overlay: the game's unpacker inside the translated test module, beside a
// plain native loop over the same stream, in bytes of output per second. A 400 KiB overlay
// should unpack within one console frame (about 24 MB/s; the aim is 50).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "mode_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kSource = 0x80100000;
constexpr std::uint32_t kOverlayArea = 0x8006FAF0;
constexpr std::size_t kOverlaySize = 400 * 1024;

// Code-like words: a small vocabulary of instructions with varying low halves.
Bytes overlay() {
  std::mt19937 random(27);
  std::vector<std::uint32_t> vocabulary(96);
  for (auto& w : vocabulary) w = random();
  Bytes out;
  while (out.size() < kOverlaySize) {
    std::uint32_t w = vocabulary[random() % vocabulary.size()];
    if (random() % 2) w = (w & 0xFFFF0000) | (random() & 0xFFFF);
    for (int i = 0; i < 4; i++) out.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
  }
  return out;
}

const Bytes& packed() {
  static const Bytes stream = qel_testkit::lzss::pack(overlay());
  return stream;
}

// The format's own loop over host memory, as the baseline.
void unpack_native(const std::uint8_t* in, std::uint8_t* out) {
  std::uint32_t size;
  std::memcpy(&size, in, 4);
  in += 4;
  std::uint8_t* const end = out + size;
  while (out != end) {
    const unsigned flags = *in++;
    for (unsigned bit = 0; bit < 8; bit++) {
      if ((flags >> bit & 1) == 0) {
        *out++ = *in++;
        continue;
      }
      const unsigned distance = in[0] | (in[1] & 0x0F) << 8;
      for (unsigned n = (in[1] >> 4) + 3u; n != 0; n--, out++) *out = *(out - distance);
      in += 2;
    }
  }
}

void BM_UnpackOverlayTranslated(benchmark::State& state) {
  auto module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  module.set_handler(&imports);
  if (!module.memory().write(kSource, packed())) state.SkipWithError("stream does not fit");
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        qel_testkit::call_test(module, mode_test::kUnpackLzss, kSource, kOverlayArea));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kOverlaySize));
}
BENCHMARK(BM_UnpackOverlayTranslated)->Unit(benchmark::kMillisecond);

void BM_UnpackOverlayNative(benchmark::State& state) {
  Bytes out(kOverlaySize + 32);
  for (auto _ : state) {
    unpack_native(packed().data(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kOverlaySize));
}
BENCHMARK(BM_UnpackOverlayNative)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
