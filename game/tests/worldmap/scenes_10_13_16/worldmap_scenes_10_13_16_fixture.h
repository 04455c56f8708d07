// The host side of the test module of scenes 10, 13 and 16: the module with its memory, the
// doubles' log, seventeen scene objects with models and packet arrays, the actor slots, and the
// C library's random numbers worked out ahead.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "field/global_addresses.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "system/global_addresses.h"
#include "tests/shared/host/call_log.h"
#include "tests/worldmap/scenes/worldmap_scenes_ids.h"
#include "worldmap/global_addresses.h"
#include "worldmap_scenes_10_13_16_ids.h"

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
constexpr u32 kSlotTable = game_globals::worldmap_actor_slots,
              kPlayerPosition = game_globals::worldmap_player_position;
constexpr u32 kFadeRate = game_globals::worldmap_screen_fade_rate,
              kFadeStep = game_globals::worldmap_screen_fade_step,
              kViewKind = game_globals::worldmap_view_kind;
constexpr u32 kCameraAngle = game_globals::worldmap_camera_angle,
              kCameraDistance = game_globals::worldmap_camera_distance,
              kViewCenterY = game_globals::worldmap_view_center_y;
constexpr u32 kCamera = game_globals::worldmap_camera,
              kFollowTarget = game_globals::worldmap_camera_follow_target,
              kViewSetup = game_globals::worldmap_view_setup;
constexpr u32 kLoopRunning = game_globals::worldmap_loop_running,
              kLoopResult = game_globals::worldmap_loop_result;
constexpr u32 kTerrainOrigin = game_globals::worldmap_terrain_origin,
              kIdentity = game_globals::worldmap_identity_matrix;
constexpr u32 kObjects = game_globals::worldmap_objects,
              kObjectCount = game_globals::worldmap_object_count;
constexpr u32 kBlocksX = game_globals::worldmap_area_blocks_x,
              kBlocksZ = game_globals::worldmap_area_blocks_z;
constexpr u32 kBufferIndex = game_globals::worldmap_display_buffer_index,
              kCurrentBuffer = game_globals::worldmap_current_display_buffer,
              kDisplayBuffers = game_globals::worldmap_display_buffers;
constexpr u32 kCues13 = game_globals::worldmap_scene13_cue_states,
              kDurations13 = game_globals::worldmap_scene13_cue_durations;
constexpr u32 kCues16 = game_globals::worldmap_scene16_cue_states,
              kDurations16 = game_globals::worldmap_scene16_cue_durations;
constexpr u32 kHazeSpreads = game_globals::worldmap_scene16_haze_spreads,
              kHazeQuads = game_globals::worldmap_scene16_haze_quads,
              kHazeCopies = game_globals::worldmap_scene16_haze_copies;
constexpr u32 kEffectBank = game_globals::field_sound_effect_bank,
              kMusicSeq = game_globals::mode_music_seq, kRandSeed = game_globals::system_rand_seed;
// Where the host puts the bank, the objects, their models and packets, the ordering table.
constexpr u32 kBank = 0x80131000, kHeapBase = 0x80100000;
// Seventeen objects of 84 bytes take 0x594 bytes, which ends well short of kModels, so the regions
// in this block can't run into each other.
constexpr u32 kObjectArray = 0x80150000, kObjectBytes = 84, kObjectTotal = 17;
constexpr u32 kModels = 0x80158000, kPackets = 0x80160000, kQuadBytes = 40;
// Three quads of 40 bytes fill 120 of an array's 0x100 bytes, and the rest keeps its fill pattern.
constexpr u32 kQuadsPerObject = 3, kArrayBytes = 0x100;
constexpr u32 kOt = 0x80174000, kOtEnd = 0x00FFFFFF;
constexpr u32 kSlotBytes = 128;
constexpr u16 kBankId = 0x2A;
// Puts the bank's id in the upper half and the effect's number in the lower: effect(54) is
// 0x002A0036. SetUp writes the same id into the bank at 0x14, so the module's effect calls can be
// compared with it.
constexpr u32 effect(u32 n) { return u32{kBankId} << 16 | n; }

// The extra tags, and the scenes suite's tags these tests read.
using worldmap_scenes_test::kHeapAlloc;
using worldmap_scenes_test::kHeapFree;
using worldmap_scenes_test::kPlaceOrbit;
using worldmap_scenes_test::kPlayEffect;
using worldmap_scenes_test::kSeqFade;
using worldmap_scenes_test::kSlideEffectVolume;
using worldmap_scenes_test::kStartEmitters;

