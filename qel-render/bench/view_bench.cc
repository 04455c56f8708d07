// The game view on the software Vulkan driver: a new frame of 1,500 traced primitives pushed
// and presented at scales 1, 4 and 16, waited for each time, in frames a second beside the
// console's 60; the same frame in the headset with first person, once per eye at scale 4; and
// the host's time for presenting a frame that stands still.

#include <benchmark/benchmark.h>

#include <vector>

#include "frame.h"
#include "qel_render/enhanced/view/game_view.h"
#include "software_gpu.h"

namespace {

using namespace qel_render::enhanced::view;

constexpr qel_gpu::DisplayInfo kDisplay{320, 240, 320, 0, 0, true, false, false, false};

qel_gpu::trace::Trace frame_trace(bool whole_copy, bool first_person = false) {
  qel_gpu::trace::Trace t;
  if (whole_copy)
    t.ops.push_back(qel_gpu::trace::Write{
        std::make_shared<const std::vector<std::uint16_t>>(1024 * 512), {0, 0, 1024, 512}, true});
  if (first_person) {
    // A field camera that turns, and the controlled character's placement to look from.
    qel_gpu::trace::Camera camera;
    camera.rotation = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    camera.around = 1;
    t.ops.emplace_back(camera);
    t.ops.emplace_back(
        qel_gpu::trace::ViewPoint{{0, 0, 0}, {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, 7});
  }
  for (qel_gpu::trace::TraceOp& op : qel_render::bench::frame()) t.ops.push_back(std::move(op));
  t.ops.emplace_back(qel_gpu::trace::VBlank{});
  return t;
}

// A view at the scale with one frame presented.
std::optional<GameView> ready_view(qel_render::gpu::Gpu& gpu, std::uint32_t scale) {
  GameView view(gpu.device, gpu.queue, gpu.adapter);
  if (view.max_scale() < scale) return std::nullopt;
  ViewConfig config = ViewConfig::resolve({}, kWindow, 320, 240, view.max_scale());
  config.scale = scale;
  view.configure(config);
  view.take_restart();
  view.push(frame_trace(true));
  qel_gfx::CommandEncoder encoder = gpu.device.create_command_encoder();
  if (!view.present(encoder, kDisplay, "field:1", 0)) return std::nullopt;
  gpu.queue.submit(encoder.finish());
  if (!gpu.device.poll_wait()) return std::nullopt;
  return view;
}

void pushed_and_presented(benchmark::State& state) {
  const auto scale = static_cast<std::uint32_t>(state.range(0));
  auto gpu = qel_render::bench::software_gpu();
  if (!gpu) return state.SkipWithError("no software GPU");
  std::optional<GameView> view = ready_view(*gpu, scale);
  if (!view) return state.SkipWithError("the view cannot show the scale");
  double now = 0;
  for (auto _ : state) {
    view->push(frame_trace(false));
    qel_gfx::CommandEncoder encoder = gpu->device.create_command_encoder();
    now += 1.0 / 60;
    const auto presented = view->present(encoder, kDisplay, "field:1", now);
    gpu->queue.submit(encoder.finish());
    if (!presented || !presented->moved) return state.SkipWithError("no new picture");
    if (!gpu->device.poll_wait()) return state.SkipWithError("the device was lost");
  }
  state.counters["fps"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["of_60"] =
      benchmark::Counter(1.0 / 60, benchmark::Counter::kIsIterationInvariantRate);
}

// Two eyes 64 mm apart with a square field of view each, as a headset locates them.
void headset_eyes(benchmark::State& state) {
  auto gpu = qel_render::bench::software_gpu();
  if (!gpu) return state.SkipWithError("no software GPU");
  std::optional<GameView> view = ready_view(*gpu, 4);
  if (!view) return state.SkipWithError("the view cannot show the scale");
  view->set_first_person(true);
  std::vector<HeadsetEye> eyes(2);
  for (std::size_t i = 0; i < 2; ++i) {
    eyes[i].left = eyes[i].down = -1;
    eyes[i].right = eyes[i].up = 1;
    eyes[i].position = {i == 0 ? -0.032f : 0.032f, 0, 0};
  }
  double now = 0;
  for (auto _ : state) {
    view->push(frame_trace(false, true));
    qel_gfx::CommandEncoder encoder = gpu->device.create_command_encoder();
    now += 1.0 / 60;
    const auto presented = view->present_headset(encoder, kDisplay, "field:1", now, eyes);
    gpu->queue.submit(encoder.finish());
    if (!presented || presented->eyes.size() != 2) return state.SkipWithError("no eye pictures");
    if (!gpu->device.poll_wait()) return state.SkipWithError("the device was lost");
  }
  state.counters["fps"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["of_60"] =
      benchmark::Counter(1.0 / 60, benchmark::Counter::kIsIterationInvariantRate);
}

// The host's own time: the frame is not prepared again, nothing waits for the device.
void still_frame(benchmark::State& state) {
  auto gpu = qel_render::bench::software_gpu();
  if (!gpu) return state.SkipWithError("no software GPU");
  std::optional<GameView> view = ready_view(*gpu, 4);
  if (!view) return state.SkipWithError("the view cannot show the scale");
  const std::uint64_t prepared = view->frame().preparations;
  double now = 0;
  for (auto _ : state) {
    qel_gfx::CommandEncoder encoder = gpu->device.create_command_encoder();
    now += 1.0 / 60;
    benchmark::DoNotOptimize(view->present(encoder, kDisplay, "field:1", now));
    gpu->queue.submit(encoder.finish());
  }
  if (view->frame().preparations != prepared)
    return state.SkipWithError("the frame was drawn again");
  gpu->device.poll_wait();
}

BENCHMARK(pushed_and_presented)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(headset_eyes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(still_frame)->Unit(benchmark::kMicrosecond);

}  // namespace
