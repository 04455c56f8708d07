// The battle event script's side of the battle mode: the actor animation start through its
// adapter, the completion by its routine and by its overlay row, the queued animation and the
// camera's hold, the command file's one-time install, the entry for battles without a script,
// the area events' controls and gear steps, and the single actions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_event_script_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/battle/overlay.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "tests/shared/host/call_log.h"

namespace battle_event_script_test {
namespace {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using call_log::Call;

constexpr u32 kOverlayData = 0x800C2000, kOverlayDataEnd = 0x800D3A00;
constexpr u32 kEvents = game_globals::battle_area + 312, kEventBytes = 72;
constexpr u32 kEventTargetMask = 22, kEventActor = 35, kEventParameter = 58, kEventType = 71;
constexpr u32 kSprites = game_globals::battle_area + 35980;
constexpr u32 kAreaEventIndex = game_globals::battle_area_event_index,
              kCommandFile = game_globals::battle_command_file;
constexpr u32 kCommandFileStarted = game_globals::battle_command_file_started,
              kStateOfEventScript = game_globals::battle_state_of_event_script;
constexpr u32 kFormationFlags = game_globals::formation_active + 1, kEventScriptFlag = 0x20;
constexpr u32 kActingSprite = game_globals::battle_acting_sprite,
              kStartRequest = game_globals::battle_single_action_start_request;
constexpr u32 kFinishedMotionCount = game_globals::battle_finished_motion_count;
constexpr u32 kSpriteBlocks = 0x80190000, kSpriteStride = 256;
constexpr u32 kSpriteSoundBank = 80, kSpriteCallback = 104, kSpriteFrameBits = 168;
constexpr u32 kSpriteMotion = 172, kSpriteIdle = 176;
constexpr u32 kScriptState = 0x80184000, kScriptStateBytes = 2040, kActionPending = 896;
constexpr u32 kCompleteCode = 0x801E93E8, kCountFinishedMotionCode = 0x800BF5E8;
constexpr u32 kPlayQueuedCode = 0x801E95B0, kResetCameraCode = 0x801E9B2C;
constexpr u32 kCameraHeld = game_globals::battle_camera_held;
constexpr u32 kFile = 0x80160000, kBank = 0x80160340;
constexpr u32 kStandIns = 0xF000, kInterpreterMissing = kStandIns + 1885;
constexpr u32 kSingleFilesMissing = kStandIns + 617;
constexpr u32 kSlotCount = 11;

const call_log::Log kCalls{kLog, kLogWords, kLogCapacity};

class BattleEventScript : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    imports.clear();
    imports.on("yield", [](const auto&, auto&) { return qel_core::module::ImportResult::done(); });
    std::memset(memory + kOverlayData, 0, kOverlayDataEnd - kOverlayData);
    std::memset(memory + kInstallAnswer, 0, 0x100);
    std::memset(memory + kScriptState, 0, kScriptStateBytes);
    memory[kFormationFlags] = 0;
    set(kLog, 0);
    for (u32 s = 0; s < kSlotCount; ++s) put_sprite(s);
    set(kStateOfEventScript, kScriptState);
    set(kInstallAnswer, kBank);
    set(kFrameLimit, 1000);
  }

  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    put_args(args);
    const auto r = qel_testkit::call_test(module, entry);
    EXPECT_TRUE(r) << "entry " << entry << ": " << (r ? "" : r.error().message());
    return r.value_or(0);
  }
  // An entry expected to stop the game: the codes it reported missing.
  std::vector<u32> stopped(u32 entry, std::initializer_list<u32> args = {}) {
    put_args(args);
    const u32 stack = module.stack_pointer();
    const auto r = qel_testkit::call_test(module, entry);
    module.set_stack_pointer(stack);
    EXPECT_FALSE(r) << "entry " << entry << " returned";
    std::vector<u32> codes;
    for (const auto& c : imports.calls()) {
      if (c.name == "missing") codes.push_back(c.args.at(0));
    }
    return codes;
  }
  void put_args(std::initializer_list<u32> args) {
    u32 k = 0;
    for (const u32 a : args) set(kArgs + 4 * k++, a);
  }
  std::vector<Call> logged(std::initializer_list<u32> tags = {}) const {
    return tags.size() == 0 ? kCalls.read(memory) : kCalls.read(memory, tags);
  }
  Call call_of(u32 tag, std::initializer_list<u32> args = {}) const {
    return kCalls.logged(tag, args);
  }

  static u32 sprite(u32 s) { return kSpriteBlocks + kSpriteStride * s; }
  static u32 event(u32 e) { return kEvents + kEventBytes * e; }
  // A sprite with its slot number in its motion's low two bits and its frame bits' top two.
  void put_sprite(u32 s) {
    std::memset(memory + sprite(s), 0, kSpriteStride);
    set(sprite(s) + kSpriteMotion, s >> 2);
    set(sprite(s) + kSpriteFrameBits, (s & 3) << 30);
    memory[sprite(s) + kSpriteIdle] = 9;
    set(kSprites + 4 * s, sprite(s));
  }
  void put_event(u32 e, u8 type, u8 actor, u16 mask = 0, u16 parameter = 0) {
    memory[event(e) + kEventType] = type;
    memory[event(e) + kEventActor] = actor;
    set_half(event(e) + kEventTargetMask, mask);
    set_half(event(e) + kEventParameter, parameter);
  }
};

