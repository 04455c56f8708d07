// The terrain queries and the actor pass inside the translated module: a move probe with the
// ground height under its point, over seeded points and moves of a kit area (aim 2 us a probe),
// one frame's pass over 64 slots whose update routine only returns 1 (aim 5 us), and one frame's
// terrain window classified and drawn to the packet budget through the triangle hook's logging
// double (aim a tenth of the console's two-blank frame, 3.34 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/worldmap/layout.h"
#include "qel_testkit/worldmap/overlay.h"
#include "qel_testkit/worldmap/world.h"
#include "worldmap/global_addresses.h"
#include "worldmap_queries_ids.h"
#include "worldmap_terrain_ids.h"

namespace {

using namespace worldmap_queries_test;
namespace kit = qel_testkit::worldmap;
namespace L = qel_testkit::worldmap::layout;
using u32 = std::uint32_t;
using s32 = std::int32_t;

constexpr u32 kFramesPerCall = 100;

const char* kArea = R"({"areas": [{"file": 200, "blocks_x": 4, "blocks_z": 3, "terrain": {
  "regions": [{"width": 64, "depth": 48, "height_noise": {"seed": 5, "amplitude": 20},
    "shape": [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15], "split": [0, 1, 1],
    "front_layer": [0, 1, 2, 3, 4], "back_layer": [2, 7, 0]}]}}]})";

struct World {
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  std::string error;

  World() {
    module.set_handler(&imports);
    auto memory = module.memory();
    auto overlay = kit::WorldmapOverlay::load();
    auto world = kit::read_world(kArea);
    if (!overlay || !world) {
      error = !overlay ? overlay.error() : world.error();
      return;
    }
    if (!run(worldmap_terrain_test::kInitDigests) || !overlay->install(memory) ||
        !run(worldmap_terrain_test::kHeapInit)) {
      error = "the module did not start";
      return;
    }
    const kit::Terrain& t = world->areas[0].terrain;
    for (u32 n = 0; n < t.blocks(); ++n) {
      (void)memory.write(kBlocks + kit::kBlockBytes * n, t.block(n));
      (void)memory.write_u32(L::kTerrainBlocks + 4 * n, kBlocks + kit::kBlockBytes * n);
    }
    (void)memory.write_u32(L::kAreaBlocksX, t.blocks_x());
    (void)memory.write_u32(L::kAreaBlocksZ, t.blocks_z());
    std::mt19937 rng(138);
    std::vector<QueryInput> inputs(kBatch);
    for (QueryInput& in : inputs) {
      in = {};
      in.position[0] = static_cast<s32>(rng() % (t.blocks_x() << 23));
      in.position[2] = static_cast<s32>(rng() % (t.blocks_z() << 23));
      const unsigned a = rng() % 4096;
      in.direction[0] = qel_testkit::geometry_tables::sine(a);
      in.direction[2] = qel_testkit::geometry_tables::cosine(a);
      in.step = static_cast<s32>(rng() % (16 * 4096));
      in.mode = 1;
    }
    std::vector<std::uint8_t> bytes(sizeof(QueryInput) * kBatch);
    std::memcpy(bytes.data(), inputs.data(), bytes.size());
    (void)memory.write(kQueryInputs, bytes);
  }

  bool run(u32 entry, u32 a = 0, u32 b = 0) {
    auto memory = module.memory();
    qel_testkit::bench_call(module, entry, a, b);
    return true;
  }
};

// Microseconds per item of `per_iteration` items an iteration, and their share of the aim.
void report(benchmark::State& state, std::chrono::steady_clock::time_point start, u32 per_iteration,
            double aim_us) {
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  const double us = took.count() / (static_cast<double>(state.iterations()) * per_iteration);
  state.counters["us_each"] = us;
  state.counters["share_of_aim"] = us / aim_us;
}

void BM_ProbeAndHeight(benchmark::State& state) {
  World w;
  if (!w.error.empty()) return state.SkipWithError(w.error.c_str());
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (!w.run(kBenchProbe, kBatch, kQueryInputs)) return state.SkipWithError("the probes failed");
  }
  report(state, start, kBatch, 2);
}
BENCHMARK(BM_ProbeAndHeight)->Unit(benchmark::kMillisecond);

void BM_RunAllTrivialSlots(benchmark::State& state) {
  World w;
  if (!w.error.empty()) return state.SkipWithError(w.error.c_str());
  if (!w.run(kAllocSlots)) return state.SkipWithError("no slot table");
  for (u32 n = 0; n < 64; ++n) {
    if (!w.run(kSpawn, kTrivialUpdate, kTrivialUpdate)) return state.SkipWithError("no spawn");
  }
  // Every slot past its start, updating each frame.
  auto memory = w.module.memory();
  const u32 table = memory.read_u32(L::kActorSlots).value_or(0);
  for (u32 n = 0; n < 64; ++n) (void)memory.write_u16(table + 128 * n, 1);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (!w.run(kRunAll, kFramesPerCall)) return state.SkipWithError("the pass failed");
  }
  report(state, start, kFramesPerCall, 5);
}
BENCHMARK(BM_RunAllTrivialSlots)->Unit(benchmark::kMillisecond);

void BM_TerrainWindow(benchmark::State& state) {
  World w;
  if (!w.error.empty()) return state.SkipWithError(w.error.c_str());
  auto memory = w.module.memory();
  for (u32 r = 0; r < 9; ++r)
    for (u32 c = 0; c < 9; ++c)
      (void)memory.write_u16(L::kTerrainGrid + 2 * (9 * r + c), (c % 4) + 4 * (r % 3));
  // A level view 300 units above the ground, looking along the window's rows; cull planes at
  // the picture's edges; the block ahead of the eye seen in full.
  const u32 matrix[8] = {0x1000, 0, 0x1000, 0, 0x1000, 0, static_cast<u32>(-300), 0};
  for (const u32 m : {game_globals::worldmap_camera_matrix, L::kTerrainMatrix})
    for (u32 k = 0; k < 8; ++k)
      (void)memory.write_u32(m + 4 * k,
                             k < 5 || m == game_globals::worldmap_camera_matrix ? matrix[k] : 0);
  const s32 cull[6][3] = {{0, 16, 0},     {16, 0, 0},     {160, 0, 256},
                          {-160, 0, 256}, {0, -108, 256}, {0, 108, 256}};
  for (u32 v = 0; v < 6; ++v)
    for (u32 k = 0; k < 3; ++k)
      (void)memory.write_u32(game_globals::worldmap_terrain_cull_axis_y + 16 * v + 4 * k,
                             static_cast<u32>(cull[v][k]));
  if (!w.run(kCullNormals)) return state.SkipWithError("no cull planes");
  constexpr u32 kFrames = 20;
  if (!w.run(kBenchTerrain, 1, 0x80090000)) return state.SkipWithError("the drawing failed");
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    qel_testkit::bench_call(w.module, kBenchTerrain, kFrames, 0x80090000, 0x80092000);
  }
  state.counters["triangles"] = memory.read_u32(kTriangleCount).value_or(0);
  report(state, start, kFrames, 3340);
}
BENCHMARK(BM_TerrainWindow)->Unit(benchmark::kMillisecond);

}  // namespace
