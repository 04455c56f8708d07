// The status countdown and the end-of-turn drain of all eleven slots inside the translated
// module, beside an empty call into it; against the console's 16.7 ms frame, with an aim of
// 1/5000 of it (3.3 us). Every slot carries timed statuses; the drains find every actor down
// but slot 0, which has no sprite, so no frame is waited.
#include <benchmark/benchmark.h>

#include <cstring>

#include "battle/global_addresses.h"
#include "battle_upkeep_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/console_memory.h"

namespace {

using namespace battle_upkeep_test;
using u32 = std::uint32_t;

constexpr u32 kNothing = 0xFFFF;
constexpr u32 kTurnQueue = game_globals::battle_turn_queue,
              kSlotBitsTable = game_globals::battle_slot_bits,
              kWork = game_globals::battle_area + 36408;
constexpr u32 kTurnState = game_globals::battle_turn_state;

struct Quiet final : qel_core::module::ImportHandler {
  qel_core::module::ImportResult import(const qel_core::module::ImportCall&,
                                        qel_core::memory::GameMemory&) override {
    return qel_core::module::ImportResult::done();
  }
};

struct Battle {
  Battle() {
    module.set_handler(&quiet);
    std::uint8_t* m = module.memory().base();
    for (u32 s = 0; s < 16; ++s) console_memory::set_half(m, kSlotBitsTable + 2 * s, 1u << s);
    console_memory::set_word(m, kTurnState, kTurnStateBlock);
    for (u32 s = 0; s < 11; ++s) {
      m[kTurnQueue + s] = 1;
      const u32 r = kWork + 368 * s;
      console_memory::set_half(m, r + 78, 400);
      console_memory::set_half(m, r + 124, s == 0 ? 0x1800 : 0x9000);  // drain on slot 0 only
      console_memory::set_half(m, r + 132, 0xF800);
      console_memory::set_half(m, r + 140, 0x1100);
      m[r + 346] = s % 3 == 2 ? 0x80 : 0;
      console_memory::set_half(m, r + 288, 0x0FB0);
    }
  }
  void call(u32 entry) {
    std::uint8_t* m = module.memory().base();
    // Timers stay high so nothing expires between rounds.
    for (u32 s = 0; s < 11; ++s) std::memset(m + kWork + 368 * s + 348, 200, 16);
    console_memory::set_half(m, kWork + 76, 300);  // slot 0 drains 20 and stays up
    console_memory::set_half(m, kWork + 124, 0x1800);
    console_memory::set_word(m, kLog, 0);
    qel_testkit::bench_call(module, entry);
  }
  Quiet quiet;
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
};

void BM_EmptyCall(benchmark::State& state) {
  Battle b;
  for (auto _ : state) b.call(kNothing);
}
BENCHMARK(BM_EmptyCall);

void BM_CountdownAndDrainElevenSlots(benchmark::State& state) {
  Battle b;
  for (auto _ : state) b.call(kUpkeepAll);
  state.counters["aim_s"] = 16.7e-3 / 5000;
}
BENCHMARK(BM_CountdownAndDrainElevenSlots);

}  // namespace

BENCHMARK_MAIN();
