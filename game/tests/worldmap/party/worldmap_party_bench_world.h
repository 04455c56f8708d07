// The world the party's benchmark runs in, and the vehicles' benchmark on the same module's
// places: the geometry tables, the module's heap, one block of level terrain with the terrain's
// and the party's tables, the actor slots, a path table that leads to no region, no path or
// destination name, the loop running with three in the party at (1000, 1000), and 100 frames of
// pads going right, then left, which keep the party on the block.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>

#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/worldmap/party.h"
#include "qel_testkit/worldmap/terrain.h"
#include "qel_testkit/worldmap/terrain_tables.h"
#include "worldmap/global_addresses.h"
#include "worldmap_party_ids.h"

namespace worldmap_party_bench {

using u32 = std::uint32_t;
namespace kit = qel_testkit::worldmap;

constexpr u32 kSlots = 0x80042000, kBlocks = 0x80020000, kTables = 0x80048000;
constexpr u32 kPads = 0x80060000;
constexpr u32 kFrames = 100;

struct LevelBlockWorld {
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  bool ready = false;

  LevelBlockWorld() {
    module.set_handler(&imports);
    auto memory = module.memory();
    ready = qel_testkit::geometry_tables::install(memory).has_value() &&
            call(worldmap_party_test::kHeapInit, 0);
  }
  // The block with `tables`' runs laid out after the terrain's; path table `path_table` is the
  // one without a region; the party moves in `movement_mode`.
  void lay_out(std::initializer_list<kit::Runs> tables, u32 path_table, u32 movement_mode) {
    auto memory = module.memory();
    for (const auto& [address, bytes] : kit::terrain_tables().runs())
      ready = ready && memory.write(address, bytes);
    for (const auto& runs : tables)
      for (const auto& [address, bytes] : runs) ready = ready && memory.write(address, bytes);
    auto terrain = kit::Terrain::make(1, 1);
    ready = ready && terrain.has_value() && memory.write(kBlocks, terrain->block(0));
    write32(game_globals::worldmap_terrain_blocks, kBlocks);
    write32(game_globals::worldmap_area_blocks_x, 1);
    write32(game_globals::worldmap_area_blocks_z, 1);
    write32(game_globals::worldmap_actor_slots, kSlots);
    write32(game_globals::worldmap_footprints, 0x80049000);
    write32(game_globals::worldmap_path_tables, kTables);
    write32(kTables + 4 * path_table, kTables + 0x100);
    (void)memory.write_u16(kTables + 0x108, 0xFFFF);
    (void)memory.write_u16(game_globals::worldmap_path_name_id, 0xFFFF);
    (void)memory.write_u16(game_globals::worldmap_destination_name_id, 0xFFFF);
    write32(game_globals::worldmap_loop_running, 1);
    write32(game_globals::worldmap_party_count, 3);
    write32(game_globals::worldmap_movement_mode, movement_mode);
    write32(game_globals::worldmap_player_position, 1000 * 4096);
    write32(game_globals::worldmap_player_position + 8, 1000 * 4096);
  }
  // Right for the first half of the frames, then left: the party stays on the block.
  void write_pads() {
    for (u32 f = 0; f < kFrames; f++)
      write32(kPads + 4 * f, (f < kFrames / 2 ? 0x2000u : 0x8000u) << 16);
  }
  void write32(u32 address, u32 value) { (void)module.memory().write_u32(address, value); }
  // An entry whose one argument is a slot.
  bool call(u32 entry, u32 slot) {
    write32(worldmap_party_test::kArgs, slot);
    qel_testkit::bench_call(module, entry);
    return true;
  }
};

// An empty call into the module, beside which the frames are read.
inline void time_empty_calls(benchmark::State& state, LevelBlockWorld& w) {
  for (auto _ : state) benchmark::DoNotOptimize(qel_testkit::bench_call(w.module, 0xFFFF));
}

// `run`, kFrames frames a call, timed: the time per frame is a hundredth.
template <class Run>
void time_frames(benchmark::State& state, const LevelBlockWorld& w, Run run) {
  if (!w.ready) {
    state.SkipWithError("the world could not be set up");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(run());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
}

}  // namespace worldmap_party_bench