// A non-negative number never waits or installs; a negative one waits and installs only while
// the command file is loaded and not yet installed; animation 1 leaves the idle byte 1, any
// other 255. The adapter passes the slot's low byte and the number's low 16 bits.
TEST_F(BattleEventScript, TheActorAnimationStartInstallsTheCommandFileOnlyWhenItMust) {
  constexpr u32 kSlot = 6;
  struct Case {
    u32 animation_word;  // as the interpreter passes it
    s32 animation;       // as the sprite gets it
    u32 file;
    u8 started;
    bool installs;
    u8 idle;
  };
  const Case cases[] = {
      {3, 3, kFile, 0, false, 255},
      {0x12340001, 1, kFile, 0, false, 1},
      {0, 0, kFile, 0, false, 255},
      {0x0000FFFE, -2, kFile, 0, true, 255},
      {0xFFFFFFFF, -1, kFile, 1, false, 255},
      {0x0000FFFF, -1, 0, 0, false, 255},
      {0x00018001, -32767, kFile, 0, true, 255},
  };
  for (const Case& c : cases) {
    SetUp();
    set(kCommandFile, c.file);
    memory[kCommandFileStarted] = c.started;
    set(kAreaEventIndex, 7);
    call(kStartAnimation, {0x300 | kSlot, c.animation_word});
    const std::string at = std::to_string(c.animation) + " file " + std::to_string(c.file) +
                           " started " + std::to_string(c.started);
    std::vector<Call> expected;
    if (c.installs) {
      expected = {call_of(kTagWaitDisc), call_of(kTagInstall, {kFile}),
                  call_of(kTagAlternate, {sprite(kSlot), kFile})};
    }
    expected.push_back(call_of(kTagAnimation, {sprite(kSlot), static_cast<u32>(c.animation)}));
    expected.push_back(call_of(kTagCallback, {sprite(kSlot), kCompleteCode}));
    EXPECT_EQ(logged(), expected) << at;
    EXPECT_EQ(word(sprite(kSlot) + kSpriteSoundBank), c.installs ? kBank : 0u) << at;
    EXPECT_EQ(memory[kCommandFileStarted], c.installs ? 1 : c.started) << at;
    EXPECT_EQ(memory[sprite(kSlot) + kSpriteIdle], c.idle) << at;
    EXPECT_EQ(word(kAreaEventIndex), 1u) << at;
  }
}

TEST_F(BattleEventScript, AnActorAnimationForNoSlotChangesNothing) {
  set(kAreaEventIndex, 7);
  call(kStartAnimation, {kSlotCount, 1});
  EXPECT_EQ(logged(), std::vector<Call>{});
  EXPECT_EQ(word(kAreaEventIndex), 7u);
}

TEST_F(BattleEventScript, TheCommandFileIsInstalledOnce) {
  set(kCommandFile, kFile);
  EXPECT_EQ(call(kStartOnce), kBank);
  EXPECT_EQ(memory[kCommandFileStarted], 1);
  EXPECT_EQ(call(kStartOnce), 0u);
  EXPECT_EQ(logged({kTagInstall}), std::vector<Call>{call_of(kTagInstall, {kFile})});
  // Without a command file nothing is installed and nothing is marked.
  SetUp();
  EXPECT_EQ(call(kStartOnce), 0u);
  EXPECT_EQ(memory[kCommandFileStarted], 0);
  EXPECT_EQ(logged({kTagInstall}), std::vector<Call>{});
}

