// The host side of the field drawing suite: one test module with the geometry tables installed,
// a view drawing straight ahead (the scene's offset, a plane at 256), the scene tables of the
// current draw block cleared to their ends, and up to eight descriptors with their actors,
// sprites, renderers, shadows and instances; the doubles' call log read back.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/shared/host/call_log.h"
#include "qel_testkit/console_memory.h"
#include "field_drawing_entries.h"
#include "qel_game/native.h"
#include "qel_testkit/field/records.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "field/global_addresses.h"
#include "gear_model/global_addresses.h"
#include "hooks/global_addresses.h"
#include "mode/global_addresses.h"
#include "runtime/global_addresses.h"
#include "gte/gte.h"

namespace field_drawing_test {

namespace kit = qel_testkit::field;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;
using call_log::Call;

// The game's globals at their console addresses.
constexpr u32 kView = game_globals::field_view;
constexpr u32 kViewScaledWorld = kView + 0x1E4;
constexpr u32 kViewPitchView = kView + 0x204;
constexpr u32 kViewDescriptorCount = 0x800AFB0C;
constexpr u32 kViewDescriptors = game_globals::hooks_descriptors;
constexpr u32 kWork = game_globals::field_work;
constexpr u32 kEventActorCount = game_globals::field_event_actor_count;
constexpr u32 kMonitorAbsent = game_globals::field_monitor_absent;
constexpr u32 kDrawBlocks = game_globals::field_draw_blocks;
constexpr u32 kCurrentDrawBlock = game_globals::field_current_draw_block;
constexpr u32 kDrawBufferIndex = game_globals::field_draw_buffer_index;
constexpr u32 kBlockOt = 204;
constexpr u32 kBlockOt2 = 204 + 4 * 4097;
constexpr u32 kBlockOverlayOt = 32980;
constexpr u32 kSceneEntries = 4097;
constexpr u32 kDepthShift = game_globals::field_model_ot_depth_shift;
constexpr u32 kSpriteViewMatrix = game_globals::field_sprite_view_matrix;
constexpr u32 kGearModelActors = game_globals::gear_model_actors;
constexpr u32 kHideCompass = game_globals::mode_debug_hide_compass,
              kHideSprites = game_globals::mode_debug_hide_sprites,
              kHideLayer = game_globals::mode_debug_hide_layer;
constexpr u32 kCutTimer = game_globals::runtime_field_camera_cut_timer;
constexpr u32 kActorSpritePass = 0x70B00004;
constexpr u32 kGteData = gte::kData;
constexpr u32 kGteControl = gte::kControl;
constexpr u32 kEnd = 0x00FFFFFF;

// Field work members.
constexpr u32 kWorkSpriteGate = kWork + 0x116;
constexpr u32 kWorkFogColor = kWork + 0x118;
constexpr u32 kWorkFarColor = kWork + 0x11C;
constexpr u32 kWorkFogRange = kWork + 0x120;
constexpr u32 kWorkPieceDrift = kWork + 0x136;
constexpr u32 kWorkScriptControl = kWork + 0x158;
constexpr u32 kWorkPieceDriftMode = kWork + 0x15A;
constexpr u32 kWorkDriftTotal = kWork + 0x144;
constexpr u32 kWorkLayerScales = kWork + 0x194;
constexpr u32 kWorkPartyInGears = kWork + 0x1F0;
constexpr u32 kWorkCameraActor = kWork + 0x2C6;
constexpr u32 kWorkDepthCueOff = kWork + 0x2DF;

// The tests' records.
constexpr u32 kRecordSlots = 8;
constexpr u32 kDescriptors = 0x80020000;
constexpr u32 kActors = 0x80021000;
constexpr u32 kSprites = 0x80022000;
constexpr u32 kRenderers = 0x80022800;
constexpr u32 kShadows = 0x80023000;
constexpr u32 kInstances = 0x80023800;
constexpr u32 kGearModels = 0x80025000;  // 128 bytes each
constexpr u32 kGearNodes = 0x80026000;   // 128 bytes each
constexpr u32 kScratch = 0x80027000;
constexpr s32 kPlane = 256;

inline u32 descriptor_at(u32 i) { return kDescriptors + 92 * i; }
inline u32 actor_at(u32 i) { return kActors + 312 * i; }
inline u32 sprite_at(u32 i) { return kSprites + 180 * i; }
inline u32 renderer_at(u32 i) { return kRenderers + 84 * i; }
inline u32 shadow_at(u32 i) { return kShadows + 112 * i; }
inline u32 instance_at(u32 i) { return kInstances + 36 * i; }
inline u32 scene_entry(u32 k) { return kDrawBlocks + kBlockOt + 4 * k; }
inline u32 backdrop_entry(u32 k) { return kDrawBlocks + kBlockOt2 + 4 * k; }
inline u32 overlay_entry(u32 k) { return kDrawBlocks + kBlockOverlayOt + 4 * k; }

using Matrix = kit::DescriptorRecord::Matrix;
inline Matrix translation(s32 x, s32 y, s32 z) {
  Matrix m;
  m.t[0] = x, m.t[1] = y, m.t[2] = z;
  return m;
}

class FieldDrawingTest : public qel_testkit::ModuleTest {
 protected:
  static constexpr call_log::Log kLog{kCalls, kCallWords, kCallCapacity};

