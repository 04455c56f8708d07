// The default attack order and four direction searches over eleven slots inside the translated
// module, beside an empty call into it; against the console's 16.7 ms frame, with an aim of
// 1/10,000 of it (1.67 us).
#include <benchmark/benchmark.h>

#include <cstring>

#include "battle/global_addresses.h"
#include "battle_turn_results_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"

namespace {

using namespace battle_turn_results_test;
using u32 = std::uint32_t;

// The entries' switch has no case for this number, so the call goes straight to its final return
// and costs little beyond the crossing and the two argument words.
constexpr u32 kNothing = 0xFFFF;
constexpr u32 kSlots = game_globals::battle_area + 4, kTurnQueue = game_globals::battle_turn_queue,
              kSlotBitsTable = game_globals::battle_slot_bits;
constexpr u32 kWork = game_globals::battle_area + 36408,
              kFormation = game_globals::battle_formation;

struct Quiet final : qel_core::module::ImportHandler {
  qel_core::module::ImportResult import(const qel_core::module::ImportCall&,
                                        qel_core::memory::GameMemory&) override {
    return qel_core::module::ImportResult::done();
  }
};

// Eleven slots on the field in a ring of groups, every enemy reachable.
struct Field {
  // The module gets the address of this object's own handler, so a Field must stay where it was
  // built.
  Field() {
    module.set_handler(&quiet);
    auto ram = module.memory();
    (void)qel_testkit::geometry_tables::install(ram);
    std::uint8_t* m = ram.base();
    std::memset(m + kFormationBlock, 0, 832);
    console_memory::set_word(m, kFormation, kFormationBlock);
    for (u32 s = 0; s < 16; ++s) console_memory::set_half(m, kSlotBitsTable + 2 * s, 1u << s);
    for (u32 s = 0; s < 11; ++s) {
      m[kTurnQueue + s] = 1;
      // Slots 0, 4 and 8 share group 0, and slots 3 and 7 are alone in group 3.
      m[kSlots + 28 * s] = static_cast<std::uint8_t>(s % 4);
      // The remainders scatter the slots without two sharing an x or a z: slot 5 stands at 1500,
      // 1200 and slot 6 at 100, 400.
      console_memory::set_half(m, kSlots + 28 * s + 10, static_cast<std::uint16_t>(300 * s % 1700));
      console_memory::set_half(m, kSlots + 28 * s + 12, static_cast<std::uint16_t>(500 * s % 1300));
      // Hit points fall from 900 for slot 0 to 530 for slot 10, so no two are equal and none is
      // zero.
      console_memory::set_half(m, kWork + 368 * s + 76, static_cast<std::uint16_t>(900 - 37 * s));
    }
  }
  void call(u32 entry, u32 a = 0, u32 b = 0) {
    std::uint8_t* m = module.memory().base();
    console_memory::set_word(m, kArgs, a);
    console_memory::set_word(m, kArgs + 4, b);
    qel_testkit::bench_call(module, entry);
  }
  // Declared before the module so that it is built first and destroyed last; the module's pointer
  // to it then holds for the module's whole life.
  Quiet quiet;
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
};

void BM_EmptyCall(benchmark::State& state) {
  Field f;
  for (auto _ : state) f.call(kNothing);
}
BENCHMARK(BM_EmptyCall);

// One iteration is five calls into the module, so the time holds five crossings; BM_EmptyCall
// gives the cost of one.
void BM_OrderAndFourDirections(benchmark::State& state) {
  Field f;
  for (auto _ : state) {
    f.call(kOrderCandidates, 1);
    for (u32 d = 0; d < 4; ++d) f.call(kFindInDirection, 5, d);
  }
  // A plain figure in seconds, printed beside the measured time; missing it fails nothing.
  state.counters["aim_s"] = 16.7e-3 / 10000;
}
BENCHMARK(BM_OrderAndFourDirections);

}  // namespace

BENCHMARK_MAIN();
