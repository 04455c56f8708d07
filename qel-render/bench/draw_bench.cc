// The draw shader's fill rate on the software Vulkan driver: 4-bit modulated interface
// sprites of 64 x 64 native pixels over a 320 x 240 area at scales 1 and 4, in native pixels
// a second, built into one program with the rasteriser's own fill rates (bench_raster's
// sprites/ and triangles/ families) so that both run side by side; and the first request of
// a pipeline key.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "qel_render/enhanced/pass.h"
#include "qel_render/enhanced/pipelines.h"
#include "qel_render/enhanced/vertex.h"
#include "qel_render/gpu.h"
#include "software_gpu.h"

namespace draw_bench {
namespace {

using namespace qel_render::enhanced;
namespace usage = qel_gfx::usage;

constexpr std::uint32_t kWidth = 320, kHeight = 240, kSprite = 64;

// 4-bit sprites with a modulating colour, tiling the area row by row, five layers deep.
std::vector<Vertex> sprites() {
  std::vector<Vertex> out;
  const std::uint32_t flags =
      FLAG_TEXTURED | FLAG_RECTANGLE | FLAG_BAKED | FLAG_ORIGINAL | AUX_INTERFACE << CLASS_SHIFT;
  for (int layer = 0; layer < 5; layer++)
    for (std::uint32_t y = 0; y + kSprite <= kHeight; y += kSprite)
      for (std::uint32_t x = 0; x + kSprite <= kWidth; x += kSprite) {
        const auto corner = [&](std::uint32_t cx, std::uint32_t cy) {
          Vertex v;
          v.position = {cx + 0.5f, cy + 0.5f};
          v.w = 1;
          v.color = {0.8f, 0.5f, 0.3f, 1};
          // Texture coordinates count from the sprite's own corner, 0 to 64, so texels map one to
          // one to native pixels and all the sprites read the same texels.
          v.uv = {static_cast<float>(cx - x), static_cast<float>(cy - y)};
          v.mode = {8 | 1 << 4, 0 | 500 << 6, 0, flags};  // page (512, 256), lookup at (0, 500)
          return v;
        };
        const Vertex a = corner(x, y), b = corner(x + kSprite, y), c = corner(x, y + kSprite),
                     d = corner(x + kSprite, y + kSprite);
        // Two triangles that share the edge from b to c, six vertices a sprite; the pixel count in
        // fill_rate divides by that six.
        out.insert(out.end(), {a, b, c, b, d, c});
      }
  return out;
}

void fill_rate(benchmark::State& state) {
  const std::uint32_t scale = static_cast<std::uint32_t>(state.range(0));
  auto gpu = qel_render::bench::software_gpu();
  if (!gpu) return state.SkipWithError("no software GPU");
  qel_gfx::Device& device = gpu->device;
  Pipelines pipelines(device);
  // The attachments grow with the scale while the vertices stay in native pixels, so scale 4
  // shades sixteen times as many target pixels for the same sprites.
  const auto target = [&](const char* label, qel_gfx::TextureFormat format) {
    return device.create_texture(
        {label, {kWidth * scale, kHeight * scale, 1}, format, usage::kRenderAttachment});
  };
  const qel_gfx::Texture colour = target("frame", qel_gfx::TextureFormat::Rgba8Unorm);
  const qel_gfx::Texture aux = target("frame aux", qel_gfx::TextureFormat::Rgba8Unorm);
  const qel_gfx::Texture depth = target("frame depth", qel_gfx::TextureFormat::Depth32Float);
  const qel_gfx::Texture vram = device.create_texture({"native vram",
                                                       {1024, 512, 1},
                                                       qel_gfx::TextureFormat::R16Uint,
                                                       usage::kTextureBinding | usage::kCopyDst});
  std::vector<std::uint16_t> words(1024 * 512);
  std::mt19937 random(1);
  // The fixed seed gives each run the same texture. Setting the top bit keeps every word from
  // being zero, lookup entries included.
  for (std::uint16_t& w : words) w = static_cast<std::uint16_t>(random() | 0x8000);
  // 1 << 20 bytes is the whole texture: 1024 * 512 words of two bytes, in rows of 2048 bytes.
  gpu->queue.write_texture(vram, 0, {reinterpret_cast<const std::uint8_t*>(words.data()), 1 << 20},
                           2048, {1024, 512, 1});
  PassUniform pass;
  pass.extent = {static_cast<float>(kWidth), static_cast<float>(kHeight)};
  pass.scale = static_cast<float>(scale);
  const qel_gfx::Buffer uniform =
      device.create_buffer({"trace pass", sizeof(pass), usage::kUniform | usage::kCopyDst});
  gpu->queue.write_buffer(uniform, 0, {reinterpret_cast<const std::uint8_t*>(&pass), sizeof(pass)});
  const Capture capture = Capture::create(device, 1, 1);
  const qel_gfx::BindGroup group =
      bind_group(device, pipelines.layout(), uniform, vram, capture, std::nullopt);
  const std::vector<Vertex> vertices = sprites();
  const qel_gfx::Buffer buffer = device.create_buffer(
      {"trace vertices", vertices.size() * sizeof(Vertex), usage::kVertex | usage::kCopyDst});
  gpu->queue.write_buffer(
      buffer, 0,
      {reinterpret_cast<const std::uint8_t*>(vertices.data()), vertices.size() * sizeof(Vertex)});
  // Fetched before the loop so that building the pipeline, which first_get measures, stays out of
  // the fill rate.
  const qel_gfx::RenderPipeline& pipeline =
      pipelines.get(device, {Program::Opaque, 0, DepthMode::Off, Space::Vram});
  for (auto _ : state) {
    qel_gfx::CommandEncoder encoder = device.create_command_encoder();
    qel_gfx::RenderPass drawn = encoder.begin_render_pass(
        {"trace draw",
         {{colour.create_view(), std::nullopt}, {aux.create_view(), std::nullopt}},
         qel_gfx::DepthAttachment{depth.create_view(), std::nullopt}});
    drawn.set_pipeline(pipeline);
    drawn.set_bind_group(0, group);
    drawn.set_vertex_buffer(0, buffer);
    drawn.draw(static_cast<std::uint32_t>(vertices.size()), 1);
    drawn.end();
    gpu->queue.submit(encoder.finish());
    // Submitting only queues the work. Waiting here makes an iteration last until the draw is
    // finished, and the benchmark is registered with real time because the drawing need not run on
    // this thread.
    if (!device.poll_wait()) return state.SkipWithError("the device was lost");
  }
  // Vertices / 6 * 64 * 64 gives 75 * 4096 = 307,200 native pixels an iteration. The scale is left
  // out on purpose of the unit, so the rates at scales 1 and 4 compare the cost of the same
  // picture.
  state.counters["pixels/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * vertices.size() / 6 * kSprite * kSprite,
      benchmark::Counter::kIsRate);
}

// The cost of building a key's pipeline the first time it is asked for.
void first_get(benchmark::State& state) {
  auto gpu = qel_render::bench::software_gpu();
  if (!gpu) return state.SkipWithError("no software GPU");
  // Four keys with different programs, and three depth modes among them, taken in turn, so the
  // reported time is an average over them.
  const PipelineKey keys[] = {{Program::Opaque, 0, DepthMode::Off, Space::Vram},
                              {Program::Semi, 1, DepthMode::Ordered, Space::Vram},
                              {Program::Mark, 0, DepthMode::Nearer, Space::Vram},
                              {Program::Shadow, 0, DepthMode::Off, Space::Vram}};
  std::size_t i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A new cache each time, made while the clock is stopped, so the request below cannot find a
    // pipeline kept from an earlier iteration.
    Pipelines pipelines(gpu->device);
    state.ResumeTiming();
    benchmark::DoNotOptimize(pipelines.get(gpu->device, keys[i++ % std::size(keys)]));
  }
}

BENCHMARK(fill_rate)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(first_get)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace draw_bench
