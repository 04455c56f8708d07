// The model drawing inside the translated module, beside an empty call into it: one frame of a
// textured model of 3,000 faces through the depth-ordered loops and one of a lit Gouraud model
// of 3,000 faces (aim for each: 1.7 ms, a tenth of the console's 16.7 ms frame), 1,000
// environment-mapped faces, the whole-model test of a model it rejects, the one-time build of
// 1,000 primitives' packets, and the start of a morph of a 500-vertex model.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "field/global_addresses.h"
#include "gte/gte.h"
#include "models/global_addresses.h"
#include "models_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/scripted_imports.h"

namespace {

using namespace models_test;
using u32 = std::uint32_t;
namespace kit = qel_testkit::models;

constexpr u32 kOt = 0x80100000, kOtEntries = 0x4000;
constexpr u32 kBuffers = 0x80000F00;
constexpr u32 kLightMatrices = 0x80000F40;
constexpr u32 kGteControl = gte::kControl;

// Faces of the given kinds over a grid of vertices (with normals) in front of the eye, half of
// them facing away, some off the screen's edges.
kit::Model grid(std::initializer_list<kit::Kind> kinds, u32 faces) {
  std::mt19937 random(3000);
  kit::Model m;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      m.vertices.push_back(
          {static_cast<std::int16_t>(x * 10 - 200), static_cast<std::int16_t>(y * 8 - 160),
           static_cast<std::int16_t>(std::uniform_int_distribution<int>(-40, 40)(random))});
      m.normals.push_back({static_cast<std::int16_t>(x * 40 - 800),
                           static_cast<std::int16_t>(y * 30 - 600), -3500});
    }
  for (const kit::Kind kind : kinds) {
    kit::Group g{kind, {}};
    for (u32 f = 0; f < faces / kinds.size(); ++f) {
      const auto at =
          static_cast<std::uint16_t>(std::uniform_int_distribution<int>(0, 38 * 40)(random));
      const bool away = f % 2;
      kit::Primitive p;
      p.indices = {at, static_cast<std::uint16_t>(at + (away ? 40 : 1)),
                   static_cast<std::uint16_t>(at + (away ? 1 : 40)),
                   static_cast<std::uint16_t>(at + 41)};
      p.aux.assign(kit::kind_info(kind).aux_bytes, 0x24);
      if (kit::kind_info(kind).gouraud && p.aux.size() == 4) p.aux = {200, 150, 100, 0x30};
      g.primitives.push_back(p);
    }
    m.groups.push_back(g);
  }
  m.box_min = {-200, -160, -40};
  m.box_max = {200, 160, 40};
  return m;
}
kit::Model textured(u32 faces) { return grid({kit::kFt3, kit::kFt4}, faces); }

struct World {
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  kit::Blob blob;
  u32 model = 0, buffer = 0;
  bool ready = false;

  explicit World(u32 faces) : World(textured(faces), 0) {}
  World(const kit::Model& m, u32 lighting) {
    module.set_handler(&imports);
    auto memory = module.memory();
    if (!qel_testkit::geometry_tables::install(memory) || !kit::install_primitive_types(memory))
      return;
    if (!call(kHeapInit, {}) || !call(kInitGeom, {})) return;
    blob = kit::build_group(std::vector<kit::Model>{m});
    if (!place()) return;
    if (!call(kAllocPacketBuffers, {model, kBuffers, kBuffers + 4})) return;
    buffer = memory.read_u32(kBuffers).value_or(0);
    if (!call(kBuildPackets, {model, buffer, lighting})) return;
    // Three lights of full colour, along the axes, and a dim background.
    for (u32 i = 0; i < 9; ++i) {
      (void)memory.write_u16(kLightMatrices + 2 * i, i % 4 == 0 ? 4096 : 0);
      (void)memory.write_u16(kLightMatrices + 32 + 2 * i, i % 4 == 0 ? 4096 : 0);
    }
    if (!call(kLoadLights, {kLightMatrices, kLightMatrices + 32, 400, 400, 400})) return;
    // An unrotated view from 600 units away, the screen 320 x 240, depth shift 2.
    const u32 control[] = {4096, 0, 4096, 0, 4096, 0, 0, 600};
    for (u32 r = 0; r < 8; ++r) (void)memory.write_u32(kGteControl + 4 * r, control[r]);
    (void)memory.write_u32(kGteControl + 4 * 24, 160u << 16);
    (void)memory.write_u32(kGteControl + 4 * 25, 120u << 16);
    (void)memory.write_u32(kGteControl + 4 * 26, 400);
    (void)memory.write_u32(game_globals::field_model_ot_depth_shift, 2);
    ready = call(kSetScreenBounds, {320, 240}).has_value();
  }
  // The group in a heap block of its own, relocated.
  bool place() {
    auto memory = module.memory();
    const auto block = call(kHeapAlloc, {static_cast<u32>(blob.bytes.size())});
    if (!block || !memory.write(*block, blob.bytes)) return false;
    model = *block + 16;
    return call(kRelocateGroup, {*block}).has_value();
  }
  std::optional<u32> call(u32 entry, std::initializer_list<u32> args) {
    auto memory = module.memory();
    u32 i = 0;
    for (const u32 a : args) (void)memory.write_u32(kArgs + 4 * i++, a);
    return qel_testkit::bench_call(module, entry);
  }
  void clear_ot() {
    std::uint8_t* base = module.memory().base() + kOt;
    const u32 terminator = 0x00FFFFFF;
    for (u32 i = 0; i < kOtEntries; ++i) std::memcpy(base + 4 * i, &terminator, 4);
  }
};

