// A menu frame on the kit's data: a titled page of eight items with its value column, both
// caption lines shown, updated and linked into the overlay as the arena's frame runs them (aim:
// 2% of a console frame, 333 us); and one blur pass of the frozen frame with its upload (aim:
// 5%, 833 us); each beside an empty entry.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "arena_menus_fixture.h"
#include "qel_testkit/bench_call.h"

namespace arena_menus_test {
namespace {

constexpr u32 kBenchItems = kScratch, kBenchPage = kScratch + 0x200;

struct Frame : MenusWorld {
  Frame() {
    if (!lay_world()) std::abort();
    // The bonus battling page's seven items and one more, with its value column.
    const u32 bonus = arena::menu_page(1);
    const u32 items = word(bonus + 4);
    for (u32 k = 0; k < 60; k += 4) set(kBenchPage + k, word(bonus + k));
    for (u32 k = 0; k < 7 * 20; k += 4) set(kBenchItems + k, word(items + k));
    for (u32 k = 0; k < 20; k += 4) set(kBenchItems + 140 + k, word(items + k));
    set(kBenchPage + 4, kBenchItems);
    set_half(kBenchPage + 8, 8);
    run(kLayout, {kBenchPage});
    set(g::arena_current_menu, kBenchPage);
    set_byte(g::arena_menu_upper_caption, 3);
    set_byte(g::arena_menu_lower_caption, 4);
    set(g::arena_menu_selected_caption, 3);
  }
  u32 run(u32 entry, std::initializer_list<u32> args = {}) {
    u32 i = 0;
    for (const u32 a : args) set(kArgs + 4 * i++, a);
    return qel_testkit::bench_call(module, entry);
  }
};

void BM_MenuFrame(benchmark::State& state) {
  Frame f;
  for (auto _ : state) {
    f.set(kOt, kTerminator);
    f.set(kLogCount, 0);
    f.run(kBenchMenuFrame, {kOt});
  }
  // The frame linked its text quads, both caption sprites and their page.
  if (f.quad_count() != 0 || f.linked().size() < 3 + 8) std::abort();
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMicrosecond);

void BM_BlurPass(benchmark::State& state) {
  Frame f;
  f.run(kOpenPause, {1});
  if (f.word(g::arena_menu_screen_copy) == 0) std::abort();
  for (auto _ : state) f.run(kBlur);
}
BENCHMARK(BM_BlurPass)->Unit(benchmark::kMicrosecond);

void BM_EmptyEntry(benchmark::State& state) {
  Frame f;
  for (auto _ : state) f.run(kSync);
}
BENCHMARK(BM_EmptyEntry)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace arena_menus_test

BENCHMARK_MAIN();
