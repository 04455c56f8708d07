// The host side of the field frame suite: one test module whose every callee is a logging
// double, a field of actors in place, the doubles' call log read back as tag names, and the
// globals the field's main routine and frame read, at their console addresses.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "field/global_addresses.h"
#include "field_frame_entries.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/records.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"
#include "runtime/global_addresses.h"
#include "system/global_addresses.h"
#include "tests/field/shared/host/field_suite_setup.h"
#include "tests/shared/host/call_log.h"

namespace field_frame_test {

namespace L = qel_testkit::field::layout;
using qel_core::module::AsyncState;
using qel_testkit::field::FieldActors;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s8 = std::int8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;

// The globals at their console addresses.
constexpr u32 kMonitorWord = game_globals::mode_executable_first_word;
// The main routine's tests expect 1 here when kMonitorWord holds 0xFFFFFFFF and 0 when it holds 0.
constexpr u32 kMonitorAbsent = game_globals::field_monitor_absent;
constexpr u32 kCutTimer = game_globals::runtime_field_camera_cut_timer;
constexpr u32 kFrameStartTime = game_globals::field_frame_start_time;
constexpr u32 kFrameCpuTime = game_globals::field_frame_cpu_time;
constexpr u32 kFrameGpuTime = game_globals::field_frame_gpu_time;
constexpr u32 kScratchpadUsedWords = game_globals::field_scratchpad_used_words;
constexpr u32 kDrawBufferIndex = game_globals::field_draw_buffer_index;
constexpr u32 kCurrentDrawBlock = game_globals::field_current_draw_block;
constexpr u32 kDrawBlocks = game_globals::field_draw_blocks;
// The step in bytes from one draw block to the next. draw_block() multiplies by it, so a wrong
// size leaves block 0 right and misplaces block 1.
constexpr u32 kDrawBlockSize = 33012;
constexpr u32 kSecondOtEnabled = game_globals::field_draw_second_ot_enabled;
constexpr u32 kMapChangeKind = game_globals::field_map_change_kind;
constexpr u32 kWideOverlayShown = game_globals::field_wide_overlay_shown;
constexpr u32 kWideOverlaySprites = game_globals::field_wide_overlay_sprites;
constexpr u32 kTextureScrolls = game_globals::field_texture_scrolls;
constexpr u32 kScreenBandPending = game_globals::field_screen_band_upload_pending;
constexpr u32 kScreenBandRect = game_globals::field_screen_band_rect;
constexpr u32 kScreenBandPixels = game_globals::field_screen_band_work_pixels;
constexpr u32 kVramColumnSaved = game_globals::field_vram_column_saved;
constexpr u32 kCharactersHidden = game_globals::field_characters_hidden;
constexpr u32 kUpdateRan = game_globals::field_update_ran;
constexpr u32 kMovementHistoryNotRecorded = game_globals::field_movement_history_not_recorded;
constexpr u32 kWorkEncounterInhibition = L::kWork + 0xFE;
constexpr u32 kWorkInputMask = L::kWork + 0x102;
constexpr u32 kWorkExtraVblanks = L::kWork + 0x104;
constexpr u32 kWorkClearColor = L::kWork + 0x124;
constexpr u32 kWorkPartyProcessingMode = L::kWork + 0x154;
constexpr u32 kWorkOtDepth = L::kWork + 0x15C;
constexpr u32 kWorkLayerModels = L::kWork + 0x1EC;
constexpr u32 kWorkPartyInGears = L::kWork + 0x1F0;
constexpr u32 kWorkControlled = L::kWork + 0x1F4;
// 255 means no override, and the lock then comes from kWorkPartyInGears and the floor word. The
// values 0 and 2 are expected to be copied to the lock as they are.
constexpr u32 kWorkLockOverride = L::kWork + 0x2D4;
// Written as a byte. At 1 it keeps Start from pausing the field.
constexpr u32 kWorkNoStartPause = L::kWork + 736;
constexpr u32 kEventVariables = game_globals::field_event_variables;
// Pads.
constexpr u32 kPort0Held = game_globals::pad_port0_held;
constexpr u32 kFieldPort0Held = game_globals::field_pad_port0_held;
constexpr u32 kFieldPort1Held = game_globals::field_pad_port1_held;
constexpr u32 kFieldPort0Pressed = game_globals::field_pad_port0_pressed;
constexpr u32 kFieldPort1Pressed = game_globals::field_pad_unread_port1_pressed;
constexpr u32 kFieldPort0Repeated = game_globals::field_pad_port0_repeated;
constexpr u32 kFieldPort1Repeated = game_globals::field_pad_port1_repeated;
// The second mask on port 1, applied together with kWorkInputMask: a button has to be set in both
// to get through. Port 2 passes neither.
constexpr u32 kAllowedMask = game_globals::runtime_field_pad_port0_allowed_mask;
// The sense is inverted: 0 means that a battle has been requested.
constexpr u32 kBattleNotRequested = game_globals::field_battle_not_requested;
// Two consecutive pointers, one to each port's receive buffer. SetUp aims them at kPortBuffers and
// kPortBuffers + 34.
constexpr u32 kPointerPads = game_globals::field_pointer_pads;
// One word per port, as for kPointerY, so the tests reach port 2's position at + 4.
constexpr u32 kPointerX = game_globals::field_pointer_x;
constexpr u32 kPointerY = game_globals::field_pointer_y;
constexpr u32 kPointerLeft = game_globals::field_pointer_left;
constexpr u32 kPointerTop = game_globals::field_pointer_top;
constexpr u32 kPointerRight = game_globals::field_pointer_right;
constexpr u32 kPointerBottom = game_globals::field_pointer_bottom;
constexpr u32 kPointerXDivisor = game_globals::field_pointer_x_divisor;
constexpr u32 kPointerYDivisor = game_globals::field_pointer_y_divisor;
// Five consecutive words: the scaled x and y, the buttons, then the motion in x and y.
constexpr u32 kPointerState = game_globals::field_mode_field_pointer_state;
constexpr u32 kPadVblankCount = game_globals::pad_vblank_count;
// The play record.
constexpr u32 kPlayRecordStopped = game_globals::field_play_record_stopped;
// Held buttons are ORed into this halfword, so what it already contains survives a step of the
// play record.
constexpr u32 kPlayRecordButtons = game_globals::field_play_record_buttons;
constexpr u32 kGameCurrentData = game_globals::game_current_data;
constexpr u32 kGameData = game_globals::game_data;
// One byte per party slot, holding the low byte of that slot's word in kPartyMembers: 0x104 is
// recorded as 4.
constexpr u32 kGameDataParty = kGameData + 0x1D34;
// One byte per party slot, 1 when that slot is in its gear.
constexpr u32 kGameDataInGear = kGameData + 0x22B1;
constexpr u32 kGameDataMap = kGameData + 0x231A;
constexpr u32 kGameDataEntry = kGameData + 0x231C;
constexpr u32 kGameDataFlagWord0 = kGameData + 0x2322;
constexpr u32 kGameDataVars = kGameData + 0x1930;
constexpr u32 kPartyMembers = game_globals::mode_party_members;
// Runs from 0 to 30. The call that finds 30 ticks the clock and puts it back to 0, which makes a
// tick every 31 calls.
constexpr u32 kClockFrameCount = game_globals::mode_play_clock_frame_count;
// 0x04 makes the clock count down and 0x80 holds it. With both set, 0x84, it is held.
constexpr u32 kClockFlags = game_globals::field_play_clock_flags;
constexpr u32 kPlayTimeSeconds = game_globals::pad_play_time_seconds;
constexpr u32 kPlayTimeMinutes = game_globals::pad_play_time_minutes;
constexpr u32 kPlayTimeHours = game_globals::pad_play_time_hours;
constexpr u32 kModeGearRidingLock = game_globals::field_mode_gear_riding_lock;
// Music.
constexpr u32 kLoadPending = game_globals::mode_music_load_pending;
constexpr u32 kSelectedTrack = game_globals::field_selected_track;
constexpr u32 kLoadedTrack = game_globals::mode_music_loaded_track;
constexpr u32 kLoadedWave = game_globals::mode_music_loaded_wave;
constexpr u32 kWaveStreaming = game_globals::mode_music_wave_streaming;
constexpr u32 kWaveBankLoaded = game_globals::mode_music_wave_bank_loaded;
constexpr u32 kGatherBuffer = game_globals::field_gather_buffer;
constexpr u32 kWaveTable = game_globals::field_music_wave_table;
constexpr u32 kSharedState = game_globals::field_shared_state;
constexpr u32 kSeqReadPendingField = game_globals::field_seq_read_pending;
constexpr u32 kSeqReadPendingMode = game_globals::mode_music_seq_read_pending;
constexpr u32 kMusicBuffer = game_globals::mode_music_buffer;
constexpr u32 kReuseSeq = game_globals::mode_music_reuse_seq;
constexpr u32 kCachedSeq = game_globals::mode_music_cached_seq;
constexpr u32 kMusicSeq = game_globals::mode_music_seq;
constexpr u32 kStartFullVolume = game_globals::mode_music_start_full_volume;
constexpr u32 kSeqActive = game_globals::mode_music_seq_active;
constexpr u32 kMusicStarted = game_globals::mode_music_started;
// The main routine's.
constexpr u32 kEnteredOnce = game_globals::mode_field_entered_once;
constexpr u32 kResultCode = game_globals::mode_result_code;
constexpr u32 kBattleReturnFade = game_globals::mode_battle_return_fade;
constexpr u32 kReturnPending = game_globals::mode_field_return_pending;
constexpr u32 kFieldMapId = game_globals::mode_field_map_id;
constexpr u32 kEffectBankNotPreloaded = game_globals::mode_effect_bank_not_preloaded;
constexpr u32 kTextImagesPreloaded = game_globals::mode_text_images_preloaded;
constexpr u32 kScreenPiecesScale = game_globals::field_screen_pieces_scale;
constexpr u32 kDialogueOpenBlocked = game_globals::field_dialogue_open_blocked;
constexpr u32 kEncountersEnabled = game_globals::field_encounters_enabled;

// Where the fixture keeps its own records.
constexpr u32 kRecords = 0x80020000;
// SetUp starts kHeapNext here, so the first block the doubles hand out is at this address and the
// next one follows by the size of the first.
constexpr u32 kHeap = 0x80100000;
constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kDebugConsoleBlock = 0x80044000;
// Port 1's 34 bytes come first and port 2's start at + 34. Both must stay clear of the records and
// of the debug console block 0x1000 below.
constexpr u32 kPortBuffers = 0x80045000;  // the pointer's two receive buffers
constexpr u32 kActorCount = 4;

// A whole number in 16.16 fixed point. The shift is done on the unsigned value, so negative
// numbers keep their bit pattern: fixed(-7) is 0xFFF90000. Numbers outside the s16 range lose
// their top bits.
constexpr s32 fixed(s32 whole) { return static_cast<s32>(static_cast<u32>(whole) << 16); }

using call_log::Call;
// Reads and builds calls with the same layout the doubles write with, which is what lets a logged
// call be compared with an expected one by ==.
inline constexpr call_log::Log kLog{kCalls, kCallWords, kCallCapacity};

// A test sets globals and the doubles' answers in module memory, runs an entry with call() or
// run(), then reads the globals and the call log back. The log grows over several runs in one test
// until clear_calls().
class FieldFrameTest : public qel_testkit::ModuleTest {
 protected:
  // The base state is a field with everything permitted: full masks, no lock override, port 2
  // silent and a limit of one frame. Derived fixtures call this first and then change what they
  // need, since it would overwrite their values.
  void SetUp() override {
    call(kInitDigests);
    field_suite::set_field_globals(memory, kDebugConsoleBlock);
    auto ram = module.memory();
    // The actors' records must lie in module memory before a test uses field.actor() or
    // field.descriptor(). If placing them fails, gtest does not run the test body.
    ASSERT_TRUE(field.place(ram));
    set(kHeapNext, kHeap);
    set(kGameCurrentData, kGameData);
    set(kFrameLimit, 1);
    set(kVblankCounter, 100);
    set(kCurrentDrawBlock, kDrawBlocks);
    set(kPointerPads, kPortBuffers);
    set(kPointerPads + 4, kPortBuffers + 34);
    set_byte(kPortBuffers + 34, 0xFF);  // port 2 does not answer
    // With 3 and 4 as divisors a pointer at (300, 400) scales to (100, 100). Two different values
    // also show up an exchange of x and y.
    set_half(kPointerXDivisor, 3);
    set_half(kPointerYDivisor, 4);
    set_half(kWorkInputMask, 0xFFFF);
    set_half(kAllowedMask, 0xFFFF);
    set_half(kWorkLockOverride, 255);
  }

