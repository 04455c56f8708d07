// The battle drawing suite's world, for its tests and its benchmark: one test module with the
// geometry tables, the coprocessor's screen and the battle's globals set up; battle objects
// with hierarchies, surfaces, trails, image animations and a sprite pool placed in staging
// memory; readers and writers of module memory and the doubles' log.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_draw_ids.h"
#include "field/global_addresses.h"
#include "gte/gte.h"
#include "mode/global_addresses.h"
#include "models/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/battle/drawing.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "sprite/global_addresses.h"
#include "tests/battle/shared/host/battle_world_log.h"
#include "tests/gear_model/gear_model/gear_model_host_gte.h"

namespace battle_draw_test {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u8 = std::uint8_t;
using gear_model_test::HostGte;
using gear_model_test::HostMatrix;

constexpr u32 kGteControl = gte::kControl;
constexpr u32 kStaging = 0x80010000;
// The battle's globals the drawing reads.
constexpr u32 kObjects = game_globals::battle_objects;
constexpr u32 kTrackers = game_globals::battle_light_trackers;
constexpr u32 kShadowsEnabled = game_globals::battle_shadows_enabled;
constexpr u32 kHighlightMask = game_globals::battle_highlight_slot_mask;
constexpr u32 kStageColorMatrix = game_globals::battle_stage_color_matrix;
constexpr u32 kCameraMatrix = 0x800D30BC;
constexpr u32 kLightMatrix = game_globals::battle_light_matrix;
constexpr u32 kBuffer = game_globals::battle_drawing_buffer_byte;
constexpr u32 kFrameTicks = game_globals::battle_frame_ticks;
constexpr u32 kSceneData = game_globals::mode_battle_scene_data;
constexpr u32 kDrawingOn = game_globals::battle_object_drawing_on;
constexpr u32 kWindStrength = game_globals::battle_surface_wind_strength;
constexpr u32 kSpriteOt = game_globals::sprite_ot;
constexpr u32 kDepthShiftWord = game_globals::field_model_ot_depth_shift;
constexpr u32 kBoxTestWord = game_globals::model_box_test_mode;
constexpr u32 kScratchView = 0x1F800040;
// Staging: the scene, the colour matrix, the ordering table, then objects.
constexpr u32 kScene = kStaging;
constexpr u32 kColors = kStaging + 0x800;
constexpr u32 kOt = kStaging + 0x1000;
constexpr u32 kOtEntries = 4096;
constexpr u32 kFirstObject = 0x80100000;  // 8 KB for each object
constexpr u32 kObjectSpan = 0x2000;
constexpr u32 kExtras = 0x80180000;  // surfaces, trails, pools
constexpr u32 kTerminator = 0x00FFFFFF;

constexpr s32 kOffsetX = 160, kOffsetY = 120, kDistance = 256, kZsf3 = 0x155;
constexpr u32 kDepthShift = 2;

// BattleObject and ModelPart offsets.
namespace obj {
constexpr u32 kModels = 0, kHierarchy = 4, kScale = 28, kHeight = 36, kHalfWidth = 38;
constexpr u32 kHalfDepth = 40, kShown = 52, kShade = 57, kPull = 62, kFlags = 74, kGround = 96;
constexpr u32 kShadowPackets = 184, kTrailCount = 268, kSurfaceCount = 269, kAnimCount = 270;
constexpr u32 kTrails = 272, kSurfaces = 276, kAnims = 280, kBytes = 284;
}  // namespace obj
namespace part {
constexpr u32 kBytes = 124, kShown = 7, kModel = 8, kCount = 10, kBase = 12, kWorld = 44;
constexpr u32 kScale = 76, kMode = 82, kRotation = 84, kPosition = 92, kPackets = 104;
}  // namespace part

namespace surf {
constexpr u32 kPart = 0, kChains = 4, kTriangles = 6, kVertices = 8, kSpheres = 10, kBack = 12;
constexpr u32 kFront = 15, kAnchors = 20, kSphereList = 24, kChainTable = 28, kTriangleList = 32;
constexpr u32 kBytes = 36, kVertexBytes = 24, kSphereBytes = 16, kTriangleBytes = 88;
}  // namespace surf
namespace trail {
constexpr u32 kPart = 0, kWorld = 2, kSemi = 3, kPool = 4, kOpen = 8, kA = 12, kB = 20;
constexpr u32 kHistoryA = 28, kHistoryB = 60, kIndex = 92, kFrames = 94, kPeriod = 96;
constexpr u32 kLifetime = 98, kColor = 100, kFade = 106, kBytes = 112;
}  // namespace trail
namespace sprite {
constexpr u32 kProjected = 14, kAge = 22, kLifetime = 30, kColor = 32, kFade = 38, kBytes = 124;
}  // namespace sprite
constexpr u32 kPool = 0x801F0000;  // a SpritePool, its records from +16
constexpr u32 kPoolRecords = kPool + 16;

// The kit's drawing records.
using qel_testkit::battle::ObjectLayout;
using qel_testkit::battle::ObjectPartSpec;
using qel_testkit::battle::ObjectSpec;
using qel_testkit::battle::Placed;
using qel_testkit::battle::SurfaceLayout;
using qel_testkit::battle::SurfaceSpec;
using qel_testkit::battle::SurfaceSphereSpec;
using qel_testkit::battle::TrailSpec;

using Rotation = std::array<s16, 9>;
inline Rotation identity() { return {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}; }

using Call = battle_world::Call<kCallWords>;

class DrawWorld : public qel_testkit::ModuleHost {
 public:
  // The module set up as every test starts; false when the tables could not be written.
  bool start() {
    auto ram = module.memory();
    if (!qel_testkit::geometry_tables::install(ram)) return false;
    if (!run(kInitGeom)) return false;
    set_control(24, kOffsetX << 16);
    set_control(25, kOffsetY << 16);
    set_control(26, kDistance);
    set_control(29, kZsf3);
    set(kDepthShiftWord, kDepthShift);
    set(kSpriteOt, kOt);
    set(kSceneData, kScene);
    set(kStageColorMatrix, kColors);
    set_matrix(kColors, identity(), {0, 0, 0});
    set_matrix(kCameraMatrix, identity(), {0, 0, 4000});
    set_matrix(kLightMatrix, {2048, -2048, 1024, 0, 0, 0, 0, 0, 0}, {0, 0, 0});
    set_byte(kDrawingOn, 1);
    set_byte(kShadowsEnabled, 1);
    set(kBuffer, 0);
    set(kFrameTicks, 1);
    for (u32 i = 0; i < 32; i++) set(kObjects + 4 * i, 0);
    for (u32 t = 0; t < 2; t++) set_half(kTrackers + 20 * t + 6, 0);
    clear_ot();
    clear_log();
    return true;
  }

