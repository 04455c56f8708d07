// The host side of the test module of scenes 15, 17 and 18: the module with its memory, the slot
// table, a small object array with one model and two packet arrays per object, and the calls.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "field/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "tests/shared/host/call_log.h"
#include "worldmap/global_addresses.h"
#include "worldmap_scenes_15_17_18_ids.h"

namespace worldmap_scenes_15_17_18_test {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u8 = std::uint8_t;

// World-map globals.
constexpr u32 kSlotTable = game_globals::worldmap_actor_slots,
              kPlayerPosition = game_globals::worldmap_player_position,
              kEntryIndex = game_globals::worldmap_entry_index;
constexpr u32 kFadeRate = game_globals::worldmap_screen_fade_rate,
              kFadeStep = game_globals::worldmap_screen_fade_step;
constexpr u32 kViewKind = game_globals::worldmap_view_kind,
              kCameraAngle = game_globals::worldmap_camera_angle,
              kCameraDistance = game_globals::worldmap_camera_distance;
constexpr u32 kViewCenterY = game_globals::worldmap_view_center_y,
              kCameraTarget = game_globals::worldmap_camera,
              kFollowTarget = game_globals::worldmap_camera_follow_target;
constexpr u32 kViewSetup = game_globals::worldmap_view_setup,
              kTerrainOrigin = game_globals::worldmap_terrain_origin;
constexpr u32 kLoopRunning = game_globals::worldmap_loop_running,
              kLoopResult = game_globals::worldmap_loop_result;
constexpr u32 kObjects = game_globals::worldmap_objects,
              kObjectCount = game_globals::worldmap_object_count;
constexpr u32 kBlocksX = game_globals::worldmap_area_blocks_x,
              kBlocksZ = game_globals::worldmap_area_blocks_z;
constexpr u32 kIdentity = game_globals::worldmap_identity_matrix,
              kDisplayIndex = game_globals::worldmap_display_buffer_index;
constexpr u32 kEffectBank = game_globals::field_sound_effect_bank;
// Scene tables.
constexpr u32 kAmbientSounds = game_globals::worldmap_scene15_ambient_sounds,
              kStartPositions = game_globals::worldmap_scene15_start_positions;
constexpr u32 kCueSequences = game_globals::worldmap_scene15_cue_sequences,
              kStopPoints = game_globals::worldmap_scene15_vehicle_stop_points,
              kFlameSizes = game_globals::worldmap_scene15_flame_sizes;
constexpr u32 kScript17 = game_globals::worldmap_scene17_script,
              kScript18 = game_globals::worldmap_scene18_script;
constexpr u32 kPulse1 = game_globals::worldmap_scene17_pulse_settings_1,
              kPulse2 = game_globals::worldmap_scene17_pulse_settings_2,
              kPulse4 = game_globals::worldmap_scene17_pulse_settings_4;

// Where the host puts the slots, the objects, their model and packets, the bank and the cues.
constexpr u32 kSlots = 0x80110000, kSlotBytes = 128;
constexpr u32 kObjectArray = 0x80150000, kObjectBytes = 84, kObjectsHeld = 90;
constexpr u32 kModel = 0x80158000;
constexpr u32 kPackets = 0x80160000, kPacketBytes = 0x400;  // per object and buffer
constexpr u32 kPrimitives = 3;
constexpr u32 kBank = 0x80131000;
constexpr u16 kBankId = 0x2A;
constexpr u32 kCues = 0x80132000;

// Slot words.
constexpr u32 kRequestWord = 4, kPhaseWord = 32, kCounterWord = 34, kPositionWord = 40;

class Scenes151718 : public qel_testkit::ModuleTest {
 protected:
  Scenes151718() {}

  void SetUp() override {
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    set(kSlotTable, kSlots);
    set(kObjects, kObjectArray);
    set_half(kObjectCount, kObjectsHeld);
    set_half(kModel + 4, kPrimitives);
    for (u32 n = 0; n < kObjectsHeld; n++) {
      set(object(n) + 64, kModel);
      set(object(n) + 72, packets(n, 0));
      set(object(n) + 76, packets(n, 1));
    }
    set(kBlocksX, 16);
    set(kBlocksZ, 16);
    set(kEffectBank, kBank);
    set_half(kBank + 0x14, kBankId);
    for (u32 i = 0; i < 3; i++) set_half(kIdentity + 8 * i, 4096);
  }

