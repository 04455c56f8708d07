// The host side of the field script suite: one test module with the kit's synthetic field
// overlay installed, a field of actors laid out in console RAM, scripts assembled by the kit,
// and readers of the script state the interpreter keeps.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "field_script_entries.h"
#include "qel_game/native.h"
#include "qel_testkit/field/event_package.h"
#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/overlay.h"
#include "qel_testkit/field/script_assembler.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"
#include "tests/field/shared/host/field_suite_setup.h"

namespace field_script_test {

namespace L = qel_testkit::field::layout;
using qel_core::module::AsyncState;
using qel_testkit::field::EventPackageBuilder;
using qel_testkit::field::FieldOverlay;
using qel_testkit::field::ScriptAssembler;
using O = qel_testkit::field::Operand;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;

// Where the fixture lays out the field (below the heap, above nothing the suite runs).
constexpr u32 kDescriptors = 0x80020000;
constexpr u32 kActors = 0x80021000;
constexpr u32 kZones = 0x80023000;
constexpr u32 kPackage = 0x80024000;
constexpr u32 kPackageRoom = 0x8000;
constexpr u32 kActorCount = 8;
constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kDebugConsoleBlock = 0x80032000;
constexpr u32 kGameData = 0x80034000;  // the GameData record game_current_data points to
constexpr u32 kList = 0x80038000;      // an actor's list of 32 words, with room around it
constexpr s32 kNone = field_suite::kNoRequest;

// A script slot as the host reads it.
struct Slot {
  u16 resume_pc = L::kSlotClearedPc;
  u8 countdown = 0;
  u8 tag = L::kSlotClearedTag;
  u32 word = L::kSlotClearedWord;

