// One processed bout frame of two computer fighters mid-fight (the bout update alone; aim: 5% of
// a console frame, 833 us), beside an empty entry for the call's own cost, reported as shares of
// the console's frame at 60 a second. The bout is the replay tests': the kit's two fighters set
// up from their files, the round start, then 400 frames into the fight; every 1,000 frames the
// fight is put back to that point (outside the timing), so that it never reaches its end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "arena_kit_fixture.h"

namespace {

using namespace arena_rounds_test;

constexpr double kConsoleFrameNs = 1e9 / 60;
constexpr u32 kRam = 0x80000000, kRamBytes = 0x200000;

class MidFight : public KitRounds {
 public:
  MidFight() {
    SetUp();
    set(g::arena_mode_match_kind, 3);
    set_byte(kComputerFirst, 1);
    set_byte(kComputerSecond, 1);
    set_byte(kLevel, 2);
    round_start();
    for (u32 f = 0; f < 400; ++f) call(kBoutUpdate);
    std::fprintf(stderr, "mid-fight: running %u, round over %u, hit points %d and %d, %d apart\n",
                 byte(g::arena_bout_running), word(g::arena_bout_round_over),
                 shalf(kActor + actor::hp), shalf(kOther + actor::hp),
                 sword(g::arena_bout_pair_flat_distance));
    snapshot.assign(memory + kRam, memory + kRam + kRamBytes);
  }
  void restore() { std::memcpy(memory + kRam, snapshot.data(), kRamBytes); }
  u32 step(u32 entry) { return call(entry); }
  void TestBody() override {}

 private:
  std::vector<u8> snapshot;
};

MidFight& world() {
  static MidFight w;
  return w;
}

// The time of one iteration as a share of the console's frame.
void report(benchmark::State& state, double aim_share) {
  state.counters["share_of_console_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kConsoleFrameNs / 1e9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["aim_share"] = aim_share;
}

void BM_BoutUpdateMidFight(benchmark::State& state) {
  MidFight& w = world();
  w.restore();
  u32 frames = 0;
  for (auto _ : state) {
    w.step(kBoutUpdate);
    if (++frames == 1000) {
      state.PauseTiming();
      w.restore();
      frames = 0;
      state.ResumeTiming();
    }
  }
  report(state, 0.05);
}
BENCHMARK(BM_BoutUpdateMidFight)->Unit(benchmark::kMicrosecond);

void BM_EmptyEntry(benchmark::State& state) {
  MidFight& w = world();
  for (auto _ : state) w.step(arena_fighting_test::kNothing);
  report(state, 0);
}
BENCHMARK(BM_EmptyEntry)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
