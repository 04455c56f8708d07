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

#include "field_control_entries.h"
#include "tests/field/shared/host/field_suite_setup.h"
#include "qel_game/native.h"
#include "qel_testkit/field/event_package.h"
#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/overlay.h"
#include "qel_testkit/field/records.h"
#include "qel_testkit/field/script_assembler.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"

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
constexpr u32 kPollCount = 0x10000FC8;
constexpr u32 kDebugConsoleBlock = 0x80044000;
constexpr u32 kActorCount = 4;
constexpr u32 kControlled = 0;

// The game's globals these routines read or write.
constexpr u32 kPadHeld = 0x800AFE9C;     // u16
constexpr u32 kPadPressed = 0x800C2694;  // u16
constexpr u32 kDpadHeadings = 0x800ADF68;
constexpr u32 kDpadAltHeadings = 0x800ADF88;
constexpr u32 kViewAngle = L::kView + 0x10C;  // s16
constexpr u32 kWindows = 0x800C2698;          // DialogueWindow[4]
constexpr u32 kWindowSize = 1176;
constexpr u32 kWindowChoiceStatus = 892;  // s16
constexpr u32 kMenuRequest = 0x800ADB64;
constexpr u32 kStuckFrames = 0x800ADB02;  // s16
constexpr u32 kJumpStartHistoryIndex = 0x800ADB28;
constexpr u32 kMovementHistoryIndices = 0x800B2360;
constexpr u32 kTickCount = 0x800ADE98;
constexpr u32 kMusicLoadPending = 0x8004F308;
constexpr u32 kMusicStreamRunning = 0x800ADB2C;
constexpr u32 kEncountersEnabled = 0x800ADB04;  // u8
constexpr u32 kWeights = 0x80065ADC;            // u8[16]
constexpr u32 kSelectedFormation = 0x80059508;  // u8
constexpr u32 kBattleStandalone = 0x800594F8;   // u8
constexpr u32 kFieldStandalone = 0x8004F370;
constexpr u32 kEncounterBattlePending = 0x800ADBD0;
constexpr u32 kGroundOverrideEnabled = 0x800ADB98;
constexpr u32 kGroundOverrideHeight = 0x800ADB94;
constexpr u32 kTouchLatch = 0x800ADF64;
constexpr u32 kScratchpadUsedWords = 0x800ADC10;
// FieldWork members.
constexpr u32 kWorkSize = 740;
constexpr u32 kWorkOpenWindows = L::kWork + 0xFC;         // u16
constexpr u32 kWorkPreserveMotion = L::kWork + 0x156;     // u8
constexpr u32 kWorkEncounterMusic = L::kWork + 0x1F8;     // u16[16]
constexpr u32 kWorkBattleMusic = L::kWork + 0x218;        // s16
constexpr u32 kWorkEncounterWindow = L::kWork + 0x21C;    // s32
constexpr u32 kWorkEncounterPeriod = L::kWork + 0x220;    // s32
constexpr u32 kWorkEncounterCount = L::kWork + 0x224;     // s32
constexpr u32 kWorkEncounterSteps = L::kWork + 0x228;     // u16[32]
constexpr u32 kWorkRepeatDelay = L::kWork + 0x2C8;        // s16
constexpr u32 kWorkRepeatRemaining = L::kWork + 0x2CA;    // s16
constexpr u32 kWorkFollowersIdle = L::kWork + 0x2D6;      // s16
constexpr u32 kWorkDpadTable = L::kWork + 0x2DC;          // u8

constexpr s32 fixed(s32 whole) { return static_cast<s32>(static_cast<u32>(whole) << 16); }

using field_suite::overlay;

class FieldControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module.set_handler(&imports);
    memory = module.memory().base();
    call(kInitDigests);
    auto ram = module.memory();
    ASSERT_TRUE(field_suite::install_geometry_and_overlay(ram));
    call(kHeapInit);
    // Tests that run SetUp again in one module start from a clean field as well.
    std::memset(memory + L::kWork, 0, kWorkSize);
    for (u32 g : {kCalls, kConsoleCount, kScratchUsed, kRandAnswers, kJumpStartHistoryIndex,
                  kMovementHistoryIndices, kTouchLatch, kGroundOverrideEnabled,
                  kEncounterBattlePending, kTickCount, kMusicStreamRunning,
                  L::kPlayerControlPolled}) {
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
  u32 word(u32 address) const { return console_memory::word(memory, address); }
  s32 sword(u32 address) const { return static_cast<s32>(word(address)); }
  u16 half(u32 address) const { return console_memory::half(memory, address); }
  s16 shalf(u32 address) const { return static_cast<s16>(half(address)); }
  u8 byte(u32 address) const { return memory[address]; }
  void set(u32 address, u32 v) { console_memory::set_word(memory, address, v); }
  void set_half(u32 address, u32 v) {
    console_memory::set_half(memory, address, static_cast<u16>(v));
  }
  void set_byte(u32 address, u32 v) { memory[address] = static_cast<u8>(v); }
  template <class Record>
  Record record(u32 address) {
    auto ram = module.memory();
    return qel_testkit::field::read_record<Record>(ram, address).value();
  }
  template <class Record>
  void set_record(u32 address, const Record& r) {
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::field::write_record(ram, address, r));
  }

  // The field's records.
  ActorRecord actor(u32 i) { return record<ActorRecord>(field.actor(i)); }
  template <class Edit>
  void edit_actor(u32 i, Edit&& edit) {
    ActorRecord a = actor(i);
    edit(a);
    set_record(field.actor(i), a);
  }
  DescriptorRecord descriptor(u32 i) { return record<DescriptorRecord>(field.descriptor(i)); }
  template <class Edit>
  void edit_descriptor(u32 i, Edit&& edit) {
    DescriptorRecord d = descriptor(i);
    edit(d);
    set_record(field.descriptor(i), d);
  }
  SpriteRecord sprite(u32 i) { return record<SpriteRecord>(field.sprite(i)); }
  template <class Edit>
  void edit_sprite(u32 i, Edit&& edit) {
    SpriteRecord s = sprite(i);
    edit(s);
    set_record(field.sprite(i), s);
  }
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
  void make_current(u32 i, u16 at_pc) {
    field_suite::make_current(memory, field.descriptor(i), field.actor(i), i, at_pc);
  }
  u16 pc(u32 i) const { return half(field.actor(i) + L::kActorPc); }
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

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  u8* memory = nullptr;
  FieldActors field{kRecords, kActorCount};
  u32 runner = kControlled;  // the actor whose script runs
};

}  // namespace field_control_test
