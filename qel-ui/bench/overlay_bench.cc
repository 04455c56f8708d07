// The overlay's frame at scale 2: with nothing shown (aim: under 1/1000 of a 60 Hz frame),
// and with the counter changing every frame under a two-line notice (aim: under a quarter of
// one).

#include <benchmark/benchmark.h>

#include <string>

#include "qel_ui/overlay/frame_rate_ui.h"

namespace {

using namespace qel_ui::overlay;

void BM_OverlayFrameShowingNothing(benchmark::State& state) {
  auto ui = FrameRateUi::create(2);
  std::uint64_t ns = 0;
  for (auto _ : state) {
    auto drawn = ui->frame({ns / 1'000'000'000, std::uint32_t(ns % 1'000'000'000)}, 2, false);
    benchmark::DoNotOptimize(drawn);
    ns += 16'666'667;
  }
}
BENCHMARK(BM_OverlayFrameShowingNothing);

void BM_OverlayFrameCounterAndNotice(benchmark::State& state) {
  auto ui = FrameRateUi::create(2);
  ui->notify(NoticeKind::Failure, "Could not save state",
             "The disk is full, so nothing was written", std::nullopt, ~std::uint64_t{0}, {});
  std::uint64_t ns = 0;
  int n = 0;
  for (auto _ : state) {
    // A new counter text every frame: more than the measurement ever asks.
    ui->overlay().properties.counter.set(std::to_string(50 + n++ % 20) + " FPS");
    auto drawn = ui->frame({ns / 1'000'000'000, std::uint32_t(ns % 1'000'000'000)}, 2, true);
    if (!drawn) state.SkipWithError(drawn.error().message.c_str());
    ns += 16'666'667;
  }
}
BENCHMARK(BM_OverlayFrameCounterAndNotice);

}  // namespace
