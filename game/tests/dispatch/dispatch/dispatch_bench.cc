// Cost of one dispatched call in the translated module: a plain row, a row with a 32-byte
// check, and the worst row of several candidates (the third of three checks matches). Each
// benchmark iteration makes kCalls calls inside the module, so the host's entry cost is shared.
#include <benchmark/benchmark.h>

#include <cstring>

#include "dispatch_map_reader.h"
#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/scripted_imports.h"

namespace {

using namespace qel_dispatch_test;

constexpr std::uint32_t kCalls = 1000;

void run(benchmark::State& state, int dispatcher, std::uint32_t address, std::size_t candidate) {
  auto map =
      read_dispatch_map(QEL_DISPATCH_MAP_FILE, QEL_DISPATCH_STUB_NAMES, QEL_DISPATCH_DIGEST_GROUPS);
  if (!map) {
    state.SkipWithError(map.error().c_str());
    return;
  }
  auto module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  module.set_handler(&imports);
  std::uint8_t* memory = module.memory().base();
  const Row* row = map->find(dispatcher, address);
  // Every candidate expects its own code; the chosen one's is in memory.
  for (std::size_t k = 0; k < row->candidates.size(); ++k) {
    const Candidate& c = row->candidates[k];
    if (!c.length) continue;
    std::uint8_t bytes[32];
    for (std::uint32_t i = 0; i < c.length; ++i) bytes[i] = static_cast<std::uint8_t>(k * 37 + i);
    if (k == candidate) std::memcpy(memory + address, bytes, c.length);
    const auto entry = qel_dispatch_test::known_digest_entry(fnv1a64(bytes, c.length));
    std::memcpy(memory + qel_dispatch_test::digest_entry(map->groups.at(c.group)), entry.data(),
                entry.size());
  }
  if (!qel_testkit::call_test(module, 200 + dispatcher, address, 1, 5)) {
    state.SkipWithError("the row does not dispatch");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(qel_testkit::bench_call(module, 200 + dispatcher, address, kCalls, 5));
  }
  // Seconds per dispatched call (printed with an SI prefix: n = nanoseconds).
  state.counters["per_call"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kCalls,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlainRow(benchmark::State& state) { run(state, 11, 0x80022DF4, 0); }
void BM_CheckedRow32(benchmark::State& state) { run(state, 11, 0x800B3358, 0); }
void BM_ThirdOfThreeCandidates(benchmark::State& state) { run(state, 14, 0x801FC000, 2); }

BENCHMARK(BM_PlainRow);
BENCHMARK(BM_CheckedRow32);
BENCHMARK(BM_ThirdOfThreeCandidates);

}  // namespace
