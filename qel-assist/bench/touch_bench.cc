// One desktop frame of the touch deck against its aim of 1 % of a 60 Hz frame (167 µs): the
// arrangement for the frame's situation, then ten fingers' events (all ten down, two moves each,
// all lifted), each followed by the held controls and game actions, as the view reads them after
// every event.
// The situations cycle through walking with the map, a dialogue choice, a shop and the world
// map, so that controls vanish, latches drop and the stick is taken and given back.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "qel_assist/touch.h"

namespace {

using namespace qel_assist::touch;
namespace ctx = qel_core::context;

void BM_DeckFrameTenFingers(benchmark::State& state) {
  const std::vector<Situation> situations = {
      {ctx::Walk{}, 0x0143, false, true},
      {ctx::Dialogue{ctx::Choice{3, 1}}, 0x0010},
      {ctx::Menu{.screen = 1, .quantities = true}},
      {ctx::WorldMap{5, 0}},
      {ctx::Walk{}, 0, true},
  };
  const Rect picture{160, 0, 960, 800};
  Deck deck;
  std::size_t frame = 0;
  std::size_t held = 0;
  double now = 0;
  for (auto _ : state) {
    deck.arrange(1280, 800, picture, 1, situations[frame % situations.size()]);
    // Ten fingers at once, spread over the window: the stick's half, the buttons and the
    // picture; each goes down, moves twice and lifts.
    const auto read = [&] { held += deck.held().size() + deck.actions().size(); };
    const auto spot = [](std::uint64_t f) {
      return std::array<float, 2>{60 + 125 * static_cast<float>(f),
                                  150 + 60 * static_cast<float>(f)};
    };
    for (std::uint64_t f = 0; f < 10; ++f) {
      deck.down(f, spot(f)[0], spot(f)[1], now);
      read();
    }
    for (std::uint64_t f = 0; f < 10; ++f) {
      const float a = static_cast<float>(frame + f);
      deck.moved(f, spot(f)[0] + 30 * std::cos(a), spot(f)[1] + 30 * std::sin(a));
      read();
      deck.moved(f, spot(f)[0] + 5, spot(f)[1] - 5);
      read();
    }
    for (std::uint64_t f = 0; f < 10; ++f) {
      benchmark::DoNotOptimize(deck.up(f, spot(f)[0] + 5, spot(f)[1] - 5, now + 0.1, false));
      read();
    }
    benchmark::DoNotOptimize(deck.take_drag());
    benchmark::DoNotOptimize(deck.stick_shown());
    now += 1.0 / 60;
    ++frame;
  }
  state.counters["held"] =
      benchmark::Counter(static_cast<double>(held), benchmark::Counter::kAvgIterations);
  // Time per frame over the aim (1 % of 1/60 s), printed with an SI prefix: 2m is 0.002.
  state.counters["of_aim"] = benchmark::Counter(
      1.0 / 6000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DeckFrameTenFingers)->Unit(benchmark::kMicrosecond);

}  // namespace
