// The world-map paths suite's fixture: the test module, the console memory's accessors, a kit
// terrain of one block (level, one layer everywhere unless a case paints others), the kit's
// terrain tables and map-overlay data, the actor slots, the display buffers' ordering table and
// the window doubles' log, and placed objects carrying the kit's meshes.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <vector>

#include "gte/gte.h"
#include "mode/global_addresses.h"
#include "models/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "qel_testkit/worldmap/objects.h"
#include "qel_testkit/worldmap/paths.h"
#include "qel_testkit/worldmap/terrain.h"
#include "qel_testkit/worldmap/terrain_tables.h"
#include "runtime/cells.h"
#include "worldmap/global_addresses.h"
#include "worldmap_paths_ids.h"

namespace worldmap_paths_test {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u8 = std::uint8_t;
namespace kit = qel_testkit::worldmap;
using Vec = std::array<s32, 3>;

constexpr s32 kUnit = 4096;
constexpr u32 kPollCount = cells::kPollCount;
// World-map globals.
constexpr u32 kPathTables = game_globals::worldmap_path_tables,
              kCurrentPath = game_globals::worldmap_current_path,
              kPathName = game_globals::worldmap_path_name_id;
constexpr u32 kDestinationName = game_globals::worldmap_destination_name_id,
              kNameTable = game_globals::worldmap_name_table;
constexpr u32 kCylinderHit = game_globals::worldmap_cylinder_hit,
              kCylinderHitActor = game_globals::worldmap_cylinder_hit_actor;
constexpr u32 kPathWindow = game_globals::worldmap_path_window,
              kDestinationWindow = game_globals::worldmap_destination_window;
constexpr u32 kDestinationPanel = game_globals::worldmap_destination_marker;
constexpr u32 kActorSlots = game_globals::worldmap_actor_slots;
constexpr u32 kDisplayBuffers = game_globals::worldmap_display_buffers,
              kCurrentBuffer = game_globals::worldmap_current_display_buffer,
              kBufferIndex = game_globals::worldmap_display_buffer_index;
constexpr u32 kWalkerObject = game_globals::worldmap_walker_object,
              kWalkerFace = game_globals::worldmap_walker_face;
constexpr u32 kObjects = game_globals::worldmap_objects,
              kObjectCount = game_globals::worldmap_object_count;
constexpr u32 kFootprints = game_globals::worldmap_footprints,
              kFootprintQuads0 = game_globals::worldmap_footprint_quads0,
              kFootprintQuads1 = game_globals::worldmap_footprint_quads1;
constexpr u32 kFootprintCount = game_globals::worldmap_footprint_count;
constexpr u32 kOverlayQuads = game_globals::worldmap_map_overlay_quads,
              kOverlayTpage = game_globals::worldmap_map_overlay_tpage,
              kMarkerPolys = game_globals::worldmap_map_marker_polys;
constexpr u32 kDotTiles = game_globals::worldmap_map_dot_tiles;
constexpr u32 kCamera = game_globals::worldmap_camera,
              kCameraMatrix = game_globals::worldmap_camera_matrix,
              kCameraAngle = game_globals::worldmap_camera_angle;
constexpr u32 kFollowTarget = game_globals::worldmap_camera_follow_target,
              kViewCenterY = game_globals::worldmap_view_center_y,
              kProjection = game_globals::worldmap_projection_distance;
constexpr u32 kBlocksX = game_globals::worldmap_area_blocks_x,
              kBlocksZ = game_globals::worldmap_area_blocks_z,
              kBlockTable = game_globals::worldmap_terrain_blocks;
// Game data: the world-map return record, the flight record, the ferry and the dot mask.
constexpr u32 kGameData = game_globals::game_data;
constexpr u32 kReturn = kGameData + 6176;
constexpr u32 kMapHidden = kReturn + 34, kFlyingX = kReturn + 12, kFlyingZ = kReturn + 16;
constexpr u32 kVehicleHeading = kReturn + 18;
constexpr u32 kFlightX = kGameData + 6220 + 2, kFlightZ = kGameData + 6220 + 6;
constexpr u32 kFerry = kGameData + 6212;
constexpr u32 kDotMask = kGameData + 6956;
// The presentation kind word and the coprocessor's control registers.
constexpr u32 kPresentationKind = 0x70000004;
constexpr u32 kGteControl = gte::kControl;
constexpr u32 kScreenXLimit = game_globals::model_screen_x_limit,
              kScreenYLimit = game_globals::model_screen_y_limit;
// The suite's own places: the ordering table, the actor slots, vectors, the terrain's blocks,
// the objects and their meshes, the tables.
constexpr u32 kOt = 0x80040000, kOtEntries = 1024;
constexpr u32 kSlots = 0x80042000;
constexpr u32 kVectors = 0x80044000;  // VECTOR records
constexpr u32 kBlocks = 0x80020000;
constexpr u32 kObjectArray = 0x80045000, kMeshes = 0x80046000;
constexpr u32 kTables = 0x80048000, kNames = 0x80049000;
constexpr u32 kWalk = 0x8004A000;  // a scripted walk's positions, then its results at +0x2000
constexpr u32 kObjectBytes = 84;

inline const kit::TerrainTables& terrain_tables() { return kit::terrain_tables(); }

class WorldmapPaths : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    for (const auto& [address, bytes] : terrain_tables().runs()) put(address, bytes);
    for (const auto& [address, bytes] : overlay.runs()) put(address, bytes);
    call(kHeapInit);
    set(kActorSlots, kSlots);
    for (u32 b = 0; b < 2; b++) set(kDisplayBuffers + 120 * b + 112, kOt + 0x1000 * b);
    set(kCurrentBuffer, kDisplayBuffers);
    clear_ot();
    set(kLog, 0);
    set_half(kObjectCount, 0);
    set(kObjects, kObjectArray);
    set(kWalkerObject, 0xFFFFFFFF);
    set(kWalkerFace, 0xFFFFFFFF);
    open_ground();
    // The picture: 320 x 216, centre (160, 108), projection distance 256.
    set(kGteControl + 4 * 24, 160u << 16);
    set(kGteControl + 4 * 25, 108u << 16);
    set(kGteControl + 4 * 26, 256);
    set(kScreenXLimit, 320);
    set(kScreenYLimit, (216u << 16) - 0x10000);
  }

  s16 shalf(u32 a) const { return static_cast<s16>(console_memory::half(memory, a)); }
  void put(u32 a, std::span<const u8> d) { std::memcpy(memory + a, d.data(), d.size()); }
  static u32 w(s32 v) { return static_cast<u32>(v); }

  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 i = 0;
    for (const u32 a : args) set(kArgs + 4 * i++, a);
    set(kPollCount, 0);
    auto result = qel_testkit::call_test(module, entry);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
    return result.value_or(0xDEADDEAD);
  }
  s32 scall(u32 entry, std::initializer_list<u32> args = {}) {
    return static_cast<s32>(call(entry, args));
  }

  Vec vec(u32 a) const { return {sword(a), sword(a + 4), sword(a + 8)}; }
  u32 vector_at(u32 k, const Vec& v) {
    const u32 a = kVectors + 16 * k;
    for (u32 i = 0; i < 3; i++) set(a + 4 * i, w(v[i]));
    set(a + 12, 0);
    return a;
  }

  void clear_ot() {
    for (u32 k = 0; k < 2 * 0x1000 / 4; k++) set(kOt + 4 * k, 0x00FFFFFF);
  }
  // The packets linked into entry `n` of display buffer `b`'s table, first to last.
  std::vector<u32> linked(u32 n, u32 b = 0) const {
    std::vector<u32> out;
    u32 link = word(kOt + 0x1000 * b + 4 * n) & 0xFFFFFF;
    while (link != 0xFFFFFF && out.size() < 256) {
      out.push_back(0x80000000 | link);
      link = word(0x80000000 | link) & 0xFFFFFF;
    }
    return out;
  }
  std::vector<u32> all_linked(u32 b = 0) const {
    std::vector<u32> out;
    for (u32 n = 0; n < kOtEntries; n++)
      for (const u32 p : linked(n, b)) out.push_back(p);
    return out;
  }

  // The window doubles' log.
  struct Logged {
    u32 tag, window, a, b;
    bool operator==(const Logged&) const = default;
  };
  std::vector<Logged> log() const {
    std::vector<Logged> out;
    const u32 n = word(kLog);
    for (u32 i = 0; i < n && i < kLogCapacity; i++) {
      const u32 e = kLog + 4 + 16 * i;
      out.push_back({word(e), word(e + 4), word(e + 8), word(e + 12)});
    }
    return out;
  }
  void clear_log() { set(kLog, 0); }

  // The terrain: one level block of `layer` everywhere, or `paint` deciding each cell's layer.
  template <typename Paint>
  void ground(Paint paint) {
    auto terrain = kit::Terrain::make(1, 1);
    ASSERT_TRUE(terrain.has_value());
    for (s32 z = 0; z < 16; z++)
      for (s32 x = 0; x < 16; x++) {
        const u8 layer = paint(x, z);
        terrain->attribute(x, z) = {0, layer, layer};
      }
    const auto block = terrain->block(0);
    put(kBlocks, block);
    set(kBlockTable, kBlocks);
    set(kBlocksX, 1);
    set(kBlocksZ, 1);
  }
  // The first layer mode 1 and 2 may both enter, and the first neither may.
  static u8 open_layer() {
    for (u8 l = 0; l < 8; l++)
      if (terrain_tables().passable(1, l) && terrain_tables().passable(2, l)) return l;
    return 0;
  }
  static u8 closed_layer() {
    for (u8 l = 0; l < 8; l++)
      if (!terrain_tables().passable(1, l) && !terrain_tables().passable(2, l)) return l;
    return 7;
  }
  void open_ground() {
    ground([](s32, s32) { return open_layer(); });
  }

  // Object `index` at (x, 0, z) whole units, unturned, solid, carrying `mesh` (placed at
  // kMeshes + 0x800 index, its vertex offset made an address).
  u32 place_object(u32 index, s32 x, s32 z, const kit::ObjectMesh& mesh) {
    const u32 record = kMeshes + 0x800 * index;
    auto bytes = kit::mesh_record(mesh);
    put(record, bytes);
    set(record + 4, word(record + 4) + record);
    const u32 o = kObjectArray + kObjectBytes * index;
    for (u32 k = 0; k < kObjectBytes; k += 4) set(o + k, 0);
    set_half(o + 4, 1);  // a solid draw mode
    set(o + 8, w(x));
    set(o + 16, w(z));
    for (u32 k = 0; k < 3; k++) set_half(o + 32 + 8 * k, 4096);
    set(o + 68, record);
    if (half(kObjectCount) <= index) set_half(kObjectCount, static_cast<u16>(index + 1));
    return record;
  }
  // Face f of the mesh at `record`: its neighbours and attribute rewritten.
  void set_face(u32 record, u32 f, std::array<s16, 3> neighbours) {
    for (u32 k = 0; k < 3; k++)
      set_half(record + 8 + 14 * f + 6 + 2 * k, static_cast<u16>(neighbours[k]));
  }

  kit::MapOverlayData overlay;
};

}  // namespace worldmap_paths_test
