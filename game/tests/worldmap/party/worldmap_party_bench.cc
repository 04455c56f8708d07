// The three party actors' frame inside the translated module, beside an empty call into it:
// the leader walking over level terrain with both members following (aim: 20 us a frame).
#include <benchmark/benchmark.h>

#include <vector>

#include "qel_game/native.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "qel_testkit/worldmap/party.h"
#include "qel_testkit/worldmap/terrain.h"
#include "qel_testkit/worldmap/terrain_tables.h"
#include "worldmap_party_ids.h"
#include "worldmap/global_addresses.h"
#include "runtime/cells.h"

namespace {

using namespace worldmap_party_test;
using u32 = std::uint32_t;
namespace kit = qel_testkit::worldmap;

constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kBlocksX = game_globals::worldmap_area_blocks_x,
              kBlocksZ = game_globals::worldmap_area_blocks_z,
              kBlockTable = game_globals::worldmap_terrain_blocks;
constexpr u32 kActorSlots = game_globals::worldmap_actor_slots,
              kFootprints = game_globals::worldmap_footprints,
              kPathTables = game_globals::worldmap_path_tables;
constexpr u32 kPathName = game_globals::worldmap_path_name_id,
              kDestinationName = game_globals::worldmap_destination_name_id, kVars = 0x8006EF64;
constexpr u32 kLoopRunning = game_globals::worldmap_loop_running,
              kPartyCount = game_globals::worldmap_party_count,
              kMovementMode = game_globals::worldmap_movement_mode;
constexpr u32 kPlayerPosition = game_globals::worldmap_player_position, kReturn = 0x8006EE54;
constexpr u32 kSlots = 0x80042000, kBlocks = 0x80020000, kTables = 0x80048000;
constexpr u32 kPads = 0x80060000, kStates = 0x80061000;
constexpr u32 kFrames = 100;

struct World {
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  bool ready = false;

  World() {
    module.set_handler(&imports);
    auto memory = module.memory();
    ready = qel_testkit::geometry_tables::install(memory).has_value() && call(kHeapInit, 0);
    for (const auto& [address, bytes] : kit::terrain_tables().runs())
      ready = ready && memory.write(address, bytes);
    for (const auto& [address, bytes] : kit::party_tables().runs())
      ready = ready && memory.write(address, bytes);
    for (const auto& [address, bytes] : kit::PartyState{}.runs())
      ready = ready && memory.write(address, bytes);
    auto terrain = kit::Terrain::make(1, 1);
    ready = ready && terrain.has_value() && memory.write(kBlocks, terrain->block(0));
    write32(kBlockTable, kBlocks);
    write32(kBlocksX, 1);
    write32(kBlocksZ, 1);
    write32(kActorSlots, kSlots);
    write32(kFootprints, 0x80049000);
    write32(kPathTables, kTables);
    write32(kTables, kTables + 0x100);
    (void)memory.write_u16(kTables + 0x108, 0xFFFF);
    (void)memory.write_u16(kPathName, 0xFFFF);
    (void)memory.write_u16(kDestinationName, 0xFFFF);
    write32(kLoopRunning, 1);
    write32(kPartyCount, 3);
    write32(kMovementMode, 1);
    (void)memory.write_u16(kVars, 1000);
    (void)memory.write_u16(kVars + 2, 1000);
    (void)memory.write_u16(kReturn, 1000);
    (void)memory.write_u16(kReturn + 2, 1000);
    write32(kPlayerPosition, 1000 * 4096);
    write32(kPlayerPosition + 8, 1000 * 4096);
    ready = ready && call(kLeaderStart, 1) && call(kSecondStart, 2) && call(kThirdStart, 3);
    // Walking right, then left: the leader stays on the block.
    for (u32 f = 0; f < kFrames; f++)
      write32(kPads + 4 * f, (f < kFrames / 2 ? 0x2000u : 0x8000u) << 16);
  }
  void write32(u32 address, u32 value) { (void)module.memory().write_u32(address, value); }
  bool call(u32 entry, u32 slot) {
    write32(kArgs, slot);
    write32(kPollCount, 0);
    return qel_testkit::call_test(module, entry).has_value();
  }
  bool frames() {
    write32(kArgs, kFrames);
    write32(kArgs + 4, kPads);
    write32(kArgs + 8, kStates);
    write32(kPollCount, 0);
    return qel_testkit::call_test(module, kRunFrames).has_value();
  }
};

World& world() {
  static World w;
  return w;
}

void BM_EmptyCall(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) benchmark::DoNotOptimize(qel_testkit::call_test(w.module, 0xFFFF));
}
BENCHMARK(BM_EmptyCall);

// 100 frames a call: the leader, both members, the gear doubles, the toggle and the encounter
// step; the time per frame is a hundredth.
void BM_PartyFrames(benchmark::State& state) {
  World& w = world();
  if (!w.ready) {
    state.SkipWithError("the world could not be set up");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(w.frames());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
}
BENCHMARK(BM_PartyFrames);

}  // namespace

BENCHMARK_MAIN();
