// The host side of the field party suite: one test module with the kit's synthetic overlay and
// the heap set up, a field of actors laid out by the field kit with a game data record, three
// sprite blocks and a map sprite bank of its own, and single script commands run as one step of
// the interpreter.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "field/global_addresses.h"
#include "field_party_entries.h"
#include "hooks/global_addresses.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/field/event_package.h"
#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/overlay.h"
#include "qel_testkit/field/records.h"
#include "qel_testkit/field/script_assembler.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"
#include "tests/field/shared/host/field_suite_setup.h"

namespace field_party_test {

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

// Where the fixture lays out the field and its data (below the heap).
constexpr u32 kRecords = 0x80020000;
constexpr u32 kPackage = 0x80034000;
constexpr u32 kPackageRoom = 0x3000;
constexpr u32 kGameData = 0x80010000;  // 9,048 bytes
constexpr u32 kSpriteBank = 0x80037800;
constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kDebugConsoleBlock = 0x80044000;
constexpr u32 kActorCount = 4;
constexpr u32 kNone = 255;

// The party's globals and the members of the records the kit's layout leaves out.
constexpr u32 kMembers = game_globals::mode_party_members;
constexpr u32 kPartyActors = game_globals::mode_party_actors;
constexpr u32 kStandIns = game_globals::mode_party_stand_in_actors;
constexpr u32 kSpriteBlocks = game_globals::mode_party_sprite_blocks;
constexpr u32 kFileIds = game_globals::mode_party_file_ids;
constexpr u32 kMapId = game_globals::mode_field_map_id;
constexpr u32 kLoadBuffer = game_globals::field_sprite_load_buffer;
constexpr u32 kLoadPending = game_globals::field_party_sprite_load_pending;
constexpr u32 kLoadMember = game_globals::field_sprite_load_member;
constexpr u32 kLoadSlot = game_globals::field_sprite_load_slot;
constexpr u32 kMusicStreamRunning = game_globals::field_music_stream_running;
constexpr u32 kCharacterSpriteIds = game_globals::field_character_sprite_ids;
constexpr u32 kTrail = game_globals::field_trail_records;
constexpr u32 kTrailIndices = game_globals::field_trail_indices;
constexpr u32 kNotRecorded = game_globals::field_movement_history_not_recorded;
constexpr u32 kSprites = game_globals::hooks_field_sprites;  // the map's sprite bank
constexpr u32 kWorkProcessing = L::kWork + 0x154;
constexpr u32 kWorkPreserve = L::kWork + 0x156;
constexpr u32 kWorkGearMode = L::kWork + 0x1F0;
constexpr u32 kWorkCameraActor = L::kWork + 0x2C6;
constexpr u32 kWorkFollowersIdle = L::kWork + 0x2D6;
constexpr u32 kViewHeadingVy = L::kView + 0x166;
constexpr u32 kViewHeadingHigh = L::kView + 0x170;
constexpr u32 kViewHeading = L::kView + 0x18C;
// GameData members.
constexpr u32 kCharacters = 0x26C;
constexpr u32 kCharacterBytes = 164;
constexpr u32 kGearId = 0xA0;
constexpr u32 kJoined = 0x1D30;
constexpr u32 kAvailable = 0x1D32;
constexpr u32 kInGear = 0x22B1;
constexpr u32 kLocked = 0x2318;

constexpr s32 fixed(s32 whole) { return static_cast<s32>(static_cast<u32>(whole) << 16); }

using field_suite::overlay;

// What one script command did: where it left pc and whether it yielded.
struct Outcome {
  u16 pc;
  bool yielded;
};

// One call a double logged.
struct Call {
  u32 tag;
  std::array<u32, 7> a;
  bool operator==(const Call&) const = default;
};

class PartyTest : public field_suite::FieldModuleTest {
 protected:
  PartyTest() : FieldModuleTest(kRecords, kActorCount) {}
  explicit PartyTest(u32 actors) : FieldModuleTest(kRecords, actors) {}
  void SetUp() override {
    call(kInitDigests);
    auto ram = module.memory();
    ASSERT_TRUE(overlay().install(ram));
    call(kHeapInit);
    field_suite::set_field_globals(memory, kDebugConsoleBlock);
    ASSERT_TRUE(field.place(ram));
    clear_calls();
    std::memset(memory + L::kEventVariables, 0, 2048);
    std::memset(memory + kGameData, 0, 9048);
    set(L::kGameCurrentData, kGameData);
    for (u32 c = 0; c < 11; ++c)
      set_byte(kGameData + kCharacters + kCharacterBytes * c + kGearId, 255);
    for (u32 s = 0; s < 3; ++s) {
      set(kMembers + 4 * s, kNone);
      set(kStandIns + 4 * s, kNone);
      set(kFileIds + 4 * s, kNone);
    }
    set(kLoadPending, kNone);
    set(kMapId, 0x123);
    set_half(L::kLayerCount, 3);
    // The sprite bank: a count word, then 16 offsets to entries 16 bytes apart.
    set(kSprites, kSpriteBank);
    for (u32 n = 0; n < 16; ++n) set(kSpriteBank + 4 + 4 * n, 0x100 + 16 * n);
    for (u32 i = 0; i < field.count(); ++i)
      edit_descriptor(i, [](DescriptorRecord& d) { d.flags = 0x0100; });
  }

