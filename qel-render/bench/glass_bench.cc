// Drawing glass tiles on the CPU: a 256-pixel button with a labelled icon, the largest tile the
// touch deck asks for, and a 128-pixel reticle, beside the console's frame of 1/60 s. A tile
// draws its bands of rows on their own threads, so the time is the wall clock's.

#include <benchmark/benchmark.h>

#include "qel_render/glass/tile.h"

namespace {

using namespace qel_render::glass;

void draw_tile(benchmark::State& state, const Widget& widget, std::uint32_t size) {
  for (auto _ : state) benchmark::DoNotOptimize(draw(widget, size, Style::Clear));
}

void labelled_button_256(benchmark::State& state) {
  draw_tile(state,
            Widget::button(ButtonState::Idle, Icon::labelled(Icon::shape(Icon::Cross), "OK")), 256);
}
BENCHMARK(labelled_button_256)->Unit(benchmark::kMillisecond)->UseRealTime();

void text_button_128(benchmark::State& state) {
  draw_tile(state, Widget::button(ButtonState::Idle, Icon::of_text("SELECT")), 128);
}
BENCHMARK(text_button_128)->Unit(benchmark::kMillisecond)->UseRealTime();

void reticle_128(benchmark::State& state) { draw_tile(state, Widget::plain(Widget::Reticle), 128); }
BENCHMARK(reticle_128)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
