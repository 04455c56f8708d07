// Walking steps inside the translated module, beside an empty call into it: 100 steps a call on
// level open terrain and 100 on the kit walkway's deck (aim: 3 us a step).
#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/worldmap/paths.h"
#include "qel_testkit/worldmap/terrain.h"
#include "qel_testkit/worldmap/terrain_tables.h"
#include "worldmap/global_addresses.h"
#include "worldmap_paths_ids.h"

namespace {

using namespace worldmap_paths_test;
using u32 = std::uint32_t;
using s32 = std::int32_t;
namespace kit = qel_testkit::worldmap;

constexpr u32 kBlocksX = game_globals::worldmap_area_blocks_x,
              kBlocksZ = game_globals::worldmap_area_blocks_z,
              kBlockTable = game_globals::worldmap_terrain_blocks;
constexpr u32 kObjects = game_globals::worldmap_objects,
              kObjectCount = game_globals::worldmap_object_count;
constexpr u32 kWalkerObject = game_globals::worldmap_walker_object,
              kWalkerFace = game_globals::worldmap_walker_face;
// Hand-picked places in module memory for the test data, spaced so that the blocks stay apart.
constexpr u32 kBlocks = 0x80020000, kObjectArray = 0x80045000, kMesh = 0x80046000;
constexpr u32 kPositions = 0x8004A000, kDirections = 0x8004B000, kResults = 0x8004C000;
// Sets both the length of the direction table and the item count of each benchmark. A direction
// takes 16 bytes, so 100 fill 1600 of the 4096 bytes before kResults; more than 256 would run into
// it.
constexpr u32 kSteps = 100;
constexpr s32 kUnit = 4096, kOX = 600, kOZ = 900;

struct World {
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  bool ready = false;

  World() {
    module.set_handler(&imports);
    auto memory = module.memory();
    // The && chain stops at the first failure, so the heap is set up only once the tables are in.
    ready =
        qel_testkit::geometry_tables::install(memory).has_value() && call(kHeapInit).has_value();
    for (const auto& [address, bytes] : kit::terrain_tables().runs())
      ready = ready && memory.write(address, bytes);
    auto terrain = kit::Terrain::make(1, 1);
    // Testing has_value() first keeps block(0) from being reached through an empty optional.
    ready = ready && terrain.has_value() && memory.write(kBlocks, terrain->block(0));
    write32(kBlockTable, kBlocks);
    write32(kBlocksX, 1);
    write32(kBlocksZ, 1);
    // The walkway at (600, 900), unturned and solid.
    auto mesh = kit::mesh_record(kit::walkway_mesh());
    ready = ready && memory.write(kMesh, mesh);
    // Replaces the record's offset with an absolute address, so it has to follow the copy above.
    // Bytes 0x20, 0x01 would give kMesh + 0x120.
    write32(kMesh + 4, kMesh + (mesh[4] | mesh[5] << 8));
    write32(kObjects, kObjectArray);
    (void)memory.write_u16(kObjectCount, 1);
    (void)memory.write_u16(kObjectArray + 4, 1);
    // Whole units here, unlike the walker's position, which is scaled by kUnit.
    write32(kObjectArray + 8, kOX);
    write32(kObjectArray + 16, kOZ);
    // The diagonal of a 3 by 3 halfword matrix, 4096 standing for 1.
    for (u32 k = 0; k < 3; k++) (void)memory.write_u16(kObjectArray + 32 + 8 * k, 4096);
    write32(kObjectArray + 68, kMesh);
    // Back and forth along x, 2 units a step.
    for (u32 k = 0; k < kSteps; k++)
      write32(kDirections + 16 * k, (k / 4) % 2 ? static_cast<u32>(-4096) : 4096);
  }
  // Lays the arguments out as consecutive words from kArgs before entering the module; empty when
  // the call fails.
  std::optional<u32> call(u32 entry, std::initializer_list<u32> args = {}) {
    auto memory = module.memory();
    u32 i = 0;
    for (const u32 a : args) (void)memory.write_u32(kArgs + 4 * i++, a);
    return qel_testkit::bench_call(module, entry);
  }
  void write32(u32 a, u32 v) { (void)module.memory().write_u32(a, v); }
  // A walk of kSteps from (x, z) whole units, the walker on `face` of the walkway or on the
  // ground.
  bool walk(s32 x, s32 z, s32 face) {
    // The start is written anew for every walk. Directions flip every 4 steps, so 100 unhindered
    // steps end 4 steps, or 8 units, along +x, and repeated walks would otherwise drift.
    write32(kPositions, static_cast<u32>(x * kUnit));
    write32(kPositions + 8, static_cast<u32>(z * kUnit));
    // A negative face means no object; otherwise the walker stands on object 0, the walkway, the
    // only one in the array.
    write32(kWalkerObject, face < 0 ? 0xFFFFFFFF : 0);
    write32(kWalkerFace, static_cast<u32>(face));
    return call(kWalkSteps, {kSteps, kPositions, kDirections, 2 * kUnit, 1, kResults}).has_value();
  }
};

// The baseline: what entering and leaving the module costs without any walking.
void BM_EmptyCall(benchmark::State& state) {
  World world;
  if (!world.ready) return state.SkipWithError("set-up failed");
  for (auto _ : state) benchmark::DoNotOptimize(world.call(0));
}
BENCHMARK(BM_EmptyCall);

// The start is far from the walkway, but the object still counts as present in the area. The world
// is built outside the timed loop.
void BM_WalkOnTerrain(benchmark::State& state) {
  World world;
  if (!world.ready) return state.SkipWithError("set-up failed");
  for (auto _ : state)
    if (!world.walk(1500, 1500, -1)) return state.SkipWithError("walk failed");
  // Counts steps, not calls, so the aim of 3 us a step reads as about 333,000 items a second.
  state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_WalkOnTerrain);

// The same with no object in the area: the terrain's probe alone.
void BM_WalkOnBareTerrain(benchmark::State& state) {
  World world;
  if (!world.ready) return state.SkipWithError("set-up failed");
  world.write32(kObjectCount, 0);
  for (auto _ : state)
    if (!world.walk(1500, 1500, -1)) return state.SkipWithError("walk failed");
  state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_WalkOnBareTerrain);

// The face passed in has to match the starting place. Unhindered, the walk stays between 100 and
// 108 units along x from the walkway's origin.
void BM_WalkOnMesh(benchmark::State& state) {
  World world;
  if (!world.ready) return state.SkipWithError("set-up failed");
  // On the deck's third span, in its middle.
  for (auto _ : state)
    if (!world.walk(kOX + 100, kOZ - 20, 4)) return state.SkipWithError("walk failed");
  state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_WalkOnMesh);

}  // namespace
