// The host side of the sprite-task suite: one test module with the real GPU device behind it,
// the geometry tables, the command lengths and the heap set up, a packet queue and the sprite
// ordering table in place; image records, animation headers and scripts written by hand, the
// records' offsets as the game lays them out, and the doubles' logs.
#pragma once

#include <ostream>
#include <vector>

#include "field/global_addresses.h"
#include "gte/gte.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/sprite/animation_resource.h"
#include "sprite/global_addresses.h"
#include "sprite_tasks_entries.h"
#include "system/global_addresses.h"
#include "tests/sprite/shared/host/sprite_suite_host.h"

namespace sprite_tasks_test {

using namespace sprite_suite_host;

constexpr u32 kTables = kTableBase;  // image records, frame tables, headers and scripts
static_assert(kArguments == kArgumentBlock && kCalls == kCallLog &&
              kCallCapacity == kCallLogCapacity && kCallWords == kCallLogWords &&
              kHeapCoalesce == kHeapCoalesceEntry);
constexpr u32 kOt = 0x80044000;  // the sprite ordering table, 4096 entries
constexpr u32 kOtEntries = 4096;
constexpr u32 kTerminator = 0x00FFFFFF;

// Globals.
constexpr u32 kMainList = game_globals::task_main_list, kDrawList = game_globals::task_draw_list,
              kNewTasksActive = game_globals::task_new_tasks_active;
constexpr u32 kActiveMainCount = game_globals::task_active_main_count,
              kMainCount = game_globals::task_main_count;
constexpr u32 kDrawCallbacks = game_globals::sprite_draw_callbacks,
              kCountedUpdates = game_globals::sprite_counted_updates;
constexpr u32 kSharedSource = game_globals::sprite_shared_source,
              kEffectSource = game_globals::sprite_effect_source;
constexpr u32 kCameraEye = game_globals::sprite_camera_eye,
              kCameraLookAt = game_globals::sprite_camera_look_at;
constexpr u32 kSpritesPaused = game_globals::sprite_battle_sprites_paused,
              kDepthShift = game_globals::field_model_ot_depth_shift;
constexpr u32 kLightColour = game_globals::sprite_light_color_matrix,
              kLightDirection = game_globals::sprite_light_direction_matrix;
constexpr u32 kQueueIndex = game_globals::sprite_queue_index,
              kNextFree = game_globals::sprite_queue_next_free,
              kBlockEnd = game_globals::sprite_queue_block_end;
constexpr u32 kPendingList = game_globals::sprite_pending_list,
              kViewMatrix = game_globals::sprite_view_matrix;
constexpr u32 kOtEnd = game_globals::gpu_ot_end, kGroupMasks = game_globals::sprite_group_masks;
constexpr u32 kInBattle = game_globals::sprite_in_battle;
constexpr u32 kGteData = gte::kData, kGteControl = gte::kControl;

// The handlers' code addresses.
constexpr u32 kUpdate = 0x80022DF4, kUpdateCounted = 0x80022E8C, kDestroy = 0x80022EB8;
constexpr u32 kDrawParts = 0x80025258, kDrawPoint = 0x8002541C, kDrawSquare = 0x80025544;
constexpr u32 kDrawNothing = 0x80025710, kDrawModel = 0x80025718, kDrawLitTmd = 0x800257F0;
constexpr u32 kDrawUnlitTmd = 0x80025A88, kUnlinkDrawNode = 0x8001CB48;

// The records' offsets as the game lays them out.
namespace off {
// Task.
constexpr u32 kOwner = 0, kData = 4, kUpdate = 8, kDestroy = 12, kId = 16, kLink = 20;
constexpr u32 kNext = 24, kAuxiliary = 28, kSprite = 56;
// Sprite.
constexpr u32 kX = 0, kY = 4, kZ = 8, kSpeedX = 12, kSpeedY = 16, kSpeedZ = 20, kSpeed = 24;
constexpr u32 kRenderer = 32, kImage = 36, kRed = 40, kColourFlags = 43, kScale = 44;
constexpr u32 kDepth = 46, kDepthBias = 48, kDirection = 50, kFrame = 52, kHeight = 54;
constexpr u32 kRate = 58, kRender = 60, kFlags = 64, kResourceBlock = 68, kAnimations = 72;
constexpr u32 kSoundBank = 80, kScript = 100, kBlock = 108, kParent = 112, kPartner = 116;
constexpr u32 kGroundTriangle = 120, kSequencer = 124, kGravityScale = 130, kSize = 134;
constexpr u32 kParentAnimation = 141, kCountdown = 158, kFrameBits = 168, kMotion = 172;
constexpr u32 kB0 = 176;
// Renderer.
constexpr u32 kAngles = 0, kScales = 6, kMatrix = 12, kTranslation = 32, kParts = 44;
constexpr u32 kEntries = 52, kNextPending = 56, kWord40 = 64, kLightAngles = 68;
constexpr u32 kLightColourWords = 76;
}  // namespace off

class SpriteTasksTest : public SpriteSuiteHost {
 protected:
  void SetUp() override {
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    ASSERT_TRUE(qel_testkit::sprite::install_command_lengths(ram));
    set_half(game_globals::gpu_max_width, 1024);  // the GPU's limits, as the reset leaves them
    set_half(game_globals::gpu_max_height, 512);
    set(kOtEnd, kTerminator);
    for (u32 g = 0; g < 16; ++g) set_half(kGroupMasks + 2 * g, static_cast<u16>(1u << g));
    const u32 handlers[16] = {kDrawParts,   kDrawNothing, kDrawModel, kDrawNothing,
                              kDrawNothing, kDrawParts,   kDrawParts, kDrawLitTmd,
                              kDrawPoint,   kDrawSquare,  kDrawParts, kDrawParts,
                              kDrawParts,   kDrawParts,   kDrawParts, kDrawUnlitTmd};
    for (u32 k = 0; k < 16; ++k) set(kDrawCallbacks + 4 * k, handlers[k]);
    set(kDepthShift, 2);
    set(kNewTasksActive, 1);
    call(kInitDigests);
    call(kHeapInit);
    call(kSetOt, {kOt});
    call(kAllocQueues, {8192});
    call(kStartFill, {0});
    heap_start = heap_layout();
  }

