// The quick state end to end through the operations (SaveState, then LoadState, of a state of
// about 3.9 MB: the session test module with the GPU and the other real devices, its RAM filled
// with noise), beside the floor of the same bytes written and read back by the storage layer.
// The aim is each operation within three console frames (50 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

#include "game/session_fixture.h"
#include "qel_host/operations.h"
#include "qel_host/sdl.h"
#include "qel_settings/service.h"
#include "qel_storage/storage.h"
#include "qel_testkit/temp_dir.h"

namespace {

using namespace qel_host;

struct Quick {
  Quick() {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (auto sdl = sdl::Sdl::init_without_video()) live.emplace(std::move(*sdl));
    std::mt19937 noise(7);
    std::vector<std::uint8_t> ram(qel_core::memory::kRamSize);
    for (auto& byte : ram) byte = static_cast<std::uint8_t>(noise());
    (void)game.session().runtime().memory().write(qel_core::memory::kRamBase, ram);
  }
  std::size_t state_bytes() {
    const auto bytes = game.snapshot_bytes();
    return bytes ? bytes->size() : 0;
  }
  operations::Outcome run(operations::AppAction action) {
    return ops.execute({operations::AppRequest::Action{action}}, nullptr, &game, settings);
  }

  std::optional<sdl::Sdl> live;
  qel_testkit::TempDir dir;
  game::Game game{game::make_session([] { return qel_core::rewind::Time{}; }, true),
                  [] { return game::Instant{0}; }};
  qel_settings::SettingsService settings =
      qel_settings::SettingsService::with_defaults(std::make_unique<qel_settings::MemoryStore>());
  operations::Operations ops{dir.path(), sdl::FileDialogs()};
};

void run(benchmark::State& state, operations::AppAction action) {
  Quick quick;
  if (!quick.run(operations::AppAction::SaveState).ok) state.SkipWithError("no quick state");
  for (auto _ : state) {
    const operations::Outcome outcome = quick.run(action);
    if (!outcome.ok) state.SkipWithError(outcome.message.c_str());
  }
  state.counters["state_bytes"] = static_cast<double>(quick.state_bytes());
}

void BM_SaveState(benchmark::State& state) { run(state, operations::AppAction::SaveState); }
BENCHMARK(BM_SaveState)->Unit(benchmark::kMillisecond);

void BM_LoadState(benchmark::State& state) { run(state, operations::AppAction::LoadState); }
BENCHMARK(BM_LoadState)->Unit(benchmark::kMillisecond);

// The same bytes through the storage layer alone: what any save and load costs at least.
void BM_StorageFloor(benchmark::State& state) {
  Quick quick;
  const auto bytes = *quick.game.snapshot_bytes();
  const auto path = quick.dir.path() / "floor.bin";
  for (auto _ : state) {
    if (!qel_storage::replace(path, bytes)) state.SkipWithError("not written");
    benchmark::DoNotOptimize(qel_storage::read(path, bytes.size()));
  }
  state.counters["state_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_StorageFloor)->Unit(benchmark::kMillisecond);

}  // namespace