  void set_shalf(u32 a, s32 v) { set_half(a, static_cast<u16>(v)); }
  void set_control(u32 reg, u32 v) { set(kGteControl + 4 * reg, v); }
  u32 control(u32 reg) const { return word(kGteControl + 4 * reg); }

  // Runs one entry with up to eight argument words.
  std::optional<u32> run(u32 entry, std::initializer_list<u32> args = {}) {
    u32 i = 0;
    for (const u32 a : args) set(kArgs + 4 * i++, a);
    auto result = qel_testkit::fresh_call(module, entry);
    if (!result) {
      trap = result.error();
      return std::nullopt;
    }
    return *result;
  }
  static u32 w(s32 v) { return static_cast<u32>(v); }

  void set_matrix(u32 m, const Rotation& r, std::array<s32, 3> t) {
    for (u32 i = 0; i < 9; ++i) set_shalf(m + 2 * i, r[i]);
    set_half(m + 18, 0);
    for (u32 i = 0; i < 3; ++i) set(m + 20 + 4 * i, static_cast<u32>(t[i]));
  }
  void set_matrix(u32 m, const HostMatrix& h) { set_matrix(m, h.m, h.t); }
  HostMatrix matrix_at(u32 m) const {
    HostMatrix h;
    for (u32 i = 0; i < 9; ++i) h.m[i] = shalf(m + 2 * i);
    for (u32 i = 0; i < 3; ++i) h.t[i] = sword(m + 20 + 4 * i);
    return h;
  }

  // The log.
  void clear_log() { set(kCalls, 0); }
  std::vector<Call> calls(u32 tag) const {
    return battle_world::calls_with<kCallWords>(memory, kCalls, kCallCapacity, tag);
  }

  // The ordering table.
  void clear_ot() { battle_world::clear_ot(memory, kOt, kOtEntries, kTerminator); }
  // A battle object at slot `index` laid out by the kit: its hierarchy at +0x300 (the root at
  // `position`, unturned), its parts after the root as `parts` gives them, its model table over a
  // group of `models` small models at +0x1000 with the parts' packet buffers; shown, scale 4096, no
  // shadow. Its address, or 0 when the layout does not fit the object's span.
  u32 make_object_of(u32 index, const std::vector<ObjectPartSpec>& parts,
                     std::array<s32, 3> position = {0, 0, 0}, u32 models = 4) {
    const u32 o = kFirstObject + kObjectSpan * index;
    for (u32 i = 0; i < kObjectSpan; i += 4) set(o + i, 0);
    ObjectSpec spec;
    for (u32 m = 0; m < models; m++) spec.models.push_back(part_model(m));
    spec.parts = parts;
    spec.position = position;
    ObjectLayout l = qel_testkit::battle::object(spec, o, o + 0x300, o + 0x1000);
    if (l.end > o + kObjectSpan || parts.size() + 1 > (0xC00 - 0x300) / part::kBytes) {
      trap = "the object does not fit its span";
      return 0;
    }
    place(l.writes);
    set(kObjects + 4 * index, o);
    layouts[index] = std::move(l);
    return o;
  }
  // The same with n entries, every part after the root at the root's place with no model.
  u32 make_object(u32 index, u32 n, std::array<s32, 3> position = {0, 0, 0}, u32 models = 4) {
    return make_object_of(index, std::vector<ObjectPartSpec>(n > 0 ? n - 1 : 0), position, models);
  }
  // Model m of an object's group: one flat triangle, its size telling the models apart.
  static qel_testkit::models::Model part_model(u32 m) {
    namespace kit = qel_testkit::models;
    kit::Model model;
    const s16 size = static_cast<s16>(50 + 10 * m);
    model.vertices = {{0, 0, 0, 0}, {size, 0, 0, 0}, {0, size, 0, 0}};
    model.normals = {{0, 0, -4096, 0}};
    kit::Primitive p;
    p.indices = {0, 1, 2, 0};
    p.aux = {128, 128, 128, 0x20};
    model.groups = {{kit::kF3, {p}}};
    model.box_max = {size, size, 0, 0};
    return model;
  }
  static u32 entry(u32 o, u32 k) { return o + 0x300 + part::kBytes * k; }
  static u32 slot_of(u32 o) { return (o - kFirstObject) / kObjectSpan; }

