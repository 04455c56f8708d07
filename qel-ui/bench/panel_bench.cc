// The settings panel's root: a new panel to its first drawn frame, and a switch between two
// sections of stand-in cards with the frame drawn after it, at 640 x 560 scale 1 (wide) and
// 440 x 560 scale 2 (narrow). A 60 Hz frame is 16.7 ms; each should fit well inside one.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "qel_toolkit/window.h"
#include "qel_ui/panel/settings_panel.h"

namespace {

using namespace qel_toolkit;
using namespace qel_ui::panel;

// A card of a caption and a few wrapping lines, as a real card's rows would draw.
ElementPtr make_stand_in(int index) {
  auto card = make_rectangle();
  card->rectangle().background.set(Brush{Color::argb(0x08FFFFFF)});
  card->rectangle().border_width.set(1);
  card->rectangle().border_color.set(Color::argb(0x17FFFFFF));
  card->rectangle().border_radius.set(10);
  card->vertical_stretch.set(0);
  auto column = make_vertical_box();
  column->box().padding.set(Padding::all(14));
  column->box().spacing.set(12);
  for (int row = 0; row < 4; ++row) {
    auto text = make_text("Card " + std::to_string(index) + ", row " + std::to_string(row) +
                          ": a setting whose caption wraps onto a second line when narrow");
    text->text().wrap.set(Wrap::WordWrap);
    text->text().color.set(Color::argb(0xEBFFFFFF));
    column->add(text);
  }
  card->add(column);
  return card;
}

PanelSlots stand_in_cards() {
  PanelSlots slots;
  for (int i = 0; i < kCardCount; ++i) {
    slots.cards[static_cast<std::size_t>(i)] = [i](SettingsPanel&) { return make_stand_in(i); };
  }
  return slots;
}

struct Host {
  explicit Host(bool wide) : wide(wide) {
    float scale = wide ? 1 : 2, width = wide ? 640 : 440;
    window.resize(static_cast<std::uint32_t>(width * scale), static_cast<std::uint32_t>(560 * scale),
                  scale);
  }
  std::shared_ptr<SettingsPanel> open() {
    auto panel = SettingsPanel::create(window, stand_in_cards());
    panel->set_wide_layout(wide);
    panel->show();
    draw();
    return panel;
  }
  void draw() {
    now += 16;
    auto drawn = window.update(now);
    benchmark::DoNotOptimize(drawn);
  }
  bool wide;
  Window window;
  // The thread's clock never goes back, and earlier benchmarks have moved it on.
  std::int64_t now = Clock::current().peek() + 1000;
};

void BM_NewPanelToItsFirstFrame(benchmark::State& state) {
  Host host(state.range(0) == 1);
  for (auto _ : state) {
    auto panel = host.open();
    benchmark::DoNotOptimize(panel.get());
    state.PauseTiming();
    panel.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_NewPanelToItsFirstFrame)->Arg(1)->Arg(0)->ArgName("wide")->Unit(benchmark::kMillisecond);

// Graphics (with the enhanced renderer: six cards) and Debug (seven cards) in turn.
void BM_SectionSwitchRedrawn(benchmark::State& state) {
  Host host(state.range(0) == 1);
  auto panel = host.open();
  bool graphics = false;
  for (auto _ : state) {
    graphics = !graphics;
    panel->set_selected_section(graphics ? kGraphicsSection : kDebugSection);
    host.draw();
  }
}
BENCHMARK(BM_SectionSwitchRedrawn)->Arg(1)->Arg(0)->ArgName("wide")->Unit(benchmark::kMillisecond);

}  // namespace