  // Memory.
  static u32 u(s32 v) { return static_cast<u32>(v); }

  // Runs: one that ends normally, and one the doubles stop (the message says where).
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    // A stop by a double counts as a failure here; a test that expects one uses run() and looks at
    // stopped_at().
    const auto result = run(entry, args);
    EXPECT_TRUE(result.has_value())
        << (result ? "" : result.error().text) << " " << imports.message.value_or("");
    // After a failure the test goes on with this conspicuous value in place of a result, because a
    // gtest ASSERT cannot be used in a function that returns one.
    return result.value_or(0xDEADDEAD);
  }
  // Runs one entry and hands back its result or its trap, leaving the caller to judge which was
  // wanted.
  std::expected<u32, qel_core::module::Trap> run(u32 entry, std::initializer_list<u32> args = {}) {
    // The arguments go into consecutive words from kArguments. Words past the last one given keep
    // what an earlier run put there.
    u32 i = 0;
    for (const u32 a : args) set(kArguments + 4 * i++, a);
    set(kPollCount, 0);  // no yield to the host inside one call
    // Without this, stopped_at() could report the stop of an earlier run.
    imports.message.reset();
    auto result = qel_testkit::call_test(module, entry);
    // The module has to be back in its normal state, not suspended halfway, before its memory is
    // read or another entry is called.
    EXPECT_EQ(module.async_state(), AsyncState::Normal);
    return result;
  }
  std::string stopped_at() const { return imports.message.value_or("not stopped"); }
  // Must match the doubles' message letter for letter, as the tests compare whole strings: code 10
  // gives "test stop at missing 10".
  static std::string stop_message(u32 code) {
    return "test stop at missing " + std::to_string(code);
  }

