// The host side of the battle camera suite: one test module with the geometry tables and the
// heap set up, the camera's, channels', fades' and quake's addresses, and readers and writers
// of module memory.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "battle/global_addresses.h"
#include "battle_camera_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/battle/records.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"
#include "sprite/global_addresses.h"
#include "system/global_addresses.h"
#include "tests/dispatch/dispatch/dispatch_map_reader.h"

namespace battle_camera_test {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u8 = std::uint8_t;
namespace records = qel_testkit::battle;

constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kStaging = 0x80010000;

// The camera (BattleCamera offsets) and its globals.
constexpr u32 kCamera = records::kCamera;
constexpr u32 kWantedEye = kCamera + 4, kWantedTarget = kCamera + 12, kAngles = kCamera + 20;
constexpr u32 kRange = kCamera + 28, kMatrix = kCamera + 32;
constexpr u32 kViewEye = game_globals::battle_camera_view_eye,
              kViewTarget = game_globals::battle_camera_view_target;
constexpr u32 kMode = game_globals::battle_camera_mode,
              kEaseMode = game_globals::battle_camera_ease_mode,
              kEaseFraction = game_globals::battle_camera_ease_fraction;
constexpr u32 kFramedSlots = game_globals::battle_camera_framed_slots,
              kFramedRange = game_globals::battle_camera_framed_range,
              kModeRange = game_globals::mode_battle_camera_range;
constexpr u32 kFramingAngles = game_globals::battle_camera_framing_angles,
              kSkipGearHeights = game_globals::battle_camera_skip_gear_heights;
constexpr u32 kUpVector = game_globals::battle_camera_up_vector,
              kCircledSprite = game_globals::battle_camera_circled_sprite,
              kCircleAngle = game_globals::battle_camera_circle_angle;
constexpr u32 kCircleDistance = game_globals::battle_camera_circle_distance,
              kHeld = game_globals::battle_camera_held;
constexpr u32 kSpriteEye = game_globals::sprite_camera_eye,
              kSpriteLookAt = game_globals::sprite_camera_look_at;
constexpr u32 kChannels = game_globals::battle_camera_channels,
              kEyeTask = game_globals::battle_camera_eye_task,
              kTargetTask = game_globals::battle_camera_target_task;
constexpr u32 kSpriteCount = game_globals::battle_camera_sprite_count,
              kSavedEye = game_globals::battle_camera_saved_eye,
              kSavedTarget = game_globals::battle_camera_saved_target;
constexpr u32 kResumeMode = game_globals::battle_camera_resume_mode;
constexpr u32 kSlots = records::kArea + offsetof(records::BattleArea, slots);
constexpr u32 kAreaSprites = records::kArea + offsetof(records::BattleArea, sprites);
constexpr u32 kSlotBytes = 28, kSlotHidden = 3, kSlotGear = 4;
// The task lists, the heap's quiet failures and the primitive queue.
constexpr u32 kMainList = game_globals::task_main_list, kDrawList = game_globals::task_draw_list;
constexpr u32 kActiveMainCount = game_globals::task_active_main_count,
              kNewTasksActive = game_globals::task_new_tasks_active;
constexpr u32 kHeapQuietFailures = game_globals::heap_quiet_failures;
constexpr u32 kQueueBlockEnd = game_globals::sprite_queue_block_end,
              kQueueNextFree = game_globals::sprite_queue_next_free,
              kSpriteOt = game_globals::sprite_ot;
// The routines' code addresses.
constexpr u32 kCameraSpriteUpdate = 0x800BC018, kCameraSpriteDestroy = 0x800BBEE0;

// Sprite (inside a SpriteTask at +56) and Task offsets.
namespace sprite {
constexpr u32 kTaskBytes = 236, kInTask = 56;
constexpr u32 kX = 0, kSpeedX = 12, kDirection = 50, kFrame = 52, kHeight = 54, kFlags = 64;
constexpr u32 kScript = 100, kCountdown = 158, kMotion = 172;
constexpr u32 kMirror = 1u << 2, kOwnsChildren = 1u << 5, kDoubleStep = 1u << 6;
}  // namespace sprite
namespace task {
constexpr u32 kData = 4, kUpdate = 8, kDestroy = 12, kLink = 20, kNext = 24, kDrawNode = 28;
}  // namespace task

struct Vec3 {
  s32 x = 0, y = 0, z = 0;
  bool operator==(const Vec3&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const Vec3& v) {
  return o << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

class BattleCameraTest : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    // Again here: some tests make the module afresh and set it up once more.
    module.set_handler(&imports);
    memory = module.memory().base();
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    call(kHeapInit);
    call(kInitGeom);
    call(kSetGeomOffset, {160, 164});
    call(kSetGeomScreen, {256});
    set(kEaseFraction, 512);
    set(kFramedSlots, 0xFFFFFFFF);
    set(kEaseMode, 1);
    set_vector(kUpVector, {0, 4096, 0});
    set_vector(kFramingAngles, {0, 0, 0});
    place_battle_code();
  }

