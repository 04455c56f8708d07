// The scenes 12 and 14 tests' fixture: the translated module with its slots, objects, bank and
// geometry tables in place, console-memory helpers, the call log, and the host's model of a
// point of a quadratic B-spline path.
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
#include "qel_testkit/worldmap/scenes_12_14.h"
#include "system/global_addresses.h"
#include "tests/shared/host/call_log.h"
#include "worldmap/global_addresses.h"
#include "worldmap_scenes_12_14_ids.h"

namespace worldmap_scenes_12_14_test {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u8 = std::uint8_t;
using Calls = std::vector<call_log::Call>;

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
              kFollow = game_globals::worldmap_camera_follow_target,
              kViewSetup = game_globals::worldmap_view_setup;
constexpr u32 kLoopRunning = game_globals::worldmap_loop_running,
              kLoopResult = game_globals::worldmap_loop_result;
constexpr u32 kTerrainOrigin = game_globals::worldmap_terrain_origin,
              kCameraMatrix = game_globals::worldmap_camera_matrix,
              kIdentity = game_globals::worldmap_identity_matrix;
constexpr u32 kObjects = game_globals::worldmap_objects,
              kObjectCount = game_globals::worldmap_object_count;
constexpr u32 kBlocksX = game_globals::worldmap_area_blocks_x,
              kBlocksZ = game_globals::worldmap_area_blocks_z;
constexpr u32 kEffectBank = game_globals::field_sound_effect_bank,
              kRandSeed = game_globals::system_rand_seed;
// Where the host puts the heap, the bank and the objects.
constexpr u32 kHeapBase = 0x80100000, kBank = 0x80131000;
// Object n starts 84 bytes times n into the array, so object 16 is at 0x80150540, well below the
// log at 0x80180000.
constexpr u32 kObjectArray = 0x80150000, kObjectBytes = 84;
constexpr u32 kSlotBytes = 128;
// SetUp writes this id into the bank's header, and effect() puts it in the upper half of an effect
// number: effect(28) is 0x002A001C. Both must use the same id or no expected sound would match the
// log.
constexpr u16 kBankId = 0x2A;
constexpr u32 effect(u32 n) { return u32{kBankId} << 16 | n; }
constexpr s16 kEndMark = -1;

// Packs two halfwords the way the doubles do before they log, so expected arguments can be
// compared word for word. The mask keeps a negative low value out of the upper half: pair(-1, 2)
// is 0x0002FFFF.
inline u32 pair(s32 lo, s32 hi) {
  return (static_cast<u32>(lo) & 0xFFFF) | static_cast<u32>(hi) << 16;
}

// The spline's point at t (0 to 4095) through three points, in 65536ths: each basis function
// (1 - u)^2 / 2, 1/2 + u (1 - u), u^2 / 2 of u = t / 4096 scaled and truncated on its own.
inline std::array<s32, 3> spline(s32 t, const qel_testkit::worldmap::PathPoint& a,
                                 const qel_testkit::worldmap::PathPoint& b,
                                 const qel_testkit::worldmap::PathPoint& c) {
  // The products reach 2 to the 40th, hence 64 bits. At t = 0 the weights are 32768, 32768 and 0,
  // which is the midpoint of a and b. At t = 2048 they are 8192, 49152 and 8192, adding up to
  // 65536. Folding the three divisions into one would change the truncation and with it the last
  // bits of the expected point.
  const std::int64_t n = 4096, m = n - t;
  const std::int64_t w0 = m * m * 65536 / (2 * n * n);
  const std::int64_t w1 = 32768 + t * m * 65536 / (n * n);
  const std::int64_t w2 = std::int64_t{t} * t * 65536 / (2 * n * n);
  const auto mix = [&](std::int64_t p, std::int64_t q, std::int64_t r) {
    // The sum is cut to 32 bits, so coordinates have to stay within about 32767 either way.
    return static_cast<s32>(w0 * p + w1 * q + w2 * r);
  };
  return {mix(a.x, b.x, c.x), mix(a.y, b.y, c.y), mix(a.z, b.z, c.z)};
}

// Each test starts from the memory SetUp lays out, writes its own slot or object values, runs one
// routine at a time and reads back memory and the call log.
class ScenesFixture : public qel_testkit::ModuleTest {
 protected:
  ScenesFixture() {}

