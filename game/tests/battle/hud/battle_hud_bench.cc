// The HUD's frame inside the translated module, beside an empty call into it: the draw pass
// with seven windows and four gauge bars plus eight message lines (aim 0.5% of the console's
// 16.7 ms frame, 83 us), and one window placement; a list page's frame with every part shown, its
// cursor stepped and the arrows rebuilt (aim 1%, 167 us), and the command-name strip's upload
// (the work between its waits, which return at once here); eleven slot rings' updates and draws
// (the object drawer a double that keeps its call, so the figure is the rings' own matrix work;
// aim 0.5%, 83 us).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "battle/global_addresses.h"
#include "battle_hud_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/console_memory.h"
#include "system/global_addresses.h"

namespace {

using namespace battle_hud_test;
using u32 = std::uint32_t;

constexpr u32 kNothing = 0xFFFF;
constexpr u32 kUi = game_globals::battle_ui, kGraphics = game_globals::battle_graphics,
              kFrameMode = game_globals::battle_frame_mode;
constexpr u32 kOtWord = game_globals::battle_area + 35924, kOt = 0x8017E000;
constexpr u32 kGaugeShown = 127, kEntries = game_globals::battle_message_entries, kEntryBytes = 96;

struct Quiet final : qel_core::module::ImportHandler {
  qel_core::module::ImportResult import(const qel_core::module::ImportCall&,
                                        qel_core::memory::GameMemory&) override {
    return qel_core::module::ImportResult::done();
  }
};

// Seven windows placed, four bars and eight message lines shown, in the battle loop's mode.
struct Hud {
  Hud() {
    module.set_handler(&quiet);
    m = module.memory().base();
    std::memset(m + kUiBlock, 0, 268);
    std::memset(m + kGraphicsBlock, 0, 41652);
    console_memory::set_word(m, kUi, kUiBlock);
    console_memory::set_word(m, kGraphics, kGraphicsBlock);
    console_memory::set_word(m, kOtWord, kOt);
    console_memory::set_word(m, kOt, 0x00FFFFFF);
    for (u32 c = 0; c < 256; ++c) m[kCellParts + c] = 1;
    for (u32 s = 0; s < 7; ++s) call(kOpen, {s, 10 + 20 * s, 20 + 10 * s, 120, 60, 0, 0});
    m[kFrameMode] = 1;
    for (u32 k = 0; k < 4; ++k) m[kUiBlock + kGaugeShown + k] = 1;
    for (u32 n = 0; n < 8; ++n) {
      call(kMessageInit, {kEntries + kEntryBytes * n, n});
      m[kEntries + kEntryBytes * n + 93] = 1;
      m[kEntries + kEntryBytes * n + 94] = static_cast<std::uint8_t>(40 + 20 * n);
    }
  }
  void call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 k = 0;
    for (const u32 a : args) console_memory::set_word(m, kArgs + 4 * k++, a);
    qel_testkit::bench_call(module, entry);
  }
  Quiet quiet;
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  std::uint8_t* m = nullptr;
};

void BM_EmptyCall(benchmark::State& state) {
  Hud h;
  for (auto _ : state) h.call(kNothing);
}
BENCHMARK(BM_EmptyCall);

void BM_HudFrame(benchmark::State& state) {
  Hud h;
  for (auto _ : state) h.call(kHudFrame);
  state.counters["aim_s"] = 16.7e-3 * 0.005;
}
BENCHMARK(BM_HudFrame);

void BM_WindowPlacement(benchmark::State& state) {
  Hud h;
  for (auto _ : state) h.call(kPlace, {3, 40, 60, 200, 76});
}
BENCHMARK(BM_WindowPlacement);

