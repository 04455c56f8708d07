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

#include "qel_game/native.h"
#include "qel_testkit/battle/animation.h"
#include "qel_testkit/battle/object_files.h"
#include "qel_testkit/gear_model/gear_files.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "battle_object_life_ids.h"
#include "tests/battle/shared/host/battle_object_models.h"
#include "tests/shared/host/console_memory.h"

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

constexpr u32 kPollCount = 0x10000FC8;
constexpr u32 kHeapQuietFailures = 0x80059330;
constexpr u32 kHeapFirstBlock = 0x80059320;
constexpr u32 kObjects = 0x800D3368;
constexpr u32 kModelTables = 0x800C3ACC;
constexpr u32 kModelTableSlot = 0x800C3B6C;
constexpr u32 kGroupBeingLoaded = 0x800C3B70;
constexpr u32 kDrawingOn = 0x800C3B74;
constexpr u32 kFileList = 0x800C3B78;
constexpr u32 kPool = 0x800C3D0C;
constexpr u32 kSelectedObject = 0x800C3D40;
constexpr u32 kSelectedMask = 0x800C3E30;
constexpr u32 kCurrentMenu = 0x800C3610;
constexpr u32 kEventStates = 0x800D3278;
constexpr u32 kArea = 0x800C3EB0;
constexpr u32 kSceneDataPointer = 0x800658C8;
constexpr u32 kExtraFileBases = 0x800C3530;
constexpr u32 kCameraHold = 0x800C37C8;
constexpr u32 kChannelsActive = 0x800C3DF8;
constexpr u32 kCameraChannels = 0x800C3BAC;
constexpr u32 kActiveMainCount = 0x80059464, kNewTasksActive = 0x800591AC;
constexpr u32 kMovePacket = 0x80056978;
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
  for (s32 k = 0; k < 4; k++) f.entries.push_back(battle_kit::EffectScript().op(1, 0, {50 + k}).op(0).bytes());
  return gear_kit::build_script_file(f).bytes;
}

using battle_object_models::model_file;

class ObjectLifeTest : public ::testing::Test {
 public:
  void SetUp() override {
    module.set_handler(&imports);
    hosted.attach(imports);
    memory = module.memory().base();
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    ASSERT_TRUE(models_kit::install_primitive_types(ram));
    set_half(0x800568D4, 1024);  // the GPU library's video-memory limits
    set_half(0x800568D6, 512);
    set(kMovePacket, 0x04FFFFFF);  // the move packet's tag and copy command, as the image holds them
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

  u32 word(u32 a) const { return console_memory::word(memory, a); }
  s32 sword(u32 a) const { return static_cast<s32>(word(a)); }
  u16 half(u32 a) const { return console_memory::half(memory, a); }
  s16 shalf(u32 a) const { return static_cast<s16>(half(a)); }
  u8 byte(u32 a) const { return memory[a]; }
  void set(u32 a, u32 v) { console_memory::set_word(memory, a, v); }
  void set_half(u32 a, u16 v) { console_memory::set_half(memory, a, v); }
  void set_byte(u32 a, u8 v) { memory[a] = v; }
  void put(u32 a, std::span<const u8> data) { std::memcpy(memory + a, data.data(), data.size()); }
  std::vector<u8> bytes(u32 a, u32 n) const { return {memory + a, memory + a + n}; }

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
    for (u32 n = 0; n < 4096 && b != 0 && b < 0x801FC000; n++) {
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

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  qel_testkit::HostedGpu hosted;
  std::uint8_t* memory = nullptr;
  std::vector<std::pair<u32, u32>> heap_start;
};

}  // namespace battle_object_life_test
