// A settings card of ten toggle rows and ten control rows, each pair split by a divider, drawn
// at scale 1 and 2 after a change, beside a redraw after a hover fade and an idle update.
// A console frame is 1/60 s; the card should redraw in under a quarter of one.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "qel_toolkit/window.h"
#include "qel_ui/widgets/control_row.h"
#include "qel_ui/widgets/icon.h"
#include "qel_ui/widgets/toggle_row.h"

namespace widgets_bench {
namespace {

using namespace qel_toolkit;
using namespace qel_ui::widgets;

struct Card {
  Window window;
  std::vector<ToggleRow> toggles;
  std::vector<ControlRow> controls;
  // The thread's clock never goes back, and earlier benchmarks have moved it on.
  std::int64_t now = Clock::current().peek() + 1000;

  explicit Card(float scale) {
    window.resize(static_cast<std::uint32_t>(480 * scale), static_cast<std::uint32_t>(760 * scale),
                  scale);
    auto background = make_rectangle();
    background->rectangle().background.set(Color::argb(0xF715171C));
    auto column = make_vertical_box();
    column->box().padding.set(Padding::all(20));
    column->box().spacing.set(6);
    column->box().alignment.set(Alignment::Start);
    for (int i = 0; i < 10; ++i) {
      toggles.push_back(make_toggle_row("Setting number " + std::to_string(i) +
                                        " turns one part of the game on or off"));
      column->add(toggles.back().root);
      column->add(make_divider());
    }
    for (int i = 0; i < 10; ++i) {
      controls.push_back(
          make_control_row("Action " + std::to_string(i),
                           {"F" + std::to_string(i + 1), "Pad L" + std::to_string(i)}));
      column->add(controls.back().root);
      if (i < 9) column->add(make_divider());
    }
    background->add(column);
    window.root().add(background);
    update();
  }

  void update(std::int64_t step = 16) {
    now += step;
    auto drawn = window.update(now);
    benchmark::DoNotOptimize(drawn);
  }
};

void BM_CardRedrawAfterAChange(benchmark::State& state) {
  Card card(static_cast<float>(state.range(0)));
  for (auto _ : state) {
    card.toggles[3].checked.set(!card.toggles[3].checked.peek());
    card.update(1000);  // past the switch's slide: one frame, drawn
  }
  state.counters["frames"] = static_cast<double>(card.window.frames_drawn());
}
BENCHMARK(BM_CardRedrawAfterAChange)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A frame in the middle of the highlight's fade, as while the pointer crosses the card.
void BM_CardRedrawDuringAHoverFade(benchmark::State& state) {
  Card card(2);
  bool inside = false;
  for (auto _ : state) {
    inside = !inside;
    card.window.dispatch(PointerEvent{inside ? PointerEventKind::Moved : PointerEventKind::Exited,
                                      {100, 30},
                                      PointerButton::None,
                                      false,
                                      {}});
    card.update(70);
  }
}
BENCHMARK(BM_CardRedrawDuringAHoverFade)->Unit(benchmark::kMillisecond);

void BM_CardIdleUpdate(benchmark::State& state) {
  Card card(2);
  card.update(1000);
  std::uint64_t before = card.window.frames_drawn();
  for (auto _ : state) card.update();
  state.counters["frames"] = static_cast<double>(card.window.frames_drawn() - before);
}
BENCHMARK(BM_CardIdleUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace widgets_bench
