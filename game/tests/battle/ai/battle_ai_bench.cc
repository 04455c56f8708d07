// A 200-instruction enemy AI script (50 rules of a condition, a byte sum, a lowest-HP pick and
// a targets write) run to its end inside the translated module, beside an empty call into it;
// against the console's 16.7 ms frame, with an aim of 1/500 of it (33 us).
#include <benchmark/benchmark.h>

#include <cstring>

#include "battle/global_addresses.h"
#include "battle_ai_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/console_memory.h"

namespace {

using namespace battle_ai_test;
using u32 = std::uint32_t;
using u8 = std::uint8_t;

constexpr u32 kNothing = 0xFFFF;
constexpr u32 kTurnQueue = game_globals::battle_turn_queue,
              kSlotBitsTable = game_globals::battle_slot_bits,
              kWork = game_globals::battle_area + 36408;
constexpr u32 kRules = 50;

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
    for (u32 s = 0; s < 11; ++s) {
      m[kTurnQueue + s] = 1;
      console_memory::set_half(m, kWork + 368 * s + 76, static_cast<std::uint16_t>(900 - 37 * s));
    }
    const u8 rule[][4] = {{0x83, 1, 200, 0}, {8, 2, 1, 0}, {71, 3, 0, 0}, {82, 6, 3, 0}};
    u32 a = kScript;
    for (u32 r = 0; r < kRules; ++r) {
      for (const auto& ins : rule) {
        std::memcpy(m + a, ins, 4);
        a += 4;
      }
    }
    const u8 end[4] = {0xFF, 0, 0, 0};
    std::memcpy(m + a, end, 4);
  }
  void call(u32 entry, u32 a = 0, u32 b = 0) {
    std::uint8_t* m = module.memory().base();
    console_memory::set_word(m, kArgs, a);
    console_memory::set_word(m, kArgs + 4, b);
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

void BM_Script200(benchmark::State& state) {
  Battle b;
  for (auto _ : state) b.call(kRunMany, 0, 1);
  state.counters["aim_s"] = 16.7e-3 / 500;
}
BENCHMARK(BM_Script200);

}  // namespace

BENCHMARK_MAIN();
