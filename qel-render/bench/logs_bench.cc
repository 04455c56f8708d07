// Following a frame of 1,500 traced primitives on the CPU: watching it for captures (also under a
// menu, two saved screens checked against VRAM) and logging it into the frame logs, in
// microseconds per primitive (the aim is 0.5 at most); and the
// redraw coverage of a displayed area over six such frames, only the first of which clears it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "frame.h"
#include "qel_render/enhanced/redraw.h"
#include "qel_render/enhanced/renderer.h"
#include "software_gpu.h"

namespace {

using namespace qel_render::enhanced;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;

constexpr VramRect kScreen{0, 0, 320, 240};

std::vector<TraceOp> one_frame() {
  std::vector<TraceOp> ops = qel_render::bench::frame();
  ops.emplace_back(qel_gpu::trace::VBlank{});
  return ops;
}

// Primitives a second; a million over it is microseconds per primitive.
void per_primitive(benchmark::State& state, std::int64_t primitives) {
  state.SetItemsProcessed(state.iterations() * primitives);
}

void watch_frame(benchmark::State& state) {
  auto gpu = qel_render::bench::software_gpu();
  if (!gpu) return state.SkipWithError("no software GPU");
  TraceRenderer renderer(gpu->device, gpu->queue, 1);
  renderer.set_display(kScreen);
  const std::vector<TraceOp> ops = one_frame();
  for (auto _ : state) {
    qel_gfx::CommandEncoder encoder = gpu->device.create_command_encoder();
    benchmark::DoNotOptimize(renderer.watch_captures(ops, encoder));
  }
  per_primitive(state, qel_render::bench::kPrimitives);
}

BENCHMARK(watch_frame)->Unit(benchmark::kMicrosecond);

// The same frame under a menu: two screens the game saved lie among the previous captures, and
// each frame finds that VRAM still holds their words, all of them.
void watch_frame_over_saved_screens(benchmark::State& state) {
  auto gpu = qel_render::bench::software_gpu();
  if (!gpu) return state.SkipWithError("no software GPU");
  TraceRenderer renderer(gpu->device, gpu->queue, 1);
  renderer.set_display(kScreen);
  for (const VramRect saved : {VramRect{704, 256, 320, 224}, VramRect{320, 0, 320, 224}}) {
    auto words = std::make_shared<std::vector<std::uint16_t>>(std::size_t{saved.w} * saved.h);
    for (std::size_t i = 0; i < words->size(); i++) (*words)[i] = static_cast<std::uint16_t>(i * 7);
    for (std::uint32_t y = 0; y < saved.h; y++)
      std::copy_n(words->begin() + std::size_t{y} * saved.w, saved.w,
                  renderer.native_vram.begin() + (saved.y + y) * 1024 + saved.x);
    Capture c = Capture::create(gpu->device, 1, 1);
    c.rect = saved;
    c.contents.emplace(saved, std::move(words));
    renderer.captures.push_back(std::move(c));
  }
  const std::vector<TraceOp> ops = one_frame();
  for (auto _ : state) {
    qel_gfx::CommandEncoder encoder = gpu->device.create_command_encoder();
    benchmark::DoNotOptimize(renderer.watch_captures(ops, encoder));
  }
  if (renderer.captures.size() != 2) state.SkipWithError("the saved screens were forgotten");
  per_primitive(state, qel_render::bench::kPrimitives);
}

BENCHMARK(watch_frame_over_saved_screens)->Unit(benchmark::kMicrosecond);

void log_frame(benchmark::State& state) {
  auto gpu = qel_render::bench::software_gpu();
  if (!gpu) return state.SkipWithError("no software GPU");
  TraceRenderer renderer(gpu->device, gpu->queue, 1);
  renderer.set_display(kScreen);
  const std::vector<TraceOp> ops = one_frame();
  renderer.log(ops);  // the first frame begins the log; each later one restarts it
  for (auto _ : state) {
    renderer.log(ops);
    benchmark::DoNotOptimize(renderer.logs.data());
  }
  if (renderer.logs.size() != 1 || renderer.logs[0].ops.size() < qel_render::bench::kPrimitives)
    state.SkipWithError("the frame was not logged");
  per_primitive(state, qel_render::bench::kPrimitives);
}

BENCHMARK(log_frame)->Unit(benchmark::kMicrosecond);

void covered_from_six_frames(benchmark::State& state) {
  std::vector<TraceOp> ops;
  std::vector<std::size_t> starts;
  for (int f = 0; f < 6; f++) {
    std::vector<TraceOp> frame = one_frame();
    if (f > 0) frame.erase(frame.begin());  // only the first frame clears the screen
    starts.push_back(ops.size());
    ops.insert(ops.end(), frame.begin(), frame.end());
  }
  const std::vector<VramRect> areas{kScreen};
  for (auto _ : state) {
    const std::optional<std::size_t> from = covered_from(ops, starts, kScreen, areas, {});
    if (from != std::optional<std::size_t>(0))
      return state.SkipWithError("not covered from the first frame");
    benchmark::DoNotOptimize(from);
  }
  per_primitive(state, 6 * qel_render::bench::kPrimitives);
}

BENCHMARK(covered_from_six_frames)->Unit(benchmark::kMicrosecond);

}  // namespace
