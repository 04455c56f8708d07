// The terrain's reads end to end on the host: a reset's 81 blocks and an edge's 9 read through
// the real CD drive device with fast disc access on, against the real drive's 150 sectors a
// second at double speed; and the grid update with its edge loading in the module, per crossing.
#include <benchmark/benchmark.h>

#include "worldmap_disc.h"

namespace worldmap_stream_bench {
namespace {

using namespace worldmap_disc_test;

constexpr double kDriveSectorsPerSecond = 150;

struct BenchWorld {
  BenchWorld() {
    if (auto started = world.start(); !started) error = started.error();
    world.disc.host.cd.fast_disc = true;
  }
  bool crossing_read() {
    const auto crossed = world.move(kSpan, 0);
    return crossed && *crossed == 8 && world.drain();
  }
  WorldDisc world;
  std::string error;
};

void report(benchmark::State& state, double sectors_each) {
  const double sectors = static_cast<double>(state.iterations()) * sectors_each;
  state.counters["sectors_per_second"] = benchmark::Counter(sectors, benchmark::Counter::kIsRate);
  state.counters["times_the_drive"] =
      benchmark::Counter(sectors / kDriveSectorsPerSecond, benchmark::Counter::kIsRate);
}

// The blocks released, the reset at the start of an area, every list read.
void BM_ResetRead(benchmark::State& state) {
  BenchWorld b;
  if (!b.error.empty()) return state.SkipWithError(b.error.c_str());
  b.world.set_vector(L::kPlayerPosition, 5000 * 4096, 0, 300 * 4096);
  for (auto _ : state) {
    if (!b.world.disc.run(kResetAndDrain)) return state.SkipWithError("the reset's reads failed");
  }
  const auto held = b.world.check_buffers();
  if (held.count != 81 || !held.wrong.empty())
    return state.SkipWithError("the blocks arrived otherwise");
  report(state, 81);
}
BENCHMARK(BM_ResetRead)->Unit(benchmark::kMillisecond);

// A camera move across a column edge and its nine blocks read.
void BM_EdgeRead(benchmark::State& state) {
  BenchWorld b;
  if (!b.error.empty()) return state.SkipWithError(b.error.c_str());
  if (!b.world.reset(kSpan / 2, kSpan / 2) || !b.world.drain())
    return state.SkipWithError("no reset");
  for (auto _ : state) {
    if (!b.crossing_read()) return state.SkipWithError("the crossing's reads failed");
  }
  const auto held = b.world.check_buffers();
  if (held.count != 81 || !held.wrong.empty())
    return state.SkipWithError("the blocks arrived otherwise");
  report(state, 9);
}
BENCHMARK(BM_EdgeRead)->Unit(benchmark::kMicrosecond);

// The crossing's grid update, release and edge list in the module; its reads untimed.
void BM_GridCrossing(benchmark::State& state) {
  BenchWorld b;
  if (!b.error.empty()) return state.SkipWithError(b.error.c_str());
  if (!b.world.reset(kSpan / 2, kSpan / 2) || !b.world.drain())
    return state.SkipWithError("no reset");
  for (auto _ : state) {
    const auto crossed = b.world.move(kSpan, 0);
    state.PauseTiming();
    const bool read = crossed && *crossed == 8 && b.world.drain();
    state.ResumeTiming();
    if (!read) return state.SkipWithError("the crossing failed");
  }
}
BENCHMARK(BM_GridCrossing)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace worldmap_stream_bench