void bench_empty_call(benchmark::State& state) {
  World world(2);
  for (auto _ : state) benchmark::DoNotOptimize(world.call(kLargestComponent, {1, 2, 3}));
}

// One frame of the world's model with the draw variant.
void draw_frames(benchmark::State& state, World& world, u32 variant) {
  if (!world.ready) return state.SkipWithError("the model did not set up");
  (void)world.module.memory().write_u32(game_globals::model_box_test_mode, 0);
  for (auto _ : state) {
    state.PauseTiming();
    world.clear_ot();
    state.ResumeTiming();
    (void)world.module.memory().write_u32(game_globals::model_drawn_primitive_count, 0);
    world.call(kDrawSpriteModel, {world.model, world.buffer, kOt, variant});
  }
  // The faces each frame keeps (the others face away or lie off the screen).
  state.counters["drawn"] =
      world.module.memory().read_u32(game_globals::model_drawn_primitive_count).value_or(0);
}

void bench_frame(benchmark::State& state) {
  World world(3000);
  draw_frames(state, world, 0);
}

void bench_lit_gouraud_frame(benchmark::State& state) {
  World world(grid({kit::kG3Lit}, 3000), 3);
  draw_frames(state, world, 3);
}

void bench_envmap_faces(benchmark::State& state) {
  World world(grid({kit::kFt3Envmap}, 1000), 0);
  draw_frames(state, world, 0);
}

// Each start takes the model as loaded: a fresh heap and the group placed again, untimed.
void bench_start_morph(benchmark::State& state) {
  kit::Model m = grid({kit::kF3}, 2);
  m.vertices.resize(500);
  m.normals.resize(500);
  m.flags = 0x10;
  m.morphs = std::vector<kit::MorphEntry>(3);
  World world(m, 0);
  if (!world.ready) return state.SkipWithError("the model did not set up");
  for (auto _ : state) {
    state.PauseTiming();
    if (!world.call(kHeapInit, {}) || !world.place())
      return state.SkipWithError("the model did not set up");
    state.ResumeTiming();
    benchmark::DoNotOptimize(world.call(kStartMorph, {world.model, 0}));
  }
}

void bench_rejected(benchmark::State& state) {
  World world(2);
  if (!world.ready) return state.SkipWithError("the model did not set up");
  (void)world.module.memory().write_u32(game_globals::model_box_test_mode, 3);
  (void)world.module.memory().write_u32(kGteControl + 4 * 5, 40000);  // far to the side
  std::optional<u32> drawn;
  for (auto _ : state)
    benchmark::DoNotOptimize(drawn =
                                 world.call(kOriginalDraw, {world.model, world.buffer, kOt, 0}));
  if (drawn != 0u) state.SkipWithError("the model was not rejected");
}

void bench_build(benchmark::State& state) {
  World world(1000);
  if (!world.ready) return state.SkipWithError("the model did not set up");
  for (auto _ : state) world.call(kBuildPackets, {world.model, world.buffer, 1});
}

BENCHMARK(bench_empty_call);
BENCHMARK(bench_frame)->Unit(benchmark::kMillisecond);
BENCHMARK(bench_lit_gouraud_frame)->Unit(benchmark::kMillisecond);
BENCHMARK(bench_envmap_faces)->Unit(benchmark::kMicrosecond);
BENCHMARK(bench_rejected);
BENCHMARK(bench_build)->Unit(benchmark::kMicrosecond);
BENCHMARK(bench_start_morph)->Unit(benchmark::kMicrosecond);

}  // namespace
