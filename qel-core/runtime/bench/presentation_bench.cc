// The host's work on presentation records: parsing the largest sprite alternative (63 parts,
// 65 uploads of 16 x 16 pixels), and unpacking an 80 KB sprite file beside a plain copy of the
// same bytes. `of_budget` is a parse's time over 50 us, `of_aim` an unpack's time over the
// 200 MB/s aim for its output: plain ratios that the library prints with a seconds suffix;
// below 1 meets the aim.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "qel_core/runtime/presentation.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/sprite_alternative.h"
#include "qel_testkit/window_memory.h"

namespace {

namespace alt = qel_testkit::sprite_alternative;
using qel_core::presentation::sprite_facing;
using qel_core::presentation::unpack_lzss;

constexpr std::uint32_t kHeader = 0x80001000;
constexpr std::uint32_t kParts = 0x80002000;
constexpr std::uint32_t kUploads = 0x80010000;
constexpr std::uint32_t kPixels = 0x80020000;
constexpr std::uint32_t kUploadPixels = 16 * 16;
constexpr double kParseBudgetSeconds = 50e-6;
constexpr double kUnpackAimBytesPerSecond = 200e6;
constexpr std::size_t kSpriteFile = 81'920;

void BM_ParseLargestSpriteAlternative(benchmark::State& state) {
  qel_testkit::WindowMemory memory(qel_core::memory::kRamBase, qel_core::memory::kRamSize);
  bool placed = alt::put_header(memory, kHeader, {0, 100, 200, 63, kParts, 65, kUploads});
  alt::Part part;
  for (std::uint32_t k = 0; k < 4; ++k) part.corners[k] = {k, 0x20100, 0, 0, 0, 256, 0, 1, 2, 3};
  for (std::uint32_t i = 0; i < 63; ++i)
    placed = alt::put_part(memory, kParts + 196 * i, part) && placed;
  for (std::uint32_t i = 0; i < 65; ++i) {
    const alt::Upload upload{kPixels + 2 * kUploadPixels * i,
                             static_cast<std::uint16_t>(16 * (i % 32)),
                             static_cast<std::uint16_t>(256 + 16 * (i / 32)), 16, 16};
    placed = alt::put_upload(memory, kUploads + 12 * i, upload) && placed;
  }
  if (!placed) state.SkipWithError("the record does not fit in memory");
  for (auto _ : state) {
    auto parsed = sprite_facing(memory, kHeader);
    if (!parsed) state.SkipWithError(parsed.error().c_str());
    benchmark::DoNotOptimize(parsed);
  }
  state.counters["of_budget"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kParseBudgetSeconds,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Pixel rows of a sprite sheet: 4-bit colour pairs in runs, as packed sprite files hold them.
std::vector<std::uint8_t> sprite_sheet() {
  std::mt19937 random(80);
  std::vector<std::uint8_t> sheet;
  while (sheet.size() < kSpriteFile) {
    const auto pair = static_cast<std::uint8_t>(random() % 16 | (random() % 16) << 4);
    sheet.insert(sheet.end(), std::min<std::size_t>(1 + random() % 6, kSpriteFile - sheet.size()),
                 pair);
  }
  return sheet;
}

void output_rate(benchmark::State& state) {
  const auto bytes = static_cast<double>(state.iterations()) * kSpriteFile;
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["of_aim"] = benchmark::Counter(
      bytes / kUnpackAimBytesPerSecond, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_UnpackSpriteFile(benchmark::State& state) {
  const std::vector<std::uint8_t> packed = qel_testkit::lzss::pack(sprite_sheet());
  for (auto _ : state) {
    auto unpacked = unpack_lzss(packed, kSpriteFile);
    if (!unpacked) state.SkipWithError("the sheet does not unpack");
    benchmark::DoNotOptimize(unpacked);
  }
  output_rate(state);
}

void BM_CopySpriteFile(benchmark::State& state) {
  const std::vector<std::uint8_t> sheet = sprite_sheet();
  for (auto _ : state) {
    std::vector<std::uint8_t> copy(sheet.begin(), sheet.end());
    benchmark::DoNotOptimize(copy);
  }
  output_rate(state);
}

BENCHMARK(BM_ParseLargestSpriteAlternative);
BENCHMARK(BM_UnpackSpriteFile);
BENCHMARK(BM_CopySpriteFile);

}  // namespace
