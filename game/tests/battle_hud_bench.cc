// The HUD's frame inside the translated module, beside an empty call into it: the draw pass
// with seven windows and four gauge bars plus eight message lines (aim 0.5% of the console's
// 16.7 ms frame, 83 us), and one window placement; a list page's frame with every part shown, its
// cursor stepped and the arrows rebuilt (aim 1%, 167 us), and the command-name strip's upload
// (the work between its waits, which return at once here).
#include <benchmark/benchmark.h>

#include <cstring>

#include "console_memory.h"
#include "qel_game/native.h"
#include "qel_testkit/test_entry.h"
#include "tests/battle_hud_ids.h"

namespace {

using namespace battle_hud_test;
using u32 = std::uint32_t;

constexpr u32 kNothing = 0xFFFF;
constexpr u32 kUi = 0x800D2D28, kGraphics = 0x800C3EA4, kFrameMode = 0x800C3E4C;
constexpr u32 kOtWord = 0x800CCB04, kOt = 0x8017E000;
constexpr u32 kGaugeShown = 127, kEntries = 0x800D36C8, kEntryBytes = 96;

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
    (void)qel_testkit::call_test(module, entry);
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
  console_memory::set_word(h.m, 0x800C3E24, kArrows);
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
  for (u32 d = 0; d < 10; ++d) console_memory::set_word(h.m, 0x800C3E5C + 4 * d, 0x8017A000);
  for (auto _ : state) {
    console_memory::set_word(h.m, kHeapNext, 0);
    console_memory::set_word(h.m, kLog, 0);
    h.call(kCommandNames);
  }
}
BENCHMARK(BM_CommandNames);

}  // namespace

BENCHMARK_MAIN();
