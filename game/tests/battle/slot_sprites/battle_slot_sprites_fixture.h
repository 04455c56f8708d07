// The host side of the slot sprites suite: one test module with the heap, the task lists, the
// geometry and the battle overlay's code bytes set up; the battle area's slots, a battle menu,
// a formation and battle objects placed where the suite wants them; readers and writers of module
// memory and of the doubles' log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_slot_sprites_ids.h"
#include "field/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/battle/overlay.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "sprite/global_addresses.h"
#include "system/global_addresses.h"

namespace battle_slot_sprites_test {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u8 = std::uint8_t;

// Sprite offsets.
namespace sprite {
// Byte offsets from the sprite's start. The positions are words with 16 fraction bits, as
// place_sprite and whole_x treat them.
constexpr u32 kX = 0, kY = 4, kZ = 8, kSpeedX = 12, kSpeed = 24, kImage = 36, kDepth = 46;
constexpr u32 kDepthBias = 48, kDirection = 50, kHeight = 54, kExtentDepth = 56, kRender = 60;
constexpr u32 kFlags = 64, kAnimations = 72, kResource = 76, kScript = 100, kBlock = 108;
constexpr u32 kPartner = 116, kSequencer = 124, kFacing = 128, kWord82 = 130, kSize = 134;
constexpr u32 kCountdown = 158, kTargetX = 160, kTargetY = 162, kTargetZ = 164;
constexpr u32 kFrameBits = 168, kMotion = 172, kAnimation = 175, kB0 = 176;
}  // namespace sprite

// The battle overlay's records and globals.
constexpr u32 kArea = game_globals::battle_area, kSlots = kArea + 4, kSlotBytes = 28,
              kEvents = kArea + 312;
// The sprite and task tables hold one word per slot and lie back to back: 11 slots of 4 bytes make
// the 44 between 35980 and 36024.
constexpr u32 kPath = kArea + 2620, kSprites = kArea + 35980, kTasks = kArea + 36024;
constexpr u32 kSources = kArea + 36132;
constexpr u32 kCurrentMenu = game_globals::battle_current_menu,
              kFormationPointer = game_globals::battle_formation;
constexpr u32 kCharacterIds = game_globals::battle_party_character_ids,
              kObjects = game_globals::battle_objects,
              kEventIndex = game_globals::battle_area_event_index;
constexpr u32 kTargetMask = game_globals::battle_area_event_target_mask,
              kTargets = game_globals::battle_area_event_target_sprites,
              kTargetCount = game_globals::battle_area_event_target_count;
constexpr u32 kIdleAnimations = game_globals::battle_condition_animations,
              kGearLoadCount = game_globals::battle_gear_object_load_count;
constexpr u32 kCameraMatrix = game_globals::battle_camera + 32,
              kDepthShift = game_globals::field_model_ot_depth_shift,
              kPaused = game_globals::sprite_battle_sprites_paused;
// The task lists and sprite globals of the main image.
constexpr u32 kNewTasksActive = game_globals::task_new_tasks_active,
              kMainCount = game_globals::task_main_count, kMainList = game_globals::task_main_list;
constexpr u32 kDrawList = game_globals::task_draw_list,
              kSharedSource = game_globals::sprite_shared_source;
// Menu members.
constexpr u32 kMenuSprite = 4, kMenuStateWord = 28, kMenuTargetSlot = 40, kMenuPathIndex = 44;
constexpr u32 kMenuWalkDistance = 68, kMenuDone = 72, kMenuTarget = 76;
// Battle object members and its hierarchy's parts.
constexpr u32 kObjectHierarchy = 4, kObjectVisible = 52, kObjectBusy = 56, kObjectGround = 96;
// Parts follow each other every 124 bytes from the hierarchy's start. The part count is a halfword
// inside the first part's stride, just ahead of that part's local matrix at 12.
constexpr u32 kPartBytes = 124, kPartCount = 10, kPartLocal = 12, kPartWorld = 44;
constexpr u32 kPartTranslation = 92;
// Where the suite puts things.
constexpr u32 kMenu = 0x80030000, kFormation = 0x80031000, kObjectBlocks = 0x80032000;
// With the hierarchy 300 bytes in, a block has room for 14 parts: 300 + 14 * 124 is 2036 of the
// 2048 bytes. A fifteenth would run into the next object.
constexpr u32 kObjectBlockBytes = 0x800;
// The sprite comes after two nodes of 28 bytes. This must agree with the module's own constant,
// because make_slot_sprite adds it to the task address the module returns.
constexpr u32 kSpriteInTask = 56, kDrawNode = 28;

constexpr u32 kUpdateRoutine = 0x800BAC50, kFollowerDestroyRoutine = 0x800BB314;
constexpr u32 kDefaultDestroy = 0x8001D19C;

// One record of the doubles' log, four words in memory order. The defaulted comparison lets a test
// match whole records at once.
struct Call {
  u32 routine, a, b, c;
  bool operator==(const Call&) const = default;
};
// The routine prints in decimal and the arguments in hex, as they are often addresses. The stream
// is set back to decimal so that later output is not affected.
inline std::ostream& operator<<(std::ostream& o, const Call& c) {
  return o << "{" << c.routine << ", " << std::hex << c.a << ", " << c.b << ", " << c.c << std::dec
           << "}";
}

class SlotSpritesTest : public qel_testkit::ModuleTest {
 protected:
  // The tables and the overlay go in before the first call into the module, and the globals are
  // written after the set-up calls, so those calls cannot overwrite them.
  void SetUp() override {
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    // Static, so the overlay is loaded once per test process, while its bytes are installed again
    // for each test.
    static const auto overlay = qel_testkit::battle::BattleOverlay::load();
    ASSERT_TRUE(overlay) << overlay.error();
    const auto installed = overlay->install(ram);
    ASSERT_TRUE(installed) << installed.error();
    call(kHeapInit);
    call(kClearLists);
    call(kInitGeom);
    for (u32 a = 0x80000E00; a < 0x80001000 + 4 + 16 * kLogLimit; a += 4) set(a, 0);
    // Runs through both tables in one go, sprites first and then the 44 bytes of tasks.
    for (u32 a = kSprites; a < kTasks + 44; a += 4) set(a, 0);
    for (u32 a = kSources; a < kSources + 12 * 11; a += 4) set(a, 0);
    for (u32 s = 0; s < 11; ++s)
      for (u32 k = 0; k < kSlotBytes; ++k) set_byte(kSlots + kSlotBytes * s + k, 0);
    // 80 bytes reach to the end of the last menu member used here, the word at 76.
    for (u32 k = 0; k < 80; ++k) set_byte(kMenu + k, 0);
    set(kCurrentMenu, kMenu);
    for (u32 k = 0; k < 32; ++k) set(kObjects + 4 * k, 0);
    set(kGearLoadCount, 0);
    set_byte(kPaused, 0);
    set_byte(kNewTasksActive, 1);
    set(kDepthShift, 0);
    set(kFormationPointer, kFormation);
  }

