// One battle frame of the loop itself inside the translated module, every other battle part a
// double that does nothing but log, beside an empty call into it: the buffer swap and the table
// cleared, the catch-up measured, the environments put and the empty table of 4,096 entries
// drawn, each wait of a blank answered at once; against the console's 16.7 ms battle frame, with
// an aim of 1/500 of it (33 us). Once through the real GPU device (its clear of the drawing area
// and its walk of the table included), once with a device that only answers ready, which leaves
// the loop's own share. And one turn-mode tick with all eleven slots counting down and one queued
// press read, its key found and its sound asked for, against an aim of 1/2000 of the frame.
#include <benchmark/benchmark.h>

#include <chrono>

#include "battle_frame_ids.h"
#include "qel_core/devices/gpu.h"
#include "qel_game/native.h"
#include "qel_testkit/battle/records.h"
#include "qel_testkit/battle/start.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/hosted_gpu.h"
#include "runtime/global_addresses.h"

namespace {

using namespace battle_frame_test;
using u32 = std::uint32_t;

constexpr double kConsoleFrame = 16.7e-3;
constexpr double kAim = kConsoleFrame / 500;
constexpr double kTickAim = kConsoleFrame / 2000;
constexpr u32 kVblankCount = game_globals::runtime_vblank_count;
constexpr u32 kNothing = 0xFFFF;  // no entry: returns at once

// The host as lean as the runtime's: the GPU imports to the real device (or, for the loop's own
// share, a device that is always ready and draws nothing), a wait of the blank ended by the next
// one, every other import answered 0; nothing recorded.
struct LeanImports final : qel_core::module::ImportHandler {
  qel_core::module::ImportResult import(const qel_core::module::ImportCall& call,
                                        qel_core::memory::GameMemory& memory) override {
    qel_core::devices::DeviceContext context{memory, gpu.interrupts, gpu.error, gpu.cycle};
    if (call.name.starts_with("gpu_")) {
      if (!draws)
        return qel_core::module::ImportResult::done(call.name == "gpu_status" ? kReady : 0);
      const auto r = gpu.gpu.import(call.name.substr(4), call.args, context);
      return r ? qel_core::module::ImportResult::done(*r) : qel_core::module::ImportResult::trap();
    }
    if (call.name == "yield") {
      gpu.run_due_events(memory);
      if (call.arg(0) == 1) {
        const auto blanks = memory.read_u32(kVblankCount);
        (void)memory.write_u32(kVblankCount, blanks.value_or(0) + 1);
      }
    }
    return qel_core::module::ImportResult::done();
  }
  static constexpr u32 kReady = 0x1C000000;  // ready for commands, to send and for transfers
  qel_testkit::HostedGpu gpu;
  bool draws = true;
};

struct Battle {
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  LeanImports imports;
  bool ready = false;

  explicit Battle(bool draws) {
    imports.draws = draws;
    module.set_handler(&imports);
    auto ram = module.memory();
    ready = qel_testkit::battle::prepare_battle(ram, {}).has_value();
  }
  bool call(u32 entry) {
    console_memory::set_word(module.memory().base(), kLog, 0);
    return qel_testkit::fresh_call(module, entry).has_value();
  }
};

namespace kit = qel_testkit::battle;

// Turns running in frame mode 1 with the timers on, the blocks the tick reaches in the module's
// cells, and all eleven slots present and waiting.
bool start_turns(Battle& battle) {
  std::uint8_t* m = battle.module.memory().base();
  console_memory::set_word(m, kit::kWorkPointer, kit::kWork);
  console_memory::set_word(m, kit::kTurnState, kTurnStateBlock);
  console_memory::set_word(m, kit::kUi, kUiBlock);
  console_memory::set_word(m, kit::kGraphics, kGraphicsBlock);
  console_memory::set_word(m, kit::kStateOfEventScript, kEventStateBlock);
  m[kit::kFrameMode] = 1;
  m[kit::kTurnsActive] = 1;
  m[kit::kAtbEnabled] = 1;
  console_memory::set_word(m, kArgs, 0);  // the frame's own tick
  kit::TurnQueue q{};
  for (u32 s = 0; s < 11; ++s) q.present[s] = 1, q.order[s] = static_cast<std::uint8_t>(s);
  auto ram = battle.module.memory();
  return kit::put(ram, kit::kTurnQueue, q).has_value();
}

// Before each tick: every slot's running timer far from 0 again and one press of right queued.
void rewind_turns(Battle& battle) {
  std::uint8_t* m = battle.module.memory().base();
  constexpr u32 kRunning = kit::kTurnQueue + offsetof(kit::TurnQueue, timers) + 2 * 11;
  for (u32 s = 0; s < 11; ++s) console_memory::set_half(m, kRunning + 2 * s, 160);
  console_memory::set_word(m, kPadStates, 1);
  console_memory::set_half(m, kPadStates + 6, 0x2000);
  console_memory::set_word(m, kPadStatesTaken, 0);
}

// After the last tick: each timer one lower, the press taken and read as key 0.
bool ticked(Battle& battle) {
  const std::uint8_t* m = battle.module.memory().base();
  constexpr u32 kRunning = kit::kTurnQueue + offsetof(kit::TurnQueue, timers) + 2 * 11;
  for (u32 s = 0; s < 11; ++s) {
    if (console_memory::half(m, kRunning + 2 * s) != 159) return false;
  }
  return console_memory::word(m, kPadStatesTaken) == 1 && m[kit::kPressedKey] == 0;
}

void run(benchmark::State& state, u32 entry, bool draws, double aim = kAim,
         void (*before_each)(Battle&) = nullptr, bool (*verify)(Battle&) = nullptr) {
  Battle battle(draws);
  if (!battle.ready || (before_each != nullptr && !start_turns(battle))) {
    state.SkipWithError("the battle did not set up");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (before_each != nullptr) before_each(battle);
    if (!battle.call(entry)) {
      state.SkipWithError("the call did not run to its end");
      return;
    }
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (verify != nullptr && !verify(battle)) {
    state.SkipWithError("the tick did not do its work");
    return;
  }
  const double each = took.count() / double(state.iterations());
  state.counters["us_per_call"] = each * 1e6;
  state.counters["share_of_console_frame"] = each / kConsoleFrame;
  if (entry != kNothing) state.counters["share_of_aim"] = each / aim;
}

void BM_EmptyCall(benchmark::State& state) { run(state, kNothing, true); }
// The frame's drawing done by the device: the clear of the drawing area and the table's walk.
void BM_BattleFrame(benchmark::State& state) { run(state, kRunFrame, true); }
// The loop's own share: the device answers ready and draws nothing.
void BM_BattleFrameLoop(benchmark::State& state) { run(state, kRunFrame, false); }
// The empty call with the same rewinding of the turns before each, and the turn-mode tick.
void BM_EmptyCallRewound(benchmark::State& state) {
  run(state, kNothing, false, kTickAim, rewind_turns);
}
void BM_TurnTick(benchmark::State& state) {
  run(state, kTick, false, kTickAim, rewind_turns, ticked);
}

}  // namespace

BENCHMARK(BM_EmptyCall);
BENCHMARK(BM_BattleFrame);
BENCHMARK(BM_BattleFrameLoop);
BENCHMARK(BM_EmptyCallRewound);
BENCHMARK(BM_TurnTick);
BENCHMARK_MAIN();
