// The heaviest host frame of a party attack turn in the translated module, booted by the real
// runtime: the member's turn through the pad (ring moves, the attack page, a 1-point strike
// with its commit and resolution, the end key and the played action), its longest frame timed,
// against the console's 16.7 ms frame with an aim of 1/50 of it (334 us); beside it an idle
// battle frame of the same battle between turns. Each run boots afresh, outside the timing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "battle_turns_run_fixture.h"

namespace {

using battle_loads_test::TurnsRun;

constexpr double kConsoleFrame = 16.7e-3;
constexpr double kAim = kConsoleFrame / 50;

// The booted battle, outside any test: failures land in the test library's ad hoc result.
class Battle : public TurnsRun {
 public:
  void TestBody() override {}
  bool ready() {
    start();
    if (HasFailure()) return false;
    // The enemy's turn first, so that the member has its default target.
    turn(battle_loads_test::kEnemy);
    return !HasFailure();
  }
  // Battle frames between commands from now on.
  void idle_between_commands() { set(battle_loads_test::kIdleFrames, 1); }
  // One host frame's time, or a negative one when the frame stopped the game.
  double timed_frame() {
    const auto begin = std::chrono::steady_clock::now();
    const auto frame = runtime().run_frame();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
    return frame ? took.count() : -1;
  }
};

void report(benchmark::State& state, double each, bool aimed) {
  state.counters["us_per_frame"] = each * 1e6;
  state.counters["share_of_console_frame"] = each / kConsoleFrame;
  if (aimed) state.counters["share_of_aim"] = each / kAim;
}

void BM_HeaviestFrameOfAPartyAttackTurn(benchmark::State& state) {
  double total = 0;
  for (auto _ : state) {
    auto battle = std::make_unique<Battle>();
    if (!battle->ready()) {
      state.SkipWithError("the battle did not start");
      return;
    }
    battle->longest_frame = 0;
    if (battle->member_turn_by_pads() != 5 || battle->HasFailure()) {
      state.SkipWithError("the member's turn did not run to its end");
      return;
    }
    state.SetIterationTime(battle->longest_frame);
    total += battle->longest_frame;
  }
  report(state, total / static_cast<double>(state.iterations()), true);
}

void BM_IdleBattleFrame(benchmark::State& state) {
  auto battle = std::make_unique<Battle>();
  if (!battle->ready()) {
    state.SkipWithError("the battle did not start");
    return;
  }
  battle->idle_between_commands();
  double total = 0;
  for (auto _ : state) {
    const double took = battle->timed_frame();
    if (took < 0) {
      state.SkipWithError("the frame stopped the game");
      return;
    }
    state.SetIterationTime(took);
    total += took;
  }
  report(state, total / static_cast<double>(state.iterations()), false);
}

}  // namespace

BENCHMARK(BM_HeaviestFrameOfAPartyAttackTurn)->UseManualTime()->Iterations(20);
BENCHMARK(BM_IdleBattleFrame)->UseManualTime();
BENCHMARK_MAIN();