  u32 run(u32 routine, u32 a = 0, u32 b = 0, u32 c = 0) {
    set(kLog, 0);
    auto r = qel_testkit::call_test(module, routine, a, b, c);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().text);
    return r.value_or(0xDEADDEAD);
  }
  // Runs without clearing the log.
  u32 run_on(u32 routine, u32 a = 0) {
    auto r = qel_testkit::call_test(module, routine, a, 0, 0);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().text);
    return r.value_or(0xDEADDEAD);
  }

  std::vector<call_log::Call> calls() const { return log.read(memory); }
  std::vector<call_log::Call> calls(std::initializer_list<u32> tags) const {
    return log.read(memory, tags);
  }
  call_log::Call logged(u32 tag, std::initializer_list<u32> a) const { return log.logged(tag, a); }
  u32 count(u32 tag) const { return static_cast<u32>(calls({tag}).size()); }

  void set_s(u32 a, s32 v) { set(a, static_cast<u32>(v)); }
  void set_shalf(u32 a, s16 v) { set_half(a, static_cast<u16>(v)); }
  std::array<s32, 3> vec(u32 a) const { return {sword(a), sword(a + 4), sword(a + 8)}; }
  std::array<s16, 3> svec(u32 a) const { return {shalf(a), shalf(a + 2), shalf(a + 4)}; }
  void set_vec(u32 a, s32 x, s32 y, s32 z) {
    set_s(a, x);
    set_s(a + 4, y);
    set_s(a + 8, z);
  }
  void set_svec(u32 a, s16 x, s16 y, s16 z) {
    set_shalf(a, x);
    set_shalf(a + 2, y);
    set_shalf(a + 4, z);
  }

  u32 slot(u32 n) const { return kSlots + kSlotBytes * n; }
  s16 request(u32 n) const { return shalf(slot(n) + kRequestWord); }
  void set_request(u32 n, s16 code) { set_shalf(slot(n) + kRequestWord, code); }
  s16 phase(u32 n) const { return shalf(slot(n) + kPhaseWord); }
  void set_phase(u32 n, s16 p) { set_shalf(slot(n) + kPhaseWord, p); }
  s32 slot_word(u32 n, u32 offset) const { return sword(slot(n) + offset); }
  void set_slot_word(u32 n, u32 offset, s32 v) { set_s(slot(n) + offset, v); }
  std::array<s32, 3> position(u32 n) const { return vec(slot(n) + kPositionWord); }
  void set_position(u32 n, s32 x, s32 y, s32 z) { set_vec(slot(n) + kPositionWord, x, y, z); }

  u32 object(u32 n) const { return kObjectArray + kObjectBytes * n; }
  u32 packets(u32 n, u32 buffer) const { return kPackets + kPacketBytes * (2 * n + buffer); }
  s16 hidden(u32 n) const { return shalf(object(n)); }
  std::array<s32, 3> object_position(u32 n) const { return vec(object(n) + 8); }
  s16 matrix(u32 n, u32 r, u32 c) const { return shalf(object(n) + 32 + 6 * r + 2 * c); }

  std::array<s16, 3> angle() const { return svec(kCameraAngle); }
  std::array<s32, 3> target() const { return vec(kCameraTarget); }
  std::array<s32, 3> follow() const { return vec(kFollowTarget); }
  std::array<s32, 3> origin() const { return vec(kTerrainOrigin); }
  s16 eye_y() const { return shalf(kViewSetup + 2); }
  s16 at_y() const { return shalf(kViewSetup + 10); }

  u32 effect(u32 number) const { return u32{kBankId} << 16 | number; }

  call_log::Log log{kLog, kLogWords, kLogCapacity};
};

inline u32 pair(s32 lo, s32 hi) {
  return (static_cast<u32>(lo) & 0xFFFF) | static_cast<u32>(hi) << 16;
}

}  // namespace worldmap_scenes_15_17_18_test
