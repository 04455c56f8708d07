// The host side of the field transitions suite: one test module whose every callee outside the
// flows under test is a logging double, a field of actors in place, the doubles' call log read
// back by tag, and the globals the flows read and write, at their console addresses.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "field/global_addresses.h"
#include "field_transitions_entries.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/records.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "tests/field/shared/host/field_suite_setup.h"
#include "tests/shared/host/call_log.h"

namespace field_transitions_test {

namespace L = qel_testkit::field::layout;
using qel_testkit::field::FieldActors;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;

// The field's globals.
constexpr u32 kDescriptorCount = game_globals::field_view + 652;
constexpr u32 kEventVariables = game_globals::field_event_variables;
constexpr u32 kCurrentEventActor = game_globals::field_current_event_actor;
constexpr u32 kEventBytecode = game_globals::field_event_bytecode;
constexpr u32 kEventPackage = game_globals::field_event_package;
constexpr u32 kYieldRequested = game_globals::field_event_yield_requested;
constexpr u32 kBattleNotRequested = game_globals::field_battle_not_requested;
constexpr u32 kWorldmapNotRequested = game_globals::field_worldmap_exit_not_requested;
constexpr u32 kMovieFrame = game_globals::field_movie_frame;
constexpr u32 kDrawBufferIndex = game_globals::field_draw_buffer_index;
constexpr u32 kCurrentDrawBlock = game_globals::field_current_draw_block;
constexpr u32 kDrawBlocks = game_globals::field_draw_blocks;
constexpr u32 kDrawBlockBytes = 33012;
constexpr u32 kMenuRequest = game_globals::field_menu_request;
// The mode kernel's.
constexpr u32 kPlayClockFrameCount = game_globals::mode_play_clock_frame_count;
constexpr u32 kPlayClockFlags = game_globals::field_play_clock_flags;
constexpr u32 kArenaBoutOutcome = game_globals::field_arena_bout_outcome;
constexpr u32 kGameCurrentData = game_globals::game_current_data;
constexpr u32 kGameData = game_globals::game_data;
constexpr u32 kGameWorldmap = kGameData + 0x1820;
constexpr u32 kGameVehiclePlace = kGameWorldmap + 12;  // three words, the heading, the flags
constexpr u32 kGameVehicleFlags = kGameWorldmap + 20;
constexpr u32 kGameFerryPlace = kGameData + 6212;
constexpr u32 kGameFlight = kGameData + 6220;  // x_frac, x, z_frac, z, count
constexpr u32 kGameFlightSet = kGameData + 6230;
// FieldWork members.
constexpr u32 kWorkEncounterInhibition = L::kWork + 254;
constexpr u32 kWorkStepsLeft = L::kWork + 540;
constexpr u32 kWorkCycle = L::kWork + 544;
constexpr u32 kWorkEntryCount = L::kWork + 548;
constexpr u32 kWorkSteps = L::kWork + 552;
constexpr u32 kWorkPauseDisabled = L::kWork + 736;
constexpr u32 kActorPc = 204;

// Where the fixture keeps its own records.
constexpr u32 kRecords = 0x80100000;
constexpr u32 kHeap = 0x80180000;
constexpr u32 kDebugConsoleBlock = 0x80044000;

using call_log::Call;
inline constexpr call_log::Log kLog{kCalls, kCallWords, kCallCapacity};

// An immediate operand word: bit 15 set.
constexpr u8 lo(u16 v) { return static_cast<u8>((v | 0x8000) & 0xFF); }
constexpr u8 hi(u16 v) { return static_cast<u8>((v | 0x8000) >> 8); }

class FieldTransitionsTest : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    call(kInitDigests);
    field_suite::set_field_globals(memory, kDebugConsoleBlock);
    set(kHeapNext, kHeap);
    set(kGameCurrentData, kGameData);
    set(kCurrentDrawBlock, kDrawBlocks);
    set(kMenuRequest, 255);
    actors = FieldActors{kRecords, 2};
    auto ram = module.memory();
    ASSERT_TRUE(actors.place(ram));
    set(kDescriptorCount, 2);
  }

  // Memory.
  static u32 u(s32 v) { return static_cast<u32>(v); }

  // A run that ends normally.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    imports.message.reset();
    return field_suite::call_entry(module, imports, kArguments, entry, args);
  }

  // The doubles' calls, in order; those of some tags only; their tags alone.
  std::vector<Call> calls() const { return kLog.read(memory); }
  std::vector<Call> calls(std::initializer_list<u32> tags) const { return kLog.read(memory, tags); }
  std::vector<u32> tags(std::initializer_list<u32> only = {}) const {
    std::vector<u32> out;
    for (const Call& c : only.size() == 0 ? calls() : calls(only)) out.push_back(c.tag);
    return out;
  }
  static Call logged(u32 tag, std::initializer_list<u32> args = {}) {
    return kLog.logged(tag, args);
  }
  u32 count_calls(u32 tag) const { return static_cast<u32>(calls({tag}).size()); }
  void clear_calls() { set(kCalls, 0); }

  s16 variable(u32 index) const { return shalf(kEventVariables + 2 * index); }
  void set_variable(u32 index, u16 v) { set_half(kEventVariables + 2 * index, v); }

  // rand's next answers, in turn.
  void rand_answers(std::initializer_list<u32> answers) {
    u32 k = 0;
    for (const u32 a : answers) set(kRandAnswers + 8 + 4 * k++, a);
    set(kRandAnswers, k);
    set(kRandAnswers + 4, 0);
  }

  // A script for the current actor: its bytes at pc 16 of a bytecode block of its own.
  static constexpr u32 kBytecode = 0x80160000;
  static constexpr u32 kPackage = 0x8015F000;
  void script(std::initializer_list<u8> code, u32 actor_index = 0) {
    u32 k = 0;
    for (const u8 b : code) set_byte(kBytecode + 16 + k++, b);
    set(kEventBytecode, kBytecode);
    set(kEventPackage, kPackage);
    set(kCurrentEventActor, actors.actor(actor_index));
    set_half(actors.actor(actor_index) + kActorPc, 16);
  }
  u16 pc(u32 actor_index = 0) const { return half(actors.actor(actor_index) + kActorPc); }
  void command(Command c) {
    set(kYieldRequested, 0);
    call(kCommand, {c});
  }
  bool yielded() const { return word(kYieldRequested) == 1; }

  FieldActors actors{kRecords, 2};
};

}  // namespace field_transitions_test
