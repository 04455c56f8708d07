// The clouds' frame in the translated module, 80 clouds spread ahead of the eye so that every
// level draws and the limit is near, with the widened view off and on (aim under 1 ms each: 3 %
// of the console's world-map frame of two vertical blanks, 33.4 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include "worldmap_clouds_frame.h"

namespace worldmap_clouds_test {
namespace {

constexpr double kConsoleFrameUs = 33400;
constexpr u32 kFrames = 50;

void spread_ahead(CloudWorld& w, u32 reach) {
  CloudScene s;
  std::mt19937 random(143);
  std::uniform_int_distribution<s32> aside(-2500, 2500), ahead(300, 3500);
  s.pitch = -1024;
  s.camera.m = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
  s.camera.t = {0, 512, 0};
  for (Cloud& c : s.clouds) {
    c.x = (aside(random) * 4096) & 0x1FFFFFF;
    c.z = (-ahead(random) * 4096) & 0x1FFFFFF;
    c.y = -512 * 4096;
    c.variant = static_cast<s16>(random() & 1);
  }
  std::vector<u32> quads, ot;
  starting_buffers(random, quads, ot);
  place_scene(w, s, 0, quads, ot, 256);
  w.set(0x70000018, reach != 0 ? 1 : 0);
  w.set(0x70500004, reach);
}

void run(benchmark::State& state, u32 reach) {
  CloudWorld w;
  if (const auto failed = w.start()) return state.SkipWithError(failed->c_str());
  spread_ahead(w, reach);
  w.call(kDraw);
  state.counters["quads"] = w.word(kScratchCount);
  state.counters["kept"] = w.word(0x70500000);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    w.set(0x70000000, 0);
    w.set(0x70500000, 0);
    w.call(kBenchDraws, kFrames);
  }
  if (w.failure) return state.SkipWithError(w.failure->c_str());
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  const double us = took.count() / (static_cast<double>(state.iterations()) * kFrames);
  state.counters["us_a_frame"] = us;
  state.counters["share_of_console_frame"] = us / kConsoleFrameUs;
}

void BM_CloudsWidenedViewOff(benchmark::State& state) { run(state, 0); }
BENCHMARK(BM_CloudsWidenedViewOff)->Unit(benchmark::kMillisecond);

void BM_CloudsWidenedViewOn(benchmark::State& state) { run(state, 128); }
BENCHMARK(BM_CloudsWidenedViewOn)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace worldmap_clouds_test
