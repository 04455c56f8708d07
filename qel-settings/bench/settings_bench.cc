// The tolerant reader at its costliest: a document in which every member is broken, so that
// every object is taken apart down to its leaves; beside it the same reading of a valid
// document, taken whole in one step. Aim: under one console frame (16.7 ms).
//
// Then hostile files near the store's 1 MiB limit, opened as at start-up (parsed and read):
// 124 levels of some 880 members each under an unknown member, under the presentation (whose
// unknown keys are passed over) and inside the binaural record, and one flat object of 100,000
// unknown members. Aim: each within a few times the genuine file's cost per byte, and under
// 1 s (run one at a time with --benchmark_filter under `/usr/bin/time -v` for peak memory).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "qel_settings/service.h"
#include "qel_settings/settings.h"

namespace {

using namespace qel_settings;

// Every value that is no object replaced by one of the wrong type.
json::Value broken(const json::Value& value) {
  if (!value.is_object()) return value.is_string() ? json::Value(7) : json::Value("broken");
  json::Value out = json::Value::object();
  for (const auto& [key, member] : value.items()) out[key] = broken(member);
  return out;
}

void read_document(benchmark::State& state, const json::Value& value) {
  const json::Document document = json::Document::of(value);
  for (auto _ : state) {
    auto settings = Settings::read(document.root());
    benchmark::DoNotOptimize(settings);
  }
}

void BM_ReadEveryMemberBroken(benchmark::State& state) {
  read_document(state, broken(to_generic(Settings::defaults())));
}
void BM_ReadValidDocument(benchmark::State& state) {
  read_document(state, to_generic(Settings::defaults()));
}

// 124 nested objects of 880 members each, the deepest first written innermost, inside the
// objects named by `outer` (outermost first).
std::string deep_text(const std::vector<std::string>& outer) {
  std::string level_members;
  for (int m = 0; m < 880; m++) level_members += "\"a" + std::to_string(m) + "\":0,";
  std::string text;
  for (const std::string& key : outer) text += "{\"" + key + "\":";
  for (int level = 0; level < 124; level++) text += "{" + level_members + "\"z\":";
  text += "0";
  text += std::string(124 + outer.size(), '}');
  return text;
}

std::string flat_text() {
  std::string text = "{";
  for (int m = 0; m < 100000; m++) text += "\"" + std::to_string(m) + "\":0,";
  text.back() = '}';
  return text;
}

void open_text(benchmark::State& state, const std::string& text) {
  if (text.size() > (1u << 20)) state.SkipWithError("the document exceeds the store's limit");
  for (auto _ : state) {
    auto store = std::make_unique<MemoryStore>();
    (void)store->save(text);
    auto service = SettingsService::open(std::move(store));
    if (!service) state.SkipWithError(service.error().message().c_str());
    benchmark::DoNotOptimize(service);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_OpenGenuineFile(benchmark::State& state) {
  open_text(state, settings_file(Settings::defaults()));
}
void BM_OpenDeepUnknown(benchmark::State& state) { open_text(state, deep_text({"unknown"})); }
void BM_OpenDeepInPresentation(benchmark::State& state) {
  open_text(state, deep_text({"presentation"}));
}
void BM_OpenDeepInBinaural(benchmark::State& state) {
  open_text(state, deep_text({"binaural", "enabled"}));
}
void BM_OpenDeepInGraphics(benchmark::State& state) { open_text(state, deep_text({"graphics"})); }
void BM_OpenFlatUnknown(benchmark::State& state) { open_text(state, flat_text()); }

BENCHMARK(BM_ReadEveryMemberBroken)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadValidDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenGenuineFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDeepUnknown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDeepInPresentation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDeepInBinaural)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDeepInGraphics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFlatUnknown)->Unit(benchmark::kMillisecond);

}  // namespace