  // Surfaces of object o: their records inside the object's span, their data in the extras.
  std::vector<SurfaceLayout> give_surfaces(u32 o, const std::vector<SurfaceSpec>& specs) {
    std::vector<SurfaceLayout> out;
    const u32 records = o + 0xC00;
    for (u32 k = 0; k < specs.size(); k++) {
      out.push_back(lay_out_surface(specs[k], records + surf::kBytes * k,
                                    kExtras + 0x4000 * (2 * slot_of(o) + k)));
    }
    set(o + obj::kSurfaces, records);
    set_byte(o + obj::kSurfaceCount, static_cast<u8>(specs.size()));
    return out;
  }
  SurfaceLayout lay_out_surface(const SurfaceSpec& f, u32 record, u32 base) {
    SurfaceLayout l = qel_testkit::battle::surface(f, record, base);
    place(l.writes);
    return l;
  }
  void place(const std::vector<Placed>& writes) {
    for (const Placed& p : writes) std::memcpy(memory + p.address, p.bytes.data(), p.bytes.size());
  }
  std::array<s16, 3> vertex_position(const SurfaceLayout& l, u32 k) const {
    const u32 a = l.vertices + surf::kVertexBytes * k;
    return {shalf(a + 4), shalf(a + 6), shalf(a + 8)};
  }
  std::array<s32, 3> vertex_normal(const SurfaceLayout& l, u32 k) const {
    const u32 a = l.vertices + surf::kVertexBytes * k;
    return {sword(a + 12), sword(a + 16), sword(a + 20)};
  }

  // Trails of object o, their records inside its span, all drawing from the one pool.
  u32 give_trails(u32 o, const std::vector<TrailSpec>& specs) {
    const u32 records = o + 0xD00;
    for (u32 k = 0; k < specs.size(); k++) {
      place({{records + trail::kBytes * k, qel_testkit::battle::trail(specs[k], kPool)}});
    }
    set(o + obj::kTrails, records);
    set_byte(o + obj::kTrailCount, static_cast<u8>(specs.size()));
    return records;
  }
  // The pool of n free records (and its spare one after them).
  void make_pool(u32 n) { place(qel_testkit::battle::sprite_pool(kPool, kPoolRecords, n)); }
  // Image animations of object o: only their addresses matter to the pass.
  u32 give_image_anims(u32 o, u32 n) {
    set(o + obj::kAnims, o + 0xE00);
    set_byte(o + obj::kAnimCount, static_cast<u8>(n));
    return o + 0xE00;
  }

  void set_tracker(u32 t, std::array<s16, 3> offset, s16 active, s16 object, s16 part_index) {
    const u32 r = kTrackers + 20 * t;
    set_shalf(r + 6, active);
    for (u32 i = 0; i < 3; i++) set_shalf(r + 8 + 2 * i, offset[i]);
    set_shalf(r + 16, object);
    set_shalf(r + 18, part_index);
  }
  std::array<s16, 3> tracker_position(u32 t) const {
    const u32 r = kTrackers + 20 * t;
    return {shalf(r), shalf(r + 2), shalf(r + 4)};
  }
  std::array<s16, 3> light_row(u32 row) const {
    return {shalf(kLightMatrix + 6 * row), shalf(kLightMatrix + 6 * row + 2),
            shalf(kLightMatrix + 6 * row + 4)};
  }

  // A host coprocessor with the module's screen.
  HostGte host_gte() const {
    HostGte g;
    g.set_screen(kOffsetX << 16, kOffsetY << 16, kDistance, kZsf3);
    return g;
  }

  std::string trap;
  std::map<u32, ObjectLayout> layouts;  // by slot
};

}  // namespace battle_draw_test
