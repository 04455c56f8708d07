// The host side of the field control suite: one test module with the kit's synthetic overlay
// and the heap set up, a field of actors laid out by the field kit (actor 0 the controlled
// one, every actor with solid contacts and a sequencer record), the dialogue windows closed,
// and single script commands or frame stages run in it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/global_addresses.h"
#include "field/global_addresses.h"
#include "field_control_entries.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/field/event_package.h"
#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/overlay.h"
#include "qel_testkit/field/records.h"
#include "qel_testkit/field/script_assembler.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"
#include "tests/field/shared/host/field_suite_setup.h"

namespace field_control_test {

namespace L = qel_testkit::field::layout;
using qel_core::module::AsyncState;
using qel_testkit::field::ActorRecord;
using qel_testkit::field::DescriptorRecord;
using qel_testkit::field::EventPackageBuilder;
using qel_testkit::field::FieldActors;
using qel_testkit::field::ScriptAssembler;
using qel_testkit::field::SpriteRecord;
using O = qel_testkit::field::Operand;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;

// Where the fixture lays out the field (below the heap).
constexpr u32 kRecords = 0x80020000;
constexpr u32 kSequencers = 0x8002C000;  // one 28-byte record per actor
constexpr u32 kModels = 0x8002D000;
constexpr u32 kPackage = 0x80034000;
constexpr u32 kPackageRoom = 0x4000;
constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kDebugConsoleBlock = 0x80044000;
constexpr u32 kActorCount = 4;
constexpr u32 kControlled = 0;

// The game's globals these routines read or write.
constexpr u32 kPadHeld = game_globals::field_pad_port0_held;        // u16
constexpr u32 kPadPressed = game_globals::field_pad_port0_pressed;  // u16
constexpr u32 kDpadHeadings = game_globals::field_dpad_headings;
constexpr u32 kDpadAltHeadings = game_globals::field_dpad_alt_headings;
constexpr u32 kViewAngle = L::kView + 0x10C;                    // s16
constexpr u32 kWindows = game_globals::field_dialogue_windows;  // DialogueWindow[4]
constexpr u32 kWindowSize = 1176;
constexpr u32 kWindowChoiceStatus = 892;  // s16
constexpr u32 kMenuRequest = game_globals::field_menu_request;
constexpr u32 kStuckFrames = game_globals::field_player_stuck_frames;  // s16
constexpr u32 kJumpStartHistoryIndex = game_globals::field_unread_jump_start_history_index;
constexpr u32 kMovementHistoryIndices = game_globals::field_trail_indices;
constexpr u32 kTickCount = game_globals::field_dialogue_tick_count;
constexpr u32 kMusicLoadPending = game_globals::mode_music_load_pending;
constexpr u32 kMusicStreamRunning = game_globals::field_music_stream_running;
constexpr u32 kEncountersEnabled = game_globals::field_encounters_enabled;        // u8
constexpr u32 kWeights = game_globals::field_formation_encounter_weights;         // u8[16]
constexpr u32 kSelectedFormation = game_globals::field_formation_selected_index;  // u8
constexpr u32 kBattleStandalone = game_globals::mode_battle_standalone;           // u8
constexpr u32 kFieldStandalone = game_globals::mode_field_standalone;
constexpr u32 kEncounterBattlePending = game_globals::field_encounter_battle_pending;
constexpr u32 kGroundOverrideEnabled = game_globals::field_ground_override_enabled;
constexpr u32 kGroundOverrideHeight = game_globals::field_ground_override_height;
constexpr u32 kTouchLatch = game_globals::field_touch_latch;
constexpr u32 kScratchpadUsedWords = game_globals::field_scratchpad_used_words;
// FieldWork members.
constexpr u32 kWorkSize = 740;
constexpr u32 kWorkOpenWindows = L::kWork + 0xFC;       // u16
constexpr u32 kWorkPreserveMotion = L::kWork + 0x156;   // u8
constexpr u32 kWorkEncounterMusic = L::kWork + 0x1F8;   // u16[16]
constexpr u32 kWorkBattleMusic = L::kWork + 0x218;      // s16
constexpr u32 kWorkEncounterWindow = L::kWork + 0x21C;  // s32
constexpr u32 kWorkEncounterPeriod = L::kWork + 0x220;  // s32
constexpr u32 kWorkEncounterCount = L::kWork + 0x224;   // s32
constexpr u32 kWorkEncounterSteps = L::kWork + 0x228;   // u16[32]
constexpr u32 kWorkRepeatDelay = L::kWork + 0x2C8;      // s16
constexpr u32 kWorkRepeatRemaining = L::kWork + 0x2CA;  // s16
constexpr u32 kWorkFollowersIdle = L::kWork + 0x2D6;    // s16
constexpr u32 kWorkDpadTable = L::kWork + 0x2DC;        // u8

constexpr s32 fixed(s32 whole) { return static_cast<s32>(static_cast<u32>(whole) << 16); }

using field_suite::overlay;

class FieldControlTest : public field_suite::FieldModuleTest {
 protected:
  FieldControlTest() : FieldModuleTest(kRecords, kActorCount) {}
  void SetUp() override {
    call(kInitDigests);
    auto ram = module.memory();
    ASSERT_TRUE(field_suite::install_geometry_and_overlay(ram));
    call(kHeapInit);
    // Tests that run SetUp again in one module start from a clean field as well.
    std::memset(memory + L::kWork, 0, kWorkSize);
    for (u32 g :
         {kCalls, kConsoleCount, kScratchUsed, kRandAnswers, kJumpStartHistoryIndex,
          kMovementHistoryIndices, kTouchLatch, kGroundOverrideEnabled, kEncounterBattlePending,
          kTickCount, kMusicStreamRunning, L::kPlayerControlPolled}) {
      set(g, 0);
    }
    for (u32 g : {kPadHeld, kPadPressed, kStuckFrames}) set_half(g, 0);
    set_byte(kSelectedFormation, 0);
    field_suite::set_field_globals(memory, kDebugConsoleBlock);
    ASSERT_TRUE(field.place(ram));
    for (u32 i = 0; i < kActorCount; ++i) {
      edit_actor(i, [](ActorRecord& a) { a.flags = 0; });
      edit_sprite(i, [&](SpriteRecord& s) { s.sequencer = kSequencers + 28 * i; });
    }
    edit_actor(kControlled, [](ActorRecord& a) { a.flags = 0x4000; });
    set(L::kWorkControlled, kControlled);
    for (u32 k = 0; k < 4; ++k) set_half(kWindows + kWindowSize * k + kWindowChoiceStatus, 0xFFFF);
    set(kMenuRequest, 255);
    set(kMusicLoadPending, 0);
  }

