// Kernel hot paths inside the translated test module: the poll point and heap churn.
#include <benchmark/benchmark.h>

#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/scripted_imports.h"

namespace {

using qel_testkit::bench_call;

constexpr std::uint32_t kHeapInit = 1;
constexpr std::uint32_t kHeapAlloc = 2;
constexpr std::uint32_t kPolls = 20;
constexpr std::uint32_t kChurn = 45;
constexpr std::uint32_t kPollsPerEntry = 100000;

struct Host {
  Host() {
    module.set_handler(&imports);
    imports.answer("yield", 0);
    imports.answer("missing", 0);
  }
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
};

// Per poll, with the every-65,536th yield answered in place.
void BM_LoopPoll(benchmark::State& state) {
  Host host;
  for (auto _ : state) benchmark::DoNotOptimize(bench_call(host.module, kPolls, kPollsPerEntry));
  state.SetItemsProcessed(state.iterations() * kPollsPerEntry);
}
BENCHMARK(BM_LoopPoll);

// One allocation and its free behind 1,000 live blocks, by policy.
void BM_HeapAllocFree(benchmark::State& state) {
  Host host;
  bench_call(host.module, kHeapInit);
  for (int i = 0; i < 1000; ++i) bench_call(host.module, kHeapAlloc, 16 + (i % 7) * 8, 0);
  constexpr std::uint32_t kPairs = 100;
  const auto policy = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench_call(host.module, kChurn, kPairs, 64, policy));
    host.imports.clear();
  }
  state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_HeapAllocFree)->Arg(0)->Arg(1)->Arg(2);

}  // namespace

BENCHMARK_MAIN();