  static u32 w(s32 v) { return static_cast<u32>(v); }

  // Arguments go to kArgs in the order given. A failed call is reported as a test failure and
  // answers 0xDEADDEAD, and the test carries on, so later checks may fail as a result.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 i = 0;
    for (const u32 a : args) set(kArgs + 4 * i++, a);
    auto result = qel_testkit::call_test(module, entry);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
    return result.value_or(0xDEADDEAD);
  }
  // Reading stops at kLogLimit even when the count is higher, which keeps it inside the log.
  std::vector<Call> log() const {
    std::vector<Call> out;
    const u32 n = word(kLogCount);
    for (u32 i = 0; i < n && i < kLogLimit; ++i) {
      const u32 r = kLog + 16 * i;
      out.push_back({word(r), word(r + 4), word(r + 8), word(r + 12)});
    }
    return out;
  }
  std::vector<Call> logged(u32 routine) const {
    std::vector<Call> out;
    for (const Call& c : log())
      if (c.routine == routine) out.push_back(c);
    return out;
  }
  void clear_log() { set(kLogCount, 0); }
  // Takes the address of the head word, not the first node, and follows the link at byte 24 of
  // each node. The guard ends the walk after 1000 nodes, so a list that loops answers false
  // instead of hanging.
  bool in_list(u32 head, u32 node) const {
    u32 n = word(head);
    for (u32 guard = 0; n != 0 && guard < 1000; ++guard, n = word(n + 24))
      if (n == node) return true;
    return false;
  }

