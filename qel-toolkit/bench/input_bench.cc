// Pointer moves dispatched over a 200-element tree like a panel page: 22 rows, each a
// highlight rectangle holding a pointer area, a caption, and a switch (focus scope, track,
// knob, focus frame, pointer area). Each iteration is 1,000 moves sweeping the rows, so every
// move changes what is hovered. The budget is a tenth of a console frame (1/59.94 s): the
// "of_budget" counter is the share of it that 1,000 moves take.

#include <benchmark/benchmark.h>

#include <chrono>

#include "qel_toolkit/controls.h"
#include "qel_toolkit/window.h"

namespace {

using namespace qel_toolkit;

constexpr double kBudgetSeconds = 1.0 / 59.94 / 10;
constexpr int kMoves = 1000;
constexpr int kRows = 22;  // 9 elements each, with the column and the root 200

struct Page {
  Window window;
  std::vector<Switch> switches;
  std::size_t elements = 0;

  Page() {
    window.resize(640, 560, 1);
    auto column = make_vertical_box();
    column->box().padding.set(Padding::all(8));
    column->box().alignment.set(Alignment::Start);
    for (int r = 0; r < kRows; ++r) column->add(row(r));
    window.root().add(column);
    (void)window.update(1);
    elements = count(window.root());
  }

  ElementPtr row(int index) {
    auto highlight = make_rectangle();
    highlight->height.set(24);
    auto touch = make_pointer_area();
    highlight->rectangle().background.bind([hovered = touch->pointer_area().hovered] {
      return Brush{hovered.get() ? Color::argb(0x0FFFFFFF) : Color{}};
    });
    auto line = make_horizontal_box();
    line->add(make_text("Setting " + std::to_string(index)));
    Switch toggle = make_switch();
    line->add(toggle.root);
    switches.push_back(toggle);
    highlight->add(touch);
    highlight->add(line);
    return highlight;
  }

  static std::size_t count(Element& element) {
    std::size_t n = 1;
    for (const ElementPtr& child : element.children()) n += count(*child);
    return n;
  }

  void sweep() {
    for (int i = 0; i < kMoves; ++i) {
      float y = 8 + static_cast<float>((i * 7) % (kRows * 24));
      float x = static_cast<float>((i * 13) % 640);
      benchmark::DoNotOptimize(
          window.dispatch(PointerEvent{PointerEventKind::Moved, {x, y}, PointerButton::None}));
    }
  }
};

void report(benchmark::State& state, const Page& page, double seconds) {
  state.counters["elements"] = static_cast<double>(page.elements);
  state.counters["of_budget"] = seconds / static_cast<double>(state.iterations()) / kBudgetSeconds;
}

// The tree as it stands: the input targets are built once.
void BM_PointerMovesSettledTree(benchmark::State& state) {
  Page page;
  page.sweep();
  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    page.sweep();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    (void)page.window.update(1);
  }
  report(state, page, seconds);
}
BENCHMARK(BM_PointerMovesSettledTree)->Unit(benchmark::kMicrosecond);

// A switch flips before each sweep, so the first move lays out again and rebuilds the targets.
void BM_PointerMovesAfterAChange(benchmark::State& state) {
  Page page;
  double seconds = 0;
  bool on = false;
  for (auto _ : state) {
    on = !on;
    page.switches[3].checked.set(on);
    page.window.root().children()[0]->box().spacing.set(on ? 1.0f : 0.0f);
    auto start = std::chrono::steady_clock::now();
    page.sweep();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  report(state, page, seconds);
}
BENCHMARK(BM_PointerMovesAfterAChange)->Unit(benchmark::kMicrosecond);

}  // namespace
