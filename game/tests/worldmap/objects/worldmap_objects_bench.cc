// The world map's placed objects inside the translated module, beside an empty call into it:
// one frame's drawing of 32 objects in front of the camera (aim: 200 us) and a cylinder test
// against a full queue that it must read to the end (aim: 5 us).
#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

#include "gte/gte.h"
#include "models/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/worldmap/objects.h"
#include "worldmap/global_addresses.h"
#include "worldmap_objects_ids.h"

namespace {

using namespace worldmap_objects_test;
using u32 = std::uint32_t;
using s32 = std::int32_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u8 = std::uint8_t;
namespace kit = qel_testkit::models;

constexpr u32 kGteControl = gte::kControl;
constexpr u32 kPlacementList = game_globals::worldmap_object_placement_list,
              kModels = game_globals::worldmap_object_models,
              kMeshes = game_globals::worldmap_object_meshes;
constexpr u32 kCameraMatrix = game_globals::worldmap_camera_matrix,
              kDisplayBuffers = game_globals::worldmap_display_buffers;
constexpr u32 kBlocksX = game_globals::worldmap_area_blocks_x,
              kBlocksZ = game_globals::worldmap_area_blocks_z;
constexpr u32 kSubmitted = game_globals::model_submitted_primitive_count;
constexpr u32 kScreenXLimit = game_globals::model_screen_x_limit,
              kScreenYLimit = game_globals::model_screen_y_limit;
constexpr u32 kOt = 0x80040000, kOtEntries = 1024, kPoint = 0x80001000;
constexpr u32 kObjects = 32, kCylinders = 31;  // a ring of 32 reads at most 31

// Each benchmark builds its own World, so no heap, area or cylinder queue carries over to the
// next. The module is handed the address of the imports member, so a World must stay where it was
// constructed.
struct World {
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  bool ready = false;