  // Memory.

  // The field's records.
  s32 variable_at(u32 byte_address) const {
    return static_cast<s16>(half(L::kEventVariables + byte_address));
  }
  void set_variable_at(u32 byte_address, s32 v) {
    set_half(L::kEventVariables + byte_address, static_cast<u16>(v));
  }

  // The party.
  std::array<s32, 3> members() const {
    return {sword(kMembers), sword(kMembers + 4), sword(kMembers + 8)};
  }
  std::array<s32, 3> party_actors() const {
    return {sword(kPartyActors), sword(kPartyActors + 4), sword(kPartyActors + 8)};
  }
  std::array<s32, 3> file_ids() const {
    return {sword(kFileIds), sword(kFileIds + 4), sword(kFileIds + 8)};
  }
  void set_party(std::array<s32, 3> characters, std::array<s32, 3> actors = {255, 255, 255}) {
    for (u32 s = 0; s < 3; ++s) {
      set(kMembers + 4 * s, static_cast<u32>(characters[s]));
      set(kPartyActors + 4 * s, static_cast<u32>(actors[s]));
      set(kFileIds + 4 * s, static_cast<u32>(characters[s]));
    }
  }
  void set_gear(u32 character, u8 gear) {
    set_byte(kGameData + kCharacters + kCharacterBytes * character + kGearId, gear);
  }
  u16 game_half(u32 offset) const { return half(kGameData + offset); }
  void set_in_gear(std::array<u8, 3> in_gear) {
    for (u32 s = 0; s < 3; ++s) set_byte(kGameData + kInGear + s, in_gear[s]);
  }
  std::array<u8, 3> in_gear() const {
    return {byte(kGameData + kInGear), byte(kGameData + kInGear + 1),
            byte(kGameData + kInGear + 2)};
  }
  void set_controlled(u32 i) { set(L::kWorkControlled, i); }
  void set_up_run(bool on) { set(L::kEventRunsPerFrame, on ? 0 : 1); }
  // Allocates the three sprite blocks and marks block s at both ends with bytes s + 1 (the
  // heap lies over the overlay's made-up handler code, which the whole blocks would overwrite).
  void fill_blocks() {
    call(kAllocBlocks);
    mark_blocks();
  }
  void mark_blocks() {
    for (u32 s = 0; s < 3; ++s) {
      set_byte(block(s), static_cast<u8>(s + 1));
      set_byte(block(s) + 0x13FFF, static_cast<u8>(s + 1));
    }
  }
  u32 block(u32 s) const { return word(kSpriteBlocks + 4 * s); }

  // The doubles' log.
  std::vector<Call> calls() const {
    std::vector<Call> out;
    for (u32 i = 0; i < word(kCalls) && i < kCallCapacity; ++i) {
      const u32 e = kCalls + 4 + 4 * kCallWords * i;
      Call c{word(e), {}};
      for (u32 k = 0; k < 7; ++k) c.a[k] = word(e + 4 + 4 * k);
      out.push_back(c);
    }
    return out;
  }
  std::vector<Call> calls(u32 tag) const {
    std::vector<Call> out;
    for (const Call& c : calls()) {
      if (c.tag == tag) out.push_back(c);
    }
    return out;
  }
  void clear_calls() { set(kCalls, 0); }

  // Runs.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    return field_suite::call_entry(module, imports, kArguments, entry, args);
  }
  static u32 u(s32 v) { return static_cast<u32>(v); }

  // Scripts: the assembled code as the actors' package, with entries given by label.
  void load(const ScriptAssembler& a,
            std::initializer_list<std::pair<u32, std::string>> entries0 = {}) {
    const auto code = a.assemble();
    ASSERT_TRUE(code) << code.error();
    EventPackageBuilder p(field.count());
    for (const auto& [actor_index, label] : entries0) {
      auto pc = a.pc_of(label);
      ASSERT_TRUE(pc) << pc.error();
      p.entry(actor_index, 0, *pc);
    }
    p.code(*code);
    std::memset(memory + kPackage, 0, kPackageRoom);
    auto ram = module.memory();
    ASSERT_TRUE(p.place(ram, kPackage));
  }
  // One command as one step of the interpreter by `runner` from pc 0.
  Outcome command(std::string_view routine, std::vector<O> operands = {}) {
    auto a = ScriptAssembler(overlay());
    a.op(routine, std::move(operands));
    load(a);
    return again();
  }
  Outcome again(u16 from = 0) {
    make_current(runner, from);
    set(L::kEventYieldRequested, 0);
    call(kStep);
    return {pc(runner), word(L::kEventYieldRequested) != 0};
  }
  static u16 opcode_length(std::string_view routine) {
    return overlay().opcode(routine).value().extended ? 2 : 1;
  }
  // Where pc stands after a command of `length` (extended commands start one byte in).
  static u16 after(std::string_view routine, u16 length) {
    return static_cast<u16>(opcode_length(routine) - 1 + length);
  }

  u32 runner = 0;  // the actor whose script runs
};

}  // namespace field_party_test