// Packs two signed halves into one word. The low half is masked so that a negative value doesn't
// spill its sign into the high one: pair(-192, 1664) gives 0x0680FF40.
inline u32 pair(s32 lo, s32 hi) {
  return (static_cast<u32>(lo) & 0xFFFF) | static_cast<u32>(hi) << 16;
}

// The C library's random numbers, from its seed word.
struct Rand {
  u32 seed;
  // Advances this copy of the seed only, with unsigned arithmetic that wraps at 32 bits, and
  // returns bits 16 to 30, so a result lies in 0 to 32767.
  s32 next() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<s32>((seed >> 16) & 0x7FFF);
  }
};

// Base of the scene suites. SetUp builds the world in the module's memory, a test then drives one
// actor routine per frame through call(), and the helpers read slots, objects and the log straight
// from that memory.
class SceneActors : public qel_testkit::ModuleTest {
 protected:
  SceneActors() {}

  // The memory is laid out first and the slots are allocated last. slot() follows the table
  // pointer in memory, so slot helpers may be used only after kAllocSlots has run.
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
      // The object's word at 64 points to its model, whose halfword at 4 is the quad count. The
      // words at 72 and 76 point to its packet arrays, one per display buffer.
      const u32 o = object(n);
      set(o + 64, kModels + 16 * n);
      set_half(kModels + 16 * n + 4, kQuadsPerObject);
      for (u32 b = 0; b < 2; b++) {
        set(o + 72 + 4 * b, packets(n, b));
        // The starting byte differs for each of the 34 arrays (object 1's second array starts at
        // 17 + 101 + 1 = 119), so a test can tell a real copy between two arrays from bytes that
        // were equal anyway.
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

  // Selects a display buffer by index and by pointer together, since the two globals must name the
  // same record, and resets entry 0 of that buffer's ordering table to an empty list.
  void use_buffer(u32 b) {
    set(kBufferIndex, b);
    set(kCurrentBuffer, kDisplayBuffers + 120 * b);
    set(kOt + 0x1000 * b, 0x04000000 | kOtEnd);
  }

  // Resets the log before entering the module, so calls() and count() cover the latest run alone
  // and must be read before the next one. A failed call is reported and gives 0xDEADDEAD, which
  // also fails a later comparison with the expected result.
  u32 run(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    set(kLog, 0);
    auto r = qel_testkit::call_test(module, entry, a, b, c);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().text);
    EXPECT_EQ(module.async_state(), qel_core::module::AsyncState::Normal) << "suspended";
    return r.value_or(0xDEADDEAD);
  }
  u32 call(u32 routine, u32 slot) { return run(kCallRoutine, routine, slot); }
  // Lays the values out as consecutive words at kArgs, for an entry such as kBuildQuads16 that
  // takes four arguments where run() passes three.
  void args(std::initializer_list<u32> values) {
    u32 k = 0;
    for (const u32 v : values) set(kArgs + 4 * k++, v);
  }

  Calls calls() const { return log.read(memory); }
  Calls calls(std::initializer_list<u32> tags) const { return log.read(memory, tags); }
  Call logged(u32 tag, std::initializer_list<u32> a) const { return log.logged(tag, a); }
  u32 count(u32 tag) const { return static_cast<u32>(calls({tag}).size()); }

  void set_s(u32 a, s32 v) { set(a, static_cast<u32>(v)); }
  // Each byte is 7 above the one before, modulo 256. As 7 is odd, a full array of 0x100 bytes
  // holds no value twice, so a shifted copy shows up too.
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
  // Writes the request code and sets the state to 1, the same pair the tests find after an actor
  // has posted to another slot. It overwrites a code that is still pending, where a request made
  // inside the module would fail.
  void post(u32 n, s16 code) {
    set_half(slot(n) + 4, static_cast<u16>(code));
    set_half(slot(n), 1);
  }
  s32 own(u32 n, u32 offset) const { return sword(slot(n) + offset); }
  u32 object(u32 n) const { return kObjectArray + kObjectBytes * n; }
  // An object's two arrays lie side by side: object 14's second one is number 29, at kPackets +
  // 0x1D00.
  u32 packets(u32 n, u32 b) const { return kPackets + kArrayBytes * (2 * n + b); }
  // A 3x3 matrix's nine entries.
  std::array<s16, 9> matrix(u32 a) const {
    std::array<s16, 9> m{};
    for (u32 k = 0; k < 9; k++) m[k] = shalf(a + 2 * k);
    return m;
  }
  // Copies the seed out of the module's memory. Take it before the frame whose draws are to be
  // predicted, because the frame moves the seed on.
  Rand rand_now() const { return {word(kRandSeed)}; }

  call_log::Log log{kLog, kLogWords, kLogCapacity};
};

}  // namespace worldmap_scenes_10_13_16_test
