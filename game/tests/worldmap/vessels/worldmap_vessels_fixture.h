// The world-map vessels suite's world, shared by its tests and its benchmark: the test module,
// the console memory's accessors, a 16 x 16-block area of level kit terrain, the world kit's
// vessel area written as the object array, and the overlay data the actors read.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <expected>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/worldmap/terrain.h"
#include "qel_testkit/worldmap/vessels.h"
#include "worldmap/global_addresses.h"
#include "worldmap_vessels_ids.h"

namespace worldmap_vessels_test {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u8 = std::uint8_t;
namespace wkit = qel_testkit::worldmap;
using O = wkit::VesselObjects;

// World-map globals.
constexpr u32 kObjectsGlobal = game_globals::worldmap_objects,
              kObjectCount = game_globals::worldmap_object_count;
constexpr u32 kSlotTable = game_globals::worldmap_actor_slots,
              kAreaIndex = game_globals::worldmap_area_index;
constexpr u32 kBlocksX = game_globals::worldmap_area_blocks_x,
              kBlocksZ = game_globals::worldmap_area_blocks_z,
              kBlockTable = game_globals::worldmap_terrain_blocks;
constexpr u32 kIdentity = game_globals::worldmap_identity_matrix;
constexpr u32 kCylinders = game_globals::worldmap_actor_cylinders,
              kCylinderCount = game_globals::worldmap_actor_cylinder_count;
constexpr u32 kHeadings = game_globals::worldmap_ferry_headings;
// The game data's words the actors read and keep.
constexpr u32 kGameData = game_globals::game_data;
constexpr u32 kFlying = kGameData + 0x1820 + 12;  // s16 x, y, z
constexpr u32 kFerryPosition = kGameData + 0x1844, kFerrySaved = kGameData + 0x184A;
constexpr u32 kFlight = kGameData + 0x184C;  // u16 x_frac, s16 x, u16 z_frac, s16 z, u16 count
constexpr u32 kVar0 = kGameData + 0x1930;
// Where the host puts the slots, the objects, the models and packets and the terrain.
constexpr u32 kSlots = 0x80002000, kSlotBytes = 128;
constexpr u32 kObjects = 0x80010000, kObjectBytes = 84;
constexpr u32 kModelArea = 0x80020000, kTerrain = 0x80040000;
// Slot and object offsets.
constexpr u32 kPhase = 32, kPosition = 40, kDirection = 56, kSpeed = 74, kWork = 80;
constexpr u32 kX = 8, kY = 12, kZ = 16, kRotation = 24, kMatrix = 32, kModel = 64, kPackets = 72;
constexpr u32 kParent = 80;
constexpr s32 kAreaBlocks = 16;
constexpr std::int8_t kLevel = -3;  // the kit terrain's height: 24 units up

class VesselWorld : public qel_testkit::ModuleHost {
 public:
  VesselWorld() {}

  // The area, the objects and the tables; the ferry's waypoints round (centre, radius).
  std::expected<void, std::string> build(u16 centre_x = 16000, u16 centre_z = 16000,
                                         u16 radius = 1500) {
    set_area(kAreaBlocks, kAreaBlocks);
    auto ram = module.memory();
    if (auto r = qel_testkit::geometry_tables::install(ram); !r) return std::unexpected("tables");
    auto terrain = wkit::Terrain::make(2, 2);
    if (!terrain) return std::unexpected(terrain.error());
    for (s32 z = 0; z < 32; z++)
      for (s32 x = 0; x < 32; x++) terrain->set_height(x, z, kLevel);
    for (u32 n = 0; n < 4; n++) {
      const auto b = terrain->block(n);
      std::memcpy(memory + kTerrain + wkit::kBlockBytes * n, b.data(), b.size());
    }
    for (u32 k = 0; k < 32; k += 4) set(kIdentity + k, 0);
    for (u32 k = 0; k < 3; k++) set_half(kIdentity + 8 * k, 4096);

    area = wkit::vessel_area(centre_x, centre_z, radius);
    if (auto r = install_tables(); !r) return r;
    place_objects();
    set(kSlotTable, kSlots);
    for (u32 k = 0; k < 64 * kSlotBytes; k += 4) set(kSlots + k, 0);
    set(kAreaIndex, 4);
    return {};
  }

  // The area's tables at their addresses.
  std::expected<void, std::string> install_tables() {
    const auto runs = area.tables.overlay_runs();
    if (!runs) return std::unexpected(runs.error());
    for (const auto& [address, bytes] : *runs) put(address, bytes);
    return {};
  }

  // An area of `x` by `z` blocks (at most 256), each the kit's 2 x 2 blocks repeated; they wrap
  // onto themselves.
  void set_area(u32 x, u32 z) {
    for (u32 n = 0; n < x * z; n++) {
      const u32 kit_block = (n % x) % 2 + 2 * ((n / x) % 2);
      set(kBlockTable + 4 * n, kTerrain + wkit::kBlockBytes * kit_block);
    }
    set(kBlocksX, x);
    set(kBlocksZ, z);
  }

  // Object i from its placement: place, heading, no model, no parent, a zero matrix.
  void place_objects() {
    for (u32 k = 0; k < O::kCount * kObjectBytes; k += 4) set(kObjects + k, 0);
    for (u32 i = 0; i < area.placements.size(); i++) {
      const wkit::ObjectPlacement& p = area.placements[i];
      set(object(i) + kX, w(p.x));
      set(object(i) + kY, w(p.y));
      set(object(i) + kZ, w(p.z));
      for (u32 k = 0; k < 3; k++)
        set_half(object(i) + kRotation + 2 * k, static_cast<u16>(p.rotation[k]));
    }
    set(kObjectsGlobal, kObjects);
    set_half(kObjectCount, static_cast<u16>(area.placements.size()));
  }

  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 i = 0;
    for (const u32 a : args) set(kArgs + 4 * i++, a);
    auto result = qel_testkit::fresh_call(module, entry);
    last_error = result ? "" : result.error();
    return result.value_or(0xDEADDEAD);
  }

  void put(u32 a, std::span<const u8> d) { std::memcpy(memory + a, d.data(), d.size()); }
  static u32 w(s32 v) { return static_cast<u32>(v); }

  static u32 object(u32 i) { return kObjects + kObjectBytes * i; }
  static u32 slot(u32 n) { return kSlots + kSlotBytes * n; }
  std::array<s32, 3> vec(u32 a) const { return {sword(a), sword(a + 4), sword(a + 8)}; }
  std::array<s32, 3> place_of(u32 i) const { return vec(object(i) + kX); }
  std::array<s16, 9> matrix_of(u32 i) const {
    std::array<s16, 9> m{};
    for (u32 k = 0; k < 9; k++) m[k] = shalf(object(i) + kMatrix + 2 * k);
    return m;
  }
  void set_flying(s16 x, s16 y, s16 z) {
    set_half(kFlying, static_cast<u16>(x));
    set_half(kFlying + 2, static_cast<u16>(y));
    set_half(kFlying + 4, static_cast<u16>(z));
  }

  wkit::VesselArea area;
  std::string last_error;
};

}  // namespace worldmap_vessels_test
