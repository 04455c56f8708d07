// The stage's drawing inside the translated module, beside an empty call into it: a light
// rebuild of a 256 x 256 stage image under two tinting slots with every colour destination
// (aim: 1.67 ms, 1/10 of the console's 16.7 ms frame), and one sky frame with all 64 dome quads
// drawn (aim: 83 us, 1/200 of it).
#include <benchmark/benchmark.h>

#include "battle_stage_world.h"

namespace {

using namespace battle_stage_test;

struct Stage : StageWorld {
  bool ready = false;
  Stage() {
    ready = start();
    std::vector<u16> pixels(256 * 256);
    for (u32 k = 0; k < pixels.size(); k++) pixels[k] = static_cast<u16>(k * 2654435761u >> 16);
    make_image(256, 256, pixels);
    put(kSaved, kit::stage_colors({}));
    set(kColorsSaved, kSaved);
    set(kColorsWorking, kWorking);
    kit::SkySpec sky;
    sky.tilt = 0;
    put(kSky, kit::stage_sky(sky));
    set(kSkyPointer, kSky);
    std::array<kit::Rgb, 4> fills{};
    std::array<kit::Rgb, 8> fades{};
    put(kBackdrop0, kit::stage_backdrop({fills, fades}));
    set(kBackdrops, kBackdrop0);
    set_slots(
        {kit::LightSlotSpec{1, 0, 20, 4, -3, 2}, kit::LightSlotSpec{1, 3, 12, 0, 0, 6}, {}, {}});
    set_svector(kEye, {0, 0, -1000});
    set_svector(kTarget, {0, 0, 0});
  }
};

void bench_empty_call(benchmark::State& state) {
  Stage stage;
  if (!stage.ready) return state.SkipWithError("the module did not start");
  for (auto _ : state) benchmark::DoNotOptimize(stage.run(kSquareRoot, {4096}));
}
BENCHMARK(bench_empty_call);

void bench_light_rebuild(benchmark::State& state) {
  Stage stage;
  if (!stage.ready) return state.SkipWithError("the module did not start");
  for (auto _ : state) {
    stage.set_byte(kImageAnim + kAnimDirty, 1);
    stage.clear_log();
    benchmark::DoNotOptimize(stage.run(kApplyLights));
  }
}
BENCHMARK(bench_light_rebuild)->Unit(benchmark::kMicrosecond);

void bench_sky_frame(benchmark::State& state) {
  Stage stage;
  if (!stage.ready) return state.SkipWithError("the module did not start");
  for (auto _ : state) {
    benchmark::DoNotOptimize(stage.run(kDrawSky));
  }
}
BENCHMARK(bench_sky_frame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
