// The Shortcuts section: a switch to it from About, the app shortcuts card made afresh with its
// 28 rows of one or two chips and the frame drawn, at 640 x 560 scale 1 (wide) and 440 x 560
// scale 2 (narrow); the way back is not timed. Beside it, the same switch with a stand-in in
// the card's slot. A 60 Hz frame is 16.7 ms; the switch should fit inside one.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "qel_toolkit/window.h"
#include "qel_ui/cards/shortcuts_cards.h"
#include "qel_ui/panel/settings_panel.h"
#include "stand_in_cards.h"

namespace {

using namespace qel_toolkit;
using namespace qel_ui::panel;

// 28 actions, every other one with a keyboard and a gamepad chord, the rest with one.
Model<BindingRow> shortcut_table() {
  std::vector<BindingRow> rows;
  for (int i = 0; i < 28; ++i) {
    std::vector<std::string> chords = {"Ctrl+Shift+F" + std::to_string(i % 12 + 1)};
    if (i % 2 == 0) chords.push_back("Back+South");
    rows.push_back({"Application action " + std::to_string(i),
                    std::make_shared<ListModel<std::string>>(std::move(chords))});
  }
  return std::make_shared<ListModel<BindingRow>>(std::move(rows));
}

void switch_to_shortcuts(benchmark::State& state, bool card) {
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
  if (card) qel_ui::cards::add_shortcuts_cards(slots);
  auto panel = SettingsPanel::create(window, std::move(slots));
  panel->set_bindings(shortcut_table());
  panel->set_wide_layout(wide);
  panel->show();
  draw();
  for (auto _ : state) {
    state.PauseTiming();
    panel->set_selected_section(kAboutSection);
    draw();
    state.ResumeTiming();
    panel->set_selected_section(kShortcutsSection);
    draw();
  }
}

void BM_SwitchToTheShortcutsSection(benchmark::State& state) { switch_to_shortcuts(state, true); }
BENCHMARK(BM_SwitchToTheShortcutsSection)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("wide")
    ->Unit(benchmark::kMillisecond);

void BM_SwitchToAStandInInTheShortcutsSlot(benchmark::State& state) {
  switch_to_shortcuts(state, false);
}
BENCHMARK(BM_SwitchToAStandInInTheShortcutsSlot)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("wide")
    ->Unit(benchmark::kMillisecond);

}  // namespace
