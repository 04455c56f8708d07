// The host side of the battle sprites suite: one test module with the heap, the geometry and the
// battle's command lengths set up; a sprite with its renderer, a partner and a parent; readers
// and writers of module memory and of the doubles' log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_sprites_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/battle/overlay.h"
#include "qel_testkit/battle/sprite_script.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "sprite/global_addresses.h"
#include "system/global_addresses.h"

namespace battle_sprites_test {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u8 = std::uint8_t;

// Sprite offsets.
namespace sprite {
// Positions and speeds are 16.16 fixed point words, while the targets further down are whole units
// in 16-bit halves: x = 10 is stored as 10 << 16, a target x of 10 as plain 10.
constexpr u32 kX = 0, kY = 4, kZ = 8, kSpeedX = 12, kSpeedY = 16, kSpeedZ = 20, kSpeed = 24;
constexpr u32 kGravity = 28, kRenderer = 32, kColourFlags = 43, kScale = 44, kDepth = 46;
constexpr u32 kDepthBias = 48, kDirection = 50, kFrame = 52, kRate = 58, kRender = 60;
constexpr u32 kFlags = 64, kAnimations = 72, kFrameBytes = 96, kScript = 100, kCallback = 104;
constexpr u32 kBlock = 108, kParent = 112, kPartner = 116, kTriangle = 120, kFacing = 128;
constexpr u32 kGround = 132, kFrames = 136, kStackTop = 140, kParentAnimation = 141;
// The stack's 16 bytes run from 142 up to the countdown at 158, so the top of 16 that reset_sprite
// stores is the stack's far end, an empty stack.
constexpr u32 kStack = 142, kCountdown = 158, kTargetX = 160, kTargetY = 162, kTargetZ = 164;
constexpr u32 kFrameBits = 168, kMotion = 172, kB0 = 176, kBytes = 180;
// This is 0x8000 in the motion word, which also holds the mirror flag in bit 2 and the animation
// number from bit 24. A test that stores the whole word has to include this value again.
constexpr u32 kNormalDivisor = 256u << 7;
}  // namespace sprite

// Where the suite puts things.
constexpr u32 kSprite = 0x80020000, kRendererAt = 0x800200B4, kPartnerSprite = 0x80020400;
// These are fixed addresses, not heap blocks, so tests can name them without allocating. SetUp
// clears 128 bytes of the frames area and fills 256 bytes of script.
constexpr u32 kParentSprite = 0x80020600, kFramesArea = 0x80020800, kScriptBase = 0x80021000;
constexpr u32 kTargets = game_globals::battle_area_event_target_sprites,
              kTargetCount = game_globals::battle_area_event_target_count;
constexpr u32 kCamera = game_globals::battle_camera,
              kCameraAngles = game_globals::battle_camera + 20, kCameraDistance = kCamera + 28;
constexpr u32 kViewEye = game_globals::battle_camera_view_eye,
              kViewTarget = game_globals::battle_camera_view_target,
              kModeRange = game_globals::mode_battle_camera_range;
constexpr u32 kSpriteEye = game_globals::sprite_camera_eye,
              kSpriteLookAt = game_globals::sprite_camera_look_at;
constexpr u32 kScriptFinished = game_globals::battle_sprite_script_finished,
              kMainPauseTimer = game_globals::task_main_pause_timer;
constexpr u32 kBattleArea = game_globals::battle_area, kHeld = kBattleArea + 35928;
constexpr u32 kEvents = kBattleArea + 312, kEventBytes = 72, kEventCodes = 24;
constexpr u32 kEventIndex = game_globals::battle_area_event_index,
              kActingWithPartner = game_globals::battle_acting_with_partner;
constexpr u32 kActingSprite = game_globals::battle_acting_sprite,
              kCurrentFade = game_globals::battle_current_screen_fade;
constexpr u32 kFinishedMotions = game_globals::battle_finished_motion_count,
              kPaused = game_globals::sprite_battle_sprites_paused;
constexpr u32 kMainList = game_globals::task_main_list;
// A battle routine of no arguments that the dispatch answers, installed as a callback: it counts
// its calls in the finished-motion count.
constexpr u32 kCountingRoutine = 0x800BF5E8;

// Equality covers all four words, so an expected record has to spell out zeros for the arguments a
// routine does not have.
struct Call {
  u32 routine, a, b, c;
  bool operator==(const Call&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const Call& c) {
  // The routine is printed before the switch to hex, so it reads like the numbers of the Logged
  // enum. The switch back to decimal matters because the setting stays with the stream.
  return o << "{" << c.routine << ", " << std::hex << c.a << ", " << c.b << ", " << c.c << std::dec
           << "}";
}

class BattleSpritesTest : public qel_testkit::ModuleTest {
 protected:
  // Tests may call this a second time to start over: the heap, the lists, the three sprites and
  // the doubles' settings are all put back, and tasks from before are forgotten.
  void SetUp() override {
    // Again here: some tests make the module afresh and set it up once more.
    module.set_handler(&imports);
    // The base is fetched again on each call, because a module made afresh has its own memory. The
    // pointer is indexed with full console addresses.
    memory = module.memory().base();
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    ASSERT_TRUE(qel_testkit::battle::install_sprite_command_lengths(ram));
    // The flag belongs to the fixture and not to the module, so a test that replaces the module
    // must clear it to have the overlay installed again.
    if (!overlay_installed) {
      const auto overlay = qel_testkit::battle::BattleOverlay::load();
      ASSERT_TRUE(overlay) << overlay.error();
      const auto installed = overlay->install(ram);
      ASSERT_TRUE(installed) << installed.error();
      overlay_installed = true;
    }
    call(kHeapInit);
    call(kClearLists);
    call(kInitGeom);
    // The resets come before the renderer and partner links are set, since they zero the whole
    // sprite. The parent link stays 0 until a test sets it.
    reset_sprite(kSprite);
    reset_sprite(kPartnerSprite);
    reset_sprite(kParentSprite);
    set(kSprite + sprite::kRenderer, kRendererAt);
    set(kSprite + sprite::kPartner, kPartnerSprite);
    for (u32 k = 0; k < 84; ++k) memory[kRendererAt + k] = 0;
    // 0x3F is a frame command, so a script that runs or jumps past the bytes a test wrote stops at
    // a frame and does not go on into leftover bytes.
    for (u32 k = 0; k < 256; ++k) memory[kScriptBase + k] = 0x3F;
    for (u32 k = 0; k < 128; ++k) memory[kFramesArea + k] = 0;
    // The doubles read these words from module memory, where values from before a repeated SetUp
    // would otherwise remain.
    for (const u32 a : {kGroundHeight, kGroundSlope, kGroundMissing, kPendingReads,
                        kDirectionAnswer, kPacketSize, kAnimationScript, kLogCount})
      set(a, 0);
  }
  // The sprite gets a scale of 4096 (1.0), an empty stack and the script base. Called in the
  // middle of a test, it also drops the renderer and partner links that SetUp made.
  void reset_sprite(u32 s) {
    for (u32 k = 0; k < sprite::kBytes; ++k) memory[s + k] = 0;
    set(s + sprite::kMotion, sprite::kNormalDivisor);
    set_byte(s + sprite::kStackTop, 16);
    set(s + sprite::kFrames, kFramesArea);
    set_half(s + sprite::kScale, 4096);
    set(s + sprite::kScript, kScriptBase);
    set(s + sprite::kB0, 0x80);
  }

