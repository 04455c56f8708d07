// The host side of the sprite-command suite: one test module with the real GPU device behind
// it, the geometry tables, the command lengths, the kit's primitive types and the heap set up, a
// packet queue and the sprite ordering table in place; sprite tasks made through the module,
// their records read and written at the game's offsets, scripts written by hand, and
// the doubles' and the imports' logs.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "battle/global_addresses.h"
#include "field/global_addresses.h"
#include "gte/gte.h"
#include "models/global_addresses.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/sprite/animation_resource.h"
#include "sound/global_addresses.h"
#include "sprite/global_addresses.h"
#include "sprite_commands_entries.h"
#include "system/global_addresses.h"
#include "tests/sprite/shared/host/sprite_suite_host.h"

namespace sprite_commands_test {

using namespace sprite_suite_host;

static_assert(kArguments == kArgumentBlock && kCalls == kCallLog &&
              kCallCapacity == kCallLogCapacity && kCallWords == kCallLogWords &&
              kHeapCoalesce == kHeapCoalesceEntry);
constexpr u32 kTables = kTableBase;   // image records, headers, scripts and variables
constexpr u32 kScripts = 0x80038000;  // scripts a test writes
constexpr u32 kOt = 0x80044000;       // the sprite ordering table, 4096 entries
constexpr u32 kOtEntries = 4096;
constexpr u32 kTerminator = 0x00FFFFFF;

// Globals.
constexpr u32 kFrameSkip = game_globals::sprite_frame_skip,
              kScriptSoundBank = game_globals::sprite_script_sound_bank,
              kPendingList = game_globals::sprite_pending_list;
constexpr u32 kMainList = game_globals::task_main_list,
              kNewTasksActive = game_globals::task_new_tasks_active;
constexpr u32 kDrawCallbacks = game_globals::sprite_draw_callbacks,
              kSharedSource = game_globals::sprite_shared_source;
constexpr u32 kCameraEye = game_globals::sprite_camera_eye,
              kCameraLookAt = game_globals::sprite_camera_look_at,
              kDepthShift = game_globals::field_model_ot_depth_shift;
constexpr u32 kPauseTimer = game_globals::task_main_pause_timer,
              kRandSeed = game_globals::system_rand_seed;
constexpr u32 kViewMatrix = game_globals::sprite_view_matrix, kOtEnd = game_globals::gpu_ot_end;
constexpr u32 kGroupMasks = game_globals::sprite_group_masks,
              kSoundFlags = game_globals::sound_driver_flags, kEffectsEnabled = 0x0800;
constexpr u32 kImageList = game_globals::sprite_image_list,
              kImageListPosition = game_globals::sprite_image_list_position;
constexpr u32 kTpageOverride = game_globals::model_tpage_override,
              kTpageOverrideMode = game_globals::model_tpage_override_mode;
constexpr u32 kActingSprite = game_globals::battle_acting_sprite,
              kBattleArea = game_globals::battle_area;
constexpr u32 kEventTargets = game_globals::battle_area_event_target_sprites;
constexpr u32 kGteControl = gte::kControl;

// The handlers' code addresses.
constexpr u32 kDrawParts = 0x80025258, kDrawNothing = 0x80025710, kDrawModel = 0x80025718;
constexpr u32 kDrawLitTmd = 0x800257F0, kDrawUnlitTmd = 0x80025A88;
constexpr u32 kDrawPoint = 0x8002541C, kDrawSquare = 0x80025544;

// The records' offsets as the game lays them out.
namespace off {
// Task.
constexpr u32 kOwner = 0, kData = 4, kLink = 20, kNext = 24, kAuxiliary = 28, kSprite = 56;
// Sprite.
constexpr u32 kX = 0, kY = 4, kZ = 8, kSpeedX = 12, kSpeedY = 16, kSpeedZ = 20, kSpeed = 24;
constexpr u32 kGravity = 28, kRenderer = 32, kImage = 36, kRed = 40, kGreen = 41, kBlue = 42;
constexpr u32 kColourFlags = 43, kScale = 44, kDepth = 46, kDepthBias = 48, kDirection = 50;
constexpr u32 kFrame = 52, kHeight = 54, kExtentDepth = 56, kRate = 58, kRender = 60;
constexpr u32 kFlags = 64, kResourceBlock = 68, kAnimations = 72, kResource = 76;
constexpr u32 kSoundBank = 80, kScript = 100, kCallback = 104, kBlock = 108, kParent = 112;
constexpr u32 kPartner = 116, kSequencer = 124, kFacing = 128, kGravityScale = 130;
constexpr u32 kGround = 132, kFrames = 136, kStackTop = 140, kParentAnimation = 141;
constexpr u32 kStack = 142, kCountdown = 158, kTargetX = 160, kTargetY = 162, kTargetZ = 164;
constexpr u32 kFrameBits = 168, kMotion = 172, kB0 = 176;
// Renderer.
constexpr u32 kAngleX = 0, kAngleY = 2, kAngleZ = 4, kScaleX = 6, kScaleY = 8, kScaleZ = 10;
constexpr u32 kMatrix = 12, kFirstBuffer = 44, kSecondBuffer = 48, kEntries = 52;
constexpr u32 kOffsetX = 60, kOffsetY = 61, kColourOffsets = 56;
// Image record.
constexpr u32 kCells = 0, kTextureX = 4, kTextureY = 6;
}  // namespace off

constexpr u32 kDivisorShift = 7, kNormalDivisor = 256;
constexpr u32 kSequencerOwned = 1, kDirty = 1u << 28, kNoView = 1u << 24, kMirror = 1u << 2;

class SpriteCommandsTest : public SpriteSuiteHost {
 protected:
  void SetUp() override {
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    ASSERT_TRUE(qel_testkit::sprite::install_command_lengths(ram));
    ASSERT_TRUE(qel_testkit::models::install_primitive_types(ram));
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
    set_half(kSoundFlags, kEffectsEnabled);
    call(kInitDigests);
    call(kHeapInit);
    call(kSetOt, {kOt});
    call(kAllocQueues, {8192});
    call(kStartFill, {0});
    heap_start = heap_layout();
  }