// A page of kind 1 with its image, selection, three digits and glyph runs of 60, 20 and 30 parts.
void BM_ListPageFrame(benchmark::State& state) {
  Hud h;
  constexpr u32 kFrame = 0x8017D000, kTick = 0x8017D004, kArrows = 0x80186000;
  console_memory::set_word(h.m, kHeapNext, 0);
  console_memory::set_word(h.m, game_globals::battle_direction_arrows, kArrows);
  h.call(kAllocListPage);
  const u32 page = console_memory::word(h.m, kGraphicsBlock + 41520);
  for (const u32 flag : {1641u, 1643u}) h.m[page + flag] = 1;
  h.m[page + 1646] = 3;
  h.m[kUiBlock + 183] = 1;
  for (const u32 shown : {156u, 157u}) h.m[kUiBlock + shown] = 1;
  console_memory::set_word(h.m, kUiBlock + 248, 60);
  console_memory::set_word(h.m, kUiBlock + 252, 30);
  console_memory::set_word(h.m, kFrame, 4);
  for (auto _ : state) {
    h.call(kAnimateCursor, {100, 120, kFrame, kTick});
    h.call(kShowArrows);
    h.call(kListPageFrame);
  }
  state.counters["aim_s"] = 16.7e-3 * 0.01;
}
BENCHMARK(BM_ListPageFrame);

void BM_CommandNames(benchmark::State& state) {
  Hud h;
  for (u32 d = 0; d < 10; ++d)
    console_memory::set_word(h.m, game_globals::battle_digit_text_images + 4 * d, 0x8017A000);
  for (auto _ : state) {
    console_memory::set_word(h.m, kHeapNext, 0);
    console_memory::set_word(h.m, kLog, 0);
    h.call(kCommandNames);
  }
}
BENCHMARK(BM_CommandNames);

// Eleven slots, each with a sprite task and a sprite, all ringed; slot 0 acts.
void BM_ElevenRings(benchmark::State& state) {
  Hud h;
  constexpr u32 kSinTable = game_globals::system_cossin_tbl, kSprites = 0x80188000,
                kSpriteTasks = 0x80187000;
  constexpr u32 kAreaSprites = game_globals::battle_area + 35980,
                kAreaTasks = game_globals::battle_area + 36024,
                kActingSlot = game_globals::battle_acting_slot;
  for (u32 i = 0; i < 4096; ++i) {
    const double a = 6.283185307179586 * i / 4096;
    const auto sine = static_cast<std::int16_t>(4096 * std::sin(a));
    const auto cosine = static_cast<std::int16_t>(4096 * std::cos(a));
    console_memory::set_word(h.m, kSinTable + 4 * i,
                             static_cast<std::uint16_t>(sine) |
                                 static_cast<u32>(static_cast<std::uint16_t>(cosine)) << 16);
  }
  console_memory::set_word(h.m, kHeapNext, 0);
  console_memory::set_word(h.m, kLiveTasks, 0);
  for (u32 n = 0; n < 11; ++n) {
    const u32 sprite = kSprites + 180 * n, task = kSpriteTasks + 32 * n;
    std::memset(h.m + sprite, 0, 180);
    std::memset(h.m + task, 0, 32);
    console_memory::set_word(h.m, sprite, (20 * n) << 16);
    console_memory::set_word(h.m, sprite + 8, (400 + 10 * n) << 16);
    console_memory::set_word(h.m, task + 4, sprite);
    console_memory::set_word(h.m, kAreaSprites + 4 * n, sprite);
    console_memory::set_word(h.m, kAreaTasks + 4 * n, task);
  }
  h.m[kActingSlot] = 0;
  console_memory::set_word(h.m, 0x100C12B8 + 4 * 26, 320);  // the projection distance
  h.call(kHighlight, {0x07FF});
  console_memory::set_word(h.m, kRingDrawCount, 0);
  for (auto _ : state) h.call(kRingsFrame);
  state.counters["rings_a_frame"] = static_cast<double>(console_memory::word(h.m, kRingDrawCount)) /
                                    static_cast<double>(state.iterations());
  state.counters["aim_s"] = 16.7e-3 * 0.005;
}
BENCHMARK(BM_ElevenRings);

}  // namespace

BENCHMARK_MAIN();
