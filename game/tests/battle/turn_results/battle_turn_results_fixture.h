// The host side of the battle turn and results suite: a fresh module with the battle's blocks
// where the doubles' cells put them, every slot present with its bit in the slot table, and
// helpers that read and write the records by slot as the battle lays them out.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_turn_results_ids.h"
#include "field/global_addresses.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "system/global_addresses.h"
#include "tests/battle/shared/host/console_rand.h"
#include "tests/shared/host/call_log.h"

namespace battle_turn_results_test {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
using call_log::Call;

// The battle area: slots, events, knock-outs, sprites; the combat records in its work area.
constexpr u32 kArea = game_globals::battle_area, kAreaBytes = 60928;
// Eleven slots of 28 bytes after the first four bytes end at offset 312, exactly where the events
// begin.
constexpr u32 kSlots = kArea + 4, kSlotBytes = 28;
constexpr u32 kSlotGroup = 0, kSlotMember = 1, kSlotClass = 2, kSlotHidden = 3, kSlotGear = 4;
constexpr u32 kSlotX = 10, kSlotZ = 12;
// From here to the knock-outs at offset 2616 there is room for 32 events of 72 bytes.
constexpr u32 kEvents = kArea + 312, kEventBytes = 72;
constexpr u32 kEventTargetMask = 22, kEventCodes = 24, kEventActor = 35, kEventAccumulated = 36;
constexpr u32 kEventParameter = 58, kEventAccumulatedCodes = 60, kEventType = 71;
constexpr u32 kKnockedOut = kArea + 2616;
constexpr u32 kSprites = kArea + 35980;
// The work area ends the battle area: 36408 + 24520 = 60928. Clearing the battle area therefore
// clears the combat records too.
constexpr u32 kWork = kArea + 36408, kWorkBytes = 24520, kCombatantBytes = 368;
// A combatant's fields.
constexpr u32 kFlags34 = 52, kHp = 76, kMaxHp = 78, kEp = 80, kMaxEp = 82, kCharacterId = 86;
constexpr u32 kStatus1 = 124, kStatus3 = 128, kStatus5 = 132, kStatus7 = 136, kStatus9 = 140;
// The gear fields are written as 164, where the gear's part of the record starts, plus the offset
// inside that part: fuel is at 220 and gear hit points at 260.
constexpr u32 kFuel = 164 + 56, kMaxFuel = 164 + 58, kGearHp = 164 + 96, kGearMaxHp = 164 + 100;
constexpr u32 kGearStatus = 164 + 124, kGearSwitches = 164 + 130, kBattleFlags = 346;
// The work area's action values and party totals.
constexpr u32 kCharacterDamage = kWork + 24404, kGearDamage = kWork + 24416;
constexpr u32 kDamage = kWork + 24428, kResultCodes = kWork + 24480;
// The message is the last byte of the work area, at offset 24519 of 24520.
constexpr u32 kCommandIndex = kWork + 24514, kMessage = kWork + 24519;
// Battle globals.
constexpr u32 kWorkPointer = game_globals::battle_work_ptr,
              kTurnQueue = game_globals::battle_turn_queue,
              kSlotBitsTable = game_globals::battle_slot_bits;
constexpr u32 kSlotFlags = game_globals::battle_slot_flags,
              kGroups = game_globals::battle_formation_groups,
              kFormation = game_globals::battle_formation;
constexpr u32 kCandidates = game_globals::battle_target_candidates,
              kCandidateCount = game_globals::battle_target_candidate_count;
constexpr u32 kCandidateMask = game_globals::battle_target_candidate_mask,
              kCursor = game_globals::battle_target_cursor_slot,
              kSelectedMask = game_globals::battle_selected_slot_mask;
// The first two are addresses, while kArrowFlags is an offset into the arrows block that the
// kArrows cell points to.
constexpr u32 kPressedKey = game_globals::battle_pressed_key,
              kArrows = game_globals::battle_direction_arrows, kArrowFlags = 230;
// kTurnState is the cell that holds the block's address; the other two are offsets inside the
// block, as turn_half takes them.
constexpr u32 kTurnState = game_globals::battle_turn_state, kEventCursor = 730, kChangedSlots = 747;
constexpr u32 kUi = game_globals::battle_ui, kGraphics = game_globals::battle_graphics;
constexpr u32 kPartyCount = game_globals::battle_party_member_count,
              kRestartMode = game_globals::battle_gear_restart_mode,
              kGearLoads = game_globals::battle_gear_object_load_count;
constexpr u32 kActingSprite = game_globals::battle_acting_sprite,
              kPartyIds = game_globals::battle_party_character_ids,
              kAttackLevel = game_globals::battle_gear_hud_attack_level;
constexpr u32 kFromItem = game_globals::battle_results_from_item;
constexpr u32 kRunningCodes = game_globals::battle_running_result_codes,
              kRunningAmounts = game_globals::battle_running_result_amounts;
constexpr u32 kRunningTotal = game_globals::battle_running_total,
              kPopupColour = game_globals::battle_popup_color_kind;
constexpr u32 kKnockedDown = game_globals::battle_knocked_down_mask,
              kCountingWhileDown = game_globals::battle_slots_counting_while_down;
// A table of eleven pointers, one word for each slot; kObjectBusy is an offset inside the object
// pointed to.
constexpr u32 kObjects = game_globals::battle_objects, kObjectBusy = 56;
constexpr u32 kAreaEventIndex = game_globals::battle_area_event_index,
              kCurrentMenu = game_globals::battle_current_menu;
constexpr u32 kGameData = game_globals::game_data, kParty = kGameData + 7476,
              kInGear = kGameData + 8881;
constexpr u32 kRidingLock = game_globals::field_mode_gear_riding_lock,
              kRandSeed = game_globals::system_rand_seed;
// A sprite's fields the results read.
constexpr u32 kSpriteAnimations = 72, kSpriteCountdown = 158, kSpriteFrameBits = 168;
constexpr u32 kSpriteMotion = 172;

constexpr u32 kSlotCount = 11;

// Must agree with the module's doubles on base, record size and capacity: each record is a tag and
// five argument words, padded with zeros where a call has fewer.
inline const call_log::Log kCalls{kLog, kLogWords, kLogCapacity};

using console_rand::seed_for_draw;

// A test lays out slots and records, runs a routine with call, then reads memory and the log.
// Setup leaves the sprite table and all combat records zero, so a test that needs sprites or hit
// points must put them there itself.
class BattleTurnResults : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    imports.on("yield", [](const auto&, auto&) { return qel_core::module::ImportResult::done(); });
    auto ram = module.memory();
    // A failure here ends SetUp at once, and Google Test then skips the test's body.
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    // Comes before any field is filled, as it would wipe slots, events, sprite pointers and combat
    // records alike. The blocks the pointers below lead to lie outside this range and are not
    // touched.
    std::memset(memory + kArea, 0, kAreaBytes);
    // Fills sixteen entries, one for each bit of a halfword, though only eleven slots exist: entry
    // 4 is 0x0010 and entry 15 is 0x8000.
    for (u32 s = 0; s < 16; ++s) set_half(kSlotBitsTable + 2 * s, static_cast<u16>(1u << s));
    for (u32 s = 0; s < kSlotCount; ++s) set_byte(kTurnQueue + s, 1);
    set(kWorkPointer, kWork);
    set(kTurnState, kTurnStateBlock);
    set(kUi, kUiBlock);
    set(kGraphics, kGraphicsBlock);
    set(kArrows, kArrowsBlock);
    set(kFormation, kFormationBlock);
    // Gives each slot its own object, 64 bytes apart: slot 10 gets 0x80191280.
    for (u32 s = 0; s < kSlotCount; ++s) set(kObjects + 4 * s, kObjectBlocks + kObjectStride * s);
  }

  // Arguments fill the block from its first word, at most eight of them; words not passed keep
  // their earlier values. A call that fails marks the test failed but does not stop it, and
  // returns 0, which can also be a routine's true result.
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
  // Resets only the count at the head of the log. Old records stay in memory and are overwritten
  // by the next calls, so clear it before the step whose calls are to be checked.
  void clear_log() { set(kLog, 0); }

  static u32 slot(u32 s) { return kSlots + kSlotBytes * s; }
  static u32 record(u32 s) { return kWork + kCombatantBytes * s; }
  static u32 group(u32 index) { return kGroups + 4 * index; }
  static u32 event(u32 e) { return kEvents + kEventBytes * e; }
  static u32 sprite(u32 s) { return kSpriteBlocks + kSpriteStride * s; }

  // A sprite for the slot, its slot number in its motion and frame bits, at a ground point.
  void put_sprite(u32 s, s32 x = 0, s32 z = 0) {
    // Clears the full 256-byte stride, so putting a slot's sprite again starts from zeros. The
    // slot number is then split in two: slot 6 stores 1 in the motion word and its low bits, 2, as
    // 0x80000000 in the frame bits. Coordinates go into the upper half of their words, so x = 100
    // is stored as 0x00640000 and x = -1 as 0xFFFF0000.
    std::memset(memory + sprite(s), 0, kSpriteStride);
    set(sprite(s) + kSpriteMotion, s >> 2);
    set(sprite(s) + kSpriteFrameBits, (s & 3) << 30);
    set(sprite(s) + kSpriteAnimations, 0x80100000);
    set(sprite(s), static_cast<u32>(x) << 16);
    set(sprite(s) + 8, static_cast<u32>(z) << 16);
    set(kSprites + 4 * s, sprite(s));
  }
  // Moves the slot's record but not its sprite, whose ground point put_sprite sets separately. A
  // negative coordinate is passed as its 16-bit pattern: 0xFF9C for -100.
  void place(u32 s, u16 x, u16 z) {
    set_half(slot(s) + kSlotX, x);
    set_half(slot(s) + kSlotZ, z);
  }
  // Reads the block at its fixed address, not through the kTurnState pointer, so it would miss a
  // block that a test had moved.
  u16 turn_half(u32 offset) const { return half(kTurnStateBlock + offset); }
};

}  // namespace battle_turn_results_test