  void SetUp() override {
    call(kInitDigests);
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    set(kMonitorAbsent, 1);
    set(kCurrentDrawBlock, kDrawBlocks);
    set(kDrawBufferIndex, 0);
    set(kDepthShift, 2);
    for (u32 k = 0; k < kSceneEntries; ++k) {
      set(scene_entry(k), kEnd);
      set(backdrop_entry(k), kEnd);
    }
    for (u32 k = 0; k < 8; ++k) set(overlay_entry(k), kEnd);
    kit::ViewRecord v;
    v.projection = kPlane;
    v.scale = 4096;
    put(kView, v);
    put(kSpriteViewMatrix, Matrix{});
    set(kViewDescriptors, kDescriptors);
    set(kViewDescriptorCount, 0);
    set(kEventActorCount, 0);
    call(kSetGeometry, {static_cast<u32>(kPlane)});
  }

  // Memory.
  static u32 u(s32 v) { return static_cast<u32>(v); }
  static s16 low(u32 v) { return static_cast<s16>(v); }
  static s16 high(u32 v) { return static_cast<s16>(v >> 16); }

  // Runs.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 i = 0;
    for (const u32 a : args) set(kArguments + 4 * i++, a);
    auto result = qel_testkit::call_test(module, entry);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text) << " "
                                    << imports.message.value_or("");
    return result.value_or(0xDEADDEAD);
  }
  std::vector<Call> calls() const { return kLog.read(memory); }
  std::vector<Call> calls(std::initializer_list<u32> tags) const { return kLog.read(memory, tags); }
  void clear_calls() { set(kCalls, 0); }

  // Records: actor i of kind 2 (a shown sprite actor of the actor passes) as the reset leaves
  // it, its sprite with its renderer, and its shadow, at the identity placement.
  void add_actor(u32 i) {
    kit::DescriptorRecord d;
    d.model = sprite_at(i);
    d.shadow = shadow_at(i);
    d.actor = actor_at(i);
    d.flags = 0x40;
    put(descriptor_at(i), d);
    put(actor_at(i), kit::ActorRecord::after_reset());
    kit::SpriteRecord s;
    s.renderer = renderer_at(i);
    put(sprite_at(i), s);
    set(kEventActorCount, std::max(word(kEventActorCount), i + 1));
    set(kViewDescriptorCount, std::max(word(kViewDescriptorCount), i + 1));
  }
  // Descriptor i with a model instance (mode 0) of made-up mesh and packet addresses.
  void add_instance(u32 i, u16 flags = 0) {
    kit::DescriptorRecord d;
    d.instance = instance_at(i);
    d.flags = flags;
    if (i < word(kEventActorCount)) d.actor = actor_at(i);
    put(descriptor_at(i), d);
    std::memset(memory + instance_at(i), 0, 36);
    set(instance_at(i) + 4, mesh_of(i));
    set(instance_at(i) + 8, packet_of(i, 0));
    set(instance_at(i) + 12, packet_of(i, 1));
    set(kViewDescriptorCount, std::max(word(kViewDescriptorCount), i + 1));
  }
  static u32 mesh_of(u32 i) { return 0x80030000 + 0x100 * i; }
  static u32 packet_of(u32 i, u32 b) { return 0x80038000 + 0x100 * i + 0x80 * b; }

  kit::ActorRecord actor(u32 i) const { return get<kit::ActorRecord>(actor_at(i)); }
  void put_actor(u32 i, const kit::ActorRecord& a) { put(actor_at(i), a); }
  kit::DescriptorRecord descriptor(u32 i) const { return get<kit::DescriptorRecord>(descriptor_at(i)); }
  void put_descriptor(u32 i, const kit::DescriptorRecord& d) { put(descriptor_at(i), d); }
  template <class Edit>
  void edit_actor(u32 i, Edit&& edit) {
    auto a = actor(i);
    edit(a);
    put_actor(i, a);
  }
  template <class Edit>
  void edit_descriptor(u32 i, Edit&& edit) {
    auto d = descriptor(i);
    edit(d);
    put_descriptor(i, d);
  }
  kit::ViewRecord view() const { return get<kit::ViewRecord>(kView); }
  template <class Edit>
  void edit_view(Edit&& edit) {
    auto v = view();
    edit(v);
    put(kView, v);
  }

  // The primitives linked at a table entry, in drawing order, until the table's end.
  std::vector<u32> chain(u32 entry) const {
    std::vector<u32> out;
    for (u32 p = word(entry) & kEnd; p != kEnd && out.size() < 64; p = word(p | 0x80000000) & kEnd) {
      out.push_back(p | 0x80000000);
    }
    return out;
  }
  s32 gte_control(u32 n) const { return sword(kGteControl + 4 * n); }
};

}  // namespace field_drawing_test
