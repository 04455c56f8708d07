// Both experience rows of three member cards rebuilt, as one tick of the experience counting
// does it, inside the translated module (the glyph builder a double that fills one or two
// entries per digit), beside an empty call into it; against the console's 16.7 ms frame, with an
// aim of 1/1000 of it (16.7 us).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "battle/global_addresses.h"
#include "battle_results_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/console_memory.h"

namespace {

using namespace battle_results_test;
using u32 = std::uint32_t;

constexpr double kConsoleFrame = 16.7e-3;
constexpr double kAim = kConsoleFrame / 1000;
constexpr u32 kNothing = 0xFFFF;
constexpr u32 kWorkPointer = game_globals::battle_work_ptr,
              kMemberCards = game_globals::battle_member_cards,
              kSlots = game_globals::battle_area + 4;
constexpr u32 kExpTotals = 4048, kToCount = 4072, kTwoRows = 5624;

struct Quiet final : qel_core::module::ImportHandler {
  qel_core::module::ImportResult import(const qel_core::module::ImportCall&,
                                        qel_core::memory::GameMemory&) override {
    return qel_core::module::ImportResult::done();
  }
};

// Three members with eight-digit totals and seven-digit counts still to go, second rows shown.
struct Cards {
  Cards() {
    module.set_handler(&quiet);
    std::uint8_t* m = module.memory().base();
    console_memory::set_word(m, kWorkPointer, kWorkBlock);
    for (u32 i = 0; i < 3; ++i) {
      console_memory::set_word(m, kMemberCards + 4 * i, kCardBlocks + kCardBytes * i);
      m[kSlots + 28 * i + 2] = static_cast<std::uint8_t>(i);
      for (u32 pool = 0; pool < 2; ++pool) {
        console_memory::set_word(m, kWorkBlock + kExpTotals + 8 * i + 4 * pool, 12345678 + i);
        console_memory::set_word(m, kWorkBlock + kToCount + 8 * i + 4 * pool, 2345678 + pool);
      }
    }
    m[kCardBlocks + kTwoRows] = 1;
  }
  Quiet quiet;
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
};

void run(benchmark::State& state, u32 entry) {
  Cards cards;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (entry != kNothing) {
      qel_testkit::bench_call(cards.module, kCardTotals);
      qel_testkit::bench_call(cards.module, kCardToCount);
    } else {
      qel_testkit::bench_call(cards.module, kNothing);
    }
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const double each = took.count() / double(state.iterations());
  state.counters["us_per_call"] = each * 1e6;
  state.counters["share_of_console_frame"] = each / kConsoleFrame;
  if (entry != kNothing) state.counters["share_of_aim"] = each / kAim;
}

void BM_EmptyCall(benchmark::State& state) { run(state, kNothing); }
void BM_ExperienceRows(benchmark::State& state) { run(state, kCardTotals); }

}  // namespace

BENCHMARK(BM_EmptyCall);
BENCHMARK(BM_ExperienceRows);
BENCHMARK_MAIN();
