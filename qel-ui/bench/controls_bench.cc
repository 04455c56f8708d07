// The Controls section: a switch to it from About, its two cards made afresh (the mouse camera's
// and the touch controls' rows shown, stand-ins in the game controls and app keys slots) and the
// frame drawn, at 640 x 560 scale 1 (wide) and 440 x 560 scale 2 (narrow); the way back is not
// timed. Beside it, the same switch with stand-ins in the section's slots. A 60 Hz frame is
// 16.7 ms; the switch should fit inside one.

#include <benchmark/benchmark.h>

#include <memory>

#include "qel_toolkit/window.h"
#include "qel_ui/cards/controls_section.h"
#include "qel_ui/panel/settings_panel.h"
#include "stand_in_cards.h"

namespace {

using namespace qel_toolkit;
using namespace qel_ui::panel;

void switch_to_controls(benchmark::State& state, bool real_cards) {
  const bool wide = state.range(0) == 1;
  const float scale = wide ? 1 : 2, width = wide ? 640 : 440;
  Window window;
  window.resize(static_cast<std::uint32_t>(width * scale), static_cast<std::uint32_t>(560 * scale),
                scale);
  // The thread's clock never goes back, and earlier benchmarks have moved it on.
  std::int64_t now = Clock::current().peek() + 1000;
  const auto draw = [&] {
    now += 16;
    auto drawn = window.update(now);
    benchmark::DoNotOptimize(drawn);
  };
  PanelSlots slots = qel_ui::bench::stand_in_cards();
  if (real_cards) qel_ui::cards::add_controls_cards(slots);
  auto panel = SettingsPanel::create(window, std::move(slots));
  panel->set_wide_layout(wide);
  panel->set_mouse_camera(true);
  panel->set_assist_touch(true);
  panel->show();
  draw();
  for (auto _ : state) {
    state.PauseTiming();
    panel->set_selected_section(kAboutSection);
    draw();
    state.ResumeTiming();
    panel->set_selected_section(kControlsSection);
    draw();
  }
}

void BM_SwitchToTheControlsSection(benchmark::State& state) { switch_to_controls(state, true); }
BENCHMARK(BM_SwitchToTheControlsSection)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("wide")
    ->Unit(benchmark::kMillisecond);

void BM_SwitchToStandInsInTheControlsSlots(benchmark::State& state) {
  switch_to_controls(state, false);
}
BENCHMARK(BM_SwitchToStandInsInTheControlsSlots)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("wide")
    ->Unit(benchmark::kMillisecond);

}  // namespace
