// The battle frame with every slot taken, on the real runtime and devices, booted from the
// battle kit's disc (three members, eight enemies): the first member's turn at the ring, the
// attack page open; then the frames of its action, each timed: square strikes for one point (the
// walk on and the strike play, the HUD up), cross ends the attack and the member walks home.
// Each host frame (the work between two vertical blanks) is shared out by the stage clock
// (battle_stage_clock.h) over the battle frame's stages, the interrupts, the GPU device's
// drawing and the host; the program is the game program built with the battle frame's stage
// marks. Against the console's 16.7 ms frame, with an aim for the game's work of 1/50 of it
// (334 us): the frames' mean, the heaviest frame apart, and the device's drawing of the same
// frames beside them. Beside it the same frames with no clock in front of the runtime, whose
// host time shows what the clock itself costs. Each run boots afresh, outside the timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_full_run.h"
#include "battle_stage_clock.h"
#include "sprite/global_addresses.h"

namespace {

using namespace battle_full_run;
using battle_stage_clock::Frame;
using battle_stage_clock::kShareNames;
using battle_stage_clock::kShares;

constexpr double kConsoleFrame = 16.7e-3;
constexpr double kAim = kConsoleFrame / 50;
constexpr u32 kFrameNesting = game_globals::battle_frame_nesting;  // s32
constexpr u32 kFrameSkip = game_globals::sprite_frame_skip;        // s32
constexpr u32 kStriker = 2;                                        // the fastest member's slot
constexpr int kMostFrames = 600;

double load_average() {
  std::ifstream in("/proc/loadavg");
  double one = 0;
  in >> one;
  return one;
}

// A booted battle at the first member's attack page.
class Action {
 public:
  std::expected<void, std::string> ready() {
    if (auto started = full.start(QEL_BATTLE_FULL_RUN_DESCRIPTION); !started) return started;
    if (auto ring = full.steps.run_to_ring(); !ring) return ring;
    auto page = full.steps.press(kPadCircle);
    if (!page) return std::unexpected(page.error());
    if (!page->attack) return std::unexpected("circle did not open the attack page");
    if (actor() != kStriker) return std::unexpected("the turn is not the striker's");
    return {};
  }

  // The action's host frames, each through `frame` (which runs one host frame): square held,
  // released, cross held, and frames until the turn has passed on. The strike must land on one
  // enemy, the HUD up throughout the strike's frames.
  template <class RunFrame>
  std::expected<void, std::string> play(RunFrame frame) {
    auto& pad = full.run.runtime().services().pads.ports[0].buttons;
    const auto step = [&](std::uint16_t buttons) -> std::expected<void, std::string> {
      pad = buttons;
      if (auto ran = frame(); !ran) return ran;
      full.run.runtime().services().devices.spu->take_output(audio_);
      audio_.clear();
      return {};
    };
    for (int k = 0; k < kPressFrames; ++k) {
      if (auto ran = step(k < kHeldFrames ? kPadSquare : 0); !ran) return ran;
      if (!full.hud_up()) return std::unexpected("the HUD went down during the strike");
    }
    for (int k = 0; k < kHeldFrames; ++k) {
      if (auto ran = step(kPadCross); !ran) return ran;
    }
    for (int n = 0; actor() == kStriker; ++n) {
      if (n == kMostFrames) return std::unexpected("the member's turn never ended");
      if (auto ran = step(0); !ran) return ran;
    }
    u32 hurt = 0;
    for (u32 s = kMembers; s < kSlots; ++s) hurt += full.steps.hp(s) < 400 ? 1 : 0;
    if (hurt != 1) return std::unexpected("the strike did not land on one enemy");
    return {};
  }

  std::uint8_t actor() {
    const u32 turn_state = full.run.word(bk::kTurnState);
    return turn_state != 0 ? full.run.byte(turn_state + offsetof(bk::TurnState, actorSlot)) : 0xFF;
  }

  FullRun full;

