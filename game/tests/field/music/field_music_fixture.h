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

#include "field/global_addresses.h"
#include "field_music_entries.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/field/event_package.h"
#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/music.h"
#include "qel_testkit/field/records.h"
#include "qel_testkit/field/script_assembler.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"
#include "sound/global_addresses.h"
#include "tests/field/shared/host/field_suite_setup.h"
#include "tests/shared/host/call_log.h"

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
constexpr u32 kStreamRunning = game_globals::field_music_stream_running;
constexpr u32 kStreamRing = game_globals::field_stream_ring;
constexpr u32 kStreamArrival = game_globals::field_stream_arrival;
constexpr u32 kStreamCallback = game_globals::field_stream_callback;
constexpr u32 kChunkCount = game_globals::field_chunk_count;
constexpr u32 kGatherBuffer = game_globals::field_gather_buffer;
constexpr u32 kSharedFile = game_globals::field_shared_wave_bank_file;
constexpr u32 kSeqReadPending = game_globals::field_seq_read_pending;
constexpr u32 kWaveTable = game_globals::field_music_wave_table;
constexpr u32 kGatherRoutine = 0x800859DC;
constexpr u32 kLoadPending = game_globals::mode_music_load_pending;
constexpr u32 kSelectedTrack = game_globals::field_selected_track;
constexpr u32 kLoadedTrack = game_globals::mode_music_loaded_track;
constexpr u32 kLoadedWave = game_globals::mode_music_loaded_wave;
constexpr u32 kWaveStreaming = game_globals::mode_music_wave_streaming;
constexpr u32 kStartFullVolume = game_globals::mode_music_start_full_volume;
constexpr u32 kMusicStarted = game_globals::mode_music_started;
constexpr u32 kMusicSeqActive = game_globals::mode_music_seq_active;
constexpr u32 kMusicSeq = game_globals::mode_music_seq;
constexpr u32 kMusicWaveBankLoaded = game_globals::mode_music_wave_bank_loaded;
constexpr u32 kMusicWaveBank = game_globals::mode_music_wave_bank;
constexpr u32 kCachedSeq = game_globals::mode_music_cached_seq;
constexpr u32 kWaveBankSlots = game_globals::field_wave_bank_slots;
constexpr u32 kSharedWaveBank = game_globals::field_shared_wave_bank;
constexpr u32 kSharedState = game_globals::field_shared_state;
constexpr u32 kSharedReleased = game_globals::mode_shared_wave_bank_released;
constexpr u32 kSharedNeedsReload = game_globals::field_shared_needs_reload;
constexpr u32 kWaveBank5 = game_globals::field_wave_bank5;
constexpr u32 kFieldStandalone = game_globals::mode_field_standalone;
constexpr u32 kBankLoadBuffer = game_globals::field_bank_load_buffer;
constexpr u32 kBankLoadFile = game_globals::field_bank_load_file;
constexpr u32 kBankLoadSlot = game_globals::field_bank_load_slot;
constexpr u32 kEmitterSlots = game_globals::field_sound_emitter_slots;
constexpr u32 kWaveBankList = game_globals::sound_wave_bank_list;
constexpr u32 kStreamAddress = game_globals::sound_wave_bank_stream_address;
constexpr u32 kStreamBytesLeft = game_globals::sound_wave_bank_stream_bytes_left;
constexpr u32 kTickEvent = game_globals::sound_tick_event;
constexpr u32 kEffectChannels = game_globals::sound_effect_channels;
constexpr u32 kEffectChannelCount = game_globals::sound_effect_channel_count;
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
constexpr u32 kPollCount = cells::kPollCount;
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

class FieldMusicTest : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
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
  static u32 u(s32 v) { return static_cast<u32>(v); }

  // Runs.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    return field_suite::call_entry(module, imports, kArguments, entry, args);
  }

  // The doubles' calls, in order; those of some tags only.
  std::vector<Call> calls() const { return kLog.read(memory); }
  std::vector<Call> calls(std::initializer_list<u32> tags) const { return kLog.read(memory, tags); }
  static Call logged(u32 tag, std::initializer_list<u32> args = {}) {
    return kLog.logged(tag, args);
  }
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

  FieldActors field{kRecords, kActorCount};
};

}  // namespace field_music_test
