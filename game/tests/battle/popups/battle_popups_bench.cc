// The popups inside the translated module, beside an empty call into it: one battle frame of 11
// damage popups, the total and six number popups, updated and drawn (aim: 167 us, 1% of the
// console's 16.7 ms frame). Every 30 frames, outside the timing, the popups start again.
#include <benchmark/benchmark.h>

#include "battle_popups_fixture.h"

namespace {

using namespace battle_popups_test;

constexpr u32 kSprites = 0x80121000, kSpriteBytes = 0x100;

struct World : PopupWorld {
  bool ready = prepare();

  void start() {
    run(kHide);
    run(kDestroyAll);
    set(kPopups, 0);
    set(kCurrentTotal, 0);
    for (u32 k = 0; k < 11; ++k) {
      place_sprite(kSprites + kSpriteBytes * k, -250 + 50 * static_cast<s32>(k), -40,
                   20 * static_cast<s32>(k), k % 2 == 1);
    }
    // The first popup starts the total; six changes of the total spawn six number popups.
    for (u32 k = 0; k < 6; ++k) {
      set(kRunningTotal, 1000 + 37 * k);
      if (k == 0) run(kShow, {kSprites, 1, 0});
      run(kRefresh);
    }
    for (u32 k = 0; k < 11; ++k) run(kShow, {kSprites + kSpriteBytes * k, 100 + 977 * k, k % 6});
  }
};

void BM_EmptyCall(benchmark::State& state) {
  World w;
  if (!w.ready) return state.SkipWithError("the module did not set up");
  for (auto _ : state) benchmark::DoNotOptimize(w.run(kNothing));
}
BENCHMARK(BM_EmptyCall);

void BM_PopupFrame(benchmark::State& state) {
  World w;
  if (!w.ready) return state.SkipWithError("the module did not set up");
  w.start();
  u32 frames = 0;
  for (auto _ : state) {
    if (++frames % 30 == 0) {
      state.PauseTiming();
      w.start();
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(w.run(kFrame, {kOtEntry, kQueue}));
  }
  // The last frame's quads, to show the frame drew what it should.
  state.counters["quads"] = static_cast<double>(w.word(kQueueNext) - kQueue) / 40;
}
BENCHMARK(BM_PopupFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
