// Host cost of console time for the runtime over the translated runtime test module.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "qel_core/runtime/runtime.h"
#include "qel_game/native.h"

namespace {

using qel_core::runtime::Runtime;
using qel_game::native::NativeModule;

constexpr std::uint32_t kScenario = 0x80000000;
constexpr std::uint32_t kWait = 0;
constexpr std::uint32_t kSoundTick = 1;

Runtime<NativeModule> booted(std::uint32_t scenario, std::uint32_t speed) {
  Runtime<NativeModule> runtime(NativeModule::create());
  (void)runtime.memory().write_u32(kScenario, scenario);
  (void)runtime.services().set_playback_speed(speed);
  return runtime;
}

void run(Runtime<NativeModule>& runtime) {
  if (!runtime.run_frame()) {
    std::fprintf(stderr, "the test module stopped\n");
    std::abort();
  }
}

// One console frame of a game that only waits for the vertical blank.
void BM_VsyncFrame(benchmark::State& state) {
  auto runtime = booted(kWait, 1);
  run(runtime);
  for (auto _ : state) run(runtime);
  state.SetLabel("per console frame");
}
BENCHMARK(BM_VsyncFrame);

// One emulated second (60 frames) with the 240 Hz sound tick running.
void BM_SecondWithSoundTick(benchmark::State& state) {
  auto runtime = booted(kSoundTick, static_cast<std::uint32_t>(state.range(0)));
  run(runtime);
  for (auto _ : state) {
    for (int frame = 0; frame < 60; frame++) run(runtime);
  }
  state.SetLabel("per emulated second, speed " + std::to_string(state.range(0)));
}
BENCHMARK(BM_SecondWithSoundTick)->Arg(1)->Arg(4);

}  // namespace
