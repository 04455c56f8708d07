// The host side of the sound test module: one module, scripted imports, and readers of the
// driver's globals and records in its memory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "qel_game/native.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"
#include "sound/global_addresses.h"
#include "sound_entries.h"
#include "system/global_addresses.h"

namespace sound_test {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using qel_core::module::AsyncState;

// Runtime cells.
constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kEvents = cells::kEvents;
// Offset of the enabled word within an event record of 28 bytes.
constexpr u32 kEventEnabled = 20;

// Driver globals.
constexpr u32 kDriverFlags = game_globals::sound_driver_flags;
constexpr u32 kTickEvent = game_globals::sound_tick_event;
constexpr u32 kVoiceOwners = game_globals::sound_voice_owners;
constexpr u32 kPendingKeyOn = game_globals::sound_pending_key_on_mask;
constexpr u32 kPendingKeyOff = game_globals::sound_pending_key_off_mask;
constexpr u32 kFastKeyOff = game_globals::sound_fast_key_off_mask;
constexpr u32 kRegistersPointer = game_globals::sound_registers;
// Start of the console's sound processor registers. The transfer address and control registers
// below are offsets from it: 0x1F801DA6 and 0x1F801DAA.
constexpr u32 kRegisters = 0x1F801C00;
constexpr u32 kVolumes = game_globals::sound_volumes;
constexpr u32 kReverbDepth = game_globals::sound_reverb_depth;
constexpr u32 kPoolHead = game_globals::sound_pool_head_block;
constexpr u32 kPoolEnd = game_globals::sound_pool_limit;
constexpr u32 kMap = game_globals::sound_spu_memory_map;
constexpr u32 kMapBytes = 12 * 16;
constexpr u32 kWaveBankList = game_globals::sound_wave_bank_list;

// The transfer queue's globals and the library cells it uses.
constexpr u32 kRingCell = game_globals::sound_transfer_ring;
constexpr u32 kWriteIndex = game_globals::sound_transfer_ring_write_index;
constexpr u32 kReadIndex = game_globals::sound_transfer_ring_read_index;
constexpr u32 kStreamAddress = game_globals::sound_wave_bank_stream_address;
constexpr u32 kStreamBytesLeft = game_globals::sound_wave_bank_stream_bytes_left;
constexpr u32 kIrqHook = game_globals::sound_spu_irq_hook;
constexpr u32 kIrqCount = game_globals::sound_unread_spu_irq_count;
constexpr u32 kWindowPointer = game_globals::system_window_pointer;
constexpr u32 kTransferStart = game_globals::sound_transfer_start;
constexpr u32 kTransferMode = game_globals::system_transfer_flag;
constexpr u32 kTransferWord = game_globals::system_transfer_word;
constexpr u32 kTransferCallback = game_globals::system_transfer_callback;
constexpr u32 kTransferDirection = game_globals::system_transfer_direction;
constexpr u32 kTransferSource = game_globals::system_transfer_source;
constexpr u32 kTransferBlocks = game_globals::system_transfer_blocks;
constexpr u32 kTransferAddressRegister = kRegisters + 0x1A6;
constexpr u32 kControlRegister = kRegisters + 0x1AA;
constexpr u32 kCritical = cells::kCritical;
constexpr u32 kCompleteTransfer = 0x8003BB64;
constexpr u16 kBusy = 0x0010;
constexpr u16 kInHandler = 0x0004;

// Runs driver routines one at a time through the module's test entry and looks at the results in
// game memory. Use call for an entry that finishes at once and run for one that may wait for the
// host.
class SoundModule : public qel_testkit::ModuleTest {
 protected:
  // The driver and the system library each find the registers through a pointer cell. No start-up
  // fills these cells here, so both are set before a test's first entry.
  void SetUp() override {
    set(kRegistersPointer, kRegisters);
    set(kWindowPointer, kRegisters);
  }

  // Takes a console address as it stands. Nothing is checked, so the caller keeps the whole range
  // inside the module's memory.
  void fill(u32 address, u32 n, u8 value) { std::memset(memory + address, value, n); }

  // For entries that must not suspend: the module has to be back in its normal state afterwards. A
  // failed call is reported with its error text, and the test goes on with 0xDEADDEAD, a value
  // that stands out in later comparisons.
  u32 call(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    auto result = qel_testkit::call_test(module, entry, a, b, c);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
    EXPECT_EQ(module.async_state(), AsyncState::Normal);
    return result.value_or(0xDEADDEAD);
  }

  // Runs an entry to its end; at each suspension `on_suspend` runs as the host would between
  // frames, then the entry resumes.
  u32 run(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    auto result = qel_testkit::call_test_resumed(module, entry, a, b, c, 64, [this] {
      // Counted before the hook runs, so on_suspend sees 1 at the first suspension and can act
      // differently at each one.
      suspensions++;
      on_suspend();
    });
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
    return result.value_or(0xDEADDEAD);
  }

  // The words the doubles logged, and the error signal's codes.
  std::vector<u32> logged() { return words(kLog, kLogLimit); }
  std::vector<u32> errors() { return words(kErrors, kErrorLimit); }
  // Reads a counted list: the count at the address itself, the words from 4 bytes on. A count of 2
  // reads the words at +4 and +8.
  std::vector<u32> words(u32 counted, u32 limit) {
    std::vector<u32> out;
    // The limit bounds the read even if the count word holds something larger than the list.
    const u32 count = std::min(word(counted), limit);
    for (u32 i = 0; i < count; ++i) out.push_back(word(counted + 4 + 4 * i));
    return out;
  }
  // The log split into records, each starting at one of the tags.
  struct Logged {
    u32 tag;
    std::vector<u32> words;
    bool operator==(const Logged&) const = default;
  };
  // Starts a new record at each word equal to a tag and adds the words that follow to it. With tag
  // T the log T, 1, 2, T, 3 gives T with 1, 2 and T with 3. Words before the first tag are
  // dropped, and a data word must not equal a tag, or it would split its record.
  std::vector<Logged> records_tagged(std::initializer_list<u32> tags) {
    std::vector<Logged> out;
    for (const u32 w : logged()) {
      if (std::find(tags.begin(), tags.end(), w) != tags.end()) {
        out.push_back({w, {}});
      } else if (!out.empty()) {
        out.back().words.push_back(w);
      }
    }
    return out;
  }
  // Zeroing the two counts is enough, as writers and readers both go by the count; the old words
  // stay behind it.
  void clear_logs() {
    set(kLog, 0);
    set(kErrors, 0);
  }

  // The tick's event, opened as the start-up opens it.
  u32 open_tick_event() { return call(kOpenTickEvent); }
  // The low half of the handle is the event's index. Index 2 reads the word at kEvents + 56 + 20,
  // and any nonzero value counts as enabled.
  bool tick_enabled() { return word(kEvents + 28 * (word(kTickEvent) & 0xFFFF) + kEventEnabled); }

  // Does nothing unless a test replaces it, for example to finish a transfer that the suspended
  // entry is waiting for.
  std::function<void()> on_suspend = [] {};
  // Adds up over all runs of a test; a test that compares it after a second run must allow for the
  // first.
  int suspensions = 0;
};

}  // namespace sound_test
