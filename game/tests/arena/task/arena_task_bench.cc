// The arena task's set-up from its first instruction to its first yield on the kit's synthetic
// arena (files 0 to 4 staged in memory, so no disc time; the texture bank's uploads through the
// real GPU device), beside an empty entry of the same module (aim: 10 console frames, 166,833 us).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "arena_task_fixture.h"
#include "qel_testkit/bench_call.h"

namespace arena_task_test {
namespace {

void BM_TaskSetUp(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto w = std::make_unique<TaskWorld>();
    w->lay();
    state.ResumeTiming();
    // Up to its first suspension, the set-up's yield.
    qel_testkit::bench_call(w->module, kRunTask, 0, 0, 0, qel_testkit::BenchEnd::Suspended);
    state.PauseTiming();
    if (w->word(g::arena_select_portrait_slots) == 0) std::abort();
    w.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TaskSetUp)->Unit(benchmark::kMicrosecond)->Iterations(30);

void BM_EmptyEntry(benchmark::State& state) {
  TaskWorld w;
  w.lay();
  for (auto _ : state) {
    if (qel_testkit::bench_call(w.module, 0x7FFF) != 0xFFFFFFFFu) std::abort();
  }
}
BENCHMARK(BM_EmptyEntry)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace arena_task_test

BENCHMARK_MAIN();
