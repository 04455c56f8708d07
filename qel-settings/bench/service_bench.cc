// One applied change with each store: the candidate, its checks, the whole document written
// and stored, the record made live. Aims: with the memory store under 1/100 of a console frame
// (167 µs); with the file store, whose save is a durable replacement, under one frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <memory>

#include "qel_settings/service.h"
#include "qel_testkit/temp_dir.h"

namespace {

using namespace qel_settings;

void apply_changes(benchmark::State& state, SettingsService service) {
  std::int32_t volume = 40;
  for (auto _ : state) {
    volume = 100 - volume;  // every change alters the record
    auto ack = service.apply({SettingChange::MasterVolume{volume}});
    if (!ack) state.SkipWithError(ack.error().message().c_str());
    benchmark::DoNotOptimize(ack);
  }
}

void BM_ApplyWithMemoryStore(benchmark::State& state) {
  apply_changes(state, SettingsService::with_defaults(std::make_unique<MemoryStore>()));
}

void BM_ApplyWithFileStore(benchmark::State& state) {
  const qel_testkit::TempDir folder;
  apply_changes(
      state, SettingsService::with_defaults(std::make_unique<FileStore>(folder / "settings.json")));
}

BENCHMARK(BM_ApplyWithMemoryStore)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyWithFileStore)->Unit(benchmark::kMicrosecond);

}  // namespace
