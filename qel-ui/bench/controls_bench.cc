// The Controls section: a switch to it from About, its two cards made afresh (the mouse camera's
// and the touch controls' rows shown, stand-ins in the game controls and app keys slots) and the
// frame drawn, at 640 x 560 scale 1 (wide) and 440 x 560 scale 2 (narrow); the way back is not
// timed. Beside it, the same switch with stand-ins in the section's slots. A 60 Hz frame is
// 16.7 ms; the switch should fit inside one. And the game controls card alone among stand-ins,
// its 19 rows of two or three inputs made and drawn by the same switch, and the whole window
// drawn again with it, beside stand-ins alone: the redraw should take under a quarter of a
// frame.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "qel_toolkit/window.h"
#include "qel_ui/cards/controls_section.h"
#include "qel_ui/panel/settings_panel.h"
#include "stand_in_cards.h"

namespace {

using namespace qel_toolkit;
using namespace qel_ui::panel;

enum class Cards { StandIns, Section, GameControls };

// The game controls table as the bridge shows the defaults: 19 rows of two or three inputs.
Model<BindingRow> game_table() {
  const char* labels[] = {"Up",
                          "Down",
                          "Left",
                          "Right",
                          "Confirm, talk",
                          "Cancel",
                          "Run (held)",
                          "Jump",
                          "Menu",
                          "Camera left",
                          "Camera right",
                          "Start (pause)",
                          "Select",
                          "L2",
                          "R2",
                          "Attack: Weak",
                          "Attack: Strong",
                          "Attack: Fierce",
                          "Attack: End the sequence"};
  std::vector<BindingRow> rows;
  int i = 0;
  for (const char* label : labels) {
    std::vector<std::string> inputs = {"Left Shift", "North"};
    if (++i % 2 == 0) inputs.push_back("Left stick up");
    rows.push_back({label, std::make_shared<ListModel<std::string>>(std::move(inputs))});
  }
  return std::make_shared<ListModel<BindingRow>>(std::move(rows));
}

void switch_to_controls(benchmark::State& state, Cards cards) {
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
  if (cards == Cards::Section) qel_ui::cards::add_controls_cards(slots);
  if (cards == Cards::GameControls)
    slots.cards[static_cast<std::size_t>(Card::GameControls)] =
        qel_ui::cards::make_game_controls_card;
  auto panel = SettingsPanel::create(window, std::move(slots));
  panel->set_game_bindings(game_table());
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

void BM_SwitchToTheControlsSection(benchmark::State& state) {
  switch_to_controls(state, Cards::Section);
}
BENCHMARK(BM_SwitchToTheControlsSection)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("wide")
    ->Unit(benchmark::kMillisecond);

void BM_SwitchToStandInsInTheControlsSlots(benchmark::State& state) {
  switch_to_controls(state, Cards::StandIns);
}
BENCHMARK(BM_SwitchToStandInsInTheControlsSlots)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("wide")
    ->Unit(benchmark::kMillisecond);

void BM_SwitchToTheGameControlsCard(benchmark::State& state) {
  switch_to_controls(state, Cards::GameControls);
}
BENCHMARK(BM_SwitchToTheGameControlsCard)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("wide")
    ->Unit(benchmark::kMillisecond);

// The whole window drawn again on the Controls section, the game controls card among
// stand-ins or stand-ins alone, wide.
void redraw(benchmark::State& state, bool game_controls) {
  Window window;
  window.resize(640, 560, 1);
  std::int64_t now = Clock::current().peek() + 1000;
  PanelSlots slots = qel_ui::bench::stand_in_cards();
  if (game_controls)
    slots.cards[static_cast<std::size_t>(Card::GameControls)] =
        qel_ui::cards::make_game_controls_card;
  auto panel = SettingsPanel::create(window, std::move(slots));
  panel->set_game_bindings(game_table());
  panel->set_wide_layout(true);
  panel->show();
  panel->set_selected_section(kControlsSection);
  benchmark::DoNotOptimize(window.update(now += 16));
  for (auto _ : state) benchmark::DoNotOptimize(window.render());
}
void BM_RedrawWithTheGameControlsCard(benchmark::State& state) { redraw(state, true); }
BENCHMARK(BM_RedrawWithTheGameControlsCard)->Unit(benchmark::kMillisecond);
void BM_RedrawWithStandIns(benchmark::State& state) { redraw(state, false); }
BENCHMARK(BM_RedrawWithStandIns)->Unit(benchmark::kMillisecond);

}  // namespace
