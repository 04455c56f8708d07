// The host side of the test module of scenes 15, 17 and 18: the module with its memory, the slot
// table, a small object array with one model and two packet arrays per object, and the calls.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "qel_game/native.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "tests/shared/host/call_log.h"
#include "tests/shared/host/console_memory.h"
#include "worldmap_scenes_15_17_18_ids.h"

namespace worldmap_scenes_15_17_18_test {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u8 = std::uint8_t;

// World-map globals.
constexpr u32 kSlotTable = 0x8009BE24, kPlayerPosition = 0x8009C5AC, kEntryIndex = 0x8009D3D4;
constexpr u32 kFadeRate = 0x8009CCA4, kFadeStep = 0x8009D3CC;
constexpr u32 kViewKind = 0x8009D144, kCameraAngle = 0x8009BD38, kCameraDistance = 0x8009D3F0;
constexpr u32 kViewCenterY = 0x8009BE0C, kCameraTarget = 0x8009BE28, kFollowTarget = 0x8009D55C;
constexpr u32 kViewSetup = 0x8009BD40, kTerrainOrigin = 0x8009BBB4;
constexpr u32 kLoopRunning = 0x8009D554, kLoopResult = 0x8009D7CC;
constexpr u32 kObjects = 0x8009C620, kObjectCount = 0x8009D7E0;
constexpr u32 kBlocksX = 0x8009D160, kBlocksZ = 0x8009D2B4;
constexpr u32 kIdentity = 0x8009A180, kDisplayIndex = 0x8009D7F0;
constexpr u32 kEffectBank = 0x8006259C;
// Scene tables.
constexpr u32 kAmbientSounds = 0x8009A5A0, kStartPositions = 0x8009A5B4;
constexpr u32 kCueSequences = 0x8009A65C, kStopPoints = 0x8009A674, kFlameSizes = 0x8009A68C;
constexpr u32 kScript17 = 0x8009A758, kScript18 = 0x8009AC60;
constexpr u32 kPulse1 = 0x8009AABC, kPulse2 = 0x8009AB48, kPulse4 = 0x8009ABD4;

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

class Scenes151718 : public ::testing::Test {
 protected:
  Scenes151718() {
    module.set_handler(&imports);
    memory = module.memory().base();
  }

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

  u32 word(u32 a) const { return console_memory::word(memory, a); }
  s32 sword(u32 a) const { return static_cast<s32>(word(a)); }
  u16 half(u32 a) const { return console_memory::half(memory, a); }
  s16 shalf(u32 a) const { return static_cast<s16>(half(a)); }
  void set(u32 a, u32 v) { console_memory::set_word(memory, a, v); }
  void set_s(u32 a, s32 v) { set(a, static_cast<u32>(v)); }
  void set_half(u32 a, u16 v) { console_memory::set_half(memory, a, v); }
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

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  u8* memory = nullptr;
  call_log::Log log{kLog, kLogWords, kLogCapacity};
};

inline u32 pair(s32 lo, s32 hi) {
  return (static_cast<u32>(lo) & 0xFFFF) | static_cast<u32>(hi) << 16;
}

}  // namespace worldmap_scenes_15_17_18_test
