// The host side of the battle object life suite: one test module with the geometry tables,
// the model kit's primitive types, the heap and the effect pool set up, the battle scene's data
// block and the event script's thread states in place; object files from the kits; readers of
// objects and of the doubles' log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_object_life_ids.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/battle/animation.h"
#include "qel_testkit/battle/object_files.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/gear_model/gear_files.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"
#include "system/global_addresses.h"
#include "tests/battle/shared/host/battle_object_models.h"

namespace battle_object_life_test {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u8 = std::uint8_t;
using Bytes = std::vector<u8>;
namespace gear_kit = qel_testkit::gear_model;
namespace models_kit = qel_testkit::models;
namespace battle_kit = qel_testkit::battle;

constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kHeapQuietFailures = game_globals::heap_quiet_failures;
constexpr u32 kHeapFirstBlock = game_globals::heap_first_block;
constexpr u32 kObjects = game_globals::battle_objects;
constexpr u32 kModelTables = game_globals::battle_object_model_tables;
constexpr u32 kModelTableSlot = game_globals::battle_model_table_slot;
constexpr u32 kGroupBeingLoaded = game_globals::battle_model_group_being_loaded;
constexpr u32 kDrawingOn = game_globals::battle_object_drawing_on;
constexpr u32 kFileList = game_globals::battle_object_file_list;
constexpr u32 kPool = game_globals::battle_effect_pool;
constexpr u32 kSelectedObject = game_globals::battle_selected_object_index;
constexpr u32 kSelectedMask = game_globals::battle_selected_slot_mask;
constexpr u32 kCurrentMenu = game_globals::battle_current_menu;
constexpr u32 kEventStates = game_globals::battle_state_of_event_script;
constexpr u32 kArea = game_globals::battle_area;
constexpr u32 kSceneDataPointer = game_globals::mode_battle_scene_data;
constexpr u32 kExtraFileBases = game_globals::battle_extra_file_bases;
constexpr u32 kCameraHold = game_globals::battle_camera_held;
constexpr u32 kChannelsActive = game_globals::battle_camera_channels_active;
constexpr u32 kCameraChannels = game_globals::battle_camera_channels;
constexpr u32 kActiveMainCount = game_globals::task_active_main_count,
              kNewTasksActive = game_globals::task_new_tasks_active;
constexpr u32 kMovePacket = game_globals::gpu_move_packet;
// Records the tests place.
constexpr u32 kSceneData = 0x80020000;
constexpr u32 kThreadStates = 0x80021000;
constexpr u32 kMenu = 0x80021400;
constexpr u32 kStaging = 0x80022000;

// BattleObject offsets.
namespace obj {
constexpr u32 kModelTable = 0, kHierarchy = 4, kScripts = 8, kExtraFile = 12, kScriptPc = 16;
constexpr u32 kAnimations = 20, kExtraAnimations = 24, kScale = 28, kGroundTriangle = 30;
constexpr u32 kIndex = 32, kSourceIndex = 33, kFromFiles = 34, kExtraFileStage = 35;
constexpr u32 kHeight = 36, kRadiusX = 38, kRadiusZ = 40, kIdle = 42, kDepth = 43;
constexpr u32 kRequestObjects = 44, kRequestScripts = 48, kVisible = 52, kNotify = 53;
constexpr u32 kChildOfFile = 54, kPoseScaled = 55, kBusy = 56, kMachine = 57, kSavedMask = 58;
constexpr u32 kTweenTag = 60, kWaitCount = 64, kLoopCount = 66, kTimerCount = 68;
constexpr u32 kTimerLength = 70, kProximityRadius = 72, kFlags = 74, kProximityHandler = 76;
constexpr u32 kTimerHandler = 80, kGroundHandler = 84, kTargetCode = 88, kParentIndex = 92;
constexpr u32 kParentMode = 93, kChildParam0 = 94, kHasSoundBank = 98, kHasExtraBank = 99;
constexpr u32 kChildParam1 = 106, kChildParam2 = 108, kChildParam3 = 110, kSpin = 112;
constexpr u32 kSpinStep = 118, kVelocity = 124, kAcceleration = 130, kTargetPoint = 136;
constexpr u32 kRadius = 142, kImageX = 144, kImageY = 146, kClutX = 148, kClutY = 150;
constexpr u32 kAnimFrame = 152, kModelGroup = 168, kScriptFile = 172, kSoundTable = 176;
constexpr u32 kExtraSoundTable = 180, kShadow = 184, kTargetMask = 266, kColorFadeCount = 268;
constexpr u32 kSurfaceCount = 269, kImageAnimCount = 270, kColorFades = 272, kSurfaces = 276;
constexpr u32 kImageAnims = 280, kBytes = 284;
}  // namespace obj

// ModelPart offsets.
namespace part {
constexpr u32 kBytes = 124, kParent = 0, kTransformDirty = 4, kRotationDirty = 5, kVisible = 7;
constexpr u32 kNumber = 10, kWorld = 44, kScale = 76, kRotation = 84, kTranslation = 92;
constexpr u32 kRotationTween = 112, kPositionTween = 116;
}  // namespace part

struct Call {
  u32 tag;
  std::vector<u32> args;  // seven words
};

inline Bytes effect_bank(u16 id) {
  Bytes b(32, 0);
  b[20] = static_cast<u8>(id);
  b[21] = static_cast<u8>(id >> 8);
  return b;
}

using battle_object_models::triangle;

// An animation of six frames with a base pose for part 1 and one event.
inline Bytes test_animation() {
  qel_testkit::battle::ObjectAnimation a;
  a.frame_count = 6;
  a.rotations = {{100, 200, 300}};
  a.translations = {{7, 8, 9}};
  a.rotation_tracks = {std::nullopt, std::nullopt};
  a.translation_tracks = {std::nullopt, std::nullopt};
  a.event_count = 1;
  a.events = {0, 0, 0, 0};
  return a.bytes();
}

// Four scripts of one waiting command each.
inline Bytes waiting_scripts_file() {
  gear_kit::ScriptFile f;
  f.animations = {test_animation()};
  for (s32 k = 0; k < 4; k++)
    f.entries.push_back(battle_kit::EffectScript().op(1, 0, {50 + k}).op(0).bytes());
  return gear_kit::build_script_file(f).bytes;
}

using battle_object_models::model_file;

class ObjectLifeTest : public qel_testkit::ModuleTest {
 public:
  void SetUp() override {
    hosted.attach(imports);
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    ASSERT_TRUE(models_kit::install_primitive_types(ram));
    set_half(game_globals::gpu_max_width, 1024);  // the GPU library's video-memory limits
    set_half(game_globals::gpu_max_height, 512);
    set(kMovePacket,
        0x04FFFFFF);  // the move packet's tag and copy command, as the image holds them
    set(kMovePacket + 4, 0x80000000);
    call(kHeapInit);
    call(kCreatePool, {kPool, 64});
    for (u32 i = 0; i < 1200; i += 4) set(kSceneData + i, 0);
    set_half(kSceneData + 836, 4096);
    set_byte(kSceneData + 1144, 0x30);
    set_byte(kSceneData + 1145, 0x31);
    set_byte(kSceneData + 1146, 0x32);
    set(kSceneDataPointer, kSceneData);
    set(kEventStates, kThreadStates);
    heap_start = heap_blocks();
  }

