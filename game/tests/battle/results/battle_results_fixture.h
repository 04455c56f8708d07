// The host side of the battle results suite: a fresh module with the results globals pointing
// at the test's game data and work area, every poll answered at once; the doubles' log read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_results_ids.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "system/global_addresses.h"
#include "tests/shared/host/call_log.h"

namespace battle_results_test {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using call_log::Call;

// The results globals and the battle globals the routines read.
constexpr u32 kResultsGameData = game_globals::battle_results_game_data_ptr,
              kResultsWork = game_globals::battle_results_work_ptr;
constexpr u32 kResultsRecord = game_globals::battle_results_current_record,
              kPoolA = game_globals::battle_results_exp_pool_a,
              kPoolB = game_globals::battle_results_exp_pool_b;
constexpr u32 kWorkPointer = game_globals::battle_work_ptr, kGameData = game_globals::game_data;
constexpr u32 kRandSeed = game_globals::system_rand_seed;
// Record offsets: a combat record's weights and size, the work area's counters, the character
// record's fields and size, the game data's records and flags.
constexpr u32 kCombatantBytes = 368, kWeightA = 344, kWeightB = 345;
constexpr u32 kExpTotals = 4048, kToCount = 4072;
constexpr u32 kRecordBytes = 164, kFlags32 = 50;
constexpr u32 kCharacters = 0x026C, kGears = 0x0978, kGameFlags = 8886, kGameDataBytes = 9048;
constexpr u32 kLevel = 98, kLevel2 = 99;
// The battle area's slots (28 bytes each, field2 at 2) and drawing buffer, the slot flags (8
// bytes a slot), the party's character numbers, the cards' pointers, the UI record's pointer, the
// pressed key and the fanfare's flags.
constexpr u32 kSlots = game_globals::battle_area + 4, kSlotBytes = 28,
              kDrawingBuffer = game_globals::battle_drawing_buffer_byte;
constexpr u32 kSlotFlags = game_globals::battle_slot_flags,
              kPartyIds = game_globals::battle_party_character_ids,
              kMemberCards = game_globals::battle_member_cards;
constexpr u32 kUi = game_globals::battle_ui, kPressedKey = game_globals::battle_pressed_key;
constexpr u32 kFanfarePlayed = game_globals::battle_results_fanfare_played,
              kFanfareStarted = game_globals::mode_result_fanfare_started;
constexpr u32 kWaitingForButton = 207;

inline const call_log::Log kCalls{kLog, kLogWords, kLogCapacity};

class BattleResultsTest : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    imports.on("yield", [](const auto&, auto&) { return qel_core::module::ImportResult::done(); });
    std::memset(memory + kGameDataBlock, 0, kGameDataBytes);
    std::memset(memory + kWorkBlock, 0, 24520);
    set(kResultsGameData, kGameDataBlock);
    set(kResultsWork, kWorkBlock);
    set(kWorkPointer, kWorkBlock);
    set(kResultsRecord, kGameDataBlock + kCharacters);
  }

  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 k = 0;
    for (const u32 a : args) set(kArgs + 4 * k++, a);
    const auto r = qel_testkit::call_test(module, entry);
    EXPECT_TRUE(r) << "entry " << entry << ": " << (r ? "" : r.error().message());
    return r.value_or(0);
  }
  std::vector<Call> logged(std::initializer_list<u32> tags) const {
    return kCalls.read(memory, tags);
  }
  void clear_log() { set(kLog, 0); }

  u32 member(u32 i) const { return kWorkBlock + kCombatantBytes * i; }
  u32 to_count(u32 i, u32 pool) const { return kWorkBlock + kToCount + 8 * i + 4 * pool; }
  u32 total(u32 i, u32 pool) const { return kWorkBlock + kExpTotals + 8 * i + 4 * pool; }
  u32 character(u32 c) const { return kGameDataBlock + kCharacters + kRecordBytes * c; }
  u32 gear(u32 g) const { return kGameDataBlock + kGears + kRecordBytes * g; }
};

}  // namespace battle_results_test