 public:
  void row(u32 address, u32 argument) { call(kCallRow, {address, argument}); }

  // An animation header of `kind` at a slot, with a script that pauses `pause` + 2 frames and
  // ends; it keeps the renderer's angles (bit 12), and with `keep_velocity` the speeds (bit 11).
  u32 header(u32 slot, u32 kind, u32 pause = 0, bool keep_velocity = false) {
    const u32 entry = kTables + 0x1000 + 0x20 * slot;
    const u16 bits = static_cast<u16>((kind & 7) << 8 | (kind & 8) << 11 | 1u << 12 |
                                      (keep_velocity ? 1u << 11 : 0));
    set_half(entry, bits);
    set_half(entry + 2, 6);   // the script at entry + 8
    set_half(entry + 4, 12);  // a facing table at entry + 16, unread
    set_bytes(entry + 8, {0xA7, static_cast<u8>(pause), 0x8E});
    return entry;
  }
  // A stand-alone task of a kind with the kind's render kind, its script a pause and an end.
  u32 standalone(u32 kind, u32 source, u32 owner = 0) {
    const u32 task = call(kTaskCreate, {kind, call(kRenderKind, {kind}), source, 0, owner});
    set(sprite(task) + off::kFlags,
        (word(sprite(task) + off::kFlags) & ~(0xFu << 13)) | kind << 13);
    set_bits(sprite(task) + off::kRender, 3, false);
    set_bits(sprite(task) + off::kRender, call(kRenderKind, {kind}), true);
    return task;
  }
  static u32 sprite(u32 task) { return task + off::kSprite; }
  static u32 node(u32 task) { return task + off::kAuxiliary; }
  u32 renderer(u32 task) const { return word(sprite(task) + off::kRenderer); }
  u32 kind(u32 task) const { return (word(sprite(task) + off::kFlags) >> 13) & 0xF; }
  void set_position(u32 s, s32 x, s32 y, s32 z) {
    set(s + off::kX, u(x * 65536));
    set(s + off::kY, u(y * 65536));
    set(s + off::kZ, u(z * 65536));
  }
  // The ordering table: entry k and the primitives linked at it, in drawing order.
  static u32 entry(u32 k) { return kOt + 4 * k; }
  void clear_ot() { call(kClearOt, {kOt, kOtEntries}); }
  std::vector<u32> chain(u32 at_entry) const {
    std::vector<u32> out;
    const u32 next_entry = at_entry - 4;
    for (u32 p = word(at_entry) & kTerminator; p != kTerminator && p != (kOtEnd & kTerminator) &&
                                               (p | 0x80000000) != next_entry && out.size() < 300;
         p = word(p | 0x80000000) & kTerminator) {
      out.push_back(p | 0x80000000);
    }
    return out;
  }
  // The entries of the whole table that hold anything.
  std::vector<u32> used_entries() const {
    std::vector<u32> out;
    for (u32 k = 1; k < kOtEntries; ++k) {
      if ((word(entry(k)) & kTerminator) != (entry(k - 1) & kTerminator)) out.push_back(k);
    }
    return out;
  }

  std::vector<std::pair<u32, bool>> heap_start;
};

}  // namespace sprite_tasks_test
