// The host side of the test module of scenes 10, 13 and 16: the module with its memory, the
// doubles' log, seventeen scene objects with models and packet arrays, the actor slots, and the
// C library's random numbers worked out ahead.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "qel_game/native.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "tests/shared/host/call_log.h"
#include "tests/shared/host/console_memory.h"
#include "worldmap_scenes_10_13_16_ids.h"
#include "tests/worldmap/scenes/worldmap_scenes_ids.h"

namespace worldmap_scenes_10_13_16_test {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u8 = std::uint8_t;
using Call = call_log::Call;
using Calls = std::vector<Call>;
using worldmap_scenes_test::kArgs;
using worldmap_scenes_test::kHeapNext;
using worldmap_scenes_test::kLog;
using worldmap_scenes_test::kLogCapacity;
using worldmap_scenes_test::kLogWords;
using worldmap_scenes_test::kOrbitAt;
using worldmap_scenes_test::kOrbitEye;

// World-map globals.
constexpr u32 kSlotTable = 0x8009BE24, kPlayerPosition = 0x8009C5AC;
constexpr u32 kFadeRate = 0x8009CCA4, kFadeStep = 0x8009D3CC, kViewKind = 0x8009D144;
constexpr u32 kCameraAngle = 0x8009BD38, kCameraDistance = 0x8009D3F0, kViewCenterY = 0x8009BE0C;
constexpr u32 kCamera = 0x8009BE28, kFollowTarget = 0x8009D55C, kViewSetup = 0x8009BD40;
constexpr u32 kLoopRunning = 0x8009D554, kLoopResult = 0x8009D7CC;
constexpr u32 kTerrainOrigin = 0x8009BBB4, kIdentity = 0x8009A180;
constexpr u32 kObjects = 0x8009C620, kObjectCount = 0x8009D7E0;
constexpr u32 kBlocksX = 0x8009D160, kBlocksZ = 0x8009D2B4;
constexpr u32 kBufferIndex = 0x8009D7F0, kCurrentBuffer = 0x8009BE3C, kDisplayBuffers = 0x8009BBC8;
constexpr u32 kCues13 = 0x8009A698, kDurations13 = 0x8009A6AC;
constexpr u32 kCues16 = 0x8009A6C0, kDurations16 = 0x8009A70C;
constexpr u32 kHazeSpreads = 0x8009D148, kHazeQuads = 0x8009D158, kHazeCopies = 0x8009D164;
constexpr u32 kEffectBank = 0x8006259C, kMusicSeq = 0x80062528, kRandSeed = 0x8005A1FC;
// Where the host puts the bank, the objects, their models and packets, the ordering table.
constexpr u32 kBank = 0x80131000, kHeapBase = 0x80100000;
constexpr u32 kObjectArray = 0x80150000, kObjectBytes = 84, kObjectTotal = 17;
constexpr u32 kModels = 0x80158000, kPackets = 0x80160000, kQuadBytes = 40;
constexpr u32 kQuadsPerObject = 3, kArrayBytes = 0x100;
constexpr u32 kOt = 0x80174000, kOtEnd = 0x00FFFFFF;
constexpr u32 kSlotBytes = 128;
constexpr u16 kBankId = 0x2A;
constexpr u32 effect(u32 n) { return u32{kBankId} << 16 | n; }

// The extra tags, and the scenes suite's tags these tests read.
using worldmap_scenes_test::kHeapAlloc;
using worldmap_scenes_test::kHeapFree;
using worldmap_scenes_test::kPlaceOrbit;
using worldmap_scenes_test::kPlayEffect;
using worldmap_scenes_test::kSeqFade;
using worldmap_scenes_test::kSlideEffectVolume;
using worldmap_scenes_test::kStartEmitters;

inline u32 pair(s32 lo, s32 hi) { return (static_cast<u32>(lo) & 0xFFFF) | static_cast<u32>(hi) << 16; }

// The C library's random numbers, from its seed word.
struct Rand {
  u32 seed;
  s32 next() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<s32>((seed >> 16) & 0x7FFF);
  }
};

class SceneActors : public ::testing::Test {
 protected:
  SceneActors() {
    module.set_handler(&imports);
    memory = module.memory().base();
  }