// The completion clears the actor's own pending byte and removes itself, by the routine and by
// its row in the event-script overlay.
TEST_F(BattleEventScript, TheCompletionClearsTheActorsPendingActionAndRemovesItself) {
  const auto overlay = qel_testkit::battle::BattleOverlay::load();
  ASSERT_TRUE(overlay) << overlay.error();
  for (const u32 entry : {kComplete, kCompleteByRow}) {
    for (const u32 slot : {0u, 5u, 10u}) {
      SetUp();
      auto ram = module.memory();
      ASSERT_TRUE(overlay->install(ram));
      for (u32 s = 0; s < kSlotCount; ++s) memory[kScriptState + kActionPending + s] = 1;
      set(sprite(slot) + kSpriteCallback, kCompleteCode);
      if (entry == kComplete) {
        call(entry, {sprite(slot)});
      } else {
        call(entry, {kCompleteCode, sprite(slot)});
      }
      for (u32 s = 0; s < kSlotCount; ++s) {
        EXPECT_EQ(memory[kScriptState + kActionPending + s], s == slot ? 0 : 1)
            << "entry " << entry << " slot " << slot << " byte of " << s;
      }
      EXPECT_EQ(word(sprite(slot) + kSpriteCallback), 0u);
      EXPECT_EQ(logged(), std::vector<Call>{call_of(kTagCallback, {sprite(slot), 0})});
    }
  }
}

TEST_F(BattleEventScript, WithoutAScriptStateTheCompletionOnlyRemovesItself) {
  set(kStateOfEventScript, 0);
  std::memset(memory + kScriptState + kActionPending, 0xAA, 16);
  call(kComplete, {sprite(2)});
  EXPECT_EQ(logged(), std::vector<Call>{call_of(kTagCallback, {sprite(2), 0})});
  for (u32 k = 0; k < 16; ++k) EXPECT_EQ(memory[kScriptState + kActionPending + k], 0xAA);
}

// The queued animation is the sprite's byte +176 read as signed, so 255 plays the command
// file's first; by the routine and by its overlay row.
TEST_F(BattleEventScript, TheQueuedAnimationIsTheSpritesIdleByte) {
  const auto overlay = qel_testkit::battle::BattleOverlay::load();
  ASSERT_TRUE(overlay) << overlay.error();
  for (const bool by_row : {false, true}) {
    for (const auto& [queued, animation] : {std::pair<u8, s32>{1, 1}, {255, -1}, {27, 27}}) {
      SetUp();
      auto ram = module.memory();
      ASSERT_TRUE(overlay->install(ram));
      memory[sprite(8) + kSpriteIdle] = queued;
      if (by_row) {
        call(kPlayQueuedByRow, {kPlayQueuedCode, sprite(8)});
      } else {
        call(kPlayQueued, {sprite(8)});
      }
      EXPECT_EQ(logged(),
                std::vector<Call>{call_of(kTagAnimation, {sprite(8), static_cast<u32>(animation)})})
          << int(queued) << (by_row ? " by its row" : "");
    }
  }
}

// The reset holds the camera after setting mode 0; the release lets it go after mode 1.
TEST_F(BattleEventScript, TheScriptHoldsTheCameraAtMode0AndReleasesItAtMode1) {
  const auto overlay = qel_testkit::battle::BattleOverlay::load();
  ASSERT_TRUE(overlay) << overlay.error();
  auto ram = module.memory();
  ASSERT_TRUE(overlay->install(ram));
  call(kResetCamera);
  EXPECT_EQ(logged(),
            (std::vector<Call>{call_of(kTagResumeMode, {0}), call_of(kTagCameraMode, {0, 0})}));
  EXPECT_EQ(memory[kCameraHeld], 1);
  set(kLog, 0);
  call(kReleaseSlotModel);
  EXPECT_EQ(logged(),
            (std::vector<Call>{call_of(kTagResumeMode, {1}), call_of(kTagCameraMode, {1, 1})}));
  EXPECT_EQ(memory[kCameraHeld], 0);
  set(kLog, 0);
  call(kResetCameraByRow, {kResetCameraCode});
  EXPECT_EQ(logged(),
            (std::vector<Call>{call_of(kTagResumeMode, {0}), call_of(kTagCameraMode, {0, 0})}));
  EXPECT_EQ(memory[kCameraHeld], 1);
}

TEST_F(BattleEventScript, ABattleWithoutAScriptRunsNothingAndOneWithAScriptStops) {
  memory[kFormationFlags] = 0xDF;  // every flag but the script's
  call(kRunScript);
  EXPECT_EQ(logged(), std::vector<Call>{});
  memory[kFormationFlags] = kEventScriptFlag;
  EXPECT_EQ(stopped(kRunScript), std::vector<u32>{kInterpreterMissing});
}

