// One 320 x 240 movie frame rebuilt and enlarged on lavapipe, to 1280 x 960 and 2560 x 1920, on
// the edge-adaptive path with sharpening and on the software path's bilinear blend, beside the
// 33 ms a movie of 30 frames a second allows; and the planes with deblocking on the CPU.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "qel_render/enhanced/movie/renderer.h"
#include "software_gpu.h"

namespace {

using qel_gpu::trace::MovieBlock;
using qel_gpu::trace::TraceOp;
using qel_render::bench::software_gpu;
using namespace qel_render::enhanced::movie;

// Textured blocks with quantiser scale 6, so that the seams are filtered.
std::vector<SharedBlock> movie_blocks(std::uint32_t seed) {
  std::vector<SharedBlock> blocks;
  for (std::uint32_t b = 0; b < 20 * 15; ++b) {
    MovieBlock block;
    for (std::uint32_t k = 0; k < 384; ++k) {
      const auto value = static_cast<std::uint16_t>(
          static_cast<std::int16_t>((k * 37 + b * 11 + seed * 5) % 61) - 30);
      block.samples[2 * k] = static_cast<std::uint8_t>(value);
      block.samples[2 * k + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    block.word = 0x06060606;
    block.half = 0x0606;
    block.depth24 = true;
    blocks.push_back(std::make_shared<const MovieBlock>(block));
  }
  return blocks;
}

std::vector<TraceOp> placed(const std::vector<SharedBlock>& blocks) {
  std::vector<TraceOp> ops;
  for (std::uint32_t i = 0; i < blocks.size(); ++i)
    ops.emplace_back(qel_gpu::trace::MovieBlockAt{blocks[i],
                                                  static_cast<std::uint16_t>(24 * (i % 20)),
                                                  static_cast<std::uint16_t>(16 * (i / 20))});
  return ops;
}

// Args: output width, height, software path (1) or the enlargement with sharpening (0).
void movie_frame(benchmark::State& state) {
  auto gpu = software_gpu();
  if (!gpu) return state.SkipWithError("no software GPU");
  const auto width = static_cast<std::uint32_t>(state.range(0));
  const auto height = static_cast<std::uint32_t>(state.range(1));
  MovieRenderer renderer(state.range(2) != 0);
  const qel_gfx::Texture vram = gpu->device.create_texture(
      {"vram", {1024, 512, 1}, qel_gfx::TextureFormat::R16Uint, qel_gfx::usage::kTextureBinding});
  qel_gpu::DisplayInfo display;
  display.width = 320;
  display.height = 240;
  display.enabled = true;
  display.depth24 = true;
  // Two frames in turn, so that every iteration rebuilds.
  const std::vector<TraceOp> frames[2] = {placed(movie_blocks(0)), placed(movie_blocks(1))};
  std::size_t next = 0;
  for (auto _ : state) {
    renderer.observe(frames[next]);
    next ^= 1;
    qel_gfx::CommandEncoder encoder = gpu->device.create_command_encoder();
    if (!renderer.present(gpu->device, gpu->queue, encoder, display, width, height, false, vram))
      return state.SkipWithError("no movie frame");
    gpu->queue.submit(encoder.finish());
    if (!gpu->device.poll_wait()) return state.SkipWithError("the device was lost");
  }
  state.counters["budget_ms"] = 1000.0 / 30;
}
BENCHMARK(movie_frame)
    ->ArgNames({"width", "height", "software"})
    ->Args({1280, 960, 0})
    ->Args({1280, 960, 1})
    ->Args({2560, 1920, 0})
    ->Args({2560, 1920, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void movie_planes(benchmark::State& state) {
  const std::vector<SharedBlock> blocks = movie_blocks(0);
  for (auto _ : state) {
    Planes p = planes(blocks, 20, 15);
    benchmark::DoNotOptimize(p.luminance.data());
  }
}
BENCHMARK(movie_planes)->Unit(benchmark::kMillisecond);

}  // namespace
