// The translation package's one-time build at the size of the built-in tables (five languages,
// some 77,000 entries), and the per-frame language switch.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "qel_core/text/locale/package.h"
#include "qel_testkit/game_memory/module_memory.h"

namespace {

namespace locale = qel_core::locale;

// The console's frame rate: the figures read as console frames per call.
constexpr double kConsoleFramesPerSecond = 59.94;

benchmark::Counter console_frames(const benchmark::State& state) {
  return benchmark::Counter(static_cast<double>(state.iterations()) / kConsoleFramesPerSecond,
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

constexpr std::size_t kEntries[5] = {11'000, 16'400, 16'500, 16'600, 16'700};

// Lines like the tables': a label, a key, a sentence with a break, a control and a letter.
struct SizedTables {
  std::vector<std::string> texts;
  locale::Tables tables;

  SizedTables() {
    texts.reserve(5 * 12);
    for (std::size_t k = 0; k < 5; k++) {
      std::vector<std::string> files(12);
      for (std::size_t e = 0; e < kEntries[k]; e++) {
        char head[64];
        const unsigned long long key = (e * 0x9E3779B97F4A7C15ull) ^ (k << 56);
        std::snprintf(head, sizeof head, "f%03zu-%04zu %016llx", e % 1000, e % 10000, key);
        std::string& file = files[e % 12];
        file += head;
        if (e % 5 == 0) {
          std::snprintf(head, sizeof head, "@%016llx", key + 1);
          file += head;
        }
        file += " Le chevalier {name 1} è parti vers le nord.{n}Il reviendra{wait 30} demain!\n";
      }
      for (std::size_t f = 0; f < 12; f++) {
        texts.push_back(std::move(files[f]));
        tables[k].tables.emplace_back(locale::kTableFiles[f], texts.back());
      }
      tables[k].glyphs = "accent grave 0=.#... 1=..#..\nè e grave\n";
    }
  }
};

void BM_BuildPackage(benchmark::State& state) {
  static const SizedTables sized;
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto image = locale::build(sized.tables);
    if (!image) state.SkipWithError(image.error().c_str());
    bytes = image ? image->bytes.size() : 0;
    benchmark::DoNotOptimize(image);
  }
  state.counters["package_bytes"] = static_cast<double>(bytes);
  state.counters["console_frames"] = console_frames(state);
}
BENCHMARK(BM_BuildPackage)->Unit(benchmark::kMillisecond);

void BM_Activate(benchmark::State& state) {
  qel_testkit::game_memory::ModuleMemory memory;
  memory.put_u32(locale::kTextFont, 0x80100000);
  memory.put_u32(0x80100004, 0x81);
  std::uint32_t k = 0;
  for (auto _ : state) {
    auto done = locale::activate(memory.memory(), static_cast<locale::Language>(++k % 6));
    benchmark::DoNotOptimize(done);
  }
  state.counters["console_frames"] = console_frames(state);
}
BENCHMARK(BM_Activate);

}  // namespace
