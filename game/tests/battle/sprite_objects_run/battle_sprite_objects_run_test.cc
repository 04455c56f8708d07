// A battle sprite's script drives the battle's effect object end to end, in real battle frames
// of a booted battle: it loads set 3 of the effect-object files (files 7 and 8 of directory 40)
// through the CD drive and waits for the read, builds object 11 and runs its script 2 on the actor,
// waits for the hit that the script's timer handler signals, runs script 1 on the event targets,
// waits for the camera to settle, plays one of the object's looping sounds with itself named as the
// source and stops it, and frees object 11. Every heap block the run took is given back.
#include <algorithm>
#include <set>

#include "battle/global_addresses.h"
#include "battle_sprite_objects_run_ids.h"
#include "mode/global_addresses.h"
#include "qel_core/binaural/config.h"
#include "qel_core/binaural/presenter.h"
#include "qel_testkit/battle/object_files.h"
#include "qel_testkit/battle/sprite_script.h"
#include "qel_testkit/gear_model/gear_files.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/sound/wave_bank.h"
#include "sprite/global_addresses.h"
#include "tests/battle/loads/battle_loads_fixture.h"
#include "tests/battle/object_run/battle_object_run_ids.h"
#include "tests/battle/shared/host/battle_object_models.h"

namespace battle_loads_test {
namespace {

using EffectScript = qel_testkit::battle::EffectScript;
using SpriteScript = qel_testkit::battle::SpriteScript;
namespace gear_kit = qel_testkit::gear_model;
namespace run = battle_object_run_test;
namespace sprites_run = battle_sprite_objects_run_test;

constexpr u32 kObjects = game_globals::battle_objects;
constexpr u32 kSceneDataPointer = game_globals::mode_battle_scene_data;
constexpr u32 kEventStates = game_globals::battle_state_of_event_script;
constexpr u32 kInBattle = game_globals::sprite_in_battle;
constexpr u32 kCommandLengths = game_globals::sprite_command_lengths;
constexpr u32 kPendingHits = game_globals::battle_pending_hit_count,
              kEffectHits = game_globals::battle_effect_hit_count;
constexpr u32 kEventTargetMask = game_globals::battle_area_event_target_mask;
constexpr u32 kCameraEye = game_globals::battle_camera + 4,
              kCameraTarget = game_globals::battle_camera + 12;
constexpr u32 kViewEye = game_globals::battle_camera_view_eye,
              kViewTarget = game_globals::battle_camera_view_target;

constexpr u32 kSet = 3;  // files 7 and 8
constexpr u32 kObject = 11;
constexpr u32 kActorSlot = 1;
constexpr u16 kTargets = 0x0030;
constexpr u16 kBankKey = 0x35;       // wave bank 5's
constexpr u16 kObjectBankId = 0x3C;  // the object's effect bank
constexpr u8 kEffect = 1;
constexpr s16 kHitDelay = 6;  // steps from script 2's start to its hit
constexpr s16 kRadiusStep = 25;
constexpr u32 kMostFrames = 400;

// BattleObject offsets.
constexpr u32 kRadius = 142, kTargetMask = 266, kHasSoundBank = 98;
// Sprite offsets.
constexpr u32 kScript = 100, kCountdown = 158, kVoiceSet = 80;

// The object's scripts: 0 the creation's (nothing), 1 for the event targets (a radius step),
// 2 for the actor (a timer whose handler signals one hit: the hit ends the run without storing
// its position, so the script stays in its long wait).
Bytes object_scripts_file() {
  EffectScript actor;
  const u32 arm = actor.here();
  actor.op(54, 1, {kHitDelay, 0}).op(1, 0, {2000});
  const s16 handler = static_cast<s16>(actor.here() - arm);
  actor.op(116);
  Bytes actor_bytes = actor.bytes();
  actor_bytes[arm + 4] = static_cast<u8>(handler);
  actor_bytes[arm + 5] = static_cast<u8>(static_cast<u16>(handler) >> 8);
  gear_kit::ScriptFile f;
  f.entries = {EffectScript().op(0).bytes(), EffectScript().op(86, 0, {kRadiusStep}).op(0).bytes(),
               actor_bytes};
  f.effect_bank = kit::looping_effect_bank(kObjectBankId, kBankKey, 2);
  return gear_kit::build_script_file(f).bytes;
}

// Where the sprite's script stands, by the command it is at.
enum Step : u32 {
  kLoad,
  kReadWait,
  kBuild,
  kWaitHit,
  kTargetsScript,
  kWaitCamera,
  kPlay,
  kSleep,
  kStop,
  kFree,
  kEnd,
  kSteps
};

class SpriteObjectsRun : public BattleLoads {
 protected:
  void SetUp() override {
    kit::BattleFiles files;
    files.wave_bank_5 =
        qel_testkit::sound::write_wave_bank(
            {.key = kBankKey, .instruments = {qel_testkit::sound::square_instrument()}})
            .bytes;
    boot(files,
         {{qel_testkit::battle::kEffectObjectDirectory,
           qel_testkit::battle::effect_object_directory(
               kSet, gear_kit::build_model_file(battle_object_models::model_file(2)).bytes,
               object_scripts_file())}},
         true);
    if (HasFatalFailure()) return;
    spu().configure_binaural({.enabled = true});
    ASSERT_NE(spu().presenter(), nullptr);
    ASSERT_TRUE(qel_testkit::geometry_tables::install(memory()));
    ASSERT_TRUE(qel_testkit::models::install_primitive_types(memory()));
    ASSERT_TRUE(kit::install_sprite_command_lengths(memory()));
    command(kLoadWaveBank5);
    // The battle mode's part: the scene's data (no ground), the event threads, the pool.
    const u32 scene = block_of(Bytes(1200, 0));
    set_half(scene + 836, 4096);
    set(kSceneDataPointer, scene);
    set(kEventStates, block_of(Bytes(56 * 4, 0)));
    command(static_cast<Entry>(run::kCreatePool), {64});
    set_half(kEventTargetMask, kTargets);
    set_byte(kInBattle, 1);
    // The camera: the view 10 units off the wanted eye until the test lets it settle.
    for (u32 k = 0; k < 3; ++k) {
      set_half(kCameraEye + 2 * k, static_cast<u16>(100 * k + 10));
      set_half(kViewEye + 2 * k, static_cast<u16>(100 * k));
      set_half(kCameraTarget + 2 * k, static_cast<u16>(50 * k));
      set_half(kViewTarget + 2 * k, static_cast<u16>(50 * k));
    }
    // The sprite's voice set: the object's bank.
    voice = block_of(Bytes(22, 0));
    set_half(voice + 20, kObjectBankId);
    EXPECT_EQ(registered_bank(), 0u);

    // The three command opcodes of three lengths, as the game's table has them: 0xC3 for the
    // commands without operands (its repeat steps back onto it), 0xEC for one operand byte.
    set_byte(kCommandLengths + (0xC3 - 0x80), 2);
    set_byte(kCommandLengths + (0xEC - 0x80), 3);
    set_byte(kCommandLengths + (0xF9 - 0x80), 4);
    script = block_of(Bytes(64, 0));
    SpriteScript s(script);
    const auto at = [&](Step step) { starts[step] = s.here() - script; };
    const auto issue = [&](Step step, u8 number) {
      at(step);
      s.bytes({0xC3, number});
    };
    const auto issue_with = [&](Step step, u8 number, u8 operand) {
      at(step);
      s.bytes({0xEC, number, operand});
    };
    issue_with(kLoad, 70, kSet);
    at(kReadWait);
    s.op(0x95);
    issue_with(kBuild, 71, 2);
    issue(kWaitHit, 80);
    issue_with(kTargetsScript, 71, 1);
    issue(kWaitCamera, 103);
    issue_with(kPlay, 79, kEffect);
    at(kSleep);
    s.op(0xA7, {4});
    issue_with(kStop, 77, kEffect);
    s.op(0xA7, {0});
    issue(kFree, 81);
    at(kEnd);
    s.op(0x8E);
    ASSERT_TRUE(s.write(memory()));
  }

