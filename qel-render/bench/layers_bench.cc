// The test scene rendered into one 320 × 240 view, frame after frame with the wait for the GPU
// (the console draws 60 a second), and the subtitle layer redrawing and uploading a changed
// line of 320 × 32 pixels.

#include <benchmark/benchmark.h>

#include <vector>

#include "qel_render/scene.h"
#include "qel_render/subtitles.h"
#include "software_gpu.h"

namespace {

using qel_render::bench::software_gpu;

void scene_frame(benchmark::State& state) {
  auto gpu = software_gpu();
  if (!gpu) return state.SkipWithError("no software GPU");
  // The renderer is given the same format as the target texture below; the two have to change
  // together.
  qel_render::scene::SceneRenderer renderer(gpu->device, gpu->queue,
                                            qel_gfx::TextureFormat::Rgba8UnormSrgb);
  const qel_gfx::Texture target = gpu->device.create_texture(
      {"scene target",
       {320, 240, 1},
       qel_gfx::TextureFormat::Rgba8UnormSrgb,
       qel_gfx::usage::kRenderAttachment | qel_gfx::usage::kTextureBinding});
  // Scene time advances by 1/60 s per frame drawn, not by the clock, so frame n shows the same
  // moment however fast the machine is.
  float seconds = 0;
  for (auto _ : state) {
    // The aspect ratio matches the 320 × 240 viewport.
    const auto camera = qel_render::scene::demo_camera(4.0f / 3, seconds);
    const qel_render::scene::SceneView view{
        camera.view, camera.projection, {0, 0, 320, 240}, target.create_view()};
    qel_gfx::CommandEncoder encoder = gpu->device.create_command_encoder();
    renderer.render_views(encoder, std::span(&view, 1), seconds);
    gpu->queue.submit(encoder.finish());
    if (!gpu->device.poll_wait()) return state.SkipWithError("the device was lost");
    seconds += 1.0f / 60;
  }
  state.counters["frames_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(scene_frame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The picture the subtitle callback hands to the layer: four bytes a pixel, so rgba must hold
// width * height * 4 of them.
struct Drawn {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0, height = 0;
};

// The picture itself never changes; only its key does, which is what makes every update count as a
// new line.
void subtitle_change(benchmark::State& state) {
  auto gpu = software_gpu();
  if (!gpu) return state.SkipWithError("no software GPU");
  qel_render::subtitles::SubtitleLayer<std::uint32_t> layer;
  // 40,960 bytes, all 255: an opaque white line.
  const Drawn line{std::vector<std::uint8_t>(320 * 32 * 4, 255), 320, 32};
  std::uint32_t key = 0;
  for (auto _ : state) {
    // The key goes up before each call, so it always differs from the previous one. The callback
    // returns a copy of the prepared line, so no text is drawn in the measured time.
    layer.update(gpu->device, gpu->queue, std::optional(++key),
                 [&](std::uint32_t) { return std::optional(line); });
    if (!gpu->device.poll_wait()) return state.SkipWithError("the device was lost");
  }
}
BENCHMARK(subtitle_change)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
