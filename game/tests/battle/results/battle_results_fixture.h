// The host side of the battle results suite: a fresh module with the results globals pointing
// at the test's game data and work area, every poll answered at once; the doubles' log read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "tests/shared/host/call_log.h"
#include "tests/shared/host/console_memory.h"
#include "qel_game/native.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "battle_results_ids.h"

namespace battle_results_test {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using call_log::Call;

// The results globals and the battle globals the routines read.
constexpr u32 kResultsGameData = 0x800C36C8, kResultsWork = 0x800C36CC;
constexpr u32 kResultsRecord = 0x800C36D0, kPoolA = 0x800C36D4, kPoolB = 0x800C36D8;
constexpr u32 kWorkPointer = 0x800C34B0, kGameData = 0x8006D634;
constexpr u32 kRandSeed = 0x8005A1FC;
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
constexpr u32 kSlots = 0x800C3EB4, kSlotBytes = 28, kDrawingBuffer = 0x800CCB34;
constexpr u32 kSlotFlags = 0x800D32A0, kPartyIds = 0x800D2D24, kMemberCards = 0x800D32F8;
constexpr u32 kUi = 0x800D2D28, kPressedKey = 0x800D3014;
constexpr u32 kFanfarePlayed = 0x801E44C0, kFanfareStarted = 0x80059180;
constexpr u32 kWaitingForButton = 207;

inline const call_log::Log kCalls{kLog, kLogWords, kLogCapacity};

class BattleResultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module.set_handler(&imports);
    imports.on("yield", [](const auto&, auto&) { return qel_core::module::ImportResult::done(); });
    memory = module.memory().base();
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

  u32 word(u32 a) const { return console_memory::word(memory, a); }
  u16 half(u32 a) const { return console_memory::half(memory, a); }
  u8 byte(u32 a) const { return memory[a]; }
  void set(u32 a, u32 v) { console_memory::set_word(memory, a, v); }
  void set_half(u32 a, u16 v) { console_memory::set_half(memory, a, v); }
  void set_byte(u32 a, u8 v) { memory[a] = v; }

  u32 member(u32 i) const { return kWorkBlock + kCombatantBytes * i; }
  u32 to_count(u32 i, u32 pool) const { return kWorkBlock + kToCount + 8 * i + 4 * pool; }
  u32 total(u32 i, u32 pool) const { return kWorkBlock + kExpTotals + 8 * i + 4 * pool; }
  u32 character(u32 c) const { return kGameDataBlock + kCharacters + kRecordBytes * c; }
  u32 gear(u32 g) const { return kGameDataBlock + kGears + kRecordBytes * g; }

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  std::uint8_t* memory = nullptr;
};

}  // namespace battle_results_test
