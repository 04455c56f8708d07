// The scene effects of a 1280 × 960 frame (a 320 × 240 picture at scale 4) at each quality,
// every effect at full strength and a dozen sprites casting shadows, frame after frame with the
// wait for the GPU (the console draws 60 a second); and the shadow geometry of one sprite
// group on the CPU.

#include <benchmark/benchmark.h>

#include <vector>

#include "qel_render/enhanced/effects/renderer.h"
#include "qel_render/enhanced/frame/frame_renderer.h"
#include "qel_render/enhanced/renderer.h"
#include "software_gpu.h"

namespace {

using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_render::bench::software_gpu;
namespace effects = qel_render::enhanced::effects;

// The scale divides both sizes evenly, giving the 320 × 240 area set on the frame below; a change
// to one of them has to keep that true.
constexpr std::uint32_t kWidth = 1280, kHeight = 960, kScale = 4;

// One 16 × 24 quad, its corners in the order top left, top right, bottom left, bottom right.
// Sprites stack two of these under one owner, so for the upper part an anchor at y + 48 lies at
// the foot of the pair.
TraceOp part(std::uint32_t owner, float x, float y, float depth) {
  Primitive p;
  p.shape = 1;
  p.class_of = qel_gpu::trace::Class::kSpritePiece;
  p.owner = owner;
  p.area = {0, 0, 1023, 511};
  const float xs[4] = {x, x + 16, x, x + 16}, ys[4] = {y, y, y + 24, y + 24};
  for (int k = 0; k < 4; k++) {
    p.vertices[k].x = static_cast<std::int32_t>(xs[k]);
    p.vertices[k].y = static_cast<std::int32_t>(ys[k]);
    p.vertices[k].position = {xs[k], ys[k]};
    p.vertices[k].depth = depth;
    p.vertices[k].colour = 0x808080;
  }
  p.projection = {{0, 256}};
  p.anchor = {{{x + 8, y + 48}, depth}};
  return p;
}

// Twelve sprites of two parts each.
std::vector<TraceOp> sprites() {
  std::vector<TraceOp> ops;
  for (std::uint32_t s = 0; s < 12; s++) {
    // Sprite 5, for example, stands at x 140, y 88 and depth 2000. The last one ends at x 300 and
    // y 152, so all twelve lie inside the picture.
    const float x = 20.0f + 24 * s, y = 80.0f + 8 * (s % 4), depth = 1500.0f + 100 * s;
    ops.push_back(part(s + 1, x, y, depth));
    ops.push_back(part(s + 1, x, y + 24, depth));
  }
  return ops;
}

// Textures, sprites and renderer are set up once before the loop, so the time covers recording,
// submitting and waiting for the effects alone.
void effects_frame(benchmark::State& state) {
  auto gpu = software_gpu();
  if (!gpu) return state.SkipWithError("no software GPU");
  qel_render::enhanced::TraceRenderer core(gpu->device, gpu->queue, kScale);
  qel_render::enhanced::frame::FrameRenderer frame(gpu->device);
  frame.resize(gpu->device, kWidth, kHeight);
  std::vector<std::uint8_t> colour(kWidth * kHeight * 4), aux(kWidth * kHeight * 4);
  for (std::uint32_t y = 0; y < kHeight; y++) {
    for (std::uint32_t x = 0; x < kWidth; x++) {
      const std::size_t i = (std::size_t{y} * kWidth + x) * 4;
      // The top 120 rows get depth 0; below them depth grows with y and in steps of 10 every 64
      // pixels across. It runs from 1280 to 4826, so it fits the two bytes it is split into, high
      // byte first: 4826 becomes 18 and 218.
      const std::uint32_t depth = y < 120 ? 0 : 800 + 4 * y + (x / 64) * 10;
      // The divisors keep the gradients within a byte: 1279 / 5 is 255 and 959 / 4 is 239.
      colour[i] = static_cast<std::uint8_t>(x / 5);
      colour[i + 1] = static_cast<std::uint8_t>(y / 4);
      colour[i + 2] = 120;
      colour[i + 3] = 255;
      aux[i] = static_cast<std::uint8_t>(depth >> 8);
      aux[i + 1] = static_cast<std::uint8_t>(depth);
      aux[i + 2] = y > 900 ? 1 : 2;
    }
  }
  gpu->queue.write_texture(frame.color, qel_gfx::Origin{}, colour, kWidth * 4,
                           {kWidth, kHeight, 1});
  gpu->queue.write_texture(frame.aux, qel_gfx::Origin{}, aux, kWidth * 4, {kWidth, kHeight, 1});
  frame.area = qel_gpu::trace::VramRect{0, 0, kWidth / kScale, kHeight / kScale};
  frame.scale = kScale;
  const std::vector<TraceOp> ops = sprites();
  effects::EffectsRenderer renderer(gpu->device, &gpu->adapter);
  const effects::Effects all{1, 1, 1, 1, 1, 1, 1, 1, 0};
  const effects::Lighting lighting = effects::Lighting::for_scene("field:12");
  const auto quality = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    // A finished encoder cannot record again, so every frame needs a new one.
    qel_gfx::CommandEncoder encoder = gpu->device.create_command_encoder();
    renderer.render(gpu->device, gpu->queue, encoder, core, frame, ops, all, quality, lighting);
    gpu->queue.submit(encoder.finish());
    if (!gpu->device.poll_wait()) return state.SkipWithError("the device was lost");
  }
  state.counters["frames_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// DenseRange includes both ends, so quality runs through 0, 1, 2 and 3.
BENCHMARK(effects_frame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

void shadow_geometry(benchmark::State& state) {
  const std::vector<TraceOp> ops = sprites();
  const auto analysis = effects::SceneAnalysis::of(ops, {0, 0, 320, 240});
  const qel_render::enhanced::RenderOptions options;
  const effects::Lighting lighting;
  for (auto _ : state) {
    benchmark::DoNotOptimize(effects::shadow_vertices(options, ops, analysis.groups, lighting));
  }
  // Counts groups, not calls, so the reported rate is sprite groups a second.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(analysis.groups.size()));
}
BENCHMARK(shadow_geometry);

}  // namespace
