// The host side of the field music suite: one test module with the geometry tables, the kit's
// synthetic overlay and a field of actors set up, the doubles' call log and answer cells, the
// music globals at their addresses, and single script commands run as one step of the
// interpreter.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "field_music_entries.h"
#include "tests/shared/host/call_log.h"
#include "tests/field/shared/host/field_suite_setup.h"
#include "qel_game/native.h"
#include "qel_testkit/field/event_package.h"
#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/music.h"
#include "qel_testkit/field/records.h"
#include "qel_testkit/field/script_assembler.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"

namespace field_music_test {

namespace L = qel_testkit::field::layout;
using qel_core::module::AsyncState;
using qel_testkit::field::ActorRecord;
using qel_testkit::field::DescriptorRecord;
using qel_testkit::field::EventPackageBuilder;
using qel_testkit::field::FieldActors;
using qel_testkit::field::ScriptAssembler;
using O = qel_testkit::field::Operand;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;

// The music and sound globals at their console addresses.
constexpr u32 kStreamRunning = 0x800ADB2C;
constexpr u32 kStreamRing = 0x800ADBB8;
constexpr u32 kStreamArrival = 0x800ADBBC;
constexpr u32 kStreamCallback = 0x800AFEA4;
constexpr u32 kChunkCount = 0x800B2370;
constexpr u32 kGatherBuffer = 0x800C3A1C;
constexpr u32 kSharedFile = 0x800B00E0;
constexpr u32 kSeqReadPending = 0x800AFC54;
constexpr u32 kWaveTable = 0x800ADFCC;
constexpr u32 kGatherRoutine = 0x800859DC;
constexpr u32 kLoadPending = 0x8004F308;
constexpr u32 kSelectedTrack = 0x8004F324;
constexpr u32 kLoadedTrack = 0x8004F338;
constexpr u32 kLoadedWave = 0x8004F33C;
constexpr u32 kWaveStreaming = 0x8004F354;
constexpr u32 kStartFullVolume = 0x8004F340;
constexpr u32 kMusicStarted = 0x8004F36C;
constexpr u32 kMusicSeqActive = 0x8004F35C;
constexpr u32 kMusicSeq = 0x80062528;
constexpr u32 kMusicWaveBankLoaded = 0x8004F360;
constexpr u32 kMusicWaveBank = 0x8006258C;
constexpr u32 kCachedSeq = 0x8004F2FC;
constexpr u32 kWaveBankSlots = 0x80062518;
constexpr u32 kSharedWaveBank = 0x80059560;
constexpr u32 kSharedState = 0x8004F364;
constexpr u32 kSharedReleased = 0x8004F368;
constexpr u32 kSharedNeedsReload = 0x8004F384;
constexpr u32 kWaveBank5 = 0x800595AC;
constexpr u32 kFieldStandalone = 0x8004F370;
constexpr u32 kBankLoadBuffer = 0x800AFD08;
constexpr u32 kBankLoadFile = 0x800AFD0C;
constexpr u32 kBankLoadSlot = 0x800AFD18;
constexpr u32 kEmitterSlots = 0x800AFE88;
constexpr u32 kWaveBankList = 0x80059558;
constexpr u32 kStreamAddress = 0x80059584;
constexpr u32 kStreamBytesLeft = 0x80059588;
constexpr u32 kTickEvent = 0x800595BC;
constexpr u32 kEffectChannels = 0x800595D8;
constexpr u32 kEffectChannelCount = 0x80059478;
constexpr u32 kWorkEmitterRange = L::kWork + 0x134;
constexpr u32 kWorkLastSoundEffect = L::kWork + 0x140;
constexpr u32 kWorkListener = L::kWork + 0x268;
constexpr u32 kWorkEffectsKept = L::kWork + 0x2C4;
constexpr u32 kWorkEncounterBattleSounds = L::kWork + 0x2DD;
constexpr u32 kWorkEventBattleSounds = L::kWork + 0x2DE;
constexpr u32 kViewEye = L::kView;
constexpr u32 kViewTarget = L::kView + 16;
constexpr u32 kViewScaledWorld = L::kView + 0x1E4;
constexpr u32 kActorSound = 0x10A;
constexpr u32 kActorSoundVolume = 0x10C;
constexpr u32 kActorSoundMode = 0x10D;
constexpr u32 kActorPosition = 0x20;

// Where the fixture lays out the field and its own records.
constexpr u32 kRecords = 0x80020000;
constexpr u32 kPackage = 0x80034000;
constexpr u32 kPackageRoom = 0x4000;
constexpr u32 kPollCount = 0x10000FC8;
constexpr u32 kDebugConsoleBlock = 0x80044000;
constexpr u32 kHeap = 0x80100000;  // the heap double's first block
constexpr u32 kActorCount = 5;
constexpr u16 kFree = 0xFFFF;

constexpr s32 fixed(s32 whole) { return static_cast<s32>(static_cast<u32>(whole) << 16); }

using call_log::Call;
inline constexpr call_log::Log kLog{kCalls, kCallWords, kCallCapacity};

// Where a script command left pc and whether it yielded.
struct Outcome {
  u16 pc;
  bool yielded;
  bool operator==(const Outcome&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const Outcome& c) {
  return o << "{pc " << c.pc << (c.yielded ? ", yielded}" : "}");
}

class FieldMusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module.set_handler(&imports);
    memory = module.memory().base();
    call(kInitDigests);
    auto ram = module.memory();
    ASSERT_TRUE(field_suite::install_geometry_and_overlay(ram));
    const auto music = qel_testkit::field::FieldMusic::load();
    ASSERT_TRUE(music) << music.error();
    ASSERT_TRUE(music->install(ram));
    field_suite::set_field_globals(memory, kDebugConsoleBlock);
    ASSERT_TRUE(field.place(ram));
    set(kHeapNext, kHeap);
    set(kTickEvent, 0xF2000003);
    set(kSelectedTrack, 255);
    set(kLoadedTrack, u(-1));
    set(kLoadedWave, u(-1));
    for (u32 k = 0; k < 3; ++k) set_slot(k, kFree, kFree);
  }

