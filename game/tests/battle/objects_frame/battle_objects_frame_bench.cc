// The battle objects' update inside the translated module, beside an empty call into it: one
// frame of one stage step over 32 standing objects whose looping tracks fire 20 events each in
// that step (part visibility, light trackers and trails in turn; aim: 83 us, 1/200 of the
// console's 16.7 ms frame). Grounding, posing, tweens and scripts are the suite's doubles.
#include <benchmark/benchmark.h>

#include "battle_objects_frame_world.h"

namespace {

using namespace battle_objects_frame_test;

struct Scene : ObjectsFrameWorld {
  bool ready = false;
  Scene() {
    ready = start();
    for (u32 i = 0; i < 32; i++) {
      const u32 o = make_object(i, {static_cast<s32>(100 * i), 0, 0}, 4);
      set_byte(o + obj::kTrailCount, 2);
      set(o + obj::kTrails, o + obj::kTrailsAt);
      // Twenty events on frame 0 of a one-frame loop: all of them every step.
      const u32 track = o + 0x600;
      u32 a = track;
      for (u32 k = 0; k < 20; k++) {
        for (u32 b = 0; b < 28; b++) set_byte(a + b, 0);
        switch (k % 3) {
          case 0:
            set_bytes(a + 2, {7, 0, static_cast<int>(k % 4), 1});
            a += 6;
            break;
          case 1:
            set_bytes(a + 2, {2, static_cast<int>(k % 2), 1, 0, 1, 200, 100, 50, 0, 0, 9});
            a += 18;
            break;
          default:
            set_bytes(a + 2, {3, static_cast<int>(k % 2), 1, 1, 3, 10, 255, 128, 0, 0, 0, 0});
            a += 28;
            break;
        }
      }
      set_shalf(o + obj::kFrame, 0);
      set_shalf(o + obj::kLoop, 1);
      set_shalf(o + obj::kCount, 20);
      set(o + obj::kNext, track);
      set(o + obj::kFirst, track);
    }
  }
};

void bench_empty_call(benchmark::State& state) {
  Scene scene;
  if (!scene.ready) return state.SkipWithError("the module did not start");
  for (auto _ : state) benchmark::DoNotOptimize(scene.run(0));
}
BENCHMARK(bench_empty_call);

void bench_update_objects(benchmark::State& state) {
  Scene scene;
  if (!scene.ready) return state.SkipWithError("the module did not start");
  for (auto _ : state) {
    scene.clear_log();
    benchmark::DoNotOptimize(scene.run(kUpdateObjects, {1}));
  }
}
BENCHMARK(bench_update_objects)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
