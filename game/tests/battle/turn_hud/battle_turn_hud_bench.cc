// The mode-1 HUD step inside the translated module (the party panel with three members, every
// panel dirty, then every link of the turn HUD with every list shown), beside an empty call into
// it (aim 1/500 of the console's 16.7 ms frame, 33 us).
#include <benchmark/benchmark.h>

#include <cstring>

#include "battle/global_addresses.h"
#include "battle_turn_hud_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/console_memory.h"

namespace {

using namespace battle_turn_hud_test;
using u32 = std::uint32_t;

constexpr u32 kNothing = 0xFFFF;
constexpr u32 kUi = game_globals::battle_ui, kGraphics = game_globals::battle_graphics,
              kOtWord = game_globals::battle_area + 35924, kOt = 0x8017E000;
constexpr u32 kWorkPointer = game_globals::battle_work_ptr,
              kWork = game_globals::battle_area + 36408,
              kTurnState = game_globals::battle_turn_state;
constexpr u32 kLists = 0x801D0000, kListsPointer = game_globals::battle_hud_primitive_lists,
              kPage = 0x801CB000;
constexpr u32 kArrowsPointer = game_globals::battle_direction_arrows, kArrows = 0x801CA000;
constexpr u32 kGlyphXPointer = game_globals::battle_panel_glyph_x_table, kGlyphX = 0x801C8000,
              kTimers = game_globals::battle_turn_queue + 36;
constexpr u32 kSlotFlags = game_globals::battle_slot_flags, kSlots = game_globals::battle_area + 4;

// Each import is answered as done at once and game memory is left alone, so host work stays out of
// the measured time.
struct Quiet final : qel_core::module::ImportHandler {
  qel_core::module::ImportResult import(const qel_core::module::ImportCall&,
                                        qel_core::memory::GameMemory&) override {
    return qel_core::module::ImportResult::done();
  }
};

struct Step {
  Step() {
    module.set_handler(&quiet);
    // The raw base pointer is taken once and used for every later write, so it holds only while
    // the module's memory stays in place.
    m = module.memory().base();
    std::memset(m + kUiBlock, 0, 268);
    std::memset(m + kGraphicsBlock, 0, 41652);
    std::memset(m + kTurnStateBlock, 0, 760);
    std::memset(m + kLists, 0, 23972);
    set(kUi, kUiBlock), set(kGraphics, kGraphicsBlock), set(kTurnState, kTurnStateBlock);
    set(kOtWord, kOt), set(kOt + 4, kOt & 0x00FFFFFF);
    set(kWorkPointer, kWork), set(kListsPointer, kLists), set(kArrowsPointer, kArrows);
    set(kGlyphXPointer, kGlyphX), set(kGraphicsBlock + 41520, kPage);
    // Slots have 24 entries each and the places restart per slot: entry 30 is slot 1's place 6 and
    // gets 48.
    for (u32 k = 0; k < 72; ++k) console_memory::set_half(m, kGlyphX + 2 * k, 8 * (k % 24));
    for (u32 c = 0; c < 256; ++c) m[kCellParts + c] = 1;
    // Byte 2 of a slot gets 0, 1 or 2. The value 127 there would mark the slot empty and drop its
    // portrait and gauge from the work measured.
    for (u32 s = 0; s < 3; ++s) {
      m[kSlots + 28 * s + 2] = static_cast<std::uint8_t>(s);
      const u32 rec = kWork + 368 * s;
      console_memory::set_half(m, rec + 76, 123), console_memory::set_half(m, rec + 78, 456);
      console_memory::set_half(m, rec + 220, 70), console_memory::set_half(m, rec + 222, 100);
      console_memory::set_word(m, rec + 260, 4321), console_memory::set_word(m, rec + 264, 9999);
      m[kSlotFlags + 8 * s] = 33;
      m[kSlotFlags + 8 * s + 1] = s == 1;
      // The panel mode must agree with the gear flag set above: slots 0 and 2 get mode 1, slot 1
      // gets mode 2.
      m[kGraphicsBlock + 33628 + 484 * s + 481] = static_cast<std::uint8_t>(1 + (s == 1));
      console_memory::set_half(m, kTimers + 2 * s, 100);
      m[kUiBlock + 204 + s] = 1;
      m[kUiBlock + 120 + s] = 4;
    }
    for (u32 k = 0; k < 4; ++k) m[kUiBlock + 116 + k] = 8, m[kArrows + 230 + k] = 1;
    for (u32 b : {175u, 203u, 168u, 198u}) m[kUiBlock + b] = 1;
    m[kUiBlock + 151] = 6, m[kUiBlock + 123] = 6;
    set(kUiBlock + 208, 20), set(kUiBlock + 212, 20);
    for (u32 g = 0; g < 3; ++g) m[kLists + 23936 + g] = 3;
    m[kGraphicsBlock + 25621] = 1;
    m[kUiBlock + 183] = 1;
    for (u32 b : {1641u, 1643u, 1645u, 1647u}) m[kPage + b] = 1;
    m[kPage + 1646] = 8;
  }
  void set(u32 a, u32 v) { console_memory::set_word(m, a, v); }
  void call(u32 entry) { qel_testkit::bench_call(module, entry); }
  // Declared before the module, which was handed its address, so it is destroyed after the module.
  Quiet quiet;
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  std::uint8_t* m = nullptr;
};

void BM_EmptyCall(benchmark::State& state) {
  Step t;
  // Entry 0xFFFF matches no case of the entry switch, so this measures the crossing into the
  // module and back.
  for (auto _ : state) t.call(kNothing);
}
BENCHMARK(BM_EmptyCall);

void BM_TurnHudStep(benchmark::State& state) {
  Step t;
  u32 frame = 0;
  for (auto _ : state) {
    // The entry is emptied before each step. The same primitives are linked in every time, and
    // adding them to the old chain again would close it into a loop.
    t.set(kOt + 4, kOt & 0x00FFFFFF);
    t.set(kLog, 0);
    // The value wraps at 99, below slot 0's length of 100, so that gauge's width does not turn
    // negative.
    t.set(kTimers + 22, frame++ % 100);
    // The panel clears a dirty byte once it has rebuilt the numbers, so without this just the
    // first pass would pay for the rebuild.
    for (u32 s = 0; s < 3; ++s) t.m[kUiBlock + 124 + s] = 1;
    t.call(kTurnHudStep);
  }
  // About 33.4 microseconds, reported beside the result and not enforced.
  state.counters["aim_s"] = 16.7e-3 / 500;
}
BENCHMARK(BM_TurnHudStep);

}  // namespace

BENCHMARK_MAIN();
