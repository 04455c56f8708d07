// The world map on the real runtime and devices, booted from the run's synthetic disc.
// - The open map's start, the disc fast: its host time apart from the 64 frames of its opening
//   fade (aim: at most 50 ms), the fade's frames and the mode switch before it reported beside.
// - One loop frame of the kit's open map (the actors, the terrain streamed and drawn, the loop's
//   steps, the GPU drawing and the sound processor rendering), standing and walking, against the
//   console's frame of two vertical blanks (33.4 ms; the aim is at most a tenth of it); of the
//   walk, the frames whose camera crossed a block edge (new edges read and the grid rebuilt)
//   apart from the others.
// - The GPU device rasterising one walking loop frame's list, beside the loop frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <vector>

#include "worldmap/global_addresses.h"
#include "worldmap_run.h"

namespace {

using namespace worldmap_run;

constexpr double kConsoleFrame = 33.4e-3;
constexpr double kStartAim = 50e-3;
constexpr int kFadeFrames = 64;
// Set by the start's first step, the display's set-up; 0 in the overlay as the disc brings it.
constexpr u32 kProjectionDistance = game_globals::worldmap_projection_distance;
constexpr u32 kCrossedEdges = game_globals::worldmap_terrain_crossed_edges;

double elapsed(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double mean(const std::vector<double>& v) {
  return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

// A fresh boot each time, untimed; then the kernel menu's press and the map's entry, each host
// frame timed: those before the start's first step are the mode switch's, the start's first 64
// its fade's (the step's own frame ends in the fade's first wait), the rest to the loop's first
// frame the start's own work.
void BM_OpenMapStart(benchmark::State& state) {
  double start = 0, fade = 0, before = 0, frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    WorldmapRun run;
    auto booted = run.boot();
    if (!booted) {
      state.SkipWithError(booted.error().c_str());
      break;
    }
    run.runtime().services().devices.cd->set_fast_disc(true);
    state.ResumeTiming();
    bool pressed = false;
    std::vector<double> started;
    auto entered =
        enter_world_map(run.runtime(), kMovie, [&]() -> std::expected<void, std::string> {
          pressed = pressed || run.runtime().services().pads.ports[0].buttons != 0;
          const auto since = std::chrono::steady_clock::now();
          auto ran = run.frame();
          const double t = elapsed(since);
          if (!pressed) return ran;
          if (run.word(kProjectionDistance) != 0) {
            started.push_back(t);
          } else {
            before += t;
          }
          return ran;
        });
    if (!entered || started.size() <= kFadeFrames) {
      state.SkipWithError(entered ? "the start took no frames past its fade"
                                  : entered.error().c_str());
      break;
    }
    fade += std::accumulate(started.begin(), started.begin() + kFadeFrames, 0.0);
    start += std::accumulate(started.begin() + kFadeFrames, started.end(), 0.0);
    frames += static_cast<double>(started.size() - kFadeFrames);
  }
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["start_ms"] = 1e3 * start / n;
  state.counters["start_of_aim"] = start / n / kStartAim;
  state.counters["start_host_frames"] = frames / n;
  state.counters["fade_ms"] = 1e3 * fade / n;
  state.counters["mode_switch_ms"] = 1e3 * before / n;
}
BENCHMARK(BM_OpenMapStart)->Unit(benchmark::kMillisecond)->Iterations(3);

WorldmapRun& started_run() {
  static std::optional<WorldmapRun> run;
  if (!run) {
    run.emplace();
    if (!run->start()) std::abort();
  }
  return *run;
}

// One loop frame (two host frames), the pad held as `buttons`; with `crossing`, the frames
// whose camera crossed a block edge reported apart.
void loop_frames(benchmark::State& state, std::uint16_t buttons, bool crossing) {
  WorldmapRun& run = started_run();
  run.runtime().services().pads.ports[0].buttons = buttons;
  std::vector<double> crossed, others;
  for (auto _ : state) {
    const auto since = std::chrono::steady_clock::now();
    auto ran = run.loop_frame();
    const double t = elapsed(since);
    if (!ran) {
      state.SkipWithError(ran.error().c_str());
      break;
    }
    (crossing && (run.word(kCrossedEdges) & 0xFFFF) != 0 ? crossed : others).push_back(t);
  }
  run.runtime().services().pads.ports[0].buttons = 0;
  std::vector<double> all = crossed;
  all.insert(all.end(), others.begin(), others.end());
  state.counters["of_console_frame"] = mean(all) / kConsoleFrame;
  state.counters["of_aim"] = mean(all) / (kConsoleFrame / 10);
  if (!crossing) return;
  state.counters["crossing_frames"] = static_cast<double>(crossed.size());
  state.counters["crossing_of_console_frame"] = mean(crossed) / kConsoleFrame;
  state.counters["other_of_console_frame"] = mean(others) / kConsoleFrame;
}
void BM_LoopFrameStanding(benchmark::State& state) { loop_frames(state, 0, false); }
// 200 loop frames walk about 3,200 units, over block edges, short of an encounter.
void BM_LoopFrameWalking(benchmark::State& state) { loop_frames(state, kPadUp, true); }
BENCHMARK(BM_LoopFrameStanding)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_LoopFrameWalking)->Unit(benchmark::kMicrosecond)->Iterations(200);

// A walking loop frame's whole list (the buffer no longer current, the frame after the swap)
// drawn by a GPU device of its own over a copy of main memory, in the run's picture.
void BM_RasteriseLoopFrame(benchmark::State& state) {
  WorldmapRun run;
  if (auto started = run.start(); !started) return state.SkipWithError(started.error().c_str());
  run.runtime().services().pads.ports[0].buttons = kPadUp;
  for (int n = 0; n < 8; ++n) {
    if (!run.loop_frame()) return state.SkipWithError("the loop stopped");
  }
  run.runtime().services().pads.ports[0].buttons = 0;
  auto listed = run.memory_copy();
  if (!listed) return state.SkipWithError(listed.error().c_str());
  const u32 buffer = (run.word(kBufferIndex) & 1) ^ 1;
  const u32 first =
      listed->read_u32(WorldmapRun::display_buffer(buffer) + kDisplayBufferOt).value_or(0) +
      4 * (kOtEntries - 1);
  qel_core::devices::gpu::Gpu gpu;
  gpu.core().write_gp0_words(
      std::vector<u32>{0xE1000000, 0xE3000000, 0xE4000000 | 319 | 215 << 10, 0xE5000000});
  std::vector<qel_core::devices::Interrupt> interrupts;
  std::optional<std::string> error;
  qel_core::devices::DeviceContext context{*listed, interrupts, error, 0};
  const std::array<u32, 3> dma{first, 0, 0x01000401};
  double seconds = 0;
  for (auto _ : state) {
    const auto since = std::chrono::steady_clock::now();
    if (!gpu.import("dma", dma, context)) return state.SkipWithError("the list was refused");
    gpu.run_events(context);
    seconds += elapsed(since);
  }
  state.counters["of_console_frame"] =
      seconds / (static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)) *
                 kConsoleFrame);
}
BENCHMARK(BM_RasteriseLoopFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