 private:
  std::vector<std::int16_t> audio_;
};

struct Totals {
  std::vector<Frame> frames;
  std::vector<Frame> heaviest;    // each run's
  std::size_t last_heaviest = 0;  // the last run's heaviest frame, counted from the square press
  std::uint64_t unordered = 0;
};

void report_shares(benchmark::State& state, const Totals& t) {
  const auto n = static_cast<double>(std::max<std::size_t>(t.frames.size(), 1));
  Frame mean;
  double game = 0, wall = 0, imports = 0;
  for (const Frame& f : t.frames) {
    for (unsigned s = 0; s < kShares; ++s) mean.seconds[s] += f.seconds[s] / n;
    game += f.game() / n;
    wall += f.wall / n;
    imports += f.imports / n;
  }
  double heaviest = 0, heaviest_drawing = 0, others = 0;
  const auto h = static_cast<double>(std::max<std::size_t>(t.heaviest.size(), 1));
  for (const Frame& f : t.heaviest) {
    heaviest += f.game() / h;
    heaviest_drawing += f.seconds[battle_stage_clock::kRasteriser] / h;
  }
  // The other frames' mean: all frames' time less the heaviest ones'.
  const double rest = n - static_cast<double>(t.heaviest.size());
  if (rest > 0) others = (game * n - heaviest * h) / rest;
  for (unsigned s = 0; s < kShares; ++s) {
    state.counters[std::string(kShareNames[s]) + "_us"] = 1e6 * mean.seconds[s];
  }
  const double drawing = mean.seconds[battle_stage_clock::kRasteriser];
  state.counters["game_us"] = 1e6 * game;
  state.counters["game_of_console_frame"] = game / kConsoleFrame;
  state.counters["game_of_aim"] = game / kAim;
  state.counters["heaviest_game_us"] = 1e6 * heaviest;
  state.counters["heaviest_of_aim"] = heaviest / kAim;
  state.counters["others_game_us"] = 1e6 * others;
  state.counters["others_of_aim"] = others / kAim;
  state.counters["rasteriser_of_console_frame"] = drawing / kConsoleFrame;
  state.counters["heaviest_rasteriser_us"] = 1e6 * heaviest_drawing;
  state.counters["host_frame_us"] = 1e6 * wall;
  state.counters["frames_per_run"] = n / h;
  state.counters["imports_per_frame"] = imports;
  state.counters["unordered_marks"] = static_cast<double>(t.unordered);
  state.counters["load_average"] = load_average();
  // The heaviest frame of the last run, share by share.
  if (!t.heaviest.empty()) {
    std::fprintf(stderr,
                 "the heaviest frame of the last run (host frame %zu of %zu from the "
                 "square press), us, the mean frame beside it:\n",
                 t.last_heaviest, t.frames.size() / t.heaviest.size());
    for (unsigned s = 0; s < kShares; ++s) {
      std::fprintf(stderr, "  %-18s %9.1f %9.1f\n", std::string(kShareNames[s]).c_str(),
                   1e6 * t.heaviest.back().seconds[s], 1e6 * mean.seconds[s]);
    }
  }
}

void BM_ActionFrameStages(benchmark::State& state) {
  Totals totals;
  for (auto _ : state) {
    auto action = std::make_unique<Action>();
    if (auto ready = action->ready(); !ready) return state.SkipWithError(ready.error().c_str());
    if (action->full.run.word(kFrameSkip) != 0) return state.SkipWithError("frames are skipped");
    auto& runtime = action->full.run.runtime();
    battle_stage_clock::StageClock<> clock(runtime.services());
    clock.resume_inside(action->full.run.word(kFrameNesting));
    runtime.module().set_handler(&clock);
    std::vector<Frame> frames;
    auto played = action->play([&]() -> std::expected<void, std::string> {
      clock.begin_frame();
      auto ran = runtime.run_frame();
      frames.push_back(clock.end_frame());
      if (!ran) return std::unexpected(ran.error().message());
      return {};
    });
    runtime.module().set_handler(&runtime.services());
    if (!played) return state.SkipWithError(played.error().c_str());
    double game = 0;
    const Frame* heaviest = &frames.front();
    for (const Frame& f : frames) {
      game += f.game();
      totals.unordered += f.unordered;
      if (f.game() > heaviest->game()) heaviest = &f;
    }
    totals.heaviest.push_back(*heaviest);
    totals.last_heaviest = static_cast<std::size_t>(heaviest - frames.data());
    totals.frames.insert(totals.frames.end(), frames.begin(), frames.end());
    state.SetIterationTime(game / static_cast<double>(frames.size()));
  }
  if (totals.unordered != 0) return state.SkipWithError("the stage marks came out of order");
  report_shares(state, totals);
}

// The same frames with the runtime answering the imports itself: each host frame's time.
void BM_ActionFrameUnclocked(benchmark::State& state) {
  double seconds = 0, heaviest = 0;
  std::size_t frames = 0;
  for (auto _ : state) {
    auto action = std::make_unique<Action>();
    if (auto ready = action->ready(); !ready) return state.SkipWithError(ready.error().c_str());
    auto& runtime = action->full.run.runtime();
    double run = 0, most = 0;
    std::size_t count = 0;
    auto played = action->play([&]() -> std::expected<void, std::string> {
      const auto begin = std::chrono::steady_clock::now();
      auto ran = runtime.run_frame();
      const double took =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
      run += took;
      most = std::max(most, took);
      count += 1;
      if (!ran) return std::unexpected(ran.error().message());
      return {};
    });
    if (!played) return state.SkipWithError(played.error().c_str());
    seconds += run;
    heaviest += most;
    frames += count;
    state.SetIterationTime(run / static_cast<double>(count));
  }
  const auto n = static_cast<double>(std::max<std::size_t>(frames, 1));
  const auto runs = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["host_frame_us"] = 1e6 * seconds / n;
  state.counters["host_frame_of_console_frame"] = seconds / n / kConsoleFrame;
  state.counters["heaviest_host_frame_us"] = 1e6 * heaviest / runs;
  state.counters["load_average"] = load_average();
}

}  // namespace

BENCHMARK(BM_ActionFrameStages)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10);
BENCHMARK(BM_ActionFrameUnclocked)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10);
BENCHMARK_MAIN();