  // Memory.

  // The field's records.
  // Actor i's sequencer word at byte 12.
  void set_sequencer_word(u32 i, u32 v) { set_half(kSequencers + 28 * i + 12, v); }
  s32 variable(u32 n) const { return static_cast<s16>(half(L::kEventVariables + 2 * n)); }
  void set_party(u32 slot, u32 actor) { set(L::kModePartyActors + 4 * slot, actor); }
  void set_actor_count(u32 n) { set(L::kEventActorCount, n); }

  // The doubles' log.
  struct Call {
    u32 tag, a, b, c, d;
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls(std::initializer_list<u32> tags = {}) const {
    std::vector<Call> out;
    for (u32 i = 0; i < word(kCalls) && i < kCallCapacity; ++i) {
      const u32 e = kCalls + 4 + 4 * kCallWords * i;
      const Call c{word(e), word(e + 4), word(e + 8), word(e + 12), word(e + 16)};
      bool wanted = tags.size() == 0;
      for (u32 t : tags) wanted = wanted || c.tag == t;
      if (wanted) out.push_back(c);
    }
    return out;
  }
  void clear_calls() { set(kCalls, 0); }
  void set_rand(std::initializer_list<s32> answers) {
    set(kRandAnswers, static_cast<u32>(answers.size()));
    set(kRandAnswers + 4, 0);
    u32 k = 0;
    for (s32 v : answers) set(kRandAnswers + 8 + 4 * k++, static_cast<u32>(v));
  }
  std::string console() const {
    const u32 n = word(kConsoleCount);
    return std::string(reinterpret_cast<const char*>(memory + kConsoleText), n);
  }

  // Runs.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    return field_suite::call_entry(module, imports, kArguments, entry, args);
  }
  static u32 u(s32 v) { return static_cast<u32>(v); }

  // Scripts: the code run as actor `runner`'s from pc 0, one command as one interpreter step.
  void load(const ScriptAssembler& a) {
    const auto code = a.assemble();
    ASSERT_TRUE(code) << code.error();
    EventPackageBuilder p(kActorCount);
    p.code(*code);
    for (u32 i = 0; i < kActorCount; ++i) {
      for (u32 e = 0; e < 4; ++e) p.entry(i, e, static_cast<u16>(0x100 * i + e));
    }
    std::memset(memory + kPackage, 0, kPackageRoom);
    auto ram = module.memory();
    ASSERT_TRUE(p.place(ram, kPackage));
  }
  void load_command(std::string_view routine, std::vector<O> operands = {}) {
    auto a = ScriptAssembler(overlay());
    a.op(routine, std::move(operands));
    load(a);
  }
  // The loaded command run from pc 0 by `runner`; gives the pc it left.
  u16 step() {
    make_current(runner, 0);
    set(L::kEventYieldRequested, 0);
    set(L::kEventBatchLimit, 8);
    call(kStep);
    return pc(runner);
  }
  bool yielded() const { return word(L::kEventYieldRequested) != 0; }
  // Where pc stands after a command of `length` (extended commands start one byte in).
  static u16 after(std::string_view routine, u16 length) {
    return static_cast<u16>((overlay().opcode(routine).value().extended ? 1 : 0) + length);
  }

  u32 runner = kControlled;  // the actor whose script runs
};

}  // namespace field_control_test
