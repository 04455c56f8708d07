// The built-in globals schema: parsing it, side by side with jq reading and writing it back
// ("jq -c ."), and the inspect command's work on game_data (locate, then decode at depth 2)
// against a console frame's budget.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "jq_compact.h"
#include "qel_core/schema/schema.h"
#include "qel_testkit/game_memory/module_memory.h"

namespace {

using qel_core::inspect::Schema;

const std::string& document() {
  static const std::string text = [] {
    std::ifstream in(QEL_SCHEMA_DOCUMENT, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }();
  return text;
}

void BM_SchemaParse(benchmark::State& state) {
  for (auto _ : state) {
    auto schema = Schema::parse(document());
    if (!schema) std::abort();
    benchmark::DoNotOptimize(&*schema);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document().size()));
}
BENCHMARK(BM_SchemaParse)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_JqCompact(benchmark::State& state) {
  qel_core::bench::time_jq_compact(state, QEL_SCHEMA_DOCUMENT, document().size());
}
BENCHMARK(BM_JqCompact)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A console frame is 1/60 s; the counter is the share of it one inspect takes.
void BM_InspectGameDataAtDepth2(benchmark::State& state) {
  const auto schema = Schema::parse(document());
  if (!schema) std::abort();
  qel_testkit::game_memory::ModuleMemory module_memory;
  auto& memory = module_memory.memory();
  for (auto _ : state) {
    const auto at = schema->locate("game_data", memory);
    if (!at) std::abort();
    auto value = schema->decode(*at, memory, 2);
    if (!value) std::abort();
    benchmark::DoNotOptimize(&*value);
  }
  // Time over iterations / 60: one inspect's time in console frames.
  state.counters["frame_share"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / 60,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_InspectGameDataAtDepth2)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