  // Memory.
  u32 word(u32 address) const { return console_memory::word(memory, address); }
  s32 sword(u32 address) const { return static_cast<s32>(word(address)); }
  u16 half(u32 address) const { return console_memory::half(memory, address); }
  s16 shalf(u32 address) const { return static_cast<s16>(half(address)); }
  u8 byte(u32 address) const { return memory[address]; }
  void set(u32 address, u32 v) { console_memory::set_word(memory, address, v); }
  void set_half(u32 address, u16 v) { console_memory::set_half(memory, address, v); }
  void set_byte(u32 address, u8 v) { memory[address] = v; }
  static u32 u(s32 v) { return static_cast<u32>(v); }

  // Runs.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    return field_suite::call_entry(module, imports, kArguments, entry, args);
  }

  // The doubles' calls, in order; those of some tags only.
  std::vector<Call> calls() const { return kLog.read(memory); }
  std::vector<Call> calls(std::initializer_list<u32> tags) const { return kLog.read(memory, tags); }
  static Call logged(u32 tag, std::initializer_list<u32> args = {}) { return kLog.logged(tag, args); }
  u32 count_calls(u32 tag) const { return static_cast<u32>(calls({tag}).size()); }
  void clear_calls() { set(kCalls, 0); }

  // The ring double's completed chunks, handed out in order.
  void queue_chunks(const std::vector<u32>& chunks) {
    set(kChunkQueue, static_cast<u32>(chunks.size()));
    set(kChunkQueue + 4, 0);
    for (u32 i = 0; i < chunks.size(); ++i) set(kChunkQueue + 8 + 4 * i, chunks[i]);
  }

  // Tracks: byte 2t the wave bank, 2t + 1 the shared bank's use.
  void set_track(u32 t, u8 wave_bank, u8 shared_use) {
    set_byte(kWaveTable + 2 * t, wave_bank);
    set_byte(kWaveTable + 2 * t + 1, shared_use);
  }

  // Emitter slots and actors.
  void set_slot(u32 k, u16 actor, u16 sound) {
    set_half(kEmitterSlots + 6 * k, actor);
    set_half(kEmitterSlots + 6 * k + 2, sound);
  }
  std::pair<u16, u16> slot(u32 k) const {
    return {half(kEmitterSlots + 6 * k), half(kEmitterSlots + 6 * k + 2)};
  }
  void set_emitter(u32 i, u16 sound, u8 volume, u8 mode = 0) {
    set_half(field.actor(i) + kActorSound, sound);
    set_byte(field.actor(i) + kActorSoundVolume, volume);
    set_byte(field.actor(i) + kActorSoundMode, mode);
  }
  void set_position(u32 i, s32 x, s32 y, s32 z) {
    set(field.actor(i) + kActorPosition, u(fixed(x)));
    set(field.actor(i) + kActorPosition + 4, u(fixed(y)));
    set(field.actor(i) + kActorPosition + 8, u(fixed(z)));
  }
  // A view that draws the world unturned 512 units ahead at a projection plane of 512, and
  // descriptor i's model matrix moved by (x, y): its origin projects to (160 + x, 112 + y).
  void view_descriptor_at(u32 i, s32 x, s32 y) {
    for (u32 k = 0; k < 32; k += 4) set(kViewScaledWorld + k, 0);
    set_half(kViewScaledWorld, 4096);
    set_half(kViewScaledWorld + 8, 4096);
    set_half(kViewScaledWorld + 16, 4096);
    set(kViewScaledWorld + 28, 512);
    const u32 m = field.descriptor(i) + 12;
    for (u32 k = 0; k < 32; k += 4) set(m + k, 0);
    set_half(m, 4096);
    set_half(m + 8, 4096);
    set_half(m + 16, 4096);
    set(m + 20, u(x));
    set(m + 24, u(y));
    call(kSetGeometry, {512});
  }

  // Scripts: the code as actor 0's.
  void load(const ScriptAssembler& a) {
    ASSERT_TRUE(field_suite::place_script(module.memory(), a, kActorCount, kPackage, kPackageRoom));
  }
  u16 pc(u32 i) const { return half(field.actor(i) + L::kActorPc); }
  // One command as one step of the interpreter, by `actor` from pc 0.
  Outcome command(std::string_view routine, std::vector<O> operands = {}, u32 actor = 0) {
    auto a = ScriptAssembler(field_suite::overlay());
    a.op(routine, std::move(operands));
    load(a);
    field_suite::make_current(memory, field.descriptor(actor), field.actor(actor), actor, 0);
    set(L::kEventYieldRequested, 0);
    set(L::kEventBatchLimit, 8);
    call(kStep);
    return {pc(actor), word(L::kEventYieldRequested) != 0};
  }
  // pc after a command of `length` bytes, and the pc of its prefix (0) for one that stays.
  static u16 past(std::string_view routine, u16 length) {
    const bool extended = field_suite::overlay().opcode(routine).value().extended;
    return static_cast<u16>(length + (extended ? 1 : 0));
  }
  static bool extended(std::string_view routine) {
    return field_suite::overlay().opcode(routine).value().extended;
  }

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  u8* memory = nullptr;
  FieldActors field{kRecords, kActorCount};
};

}  // namespace field_music_test
