// A 20 MB document parsed and written back as one compact line, side by side with jq doing the
// same to the same file ("jq -c .").
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "jq_compact.h"
#include "qel_core/json/json.h"

namespace {

using namespace qel_core;

// A lower bound: the record that crosses it is still finished, so the text ends slightly above
// 20,000,000 bytes.
constexpr std::size_t kTarget = 20 * 1000 * 1000;

// Records of the kinds the system writes: numbers, floats, names, nested objects and lists.
std::string document() {
  // The fixed seed repeats the same document from run to run, which keeps timings comparable.
  std::mt19937 random(7);
  std::string text = "[";
  // The doubled backslashes put JSON escapes into the text, so the parser has to decode them and
  // the writer has to produce them again.
  const char* words[] = {"field",     "battle", "window",       "sprite",
                         "caf\u00e9", "\u20ac", "line\\nbreak", "quote\\\"d"};
  for (std::size_t n = 0; text.size() < kTarget; n++) {
    if (n > 0) text += ",";
    text += "{\"id\":" + std::to_string(n) + ",\"name\":\"" + words[random() % 8] + "_" +
            std::to_string(random() % 1000) +
            "\",\"position\":{\"x\":" + std::to_string(static_cast<int>(random() % 2000) - 1000) +
            "." + std::to_string(random() % 1000) + ",\"y\":-" + std::to_string(random() % 500) +
            ".25,\"z\":" + std::to_string(random()) + "},\"flags\":[true,false,null],\"tags\":[";
    for (int k = 0; k < 4; k++)
      text += (k ? ",\"" : "\"") + std::string(words[random() % 8]) + "\"";
    text += "],\"ratio\":1e-3,\"children\":[[],{},{\"a\":[1,2,3]}]}";
  }
  return text + "]";
}

// Holds the document in memory for the parser and as a temporary file for jq, both with the same
// bytes. The file is removed on destruction.
struct Fixture {
  Fixture() : text(document()) {
    char name[] = "/tmp/qel_bench_jsonXXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      std::abort();
    }
    close(fd);
    path = name;
  }
  ~Fixture() { unlink(path.c_str()); }
  std::string text;
  std::string path;
};

// Built on first use and shared by the benchmarks, which ask for it before their timed loops, so
// generation is not measured.
Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_ParseAndWriteBack(benchmark::State& state) {
  const std::string& text = fixture().text;
  std::size_t written = 0;
  for (auto _ : state) {
    auto value = json::parse_value(text);
    if (!value) std::abort();
    const std::string out = json::write_compact(*value);
    written = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  // Throughput counts the input bytes; the size of the compact output is reported apart as a
  // counter.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["written_bytes"] = static_cast<double>(written);
}
BENCHMARK(BM_ParseAndWriteBack)->Unit(benchmark::kMillisecond)->UseRealTime();

// Parses only, so its gap to the benchmark above is the cost of building the generic value and
// writing it.
void BM_ParseDocument(benchmark::State& state) {
  const std::string& text = fixture().text;
  for (auto _ : state) {
    auto d = json::parse(text);
    if (!d) std::abort();
    benchmark::DoNotOptimize(&*d);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JqCompact(benchmark::State& state) {
  const Fixture& f = fixture();
  bench::time_jq_compact(state, f.path, f.text.size());
}
// Real time matters here: jq works in a child process, whose effort this process's own CPU time
// would miss.
BENCHMARK(BM_JqCompact)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
