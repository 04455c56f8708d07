// The diorama's scene build of a frame of 1,500 traced primitives on the CPU (the sprites
// substituted, the winding tallied, every op routed into the world, the walls, the tint or the
// pane), against its aim of 2 ms, a fifth of a 90 Hz headset frame; beside the plain copy of
// the frame's ops that the faced scene makes anyway. And the presentation for two eyes of
// 1,440 x 1,600 on the software driver against the 11.1 ms of a 90 Hz headset frame: the
// cached build drawn again, and the build made anew each frame; beside them the bare clears of
// the eyes' attachments, the software driver's floor under any presentation at that size.

#include <benchmark/benchmark.h>

#include <vector>

#include "frame.h"
#include "qel_render/enhanced/diorama/diorama.h"
#include "qel_render/enhanced/diorama/scene.h"
#include "qel_render/enhanced/diorama/steps.h"
#include "software_gpu.h"

namespace {

using namespace qel_render::enhanced;
using qel_gpu::trace::TraceOp;

constexpr double kBudgetMicroseconds = 2000;

// The benchmark frame seen by a camera at the origin looking along z, its sprites projected
// at depths from 300 to 1,500 so that they stand in the scene.
std::vector<TraceOp> field_frame() {
  std::vector<TraceOp> ops = qel_render::bench::frame();
  std::uint32_t sprite = 0;
  for (TraceOp& op : ops) {
    auto* p = std::get_if<qel_gpu::trace::Primitive>(&op);
    if (!p || p->class_of != qel_gpu::trace::Class::kSpritePiece) continue;
    p->projection = std::pair{160u | 120u << 16, std::uint16_t{256}};
    p->owner = ++sprite;  // each a character of its own
    const float z = 300 + float(sprite * 37 % 1200);
    for (auto& v : p->vertices) {
      v.depth = z;
      v.view =
          std::array<float, 3>{(v.position[0] - 160) * z / 256, (v.position[1] - 120) * z / 256, z};
    }
  }
  qel_gpu::trace::Camera camera;
  camera.rotation = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
  camera.focus = {0, 0, 1000};
  camera.focus_depth = 1000;
  ops.insert(ops.begin(), camera);
  return ops;
}

void copy_frame(benchmark::State& state) {
  const std::vector<TraceOp> ops = field_frame();
  std::vector<TraceOp> working;
  for (auto _ : state) {
    working.assign(ops.begin(), ops.end());
    benchmark::DoNotOptimize(working.data());
  }
}

BENCHMARK(copy_frame)->Unit(benchmark::kMicrosecond);

void scene_build(benchmark::State& state) {
  const std::vector<TraceOp> ops = field_frame();
  const qel_gpu::trace::Camera& camera = std::get<qel_gpu::trace::Camera>(ops.front());
  const RenderOptions options;
  diorama::Placed placed = diorama::placed_at(camera.focus, 0, -1, 0.9f / 3200);
  placed.face(std::nullopt, diorama::Table{}, diorama::kIdentity4);
  BuilderBuffers storage;
  std::uint32_t placed_count = 0;
  for (auto _ : state) {
    const diorama::Faced faced = diorama::Faced::create(ops);
    const std::vector<TraceOp> faced_ops = faced.ops(ops);
    const auto stats = diorama::build_scene(
        storage, {faced_ops, camera, placed, {0, 0, 320, 240}, false, options});
    placed_count = stats ? stats->placed : 0;
    benchmark::DoNotOptimize(storage.vertices.data());
  }
  state.counters["placed"] = placed_count;
  state.counters["budget_us"] = kBudgetMicroseconds;
}

BENCHMARK(scene_build)->Unit(benchmark::kMicrosecond);

constexpr double kHeadsetFrameMilliseconds = 1000.0 / 90;

// Room into eye for an eye at x looking down at the table.
diorama::Mat4 eye_view(float x) {
  const diorama::Mat4 pose =
      diorama::multiply(diorama::translation({x, 0, 0}), diorama::rotation_x(-0.6f));
  return diorama::inverse(pose);
}

void present(benchmark::State& state, bool rebuild) {
  auto gpu = qel_render::bench::software_gpu();
  if (!gpu) return state.SkipWithError("no software GPU");
  TraceRenderer trace(gpu->device, gpu->queue, 1);
  frame::FrameRenderer frame(gpu->device);
  frame.ops = field_frame();
  frame.camera = std::get<qel_gpu::trace::Camera>(frame.ops.front());
  frame.camera->around = 2;
  frame.snapshot = std::make_shared<const VramSnapshot>();
  frame.tracked = std::pair{std::array<std::uint16_t, 2>{0, 0}, std::uint64_t{1}};
  std::vector<diorama::DioramaEye> eyes(2);
  for (std::size_t i = 0; i < 2; ++i) {
    eyes[i].view = eye_view(i == 0 ? -0.032f : 0.032f);
    eyes[i].projection = {1.2f, 0, 0, 0, 0, 1.1f, 0, 0, 0, 0, -1.005f, -1, 0, 0, -0.05f, 0};
    eyes[i].width = 1440, eyes[i].height = 1600;
  }
  const diorama::Table table{1, -0.45f, 0.7f, 0, 0};
  diorama::Diorama d;
  double now = 0;
  const auto once = [&] {
    qel_gfx::CommandEncoder encoder = gpu->device.create_command_encoder();
    const view::DioramaPicture picture{&frame, "field:1", {0, 0, 320, 240}, true};
    const auto share = d.present(gpu->device, gpu->queue, encoder, trace, picture, now += 1 / 90.0,
                                 eyes, diorama::kIdentity4, table, 1, false);
    gpu->queue.submit(encoder.finish());
    return share.has_value() && gpu->device.poll_wait().has_value();
  };
  if (!once()) return state.SkipWithError("nothing was drawn");
  for (auto _ : state) {
    if (rebuild) frame.tracked->second++;
    if (!once()) return state.SkipWithError("nothing was drawn");
  }
  state.counters["builds"] = d.stats().builds;
  state.counters["budget_ms"] = kHeadsetFrameMilliseconds;
}

void present_cached(benchmark::State& state) { present(state, false); }
void present_rebuilt(benchmark::State& state) { present(state, true); }

BENCHMARK(present_cached)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(present_rebuilt)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor under the presentation: only the clears of the two eyes' colour, aux and depth
// attachments at 1,440 x 1,600, one pass an eye, submitted and waited for, no primitive drawn.
void present_floor(benchmark::State& state) {
  auto gpu = qel_render::bench::software_gpu();
  if (!gpu) return state.SkipWithError("no software GPU");
  namespace usage = qel_gfx::usage;
  struct Eye {
    qel_gfx::TextureView colour, aux, depth;
  };
  std::vector<Eye> eyes;
  for (int i = 0; i < 2; ++i) {
    const auto make = [&](qel_gfx::TextureFormat format, std::uint32_t use) {
      return gpu->device.create_texture({"floor", {1440, 1600, 1}, format, use}).create_view();
    };
    constexpr std::uint32_t kColour =
        usage::kCopySrc | usage::kCopyDst | usage::kTextureBinding | usage::kRenderAttachment;
    eyes.push_back({make(qel_gfx::TextureFormat::Rgba8Unorm, kColour),
                    make(qel_gfx::TextureFormat::Rgba8Unorm, kColour),
                    make(qel_gfx::TextureFormat::Depth32Float, usage::kRenderAttachment)});
  }
  for (auto _ : state) {
    qel_gfx::CommandEncoder encoder = gpu->device.create_command_encoder();
    for (const Eye& e : eyes)
      encoder
          .begin_render_pass(
              {"floor",
               {{e.colour, qel_gfx::Color{0, 0, 0, 0}}, {e.aux, qel_gfx::Color{0, 0, 0, 0}}},
               qel_gfx::DepthAttachment{e.depth, 1.0f}})
          .end();
    gpu->queue.submit(encoder.finish());
    if (!gpu->device.poll_wait()) return state.SkipWithError("the device wait failed");
  }
  state.counters["budget_ms"] = kHeadsetFrameMilliseconds;
}

BENCHMARK(present_floor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