// 247 waits its parameter's frames, 250 shows and 248 hides the parameter's message, the others
// end at once; an index past the list does nothing.
TEST_F(BattleEventScript, TheControlEventsWaitShowAndHide) {
  struct Case {
    u8 type;
    u16 parameter;
    u32 index;
    std::vector<u32> tags;  // in order
    u32 argument;           // of each
  };
  const Case cases[] = {
      {247, 3, 2, {kTagFrame, kTagFrame, kTagFrame}, 0},
      {247, 0, 2, {}, 0},
      {250, 5, 2, {kTagShowMessage}, 5},
      {248, 6, 0, {kTagHideMessage}, 6},
      {243, 4, 2, {}, 0},
      {244, 4, 2, {}, 0},
      {245, 4, 2, {}, 0},
      {246, 4, 2, {}, 0},
      {250, 5, 32, {}, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    put_event(c.index % 32, c.type, 4, 0, c.parameter);
    set(kAreaEventIndex, c.index);
    call(kControl, {sprite(4), c.type});
    std::vector<u32> tags;
    for (const Call& k : logged()) tags.push_back(k.tag);
    EXPECT_EQ(tags, c.tags) << int(c.type) << " at " << c.index;
    if (c.argument != 0) {
      EXPECT_EQ(logged().at(0).args.at(0), c.argument) << int(c.type);
    }
    EXPECT_EQ(word(kAreaEventIndex), c.index);
  }
}

// One event a call: a control event runs, an action code becomes the gear's object script with
// state 8, the end event (or the list's end) gives state 10 and keeps the index.
TEST_F(BattleEventScript, TheGearStepRunsOneEventACallAndEndsAtTheEndEvent) {
  put_event(0, 250, 1, 0, 2);
  put_event(1, 12, 1, 0x0030);
  put_event(2, 247, 1, 0, 2);
  put_event(3, 254, 1);
  set(kAreaEventIndex, 0);
  const std::vector<std::vector<Call>> steps = {
      {call_of(kTagShowMessage, {2})},
      {call_of(kTagObjectScript, {1, 0x0030, 12}), call_of(kTagMenuState, {8})},
      {call_of(kTagFrame, {1}), call_of(kTagFrame, {2})},
      {call_of(kTagMenuState, {10})},
      {call_of(kTagMenuState, {10})},
  };
  const u32 index_after[] = {1, 2, 3, 3, 3};
  for (std::size_t k = 0; k < steps.size(); ++k) {
    set(kLog, 0);
    call(kStepGear);
    EXPECT_EQ(logged(), steps[k]) << "step " << k;
    EXPECT_EQ(word(kAreaEventIndex), index_after[k]) << "step " << k;
  }
  set(kLog, 0);
  set(kAreaEventIndex, 32);
  call(kStepGear);
  EXPECT_EQ(logged(), std::vector<Call>{call_of(kTagMenuState, {10})});
}

TEST_F(BattleEventScript, TheActingSpriteAndTheStartRequestAreKept) {
  call(kSetActor, {sprite(3)});
  EXPECT_EQ(word(kActingSprite), sprite(3));
  call(kRequest, {sprite(7)});
  EXPECT_EQ(word(kStartRequest), sprite(7));
  EXPECT_EQ(logged(), std::vector<Call>{});
}

// The load ends the party's sprites but the acting member's, then needs the action's files.
TEST_F(BattleEventScript, ASingleActionLoadEndsThePartySpritesThenStopsForItsFiles) {
  struct Case {
    u32 acting;
    s32 kept;
  };
  const Case cases[] = {{sprite(0), 0}, {sprite(2), 2}, {sprite(3), -1}, {sprite(10), -1}, {0, -1}};
  for (const Case& c : cases) {
    SetUp();
    set(kActingSprite, c.acting);
    EXPECT_EQ(stopped(kLoad, {20}), std::vector<u32>{kSingleFilesMissing});
    EXPECT_EQ(logged(), std::vector<Call>{call_of(kTagEndParty, {static_cast<u32>(c.kept)})})
        << c.acting;
  }
  SetUp();
  EXPECT_EQ(stopped(kStart), std::vector<u32>{kSingleFilesMissing});
}

// The motion's count starts again from 0, the counting routine stays installed until the motion
// has finished, then the load runs.
TEST_F(BattleEventScript, TheLoadDuringMotionWaitsForTheMotionToFinish) {
  set(kFinishedMotionCount, 5);
  set(kMotionEndsAfter, 3);
  set(kActingSprite, sprite(1));
  EXPECT_EQ(stopped(kLoadDuringMotion, {22, sprite(1)}), std::vector<u32>{kSingleFilesMissing});
  EXPECT_EQ(logged(), (std::vector<Call>{
                          call_of(kTagCallback, {sprite(1), kCountFinishedMotionCode}),
                          call_of(kTagFrame, {1}), call_of(kTagFrame, {2}), call_of(kTagFrame, {3}),
                          call_of(kTagCallback, {sprite(1), 0}), call_of(kTagEndParty, {1})}));
  EXPECT_EQ(word(sprite(1) + kSpriteCallback), 0u);
}

}  // namespace
}  // namespace battle_event_script_test
