// The driver's own cost of one update beside the console frame it runs: the session's frame
// alone, an update that runs one frame, and an update too early for a frame. The updates queue
// their audio on SDL's dummy driver (SDL_AUDIODRIVER=dummy); the largest queue is reported.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "game/session_fixture.h"
#include "qel_host/sdl.h"

namespace {

using namespace qel_host::game;

struct Audio {
  Audio() {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    auto sdl = qel_host::sdl::Sdl::init_without_video();
    if (sdl) live.emplace(std::move(*sdl));
  }
  std::optional<qel_host::sdl::Sdl> live;
};

void BM_SessionFrame(benchmark::State& state) {
  Audio audio;
  auto session = make_session([] { return qel_core::rewind::Time{}; });
  std::vector<std::int16_t> drained;
  for (auto _ : state) {
    benchmark::DoNotOptimize(session->frame());
    drained.clear();
    session->runtime().services().devices.spu->take_output(drained);
  }
}
BENCHMARK(BM_SessionFrame);

void run_updates(benchmark::State& state, Instant step) {
  Audio audio;
  Instant now{0};
  Game game(make_session([] { return qel_core::rewind::Time{}; }), [&now] { return now; });
  const qel_settings::Settings settings;
  std::uint32_t largest = 0;
  for (auto _ : state) {
    now += step;
    benchmark::DoNotOptimize(game.update(0, settings, [] { return true; }));
    largest = std::max(largest, game.audio_queued());
  }
  state.counters["largest_queue_bytes"] = largest;
}

void BM_UpdateOneFrame(benchmark::State& state) { run_updates(state, kFramePeriod); }
BENCHMARK(BM_UpdateOneFrame);

void BM_UpdateNoFrame(benchmark::State& state) { run_updates(state, Instant(1)); }
BENCHMARK(BM_UpdateNoFrame);

}  // namespace
