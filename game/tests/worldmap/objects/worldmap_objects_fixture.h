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

#include "field/global_addresses.h"
#include "gte/gte.h"
#include "models/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "qel_testkit/worldmap/objects.h"
#include "runtime/cells.h"
#include "worldmap/global_addresses.h"
#include "worldmap_objects_ids.h"

namespace worldmap_objects_test {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using s64 = std::int64_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u8 = std::uint8_t;
namespace kit = qel_testkit::models;

constexpr u32 kPollCount = cells::kPollCount;
// World-map globals.
constexpr u32 kObjects = game_globals::worldmap_objects,
              kObjectCount = game_globals::worldmap_object_count,
              kModelCount = game_globals::worldmap_object_model_count;
constexpr u32 kPlacementList = game_globals::worldmap_object_placement_list,
              kModels = game_globals::worldmap_object_models,
              kMeshes = game_globals::worldmap_object_meshes;
constexpr u32 kDrawModes = game_globals::worldmap_object_draw_modes;
constexpr u32 kWalkerObject = game_globals::worldmap_walker_object,
              kWalkerFace = game_globals::worldmap_walker_face;
constexpr u32 kCamera = game_globals::worldmap_camera,
              kCameraMatrix = game_globals::worldmap_camera_matrix;
constexpr u32 kDisplayBuffers = game_globals::worldmap_display_buffers,
              kDisplayIndex = game_globals::worldmap_display_buffer_index;
constexpr u32 kBlocksX = game_globals::worldmap_area_blocks_x,
              kBlocksZ = game_globals::worldmap_area_blocks_z,
              kBlockTable = game_globals::worldmap_terrain_blocks;
// The models' globals.
constexpr u32 kOtDepthShift = game_globals::field_model_ot_depth_shift,
              kBoxTestMode = game_globals::model_box_test_mode;
constexpr u32 kSubmitted = game_globals::model_submitted_primitive_count;
constexpr u32 kScreenXLimit = game_globals::model_screen_x_limit,
              kScreenYLimit = game_globals::model_screen_y_limit;
// The coprocessor's control registers, translation at 5 to 7.
constexpr u32 kGteControl = gte::kControl;
// The host's presentation words.
constexpr u32 kProjectionCount = 0x70000000, kProjections = 0x70000020, kRecordsOn = 0x70000018;
constexpr u32 kWideMargin = 0x70500004, kWideFlags = 0x7050000C;
constexpr u32 kHoldWord = 0x70A00000;
// SceneObject offsets.
constexpr u32 kObjectBytes = 84, kHidden = 0, kX = 8, kY = 12, kZ = 16, kRotation = 24;
constexpr u32 kMatrix = 32, kModel = 64, kMesh = 68, kPackets = 72, kParent = 80;
constexpr u32 kOt = 0x80040000, kOtEntries = 1024;
// The probe's point and hits, and where the tests have it write the object hit.
constexpr u32 kProbeHits = game_globals::worldmap_mesh_probe_hits, kProbePoint = 0x1F800060,
              kOut = 0x80001020;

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

class WorldmapObjects : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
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

  qel_testkit::worldmap::ObjectArea area;
  qel_testkit::worldmap::MeshTable mesh_table;
  u32 group = 0, meshes = 0, placements = 0;
  std::vector<u32> packet_bytes;
};

}  // namespace worldmap_objects_test