  World() {
    module.set_handler(&imports);
    auto memory = module.memory();
    // The chain stops at the first failure and leaves ready false, which each benchmark checks
    // before timing. The heap must be initialised before place can allocate from it.
    ready = qel_testkit::geometry_tables::install(memory).has_value() &&
            kit::install_primitive_types(memory).has_value() && call(kHeapInit, {}).has_value();
    write32(kBlocksX, 16);
    write32(kBlocksZ, 16);
    // Both display buffers, 120 bytes apart, get the same ordering table, so drawing lands in it
    // whichever buffer is current.
    for (u32 b = 0; b < 2; b++) write32(kDisplayBuffers + 120 * b + 112, kOt);
    for (u32 k = 0; k < kOtEntries; k++) write32(kOt + 4 * k, 0x00FFFFFF);
    // The diagonal of a 3x3 matrix of halfwords: elements 0, 4 and 8 lie at bytes 0, 8 and 16, and
    // 4096 is 1.0.
    for (u32 k = 0; k < 3; k++) write16(kCameraMatrix + 8 * k, 4096);
    write32(kCameraMatrix + 28, 2000);
    // The screen centre is in 16.16. With projection distance 256, a point 2000 deep and 100 to
    // the side lands 100 * 256 / 2000 = 12.8 pixels off centre.
    write32(kGteControl + 4 * 24, 160u << 16);
    write32(kGteControl + 4 * 25, 120u << 16);
    write32(kGteControl + 4 * 26, 256);
    write32(kScreenXLimit, 320);
    write32(kScreenYLimit, (240u << 16) - 0x10000);
  }
  // Arguments travel through the words at kArgs, not as call parameters; words past the given ones
  // keep what an earlier call left there.
  std::optional<u32> call(u32 entry, std::initializer_list<u32> args) {
    auto memory = module.memory();
    u32 i = 0;
    for (const u32 a : args) (void)memory.write_u32(kArgs + 4 * i++, a);
    return qel_testkit::bench_call(module, entry);
  }
  // Gives nullopt when the call, the allocation (address 0) or the copy fails. Nothing here frees
  // the block, so it stays allocated for the World's life.
  std::optional<u32> place(const std::vector<u8>& bytes) {
    const auto block = call(kHeapAlloc, {static_cast<u32>(bytes.size())});
    if (!block || *block == 0 || !module.memory().write(*block, bytes)) return std::nullopt;
    return block;
  }
  void write16(u32 a, u16 v) { (void)module.memory().write_u16(a, v); }
  void write32(u32 a, u32 v) { (void)module.memory().write_u32(a, v); }
};

// The kit's area: a model of 12 triangles, its empty mesh, and 32 placements on a grid in front
// of the camera.
bool build_area(World& world) {
  kit::Model m;
  m.vertices = {{0, 0, 0}, {64, 0, 0}, {0, 64, 0}};
  m.normals = {{0, 0, -4096}};
  kit::Group g{kit::kF3, {}};
  for (u32 k = 0; k < 12; k++) {
    kit::Primitive p;
    p.indices = {0, 1, 2, 0};
    p.aux = {0x10, 0x20, 0x30, 0x20};
    g.primitives.push_back(p);
  }
  m.groups = {g};
  m.box_min = {-10, -10, -10};
  m.box_max = {70, 70, 10};
  qel_testkit::worldmap::ObjectArea area;
  area.models = {m};
  for (u32 i = 0; i < kObjects; i++) {
    // Eight columns from x -350 to 350 and four rows from z 0 to 300, with turns 128 apart that
    // spread over one full turn of 4096. Object 13 stands at x 150, z 100, turned 1664.
    area.placements.push_back({0,
                               0,
                               static_cast<s16>(100 * (i % 8) - 350),
                               0,
                               static_cast<s16>(100 * (i / 8)),
                               {0, static_cast<s16>(128 * i), 0}});
  }
  const auto group = world.place(area.group().bytes);
  const auto meshes = world.place(area.mesh_table().bytes);
  const auto placements = world.place(area.placement_list());
  const auto runs = area.overlay_runs();
  if (!runs) return false;
  for (const auto& [address, bytes] : *runs) (void)world.module.memory().write(address, bytes);
  if (!group || !meshes || !placements) return false;
  // The build takes no arguments, so the area has to be reachable through these globals before it
  // is called.
  world.write32(kModels, *group);
  world.write32(kMeshes, *meshes);
  world.write32(kPlacementList, *placements);
  return world.call(kBuild, {}).has_value();
}

// 0xFFFF matches no entry, so the module only falls through its switch: this is the cost of a call
// itself, to be set against the other two timings.
void bench_empty_call(benchmark::State& state) {
  World world;
  if (!world.ready) return state.SkipWithError("the world did not set up");
  for (auto _ : state) benchmark::DoNotOptimize(world.call(0xFFFF, {}));
}

void bench_draw_32_objects(benchmark::State& state) {
  World world;
  if (!world.ready || !build_area(world)) return state.SkipWithError("the world did not set up");
  for (auto _ : state) world.call(kDraw, {});
  // The objects the last frame drew (each of 12 triangles): 31, as the build hides object 4.
  state.counters["drawn"] = world.module.memory().read_u32(kSubmitted).value_or(0) / 12;
}

void bench_cylinder_test(benchmark::State& state) {
  World world;
  if (!world.ready) return state.SkipWithError("the world did not set up");
  // Every cylinder overlaps in height but stands far away, so the test reads them all.
  for (u32 i = 0; i < kCylinders; i++) {
    // Positions are 20.12 fixed point: x runs from 1000 to 10000 in steps of 300, far beyond the
    // two radii together, 100 + 16.
    world.write32(kPoint, (1000 + 300 * i) << 12);
    world.write32(kPoint + 4, 0);
    world.write32(kPoint + 8, 500u << 12);
    world.call(kQueueCylinder, {i, kPoint, 100, 50});
  }
  // The tested point is the origin, kept 16 bytes on so that it does not overlap the three words
  // of the queued position.
  world.write32(kPoint + 16, 0);
  world.write32(kPoint + 20, 0);
  world.write32(kPoint + 24, 0);
  for (auto _ : state) world.call(kFindHit, {kPoint + 16, 16, 32});
}

}  // namespace

// Without a unit this one reports in nanoseconds, the library's default; the others use
// microseconds to match their aims.
BENCHMARK(bench_empty_call);
BENCHMARK(bench_draw_32_objects)->Unit(benchmark::kMicrosecond);
BENCHMARK(bench_cylinder_test)->Unit(benchmark::kMicrosecond);