  // The doubles' calls, in order; those of some tags only; their tags alone.
  std::vector<Call> calls() const { return kLog.read(memory); }
  // Calls of different tags stay in the order they were made, so a filtered list can still check
  // who came first.
  std::vector<Call> calls(std::initializer_list<u32> tags) const { return kLog.read(memory, tags); }
  std::vector<u32> tags(std::initializer_list<u32> only = {}) const {
    std::vector<u32> out;
    // An empty list stands for no filter, so tags() gives the whole log and not an empty result.
    for (const Call& c : only.size() == 0 ? calls() : calls(only)) out.push_back(c.tag);
    return out;
  }
  static Call logged(u32 tag, std::initializer_list<u32> args = {}) {
    return kLog.logged(tag, args);
  }
  u32 count_calls(u32 tag) const { return static_cast<u32>(calls({tag}).size()); }
  // The log's first word is its count, so zeroing it is enough to empty the log.
  void clear_calls() { set(kCalls, 0); }

  // Answers of the doubles.
  void controller_answers(std::initializer_list<s32> kinds) {
    set(kControllerAnswers, static_cast<u32>(kinds.size()));
    set(kControllerAnswers + 4, 0);
    // The answers follow two header words, the count and a word set to 0, so answer 0 is at + 8
    // and answer 3 at + 20.
    u32 i = 0;
    for (const s32 k : kinds) set(kControllerAnswers + 8 + 4 * i++, u(k));
  }
  // Queued pad states: held, pressed, repeated of port 1 then port 2, in queue order.
  struct PadState {
    // The digit in a name is the port counted from 0, so held1 belongs to what the comments call
    // port 2.
    u16 held0, held1, pressed0, pressed1, repeated0, repeated1;
  };
  // Replaces the whole queue: the count is rewritten and the word after it goes back to 0, so a
  // test may queue anew for each of its cases.
  void queue_pads(std::initializer_list<PadState> states) {
    set(kPadQueue, static_cast<u32>(states.size()));
    set(kPadQueue + 4, 0);
    u32 i = 0;
    for (const PadState& s : states) {
      // This order is the queue's layout in memory and has to follow PadState.
      const u16 words[6] = {s.held0, s.held1, s.pressed0, s.pressed1, s.repeated0, s.repeated1};
      // A state takes six halfwords, 12 bytes, after the 8-byte header: pressed0 of the second
      // state (i = 1, k = 2) is at 8 + 12 + 4 = 24.
      for (u32 k = 0; k < 6; ++k) set_half(kPadQueue + 8 + 12 * i + 2 * k, words[k]);
      ++i;
    }
  }

  u32 draw_block(u32 b) const { return kDrawBlocks + kDrawBlockSize * b; }
  // The entries fill the last 32 bytes of the block, 33012 - 32980, so k may go from 0 to 7 before
  // it runs into the next block.
  u32 overlay_entry(u32 b, u32 k) const { return draw_block(b) + 32980 + 4 * k; }
  // Takes a byte offset and not an index, so variable(80) is the forty-first halfword. The result
  // is signed; tests that compare bit patterns cast it to u16.
  s16 variable(u32 byte_offset) const { return shalf(kEventVariables + byte_offset); }
  void set_variable(u32 byte_offset, u16 v) { set_half(kEventVariables + byte_offset, v); }

  // Holds addresses in module memory, with actors 0 to 3. Nothing is there until SetUp has called
  // place().
  FieldActors field{kRecords, kActorCount};
};

}  // namespace field_frame_test
