// The tolerant reader at its costliest: a document in which every member is broken, so that
// every object is taken apart down to its leaves; beside it the same reading of a valid
// document, taken whole in one step. Aim: under one console frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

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

BENCHMARK(BM_ReadEveryMemberBroken)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadValidDocument)->Unit(benchmark::kMillisecond);

}  // namespace