  // Code bytes at the battle routines the task lists reach, with their digests known, as a
  // loaded battle overlay would have them.
  void place_battle_code() {
    auto m = qel_dispatch_test::read_dispatch_map(QEL_DISPATCH_MAP_FILE, QEL_DISPATCH_STUB_NAMES,
                                                  QEL_DISPATCH_DIGEST_GROUPS);
    ASSERT_TRUE(m.has_value()) << m.error();
    constexpr u32 kCodeBytes = 32;
    for (const char* routine : {"0x800B3358", "0x800B3588", "0x800B36BC", "0x800B383C",
                                "0x800B3878", "0x800BBEE0", "0x800BC018"}) {
      const u32 address = static_cast<u32>(std::stoul(routine, nullptr, 16));
      qel_dispatch_test::place_known_code(memory, address,
                                          qel_dispatch_test::code_of_address(address, kCodeBytes),
                                          m->groups.at(routine));
    }
  }

  static u32 w(s32 v) { return static_cast<u32>(v); }

  Vec3 vector(u32 a) const { return {shalf(a), shalf(a + 2), shalf(a + 4)}; }
  void set_vector(u32 a, Vec3 v) {
    set_half(a, static_cast<u16>(v.x));
    set_half(a + 2, static_cast<u16>(v.y));
    set_half(a + 4, static_cast<u16>(v.z));
  }
  Vec3 long_vector(u32 a) const { return {sword(a), sword(a + 4), sword(a + 8)}; }

  // Runs one entry with up to twelve argument words.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 i = 0;
    for (const u32 a : args) set(kArgs + 4 * i++, a);
    set(kPollCount, 0);
    auto result = qel_testkit::call_test(module, entry);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
    return result.value_or(0xDEADDEAD);
  }

  // A sprite at whole units (x, y, z) with its height; its address.
  u32 place_sprite(u32 at, Vec3 p, u16 height = 0) {
    for (u32 k = 0; k < 180; k += 4) set(at + k, 0);
    set(at + sprite::kX, w(p.x) << 16);
    set(at + sprite::kX + 4, w(p.y) << 16);
    set(at + sprite::kX + 8, w(p.z) << 16);
    set_half(at + sprite::kHeight, height);
    return at;
  }
  void put_in_slot(u32 slot, u32 sprite_address, bool hidden = false, bool gear = false) {
    set(kAreaSprites + 4 * slot, sprite_address);
    set_byte(kSlots + kSlotBytes * slot + kSlotHidden, hidden ? 1 : 0);
    set_byte(kSlots + kSlotBytes * slot + kSlotGear, gear ? 1 : 0);
  }

  // A camera sprite task of `kind` (10 eye, 11 look-at) in a heap block, linked as the sprite
  // layer links it, with its script at `script` (0: none).
  u32 camera_sprite(u32 kind, u16 frame, u32 script, u32 motion = 0) {
    const u32 t = call(kHeapAlloc, {sprite::kTaskBytes});
    for (u32 k = 0; k < sprite::kTaskBytes; k += 4) set(t + k, 0);
    const u32 s = t + sprite::kInTask;
    set(t + task::kData, s);
    set(t + task::kDrawNode + task::kData, s);
    set(s + sprite::kFlags, kind << 13);
    set_half(s + sprite::kFrame, frame);
    set(s + sprite::kScript, script);
    set_half(s + sprite::kCountdown, 1);
    set(s + sprite::kMotion, motion);
    call(kLinkSpriteTask, {t});
    return t;
  }
  bool linked(u32 head, u32 node) const {
    u32 n = word(head);
    for (u32 guard = 0; n != 0 && guard < 1000; ++guard, n = word(n + task::kNext)) {
      if (n == node) return true;
    }
    return false;
  }
};

}  // namespace battle_camera_test
