// The world-map objects suite's fixture: the test module, the console memory's accessors, the
// world kit's area of objects placed in the heap, and the camera and picture the cases share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <span>
#include <vector>

#include "qel_game/native.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "qel_testkit/worldmap/objects.h"
#include "tests/shared/host/console_memory.h"
#include "worldmap_objects_ids.h"

namespace worldmap_objects_test {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using s64 = std::int64_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u8 = std::uint8_t;
namespace kit = qel_testkit::models;

constexpr u32 kPollCount = 0x10000FC8;
// World-map globals.
constexpr u32 kObjects = 0x8009C620, kObjectCount = 0x8009D7E0, kModelCount = 0x8009BD28;
constexpr u32 kPlacementList = 0x8009BD30, kModels = 0x8009CD48, kMeshes = 0x8009D308;
constexpr u32 kDrawModes = 0x8009AD2C;
constexpr u32 kWalkerObject = 0x8009C840, kWalkerFace = 0x8009C16C;
constexpr u32 kCamera = 0x8009BE28, kCameraMatrix = 0x8009C808;
constexpr u32 kDisplayBuffers = 0x8009BBC8, kDisplayIndex = 0x8009D7F0;
constexpr u32 kBlocksX = 0x8009D160, kBlocksZ = 0x8009D2B4, kBlockTable = 0x8009C184;
// The models' globals.
constexpr u32 kOtDepthShift = 0x80050100, kBoxTestMode = 0x80050104;
constexpr u32 kSubmitted = 0x800595C0;
constexpr u32 kScreenXLimit = 0x800500F8, kScreenYLimit = 0x800500FC;
// The coprocessor's control registers, translation at 5 to 7.
constexpr u32 kGteControl = 0x100C12B8;
// The host's presentation words.
constexpr u32 kProjectionCount = 0x70000000, kProjections = 0x70000020, kRecordsOn = 0x70000018;
constexpr u32 kWideMargin = 0x70500004, kWideFlags = 0x7050000C;
constexpr u32 kHoldWord = 0x70A00000;
// SceneObject offsets.
constexpr u32 kObjectBytes = 84, kHidden = 0, kX = 8, kY = 12, kZ = 16, kRotation = 24;
constexpr u32 kMatrix = 32, kModel = 64, kMesh = 68, kPackets = 72, kParent = 80;
constexpr u32 kOt = 0x80040000, kOtEntries = 1024;
// The probe's point and hits, and where the tests have it write the object hit.
constexpr u32 kProbeHits = 0x8009D718, kProbePoint = 0x1F800060, kOut = 0x80001020;

using Placement = qel_testkit::worldmap::ObjectPlacement;
using Mesh = qel_testkit::worldmap::ObjectMesh;

// One model per object, object i's with 2^i triangles, so the submitted primitive count after a
// frame tells which objects were drawn.
inline kit::Model model_with(u32 triangles) {
  kit::Model m;
  m.vertices = {{0, 0, 0}, {64, 0, 0}, {0, 64, 0}};
  m.normals = {{0, 0, -4096}};
  kit::Group g{kit::kF3, {}};
  for (u32 k = 0; k < triangles; k++) {
    kit::Primitive p;
    p.indices = {0, 1, 2, 0};
    p.aux = {0x10, 0x20, 0x30, 0x20};
    g.primitives.push_back(p);
  }
  m.groups = {g};
  m.box_min = {-10, -20, -5};
  m.box_max = {30, 40, 5};
  return m;
}

// The solid-object probe. A mesh's vertices are halved by the object's matrix (no turn here),
// so a vertex at 200 lies 100 units from the object.
inline Mesh overlapping_faces(u32 faces) {
  Mesh m;
  m.vertices = {{0, 0, 0}, {0, 0, 200}, {200, 0, 0}, {0, 0, -200}};
  for (u32 f = 0; f < faces; f++) m.faces.push_back({{0, 1, 2}, static_cast<s16>(100 + f)});
  return m;
}

class WorldmapObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    module.set_handler(&imports);
    memory = module.memory().base();
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    ASSERT_TRUE(kit::install_primitive_types(ram));
    call(kHeapInit);
    set(kBlocksX, 16);
    set(kBlocksZ, 16);
    // An empty ordering table in both display buffers.
    for (u32 b = 0; b < 2; b++) set(kDisplayBuffers + 120 * b + 112, kOt);
    for (u32 k = 0; k < kOtEntries; k++) set(kOt + 4 * k, 0x00FFFFFF);
    set_identity_camera(1000);
    // The picture: 320 x 240 with its centre at (160, 120), projection distance 256.
    set(kGteControl + 4 * 24, 160u << 16);
    set(kGteControl + 4 * 25, 120u << 16);
    set(kGteControl + 4 * 26, 256);
    set(kScreenXLimit, 320);
    set(kScreenYLimit, (240u << 16) - 0x10000);
  }

  // The pictures' set-up: 320 x 216 with its centre at (160, 108), the average depths' scales a
  // third and a quarter of the sum, the ordering table linked from its last entry down to its
  // first.
  void set_up_picture() {
    set(kGteControl + 4 * 25, 108u << 16);
    set(kScreenYLimit, (216u << 16) - 0x10000);
    set(kGteControl + 4 * 29, 4096 / 3);
    set(kGteControl + 4 * 30, 4096 / 4);
    set(kOt, 0x00FFFFFF);
    for (u32 k = 1; k < kOtEntries; k++) set(kOt + 4 * k, (kOt + 4 * (k - 1)) & 0xFFFFFF);
  }

  u32 word(u32 a) const { return console_memory::word(memory, a); }
  s32 sword(u32 a) const { return static_cast<s32>(word(a)); }
  s16 shalf(u32 a) const { return static_cast<s16>(console_memory::half(memory, a)); }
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
  u32 place(std::span<const u8> blob) {
    const u32 block = call(kHeapAlloc, {static_cast<u32>(blob.size())});
    put(block, blob);
    return block;
  }

  // Camera: identity rotation looking down +z from `depth` in front of the origin, target at 0.
  void set_identity_camera(s32 depth) {
    for (u32 k = 0; k < 32; k += 4) set(kCameraMatrix + k, 0);
    for (u32 k = 0; k < 3; k++) set_half(kCameraMatrix + 8 * k, 4096);
    set(kCameraMatrix + 28, w(depth));
    for (u32 k = 0; k < 16; k += 4) set(kCamera + k, 0);
  }
  void set_camera_target(s32 x, s32 y, s32 z) {
    set(kCamera, w(x << 12));
    set(kCamera + 4, w(y << 12));
    set(kCamera + 8, w(z << 12));
  }

  // The area data from the world kit: a group of one model per entry of `models` (model i with
  // 2^i triangles), a mesh per model (`shapes`, empty past them), the placement list; and the
  // overlay's tables.
  void install(const std::vector<Placement>& list, u32 models,
               const std::vector<Mesh>& shapes = {}) {
    area = {};
    for (u32 i = 0; i < models; i++) area.models.push_back(model_with(1u << i));
    area.meshes = shapes;
    area.placements = list;
    install_area();
  }
  // The area's three sections in the heap, its overlay tables at their addresses.
  void install_area() {
    group = place(area.group().bytes);
    packet_bytes.clear();
    for (const auto& m : area.models) packet_bytes.push_back(m.packet_bytes());
    mesh_table = area.mesh_table();
    meshes = place(mesh_table.bytes);
    placements = place(area.placement_list());
    const auto runs = area.overlay_runs();
    ASSERT_TRUE(runs.has_value());
    for (const auto& [address, bytes] : *runs) put(address, bytes);
    set(kModels, group);
    set(kMeshes, meshes);
    set(kPlacementList, placements);
  }
  u32 object(u32 i) const { return word(kObjects) + kObjectBytes * i; }
  // The translation the drawing left loaded for the last object it placed.
  std::array<s32, 3> loaded_translation() const {
    return {sword(kGteControl + 20), sword(kGteControl + 24), sword(kGteControl + 28)};
  }
  void hide_all_but(u32 keep, u32 count) {
    for (u32 i = 0; i < count; i++) set_half(object(i) + kHidden, i == keep ? 0 : 1);
  }

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  u8* memory = nullptr;
  qel_testkit::worldmap::ObjectArea area;
  qel_testkit::worldmap::MeshTable mesh_table;
  u32 group = 0, meshes = 0, placements = 0;
  std::vector<u32> packet_bytes;
};

}  // namespace worldmap_objects_test
