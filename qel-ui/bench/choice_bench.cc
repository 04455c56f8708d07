// Opening a Choice of 20 options and drawing the first frame with its list, at scale 1 and 2,
// beside a redraw of the same card with the list closed after a change of the field. A
// console frame is 1/60 s; the opening frame should take under a quarter of one.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "qel_toolkit/window.h"
#include "qel_ui/widgets/choice.h"
#include "qel_ui/widgets/segmented.h"

namespace {

using namespace qel_toolkit;
using namespace qel_ui::widgets;

struct ChoiceCard {
  Window window;
  Choice choice;
  std::int64_t now = Clock::current().peek() + 1000;

  explicit ChoiceCard(float scale) {
    window.resize(static_cast<std::uint32_t>(480 * scale), static_cast<std::uint32_t>(760 * scale),
                  scale);
    std::vector<std::string> options;
    for (int i = 0; i < 20; ++i) options.push_back("Formation number " + std::to_string(i));
    choice = make_choice(window, options);
    choice.current_index.set(12);
    auto background = make_rectangle();
    background->rectangle().background.set(Color::argb(0xF715171C));
    auto column = make_vertical_box();
    column->box().padding.set(Padding::all(20));
    column->box().spacing.set(12);
    column->box().alignment.set(Alignment::Start);
    column->add(choice.root);
    for (int i = 0; i < 6; ++i)
      column->add(make_segmented({"Mono", "Stereo", "Wide", "Binaural"}).root);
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

void BM_ChoiceOpenWithTwentyOptions(benchmark::State& state) {
  ChoiceCard card(static_cast<float>(state.range(0)));
  for (auto _ : state) {
    card.choice.open();
    card.update();
    state.PauseTiming();
    card.choice.close();
    card.update();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ChoiceOpenWithTwentyOptions)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ChoiceClosedRedraw(benchmark::State& state) {
  ChoiceCard card(static_cast<float>(state.range(0)));
  int index = 0;
  for (auto _ : state) {
    card.choice.current_index.set(index++ % 20);
    card.update();
  }
}
BENCHMARK(BM_ChoiceClosedRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