  u32 priority() const { return word >> L::kSlotPriorityShift & 0xF; }
  u32 request_state() const { return word >> L::kSlotRequestStateShift & 3; }
  bool reserved() const { return (word & L::kSlotReserved) != 0; }
  // A slot queued at a priority with a tag, as a request or the default script leaves it.
  static Slot running(u16 pc, u32 priority, u8 tag) {
    Slot s;
    s.resume_pc = pc;
    s.tag = tag;
    s.word = (s.word & ~(0xFu << L::kSlotPriorityShift)) | priority << L::kSlotPriorityShift;
    return s;
  }
  // A free slot whose script waits on a request in this state.
  static Slot requesting(u32 state) {
    Slot s;
    s.word = (s.word & ~(3u << L::kSlotRequestStateShift)) | state << L::kSlotRequestStateShift;
    return s;
  }
};

// An entry point of the package: actor, entry number and the label it starts at.
struct EntryPoint {
  u32 actor;
  u32 entry;
  std::string label;
};

using field_suite::overlay;

inline ScriptAssembler script() { return ScriptAssembler(overlay()); }

class FieldScript : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    call(kInitDigests);
    auto ram = module.memory();
    ASSERT_TRUE(overlay().install(ram));
    call(kHeapInit);
    field_suite::set_field_globals(memory, kDebugConsoleBlock);
    set(L::kViewDescriptors, kDescriptors);
    set(L::kGameCurrentData, kGameData);
    set(L::kTriggerZones, kZones);
    for (u32 i = 0; i < 16; ++i) {
      set(descriptor(i) + L::kDescriptorActor, actor(i));
      set_half(descriptor(i) + L::kDescriptorFlags, L::kDescriptorScriptRuns);
      for (u32 k = 0; k < 8; ++k) set_slot(i, k, Slot{});
    }
  }

  // Memory.
  std::vector<u8> bytes(u32 address, u32 length) const {
    return std::vector<u8>(memory + address, memory + address + length);
  }

  // The field.
  static u32 descriptor(u32 i) { return kDescriptors + L::kDescriptorSize * i; }
  static u32 actor(u32 i) { return kActors + L::kActorSize * i; }
  static u32 slot_address(u32 i, u32 k) { return actor(i) + L::kActorSlots + L::kSlotSize * k; }
  Slot slot(u32 i, u32 k) const {
    const u32 a = slot_address(i, k);
    return {half(a + L::kSlotResumePc), byte(a + L::kSlotCountdown), byte(a + L::kSlotTag),
            word(a + L::kSlotWord)};
  }
  void set_slot(u32 i, u32 k, const Slot& s) {
    const u32 a = slot_address(i, k);
    set_half(a + L::kSlotResumePc, s.resume_pc);
    set_byte(a + L::kSlotCountdown, s.countdown);
    set_byte(a + L::kSlotTag, s.tag);
    set(a + L::kSlotWord, s.word);
  }
  u16 pc(u32 i) const { return half(actor(i) + L::kActorPc); }
  u8 running_slot(u32 i) const { return byte(actor(i) + L::kActorSlot); }
  u32 call_depth(u32 i) const {
    return word(actor(i) + L::kActorState) >> L::kActorCallDepthShift & 7;
  }
  s32 variable(u32 n) const { return static_cast<std::int16_t>(half(L::kEventVariables + 2 * n)); }
  void set_variable(u32 n, u16 v) { set_half(L::kEventVariables + 2 * n, v); }
  // Places the player's actor (the controlled one) at whole units x, y, z.
  void place_player(u32 i, s32 x, s32 y, s32 z) {
    set(L::kWorkControlled, i);
    const s32 p[3] = {x, y, z};
    for (u32 c = 0; c < 3; ++c)
      set(actor(i) + L::kActorPosition + 4 * c, static_cast<u32>(p[c]) << 16);
  }
  void set_zone(u32 z, const std::vector<std::array<std::int16_t, 3>>& corners) {
    for (u32 k = 0; k < 4; ++k) {
      for (u32 c = 0; c < 3; ++c) {
        set_half(kZones + L::kZoneSize * z + 6 * k + 2 * c, static_cast<u16>(corners[k][c]));
      }
    }
  }

  // Scripts.
  void load(const ScriptAssembler& a, const std::vector<EntryPoint>& entries,
            const std::vector<u32>& unsigned_variables = {}, u32 actors = kActorCount) {
    EventPackageBuilder p(actors);
    for (const auto& e : entries) p.entry(e.actor, e.entry, a.pc_of(e.label).value());
    for (const u32 v : unsigned_variables) p.unsigned_variable(v);
    const auto code = a.assemble();
    ASSERT_TRUE(code) << code.error();
    p.code(*code);
    std::memset(memory + kPackage, 0, kPackageRoom);  // nothing of an earlier script past this one
    auto ram = module.memory();
    ASSERT_TRUE(p.place(ram, kPackage));
  }
  u32 code_base() const { return word(L::kEventBytecode); }
  // The pc after an instruction of `length` bytes at `start`: an extended instruction's length
  // counts from its sub-opcode, after the prefix.
  static u16 past(std::string_view routine, u32 length, u32 start = 0) {
    const auto op = overlay().opcode(routine);
    EXPECT_TRUE(op.has_value()) << op.error();
    return static_cast<u16>(start + length + (op && op->extended ? 1 : 0));
  }
  // Loads a script of one instruction and runs it as actor 0 from pc 0; the pc after it.
  u16 one(std::string_view routine, std::vector<O> operands,
          const std::vector<u32>& unsigned_variables = {}) {
    auto a = script();
    a.label("code").op(routine, std::move(operands));
    load(a, {{0, 1, "code"}}, unsigned_variables);
    run(0, 0, 1);
    return pc(0);
  }
  u16 raw_variable(u32 n) const { return half(L::kEventVariables + 2 * n); }

  // Runs.
  std::expected<u32, qel_core::module::Trap> try_call(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    set(kPollCount, 0);  // no yield to the host inside one call
    return qel_testkit::call_test(module, entry, a, b, c);
  }
  u32 call(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    auto result = try_call(entry, a, b, c);
    EXPECT_TRUE(result.has_value())
        << (result ? "" : result.error().text) << " " << imports.message.value_or("");
    EXPECT_EQ(module.async_state(), AsyncState::Normal);
    return result.value_or(0xDEADDEAD);
  }
  void frame() { call(kRunAllActors); }
  void frames(u32 n) {
    for (u32 f = 0; f < n; ++f) frame();
  }
  // Makes actor i current at pc, as the frame or the map loader does, and runs it.
  void run(u32 i, u16 at_pc, s32 limit, bool yield_ends_run = true) {
    make_current(i, at_pc);
    set(L::kEventYieldEndsRun, yield_ends_run ? 1 : 0);
    call(kRunInstructions, static_cast<u32>(limit));
  }
  void make_current(u32 i, u16 at_pc) {
    field_suite::make_current(memory, descriptor(i), actor(i), i, at_pc);
  }
  std::string console() const {
    return std::string(reinterpret_cast<const char*>(memory + kConsoleText), word(kConsoleCount));
  }
};

}  // namespace field_script_test
