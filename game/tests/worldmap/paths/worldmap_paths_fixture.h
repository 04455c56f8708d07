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

#include "qel_game/native.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "qel_testkit/worldmap/objects.h"
#include "qel_testkit/worldmap/paths.h"
#include "qel_testkit/worldmap/terrain.h"
#include "qel_testkit/worldmap/terrain_tables.h"
#include "tests/shared/host/console_memory.h"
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
constexpr u32 kPollCount = 0x10000FC8;
// World-map globals.
constexpr u32 kPathTables = 0x8009BD00, kCurrentPath = 0x8009D7D8, kPathName = 0x8009BD24;
constexpr u32 kDestinationName = 0x8009CE68, kNameTable = 0x8009D784;
constexpr u32 kCylinderHit = 0x8009D738, kCylinderHitActor = 0x8009BD60;
constexpr u32 kPathWindow = 0x8009D498, kDestinationWindow = 0x8009BD64;
constexpr u32 kDestinationPanel = 0x8009D2B8;
constexpr u32 kActorSlots = 0x8009BE24;
constexpr u32 kDisplayBuffers = 0x8009BBC8, kCurrentBuffer = 0x8009BE3C, kBufferIndex = 0x8009D7F0;
constexpr u32 kWalkerObject = 0x8009C840, kWalkerFace = 0x8009C16C;
constexpr u32 kObjects = 0x8009C620, kObjectCount = 0x8009D7E0;
constexpr u32 kFootprints = 0x8009D30C, kFootprintQuads0 = 0x8009BE14,
              kFootprintQuads1 = 0x8009BE18;
constexpr u32 kFootprintCount = 0x8009BE38;
constexpr u32 kOverlayQuads = 0x8009C5C0, kOverlayTpage = 0x8009C5A0, kMarkerPolys = 0x8009C664;
constexpr u32 kDotTiles = 0x8009C898;
constexpr u32 kCamera = 0x8009BE28, kCameraMatrix = 0x8009C808, kCameraAngle = 0x8009BD38;
constexpr u32 kFollowTarget = 0x8009D55C, kViewCenterY = 0x8009BE0C, kProjection = 0x8009BCDC;
constexpr u32 kBlocksX = 0x8009D160, kBlocksZ = 0x8009D2B4, kBlockTable = 0x8009C184;
// Game data: the world-map return record, the flight record, the ferry and the dot mask.
constexpr u32 kGameData = 0x8006D634;
constexpr u32 kReturn = kGameData + 6176;
constexpr u32 kMapHidden = kReturn + 34, kFlyingX = kReturn + 12, kFlyingZ = kReturn + 16;
constexpr u32 kVehicleHeading = kReturn + 18;
constexpr u32 kFlightX = kGameData + 6220 + 2, kFlightZ = kGameData + 6220 + 6;
constexpr u32 kFerry = kGameData + 6212;
constexpr u32 kDotMask = kGameData + 6956;
// The presentation kind word and the coprocessor's control registers.
constexpr u32 kPresentationKind = 0x70000004;
constexpr u32 kGteControl = 0x100C12B8;
constexpr u32 kScreenXLimit = 0x800500F8, kScreenYLimit = 0x800500FC;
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

class WorldmapPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    module.set_handler(&imports);
    memory = module.memory().base();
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

  u32 word(u32 a) const { return console_memory::word(memory, a); }
  s32 sword(u32 a) const { return static_cast<s32>(word(a)); }
  s16 shalf(u32 a) const { return static_cast<s16>(console_memory::half(memory, a)); }
  u16 half(u32 a) const { return console_memory::half(memory, a); }
  void set(u32 a, u32 v) { console_memory::set_word(memory, a, v); }
  void set_half(u32 a, u16 v) { console_memory::set_half(memory, a, v); }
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

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  u8* memory = nullptr;
  kit::MapOverlayData overlay;
};

}  // namespace worldmap_paths_test
