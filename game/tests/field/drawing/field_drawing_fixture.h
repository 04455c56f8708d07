// The host side of the field drawing suite: the field scene fixture with the scene's offset,
// the backdrop and overlay tables cleared too, and up to eight descriptors with their actors,
// sprites, renderers, shadows and instances.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "field_drawing_entries.h"
#include "gear_model/global_addresses.h"
#include "mode/global_addresses.h"
#include "runtime/global_addresses.h"
#include "tests/field/shared/host/field_scene_fixture.h"

namespace field_drawing_test {

using namespace field_scene;

// The game's globals at their console addresses.
constexpr u32 kViewScaledWorld = kView + 0x1E4;
constexpr u32 kViewPitchView = kView + 0x204;
constexpr u32 kWork = game_globals::field_work;
constexpr u32 kMonitorAbsent = game_globals::field_monitor_absent;
constexpr u32 kBlockOt2 = 204 + 4 * 4097;
constexpr u32 kBlockOverlayOt = 32980;
constexpr u32 kSpriteViewMatrix = game_globals::field_sprite_view_matrix;
constexpr u32 kGearModelActors = game_globals::gear_model_actors;
constexpr u32 kHideCompass = game_globals::mode_debug_hide_compass,
              kHideSprites = game_globals::mode_debug_hide_sprites,
              kHideLayer = game_globals::mode_debug_hide_layer;
constexpr u32 kCutTimer = game_globals::runtime_field_camera_cut_timer;
constexpr u32 kActorSpritePass = 0x70B00004;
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
constexpr u32 kShadows = 0x80023000;
constexpr u32 kGearModels = 0x80025000;  // 128 bytes each
constexpr u32 kGearNodes = 0x80026000;   // 128 bytes each
constexpr u32 kScratch = 0x80027000;

inline u32 shadow_at(u32 i) { return kShadows + 112 * i; }
inline u32 backdrop_entry(u32 k) { return kDrawBlocks + kBlockOt2 + 4 * k; }
inline u32 overlay_entry(u32 k) { return kDrawBlocks + kBlockOverlayOt + 4 * k; }

constexpr call_log::Log kLog{kCalls, kCallWords, kCallCapacity};

class FieldDrawingTest : public SceneTest<kInitDigests, kArguments, kLog> {
 protected:
  void SetUp() override {
    start_scene();
    set(kMonitorAbsent, 1);
    for (u32 k = 0; k < kSceneEntries; ++k) set(backdrop_entry(k), kEnd);
    for (u32 k = 0; k < 8; ++k) set(overlay_entry(k), kEnd);
    put(kSpriteViewMatrix, Matrix{});
    call(kSetGeometry, {static_cast<u32>(kPlane)});
  }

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

  void put_actor(u32 i, const kit::ActorRecord& a) { put(actor_at(i), a); }
  kit::DescriptorRecord descriptor(u32 i) const {
    return get<kit::DescriptorRecord>(descriptor_at(i));
  }
  void put_descriptor(u32 i, const kit::DescriptorRecord& d) { put(descriptor_at(i), d); }
  template <class Edit>
  void edit_descriptor(u32 i, Edit&& edit) {
    auto d = descriptor(i);
    edit(d);
    put_descriptor(i, d);
  }

  // The primitives linked at a table entry, in drawing order, until the table's end.
  std::vector<u32> chain(u32 entry) const {
    std::vector<u32> out;
    for (u32 p = word(entry) & kEnd; p != kEnd && out.size() < 64;
         p = word(p | 0x80000000) & kEnd) {
      out.push_back(p | 0x80000000);
    }
    return out;
  }
  s32 gte_control(u32 n) const { return sword(kGteControl + 4 * n); }
};

}  // namespace field_drawing_test
