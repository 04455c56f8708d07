// The rotating pair, the airship and the ferry inside the translated module: one frame of the
// three actors' updates together, a sailing ferry with its wake (aim: 20 us), beside an empty
// call into the module.
#include <benchmark/benchmark.h>

#include "worldmap_vessels_fixture.h"

namespace {

using namespace worldmap_vessels_test;

struct Bench : VesselWorld {
  bool ready = false;
  Bench() {
    ready = build().has_value();
    set_half(kVar0, 205);
    ready = ready && call(kPairStart, {0, 17}) == 1 && call(kAirshipStart, {16}) == 1 &&
            call(kFerryStart, {15}) == 1;
  }
};

void BM_VesselsFrame(benchmark::State& state) {
  Bench b;
  if (!b.ready) {
    state.SkipWithError("the vessel world did not build");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(b.call(kFrame, {15, 16, 17}));
}
BENCHMARK(BM_VesselsFrame)->Unit(benchmark::kMicrosecond);

void BM_EmptyCall(benchmark::State& state) {
  Bench b;
  for (auto _ : state) benchmark::DoNotOptimize(b.call(0, {}));
}
BENCHMARK(BM_EmptyCall)->Unit(benchmark::kMicrosecond);

}  // namespace