 public:
  void generic(u32 sprite, u32 opcode, u32 operand) { call(kGeneric, {sprite, opcode, operand}); }
  void tick(u32 sprite) { call(kTick, {sprite}); }

  // The calls of the named imports, in order, as name and first argument.
  std::vector<std::pair<std::string, u32>> imports_of(std::initializer_list<const char*> names) {
    std::vector<std::pair<std::string, u32>> out;
    for (const auto& c : imports.calls()) {
      for (const char* n : names) {
        if (c.name == n) out.emplace_back(c.name, c.args.empty() ? 0 : c.args.back());
      }
    }
    return out;
  }

  // A stand-alone sprite task of a kind with the kind's render kind; its sprite's address.
  u32 sprite_of_kind(u32 kind, u32 source) {
    const u32 render_kind = call(kRenderKind, {kind});
    const u32 task = call(kTaskCreate, {kind, render_kind, source, 0, 0});
    const u32 s = task + off::kSprite;
    set(s + off::kFlags, (word(s + off::kFlags) & ~(0xFu << 13)) | kind << 13);
    set(s + off::kRender, (word(s + off::kRender) & ~3u) | render_kind);
    call(kInitByKind, {task});
    return s;
  }
  u32 renderer(u32 s) const { return word(s + off::kRenderer); }
  void set_position(u32 s, s32 x, s32 y, s32 z) {
    set(s + off::kX, u(x * 65536));
    set(s + off::kY, u(y * 65536));
    set(s + off::kZ, u(z * 65536));
  }
  static u32 entry(u32 k) { return kOt + 4 * k; }

  std::vector<std::pair<u32, bool>> heap_start;
};

}  // namespace sprite_commands_test