  void SetUp() override {
    auto ram = module.memory();
    // A failed assertion here ends SetUp, and GoogleTest then skips the test body, so no routine
    // runs without its geometry tables.
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    set(kHeapNext, kHeapBase);
    set(kEffectBank, kBank);
    set_half(kBank + 0x14, kBankId);
    set(kBlocksX, 16);
    set(kBlocksZ, 16);
    set(kObjects, kObjectArray);
    // Seventeen objects make numbers 0 to 16 valid, and 16 is the highest object in the routine
    // list.
    set_half(kObjectCount, 17);
    set(kRandSeed, 12345);
    // The matrix has rows of three halfwords, so its diagonal lies 8 bytes apart (6 for the row, 2
    // for the column). 4096 stands for 1.0.
    for (u32 i = 0; i < 3; ++i) set_half(kIdentity + 8 * i, 4096);
    // This must follow the setting of kHeapNext and come before the loop below, because slots()
    // reads the table's address from memory. The loop then zeroes 64 slots of 128 bytes, so tests
    // begin with no request and no phase left in them.
    run(kAllocSlots);
    for (u32 k = 0; k < 64 * kSlotBytes; k += 4) set(slots() + k, 0);
  }

  // The log's count is zeroed before each run, so calls() and count() tell about the latest run
  // alone. Read them before running anything else.
  u32 run(u32 entry, u32 a = 0, u32 b = 0) {
    set(kLog, 0);
    auto r = qel_testkit::call_test(module, entry, a, b, 0);
    // A fatal assertion cannot be used in a function that returns a value, so a failed call is
    // recorded here and the test goes on with 0xDEADDEAD as the result.
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().text);
    return r.value_or(0xDEADDEAD);
  }
  u32 call(u32 routine, u32 slot) { return run(kCall, routine, slot); }
  // A request as the director posts it: refused while the slot's request word is set, and
  // waking the slot.
  void post(u32 n, s16 code) {
    // The halfword at offset 4 is the request and the one at offset 0 the wake state. A refused
    // request leaves both untouched, so a second post before the actor has cleared the first
    // changes nothing.
    if (half(slot(n) + 4) != 0) return;
    set_half(slot(n) + 4, static_cast<u16>(code));
    set_half(slot(n), 1);
  }
  void install(const qel_testkit::worldmap::TableRuns& runs) {
    for (const auto& [address, bytes] : runs) {
      for (std::size_t k = 0; k < bytes.size(); ++k) memory[address + k] = bytes[k];
    }
  }

  Calls calls() const { return log.read(memory); }
  Calls calls(std::initializer_list<u32> tags) const { return log.read(memory, tags); }
  call_log::Call logged(u32 tag, std::initializer_list<u32> a) const { return log.logged(tag, a); }
  u32 count(u32 tag) const { return static_cast<u32>(calls({tag}).size()); }

  void set_s(u32 a, s32 v) { set(a, static_cast<u32>(v)); }
  // Reads three consecutive words, while svec reads three halfwords and leaves out the fourth, the
  // padding.
  std::array<s32, 3> vec(u32 a) const { return {sword(a), sword(a + 4), sword(a + 8)}; }
  std::array<s16, 3> svec(u32 a) const { return {shalf(a), shalf(a + 2), shalf(a + 4)}; }
  void set_vec(u32 a, s32 x, s32 y, s32 z) {
    set_s(a, x);
    set_s(a + 4, y);
    set_s(a + 8, z);
  }
  void set_svec(u32 a, s16 x, s16 y, s16 z, s16 pad = 0) {
    set_half(a, static_cast<u16>(x));
    set_half(a + 2, static_cast<u16>(y));
    set_half(a + 4, static_cast<u16>(z));
    set_half(a + 6, static_cast<u16>(pad));
  }

  // Read from memory on each use, so it is meaningful only after kAllocSlots has run.
  u32 slots() const { return word(kSlotTable); }
  u32 slot(u32 n) const { return slots() + kSlotBytes * n; }
  u32 object(u32 n) const { return kObjectArray + kObjectBytes * n; }
  s16 hidden(u32 n) const { return shalf(object(n)); }
  std::array<s32, 3> object_position(u32 n) const { return vec(object(n) + 8); }
  // The view's eye and look-at point.
  std::array<s16, 3> eye() const { return svec(kViewSetup); }
  // The look-at point follows the eye's four halfwords. After the orbit double has run, eye()
  // gives 11, -22, 33 and this gives -44, 55, -66.
  std::array<s16, 3> look_at() const { return svec(kViewSetup + 8); }

  call_log::Log log{kLog, kLogWords, kLogCapacity};
};

}  // namespace worldmap_scenes_12_14_test
