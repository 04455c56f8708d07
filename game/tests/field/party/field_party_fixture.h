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

#include "field_party_entries.h"
#include "tests/field/shared/host/field_suite_setup.h"
#include "qel_game/native.h"
#include "qel_testkit/field/event_package.h"
#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/overlay.h"
#include "qel_testkit/field/records.h"
#include "qel_testkit/field/script_assembler.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"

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
constexpr u32 kPollCount = 0x10000FC8;
constexpr u32 kDebugConsoleBlock = 0x80044000;
constexpr u32 kActorCount = 4;
constexpr u32 kNone = 255;

// The party's globals and the members of the records the kit's layout leaves out.
constexpr u32 kMembers = 0x80062590;
constexpr u32 kPartyActors = 0x8005A444;
constexpr u32 kStandIns = 0x8006F990;
constexpr u32 kSpriteBlocks = 0x8005A414;
constexpr u32 kFileIds = 0x8006FABC;
constexpr u32 kMapId = 0x8004F34C;
constexpr u32 kLoadBuffer = 0x800ADBC0;
constexpr u32 kLoadPending = 0x800ADBC4;
constexpr u32 kLoadMember = 0x800ADBC8;
constexpr u32 kLoadSlot = 0x800ADBCC;
constexpr u32 kMusicStreamRunning = 0x800ADB2C;
constexpr u32 kCharacterSpriteIds = 0x800AE294;
constexpr u32 kTrail = 0x800B14F0;
constexpr u32 kTrailIndices = 0x800B2360;
constexpr u32 kNotRecorded = 0x800C3910;
constexpr u32 kSprites = 0x800AFB1C;  // the map's sprite bank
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

class PartyTest : public ::testing::Test {
 protected:
  PartyTest() = default;
  explicit PartyTest(u32 actors) : field{kRecords, actors} {}
  void SetUp() override {
    module.set_handler(&imports);
    memory = module.memory().base();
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
  u32 word(u32 address) const { return console_memory::word(memory, address); }
  s32 sword(u32 address) const { return static_cast<s32>(word(address)); }
  u16 half(u32 address) const { return console_memory::half(memory, address); }
  u8 byte(u32 address) const { return memory[address]; }
  void set(u32 address, u32 v) { console_memory::set_word(memory, address, v); }
  void set_half(u32 address, u16 v) { console_memory::set_half(memory, address, v); }
  void set_byte(u32 address, u8 v) { memory[address] = v; }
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
  void make_current(u32 i, u16 at_pc) {
    field_suite::make_current(memory, field.descriptor(i), field.actor(i), i, at_pc);
  }
  u16 pc(u32 i) const { return half(field.actor(i) + L::kActorPc); }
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

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  u8* memory = nullptr;
  FieldActors field{kRecords, kActorCount};
  u32 runner = 0;  // the actor whose script runs
};

}  // namespace field_party_test