  u32 object(u32 index) { return word(kObjects + 4 * index); }
  s16 shalf(u32 a) { return static_cast<s16>(half(a)); }
  // The step the script is at: the last command start at or before its position (0: ended).
  u32 step_at() {
    const u32 p = word(sprite + kScript);
    if (p == 0) return kSteps;
    u32 found = kSteps;
    for (u32 k = 0; k < kSteps; ++k) {
      if (script + starts[k] <= p) found = k;
    }
    return found;
  }
  void frame() { command(kRunFrames, {1}); }
  // The sound driver's registered bank of the object's id, 0 if none: asked with a copy.
  u32 registered_bank() {
    if (probe == 0) probe = block_of(kit::looping_effect_bank(kObjectBankId, kBankKey, 2));
    return command(static_cast<Entry>(run::kFindEffectBank), {probe});
  }
  // The used blocks, each with its place, size and tag (free space is joined up lazily).
  std::vector<std::pair<u32, u32>> used() {
    std::vector<std::pair<u32, u32>> out;
    for (const auto& b : heap_blocks()) {
      if (!block_free(b.first)) out.push_back(b);
    }
    return out;
  }

  u32 voice = 0, script = 0, sprite = 0, probe = 0;
  std::array<u32, kSteps> starts{};
};

TEST_F(SpriteObjectsRun, ASpriteScriptLoadsBuildsRunsWaitsSoundsAndFreesTheEffectObject) {
  const u32 sound_id = u32{kObjectBankId} << 16 | kEffect;
  sprite = command(static_cast<Entry>(sprites_run::kStartSprite), {kActorSlot, script});
  ASSERT_NE(sprite, 0u);
  set(sprite + kVoiceSet, voice);
  set_half(sprite + kCountdown, 1);
  // The task block is the sprite's; everything else the script takes is to be given back.
  const auto heap_started = used();

  std::vector<u32> steps_seen;  // the step of every frame's end
  u32 camera_wait_frames = 0, hit_wait_frames = 0;
  s32 hit_frame = -1, left_wait_frame = -1;  // the frames the hit came in and the wait ended in
  bool built_seen = false, played_seen = false, stopped_seen = false;
  u32 f = 0;
  for (; f < kMostFrames && step_at() != kSteps; ++f) {
    const u32 before = step_at();
    frame();
    if (HasFatalFailure()) return;
    const u32 now = step_at();
    steps_seen.push_back(now);
    if (now == kWaitHit) ++hit_wait_frames;
    if (hit_frame < 0 && shalf(kEffectHits) == 1) hit_frame = static_cast<s32>(f);
    if (left_wait_frame < 0 && now > kWaitHit && now != kSteps) {
      left_wait_frame = static_cast<s32>(f);
    }
    if (before <= kBuild && now > kBuild && !built_seen) {
      built_seen = true;
      // Set 3 was read through the drive, once each, into blocks under the objects' tag.
      EXPECT_EQ(reads_of(qel_testkit::battle::kEffectObjectDirectory, 2 * kSet + 1), 1u);
      EXPECT_EQ(reads_of(qel_testkit::battle::kEffectObjectDirectory, 2 * kSet + 2), 1u);
      EXPECT_EQ(reads_of(qel_testkit::battle::kEffectObjectDirectory, 2 * kSet - 1), 0u);
      const u32 o = object(kObject);
      ASSERT_NE(o, 0u) << "object 11 built";
      EXPECT_EQ(half(o + kTargetMask), 1u << kActorSlot) << "script 2 aimed at the actor";
      EXPECT_EQ(byte(o + kHasSoundBank), 1);
      EXPECT_NE(registered_bank(), 0u) << "its effect bank registered";
    }
    if (now == kWaitCamera) {
      // Script 1 ran on the event targets; the one hit was taken by the wait.
      const u32 o = object(kObject);
      ASSERT_NE(o, 0u);
      EXPECT_EQ(half(o + kTargetMask), kTargets);
      EXPECT_EQ(shalf(o + kRadius), 1 + kRadiusStep);
      EXPECT_EQ(shalf(kPendingHits), 0);
      EXPECT_EQ(shalf(kEffectHits), 1);
      // After three frames of waiting the view comes to 4 units from the wanted eye (still
      // off), a frame later to 3 (settled).
      ++camera_wait_frames;
      if (camera_wait_frames == 3) {
        for (u32 k = 0; k < 3; ++k) set_half(kViewEye + 2 * k, static_cast<u16>(100 * k + 10));
        set_half(kViewEye, 6);
      }
      if (camera_wait_frames == 4) set_half(kViewEye, 7);
    }
    if (now == kStop && !played_seen) {
      played_seen = true;
      // The sound plays on the driver's channels, with the sprite named as its source.
      const u32 mask = command(kEffectMask, {sound_id});
      EXPECT_NE(mask, 0u);
      const auto& pending = spu().presenter()->pending_effects;
      std::set<u32> sources;
      for (u32 v = 0; v < pending.size(); ++v) {
        if ((mask >> v & 1) != 0 && pending[v].set) sources.insert(pending[v].source);
      }
      EXPECT_EQ(sources, std::set<u32>{sprite}) << "the sprite is the sound's source";
      EXPECT_EQ(spu().sound_source(), 0u) << "and no source after the command";
      EXPECT_NE(object(kObject), 0u);
    }
    if (now == kFree && !stopped_seen) {
      stopped_seen = true;
      EXPECT_EQ(command(kEffectMask, {sound_id}), 0u) << "the sound stopped, the object still here";
      EXPECT_NE(object(kObject), 0u);
    }
  }
  ASSERT_LT(f, kMostFrames) << "the script never ended, at step " << step_at();
  // The steps came in the script's order, each once; the waits held for frames.
  std::vector<u32> order;
  for (const u32 s : steps_seen) {
    if (order.empty() || order.back() != s) order.push_back(s);
  }
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  EXPECT_GE(hit_wait_frames, 2u) << "the hit came frames after the start";
  ASSERT_GE(hit_frame, 0);
  EXPECT_GE(left_wait_frame, hit_frame) << "the wait held until the hit";
  EXPECT_LE(left_wait_frame, hit_frame + 1) << "and took it at its next run";
  EXPECT_EQ(camera_wait_frames, 4u) << "three frames far off and one 4 units off";
  EXPECT_TRUE(played_seen);
  EXPECT_TRUE(stopped_seen);
  EXPECT_EQ(object(kObject), 0u) << "object 11 freed";
  EXPECT_EQ(registered_bank(), 0u) << "and its bank with it";
  EXPECT_EQ(used(), heap_started) << "the heap ends as it started";
}

}  // namespace
}  // namespace battle_loads_test