  u32 slot_at(u32 s) const { return kSlots + kSlotBytes * s; }
  // Writes the position halfwords and the group byte and leaves the slot's other bytes alone.
  // Leaving out the group sets it to 0.
  void place_slot(u32 s, s16 x, s16 z, u8 group = 0) {
    set_half(slot_at(s) + 10, static_cast<u16>(x));
    set_half(slot_at(s) + 12, static_cast<u16>(z));
    set_byte(slot_at(s), group);
  }
  // A battle sprite task for the slot as the set-up makes one; answers its sprite.
  u32 make_slot_sprite(u32 s) { return call(kMakeSpriteTask, {s}) + kSpriteInTask; }
  // Scales whole units to 16.16 and leaves the height as it was: -3 is stored as 0xFFFD0000.
  // Values must fit in 16 signed bits, or the product overflows.
  void place_sprite(u32 sp, s32 x, s32 z) {
    set(sp + sprite::kX, w(x * 65536));
    set(sp + sprite::kZ, w(z * 65536));
  }
  // The shift rounds down, not towards zero, so a sprite at minus one half reads as -1.
  s32 whole_x(u32 sp) const { return sword(sp + sprite::kX) >> 16; }
  s32 whole_z(u32 sp) const { return sword(sp + sprite::kZ) >> 16; }
  u8 animation(u32 sp) const { return byte(sp + sprite::kAnimation); }
  void set_animation(u32 sp, u8 a) { set_byte(sp + sprite::kAnimation, a); }

  // Battle object n with a hierarchy of `parts` parts, every matrix the identity, its root at
  // (x, y, z).
  u32 make_object(u32 n, s32 x, s32 y, s32 z, u32 parts = 1) {
    // The whole block is cleared first, so building object n again leaves nothing of the old one,
    // and the matrix entries not set below are zero.
    const u32 o = kObjectBlocks + kObjectBlockBytes * n;
    for (u32 k = 0; k < kObjectBlockBytes; ++k) set_byte(o + k, 0);
    const u32 h = o + 300;
    set(o + kObjectHierarchy, h);
    set_half(h + kPartCount, static_cast<u16>(parts));
    for (u32 p = 0; p < parts; ++p) {
      // Sets the diagonal of each 3x3 halfword matrix, bytes 0, 8 and 16, to 4096, which is 1.0
      // with 12 fraction bits.
      for (const u32 m : {h + kPartBytes * p + kPartLocal, h + kPartBytes * p + kPartWorld}) {
        set_half(m, 4096);
        set_half(m + 8, 4096);
        set_half(m + 16, 4096);
      }
    }
    set_root(o, x, y, z);
    set(kObjects + 4 * n, o);
    return o;
  }
  // Finds the root through the object's hierarchy pointer, so make_object must have set that
  // first. Tests can call it again to move an object that already has a follower.
  void set_root(u32 o, s32 x, s32 y, s32 z) {
    const u32 t = word(o + kObjectHierarchy) + kPartTranslation;
    set(t, w(x));
    set(t + 4, w(y));
    set(t + 8, w(z));
  }
};

}  // namespace battle_slot_sprites_test
