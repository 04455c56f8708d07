// One processed bout frame of two computer fighters mid-fight with the arena view building its
// packets (aim: 15% of a console frame, 2.5 ms; as in the view suite's benchmark, the order table
// is not drawn), the bout update alone (aim: 5%, 833 us), and an empty entry for the call's own
// cost, reported as shares of the console's frame at 60 a second and of each aim. The bout is the
// replay tests': the kit's two fighters set up from their files (their textures through the real
// GPU device), on a kit stage with its ground looks, colours and draw table, the round start, then
// 400 frames into the fight; every 1,000 frames the fight is put back to that point (outside the
// timing), so that it never reaches its end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "arena/global_addresses.h"
#include "arena_kit_view.h"

namespace {

using namespace arena_rounds_test;

constexpr double kConsoleFrameNs = 1e9 / 60;
constexpr u32 kRam = 0x80000000, kRamBytes = 0x200000;

class MidFight : public KitView {
 public:
  MidFight() {
    SetUp();
    if (!lay_view()) std::abort();
    set(g::arena_mode_match_kind, 3);
    set_byte(kComputerFirst, 1);
    set_byte(kComputerSecond, 1);
    set_byte(kLevel, 2);
    round_start();
    for (u32 f = 0; f < 400; ++f) call(kViewFrame);
    if (HasFailure()) std::abort();  // a frame that stopped is no frame to time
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

// The time of one iteration as a share of the console's frame and of the aim's share.
void report(benchmark::State& state, double aim_share) {
  const double per_second = static_cast<double>(state.iterations()) * kConsoleFrameNs / 1e9;
  const auto share = benchmark::Counter::kIsRate | benchmark::Counter::kInvert;
  state.counters["share_of_console_frame"] = benchmark::Counter(per_second, share);
  if (aim_share > 0) {
    state.counters["share_of_aim"] = benchmark::Counter(per_second * aim_share, share);
  }
}

// A mid-fight frame, put back to the fight's point every 1,000 frames outside the timing.
void run_mid_fight(benchmark::State& state, u32 entry) {
  MidFight& w = world();
  w.restore();
  u32 frames = 0;
  for (auto _ : state) {
    w.step(entry);
    if (++frames == 1000) {
      state.PauseTiming();
      w.restore();
      frames = 0;
      state.ResumeTiming();
    }
  }
  if (w.HasFailure()) state.SkipWithError("a frame stopped");
}

void BM_BoutFrameWithViewMidFight(benchmark::State& state) {
  run_mid_fight(state, kViewFrame);
  report(state, 0.15);
}
BENCHMARK(BM_BoutFrameWithViewMidFight)->Unit(benchmark::kMicrosecond);

void BM_BoutUpdateMidFight(benchmark::State& state) {
  run_mid_fight(state, kBoutUpdate);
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
