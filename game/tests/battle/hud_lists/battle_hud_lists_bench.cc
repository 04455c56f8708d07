// One battle frame's panel build, stepped line and HUD lists inside the translated module, and
// one gear HUD show (its frame waits the doubles' empty ones), beside an empty call into it (aim
// 1% of the console's 16.7 ms frame, 167 us, for the frame and the show together).
#include <benchmark/benchmark.h>

#include <cstring>

#include "battle/global_addresses.h"
#include "battle_hud_lists_ids.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/console_memory.h"

namespace {

using namespace battle_hud_lists_test;
using u32 = std::uint32_t;

constexpr u32 kNothing = 0xFFFF;
constexpr u32 kUi = game_globals::battle_ui, kGraphics = game_globals::battle_graphics,
              kOtWord = game_globals::battle_area + 35924, kOt = 0x8017E000;
constexpr u32 kWorkPointer = game_globals::battle_work_ptr,
              kWork = game_globals::battle_area + 36408,
              kTurnState = game_globals::battle_turn_state;
constexpr u32 kFlagBits = game_globals::battle_flag_bits,
              kGameFlags = game_globals::game_data + 8886,
              kEndPoints = game_globals::battle_stepped_line_end_points;
constexpr u32 kEnded = game_globals::battle_stepped_line_ended;

// Answers each import as done without doing any work, so the timings hold the module's own code
// and the cost of crossing over.
struct Quiet final : qel_core::module::ImportHandler {
  qel_core::module::ImportResult import(const qel_core::module::ImportCall&,
                                        qel_core::memory::GameMemory&) override {
    return qel_core::module::ImportResult::done();
  }
};

// Three party slots at their panels, the lists of a gear's turn shown, the marker resting.
struct Turn {
  // The handler must be set and the memory base fetched before anything is written or called. The
  // closing show builds the gear's lists, which the frame benchmark then has to draw.
  Turn() {
    module.set_handler(&quiet);
    m = module.memory().base();
    std::memset(m + kUiBlock, 0, 268);
    std::memset(m + kGraphicsBlock, 0, 41652);
    std::memset(m + kTurnStateBlock, 0, 760);
    set(kUi, kUiBlock), set(kGraphics, kGraphicsBlock), set(kTurnState, kTurnStateBlock);
    set(kOtWord, kOt), set(kOt + 4, kOt & 0x00FFFFFF);
    set(kWorkPointer, kWork);
    // Fills the table with one bit per entry from the top down: entry 0 is 0x8000 and entry 15 is
    // 1.
    for (u32 n = 0; n < 16; ++n) console_memory::set_half(m, kFlagBits + 2 * n, 0x8000 >> n);
    console_memory::set_half(m, kGameFlags, 0x4000);
    // Gives each cell one part, so a draw costs the same whichever cell it asks for.
    for (u32 c = 0; c < 256; ++c) m[kCellParts + c] = 1;
    for (u32 i = 0; i < 10; ++i) set(kEndPoints + 4 * i, 40 + 23 * i);
    m[kEnded] = 1;
    // Slot 1's combatant starts 368 bytes into the work area and its gear 164 bytes further on.
    const u32 gear = kWork + 368 + 164;
    console_memory::set_half(m, gear + 56, 321), console_memory::set_half(m, gear + 58, 999);
    m[gear + 60] = 40, m[gear + 63] = 3, m[gear + 152] = 12, m[gear + 153] = 45;
    console_memory::set_word(m, gear + 96, 500), console_memory::set_word(m, gear + 100, 1000);
    // Level 2 neither starts a booster nor counts one down, so repeated shows do the same work.
    m[kWork + 368 + 328] = 2;
    call(kGearShow, {1});
  }
  void set(u32 a, u32 v) { console_memory::set_word(m, a, v); }
  // Arguments go into consecutive words at kArgs before the entry runs; a call without any leaves
  // the earlier words as they are.
  void call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 k = 0;
    for (const u32 a : args) set(kArgs + 4 * k++, a);
    qel_testkit::bench_call(module, entry);
  }
  // Declared before the module so that it is destroyed after it, since the module is given a
  // pointer to this handler.
  Quiet quiet;
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  std::uint8_t* m = nullptr;
};

// The baseline: the cost of entering and leaving the module, to be set against the other two
// timings.
void BM_EmptyCall(benchmark::State& state) {
  Turn t;
  for (auto _ : state) t.call(kNothing);
}
BENCHMARK(BM_EmptyCall);

void BM_ListsFrame(benchmark::State& state) {
  Turn t;
  for (auto _ : state) {
    // Puts the table entry back to its starting value, so no iteration builds on the one before.
    t.set(kOt + 4, kOt & 0x00FFFFFF);
    // The two bytes move by 6 and by 1 and wrap at 256, so successive frames are not all built
    // from the same state.
    t.m[kUiBlock + 169] = static_cast<std::uint8_t>(t.m[kUiBlock + 169] + 6);
    t.m[kUiBlock + 171] = static_cast<std::uint8_t>(t.m[kUiBlock + 171] + 1);
    t.call(kListsFrame);
  }
  // 1% of 16.7 ms is 0.000167 s. The counter is printed beside the timing and does not fail a slow
  // run.
  state.counters["aim_s"] = 16.7e-3 * 0.01;
}
BENCHMARK(BM_ListsFrame);

void BM_GearHudShow(benchmark::State& state) {
  Turn t;
  for (auto _ : state) {
    // Without the rewind, repeated blocks would use up the heap area and the allocation double
    // would start returning 0.
    t.set(kHeapNext, 0);
    t.set(kLog, 0);
    t.call(kGearShow, {1});
  }
  state.counters["aim_s"] = 16.7e-3 * 0.01;
}
BENCHMARK(BM_GearHudShow);

}  // namespace

BENCHMARK_MAIN();