  void put(u32 a, std::span<const u8> data) { std::memcpy(memory + a, data.data(), data.size()); }

  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 i = 0;
    for (const u32 a : args) set(kArgs + 4 * i++, a);
    set(kPollCount, 0);
    auto result = qel_testkit::call_test(module, entry);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
    return result.value_or(0xDEADDEAD);
  }
  static u32 w(s32 v) { return static_cast<u32>(v); }

  // A blob in a heap block of its own size; its address.
  u32 place(std::span<const u8> blob) {
    const u32 block = call(kHeapAlloc, {static_cast<u32>(blob.size())});
    put(block, blob);
    return block;
  }

  // The heap's blocks after coalescing: each block's address and header word.
  std::vector<std::pair<u32, u32>> heap_blocks() {
    call(kHeapFreeBytes);
    std::vector<std::pair<u32, u32>> out;
    u32 b = word(kHeapFirstBlock);
    for (u32 n = 0; n < 4096 && b != 0 && b < game_globals::heap_boot_end; n++) {
      out.emplace_back(b, word(b - 4));
      b = word(b - 8);
    }
    return out;
  }

  // The doubles' calls since the log was last cleared.
  std::vector<Call> calls() const {
    std::vector<Call> out;
    const u32 n = word(kLog);
    for (u32 k = 0; k < n && k < kLogCapacity; k++) {
      const u32 r = kLog + 4 + 4 * kLogRecordWords * k;
      Call c{word(r), {}};
      for (u32 i = 1; i < kLogRecordWords; i++) c.args.push_back(word(r + 4 * i));
      out.push_back(c);
    }
    return out;
  }
  std::vector<Call> calls_of(u32 tag) const {
    std::vector<Call> out;
    for (const Call& c : calls())
      if (c.tag == tag) out.push_back(c);
    return out;
  }
  void clear_log() { set(kLog, 0); }

  u32 object(u32 index) const { return word(kObjects + 4 * index); }
  // The first three parts' world matrices made the identity, as the commands' fixtures need.
  void identity_world(u32 index) {
    const u32 h = root(index);
    for (u32 k = 0; k < 3; k++) {
      for (u32 i = 0; i < 32; i += 4) set(el(h, k) + part::kWorld + i, 0);
      for (u32 i = 0; i < 3; i++) set_half(el(h, k) + part::kWorld + 8 * i, 4096);
    }
  }
  u32 root(u32 index) const { return word(object(index) + obj::kHierarchy); }
  static u32 el(u32 h, u32 k) { return h + part::kBytes * k; }

  // Builds an object in a slot from kit files placed on the heap; the two addresses.
  std::pair<u32, u32> create(u32 index, u32 flags, const Bytes& script, const Bytes& model,
                             s16 x = 640, s16 y = 0, s16 palette_y = 480) {
    const u32 s = place(script);
    const u32 m = place(model);
    call(kCreateObject, {index, flags, s, m, w(x), w(y), w(palette_y)});
    return {s, m};
  }

  qel_testkit::HostedGpu hosted;
  std::vector<std::pair<u32, u32>> heap_start;
};

}  // namespace battle_object_life_test
