// The host side of the field actor commands suite: one test module with the geometry tables, the
// kit's synthetic overlay and the heap set up, synthetic direction tables, a field of actors and
// a walk mesh laid out by the field kit, and single script commands run as one step of the
// interpreter.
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
#include "field_actor_commands_entries.h"
#include "qel_game/native.h"
#include "qel_testkit/field/event_package.h"
#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/overlay.h"
#include "qel_testkit/field/records.h"
#include "qel_testkit/field/script_assembler.h"
#include "qel_testkit/field/walk_mesh.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"
#include "tests/field/shared/host/field_suite_setup.h"

namespace field_actor_commands_test {

namespace L = qel_testkit::field::layout;
using qel_core::module::AsyncState;
using qel_testkit::field::ActorRecord;
using qel_testkit::field::DescriptorRecord;
using qel_testkit::field::EventPackageBuilder;
using qel_testkit::field::FieldActors;
using qel_testkit::field::ScriptAssembler;
using qel_testkit::field::SpriteRecord;
using qel_testkit::field::ViewRecord;
using qel_testkit::field::WalkMesh;
using O = qel_testkit::field::Operand;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;

// Where the fixture lays out the field (below the heap).
constexpr u32 kRecords = 0x80020000;
constexpr u32 kMesh = 0x80028000;
constexpr u32 kPackage = 0x80034000;
constexpr u32 kPackageRoom = 0x4000;
constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kDebugConsoleBlock = 0x80044000;
constexpr u32 kActorCount = 4;

// The game's globals these commands read or write, and the members the kit's records leave out.
constexpr u32 kDirectionTables =
    game_globals::field_direction_table;      // s16[3][8], field-overlay data
constexpr u32 kViewAngle = L::kView + 0x10C;  // s16
constexpr u32 kActorBlockLoading = game_globals::field_actor_block_loading;
constexpr u32 kMusicStreamRunning = game_globals::field_music_stream_running;
constexpr u32 kWindows =
    game_globals::field_dialogue_windows;  // DialogueWindow[4], 1176 bytes each
constexpr u32 kWindowSize = 1176;
constexpr u32 kWindowCleared = 0x414;
constexpr u32 kSpriteResource = 0x4C;
constexpr u32 kSpriteMotion = 0xAC;
constexpr u32 kWorkTerrainAngle = L::kWork + 0x100;
constexpr u32 kWorkRepeatDelay = L::kWork + 0x2C8;
constexpr u32 kWorkTweenSlots = L::kWork + 0x2D2;
constexpr u32 kEventYieldRequested = game_globals::field_event_yield_requested;
constexpr u32 kEventBatchLimit = game_globals::field_event_batch_limit;

// The synthetic direction tables: table t's entry k.
constexpr s16 direction(u32 t, u32 k) { return static_cast<s16>(512 * k + 16 * t + 5); }

constexpr s32 fixed(s32 whole) { return static_cast<s32>(static_cast<u32>(whole) << 16); }

using field_suite::overlay;

// What one script command did: where it left pc and whether it yielded.
struct Outcome {
  u16 pc;
  bool yielded;
};

class ActorCommandTest : public field_suite::FieldModuleTest {
 protected:
  ActorCommandTest() : FieldModuleTest(kRecords, kActorCount) {}
  void SetUp() override {
    call(kInitDigests);
    auto ram = module.memory();
    ASSERT_TRUE(field_suite::install_geometry_and_overlay(ram));
    call(kHeapInit);
    field_suite::set_field_globals(memory, kDebugConsoleBlock);
    ASSERT_TRUE(field.place(ram));
    set_record(L::kView, ViewRecord::after_map_load());
    for (u32 t = 0; t < 3; ++t) {
      for (u32 k = 0; k < 8; ++k) set_half(kDirectionTables + 16 * t + 2 * k, direction(t, k));
    }
    set(kOwnWindow, static_cast<u32>(-1));
  }

  // Memory.

  // The field's records.
  qel_testkit::field::PlacedMesh place(WalkMesh& mesh) {
    auto ram = module.memory();
    auto placed = mesh.place(ram, kMesh);
    EXPECT_TRUE(placed) << (placed ? "" : placed.error());
    return placed.value_or(qel_testkit::field::PlacedMesh{});
  }
  s32 variable(u32 n) const { return static_cast<s16>(half(L::kEventVariables + 2 * n)); }
  void set_variable(u32 n, s32 v) { set_half(L::kEventVariables + 2 * n, static_cast<u16>(v)); }
  void set_party(u32 slot, u32 actor) { set(L::kModePartyActors + 4 * slot, actor); }
  void set_up_run(bool on) { set(L::kEventRunsPerFrame, on ? 0 : 1); }

  // The doubles' log: per call its tag and three arguments.
  struct Call {
    u32 tag, a, b, c;
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls() const {
    std::vector<Call> out;
    for (u32 i = 0; i < word(kCalls) && i < kCallCapacity; ++i) {
      const u32 e = kCalls + 4 + 16 * i;
      out.push_back({word(e), word(e + 4), word(e + 8), word(e + 12)});
    }
    return out;
  }

  // Runs.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    return field_suite::call_entry(module, imports, kArguments, entry, args);
  }
  static u32 u(s32 v) { return static_cast<u32>(v); }

  // Scripts: the code as the actors', run with pc at `at_pc` by `runner`.
  void load(const ScriptAssembler& a) {
    ASSERT_TRUE(field_suite::place_script(module.memory(), a, kActorCount, kPackage, kPackageRoom));
  }
  // One command as one step of the interpreter, by `runner` from pc 0.
  Outcome command(std::string_view routine, std::vector<O> operands = {}) {
    auto a = ScriptAssembler(overlay());
    a.op(routine, std::move(operands));
    load(a);
    return again();
  }
  // The loaded command run again from pc 0.
  Outcome again() {
    make_current(runner, 0);
    set(kEventYieldRequested, 0);
    set(kEventBatchLimit, 8);
    call(kStep);
    return {pc(runner), word(kEventYieldRequested) != 0};
  }
  // The opcode bytes in front of a command's operands (the extended prefix, if any).
  static u16 opcode_length(std::string_view routine) {
    return overlay().opcode(routine).value().extended ? 2 : 1;
  }
  // Where pc stands after a command of `length` (extended commands start one byte in), and
  // where it stays.
  static u16 after(std::string_view routine, u16 length) {
    return static_cast<u16>(opcode_length(routine) - 1 + length);
  }
  void expect_done(const Outcome& o, std::string_view routine, u16 length, bool yielded = false) {
    EXPECT_EQ(o.pc, after(routine, length)) << routine;
    EXPECT_EQ(o.yielded, yielded) << routine;
  }

  // A command that waits leaves pc on its opcode (or on the extended prefix) and yields.
  void expect_stays(const Outcome& o) {
    EXPECT_EQ(o.pc, 0);
    EXPECT_TRUE(o.yielded);
  }

  u32 runner = 0;  // the actor whose script runs
};

}  // namespace field_actor_commands_test
