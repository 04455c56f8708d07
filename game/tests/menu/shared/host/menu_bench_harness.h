// The menu benchmarks' timing loop: one call into the translated module per iteration, its
// time per call, and its share of the benchmark's aim.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace menu_bench {

// Runs `call` (true when the call ran to its end) once per iteration of `state`, after checking
// that the benchmark's world is `ready` (`not_ready` says which world did not set up). Reports the
// microseconds per call and, for an `aim` above 0 seconds, the share of it each call takes.
template <class Call>
void time_calls(benchmark::State& state, bool ready, const char* not_ready, Call&& call,
                double aim) {
  if (!ready) {
    state.SkipWithError(not_ready);
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (!call()) {
      state.SkipWithError("the call did not run to its end");
      return;
    }
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const double each = took.count() / double(state.iterations());
  if (aim > 0) state.counters["share_of_aim"] = each / aim;
  state.counters["us_per_call"] = each * 1e6;
}

}  // namespace menu_bench