  void SetUp() override {
    set(kHeapNext, kHeapBase);
    set(kEffectBank, kBank);
    set_half(kBank + 0x14, kBankId);
    set(kBlocksX, 16);
    set(kBlocksZ, 16);
    set(kObjects, kObjectArray);
    set_half(kObjectCount, kObjectTotal);
    set(kRandSeed, 0x1234567);
    // Each object a model of three quads and two packet arrays of distinct bytes.
    for (u32 n = 0; n < kObjectTotal; n++) {
      const u32 o = object(n);
      set(o + 64, kModels + 16 * n);
      set_half(kModels + 16 * n + 4, kQuadsPerObject);
      for (u32 b = 0; b < 2; b++) {
        set(o + 72 + 4 * b, packets(n, b));
        fill(packets(n, b), kArrayBytes, static_cast<u8>(17 * n + 101 * b + 1));
      }
    }
    // The identity, and the current buffer's ordering table (only entry 0 is used here).
    for (u32 i = 0; i < 3; i++) set_half(kIdentity + 2 * (3 * i + i), 4096);
    set(kDisplayBuffers + 112, kOt);
    set(kDisplayBuffers + 120 + 112, kOt + 0x1000);
    use_buffer(0);
    run(kAllocSlots);
  }

  void use_buffer(u32 b) {
    set(kBufferIndex, b);
    set(kCurrentBuffer, kDisplayBuffers + 120 * b);
    set(kOt + 0x1000 * b, 0x04000000 | kOtEnd);
  }

  u32 run(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    set(kLog, 0);
    auto r = qel_testkit::call_test(module, entry, a, b, c);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().text);
    EXPECT_EQ(module.async_state(), qel_core::module::AsyncState::Normal) << "suspended";
    return r.value_or(0xDEADDEAD);
  }
  u32 call(u32 routine, u32 slot) { return run(kCallRoutine, routine, slot); }
  void args(std::initializer_list<u32> values) {
    u32 k = 0;
    for (const u32 v : values) set(kArgs + 4 * k++, v);
  }

  Calls calls() const { return log.read(memory); }
  Calls calls(std::initializer_list<u32> tags) const { return log.read(memory, tags); }
  Call logged(u32 tag, std::initializer_list<u32> a) const { return log.logged(tag, a); }
  u32 count(u32 tag) const { return static_cast<u32>(calls({tag}).size()); }

  u32 word(u32 a) const { return console_memory::word(memory, a); }
  s32 sword(u32 a) const { return static_cast<s32>(word(a)); }
  u16 half(u32 a) const { return console_memory::half(memory, a); }
  s16 shalf(u32 a) const { return static_cast<s16>(half(a)); }
  void set(u32 a, u32 v) { console_memory::set_word(memory, a, v); }
  void set_s(u32 a, s32 v) { set(a, static_cast<u32>(v)); }
  void set_half(u32 a, u16 v) { console_memory::set_half(memory, a, v); }
  std::vector<u8> bytes(u32 a, u32 n) const { return {memory + a, memory + a + n}; }
  void fill(u32 a, u32 n, u8 seed) {
    for (u32 k = 0; k < n; k++) memory[a + k] = static_cast<u8>(seed + 7 * k);
  }
  std::array<s32, 3> vec(u32 a) const { return {sword(a), sword(a + 4), sword(a + 8)}; }
  std::array<s16, 3> svec(u32 a) const { return {shalf(a), shalf(a + 2), shalf(a + 4)}; }
  void set_vec(u32 a, s32 x, s32 y, s32 z) {
    set_s(a, x);
    set_s(a + 4, y);
    set_s(a + 8, z);
  }
  void set_svec(u32 a, s16 x, s16 y, s16 z) {
    set_half(a, static_cast<u16>(x));
    set_half(a + 2, static_cast<u16>(y));
    set_half(a + 4, static_cast<u16>(z));
  }

  u32 slot(u32 n) const { return word(kSlotTable) + kSlotBytes * n; }
  s16 phase(u32 n) const { return shalf(slot(n) + 32); }
  s16 counter(u32 n) const { return shalf(slot(n) + 34); }
  s16 request(u32 n) const { return shalf(slot(n) + 4); }
  s16 state(u32 n) const { return shalf(slot(n)); }
  void post(u32 n, s16 code) {
    set_half(slot(n) + 4, static_cast<u16>(code));
    set_half(slot(n), 1);
  }
  s32 own(u32 n, u32 offset) const { return sword(slot(n) + offset); }
  u32 object(u32 n) const { return kObjectArray + kObjectBytes * n; }
  u32 packets(u32 n, u32 b) const { return kPackets + kArrayBytes * (2 * n + b); }
  // A 3x3 matrix's nine entries.
  std::array<s16, 9> matrix(u32 a) const {
    std::array<s16, 9> m{};
    for (u32 k = 0; k < 9; k++) m[k] = shalf(a + 2 * k);
    return m;
  }
  Rand rand_now() const { return {word(kRandSeed)}; }

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  u8* memory = nullptr;
  call_log::Log log{kLog, kLogWords, kLogCapacity};
};

}  // namespace worldmap_scenes_10_13_16_test