  static u32 w(s32 v) { return static_cast<u32>(v); }
  // Bytes go in as listed, so a 16-bit value is given low byte first: -8 is 0xF8, 0xFF.
  void put(u32 a, std::initializer_list<u8> bytes) {
    for (const u8 b : bytes) memory[a++] = b;
  }
  // A failed ASSERT leaves only this helper: the failure is recorded, but the test goes on.
  void write(const qel_testkit::battle::SpriteScript& s) {
    auto ram = module.memory();
    auto done = s.write(ram);
    ASSERT_TRUE(done.has_value()) << done.error();
  }

  // The failure is an EXPECT because ASSERT cannot be used in a function that returns a value. The
  // 0xDEADDEAD then makes the caller's own comparisons fail visibly as well.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 i = 0;
    for (const u32 a : args) set(kArgs + 4 * i++, a);
    auto result = qel_testkit::call_test(module, entry);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
    return result.value_or(0xDEADDEAD);
  }
  // Emptying the log first means that log() and logged() afterwards show this run alone.
  void run(u32 s = kSprite) {
    set(kLogCount, 0);
    call(kRun, {s});
  }
  // Records are 16 bytes apart. The doubles drop calls past kLogLimit, so a log of 96 records may
  // be incomplete.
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
  // Follows the link at node + 24 from the list's head. The guard ends the walk after 1000 nodes,
  // so a list damaged into a ring fails the test and does not hang it.
  bool in_main_list(u32 node) const {
    u32 n = word(kMainList);
    for (u32 guard = 0; n != 0 && guard < 1000; ++guard, n = word(n + 24))
      if (n == node) return true;
    return false;
  }
  u32 countdown(u32 s = kSprite) const { return half(s + sprite::kCountdown); }
  u32 script(u32 s = kSprite) const { return word(s + sprite::kScript); }

  bool overlay_installed = false;
};

}  // namespace battle_sprites_test
