// The host side of the menu main suite: one test module whose every callee outside the main
// menu program and the top command loop is a logging double, a zero-filled MenuState with the
// blocks a command finds in place, the doubles' call log read back by tag, and the globals the
// program reads and writes, at their console addresses.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "menu/global_addresses.h"
#include "menu_main_entries.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "tests/shared/host/call_log.h"

namespace menu_main_test {

using qel_core::module::AsyncState;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;

// Globals.
constexpr u32 kStateCurrent = game_globals::menu_state_current,
              kScreen = game_globals::menu_state_screen,
              kScreenParameter = game_globals::menu_state_screen_parameter;
constexpr u32 kSavedCursor = game_globals::menu_state_saved_cursor,
              kResultCode = game_globals::mode_result_code;
constexpr u32 kSoftReset = game_globals::menu_soft_reset_enabled,
              kInsideCommand = game_globals::menu_inside_command;
constexpr u32 kStaysOpen = game_globals::menu_save_command_stays_open,
              kForNextDisc = game_globals::menu_save_for_next_disc;
constexpr u32 kSavedCallbacks = game_globals::menu_saved_cd_sync_callback,
              kBlocksUsed = game_globals::menu_card_blocks_used;
constexpr u32 kBitMasks = game_globals::menu_bit_masks;
constexpr u32 kFieldImages = game_globals::menu_field_command_images,
              kTitleImages = game_globals::menu_title_load_command_images;
constexpr u32 kStartLabelIds = game_globals::menu_command_label_ids,
              kTitleLabelIds = game_globals::menu_title_load_label_ids;
constexpr u32 kFieldXOffsets = game_globals::menu_field_command_label_x_offsets,
              kTitleXOffsets = game_globals::menu_title_load_label_x_offsets;
// GameData.
constexpr u32 kGameData = game_globals::game_data;
constexpr u32 kCharacters = kGameData + 620, kCharacterBytes = 164, kGearId = 160;
constexpr u32 kVars = kGameData + 6448, kJoined = kGameData + 7472, kAvailable = kJoined + 2;
constexpr u32 kParty = kGameData + 7476;
// MenuState offsets.
constexpr u32 kFrameCounter = 728, kMemberAvailable = 780, kScreenRunning = 807;
constexpr u32 kViewZoom = 809, kSoundsOn = 810, kPartyMemberCount = 811, kCardState = 812;
constexpr u32 kCommandCursor = 822, kCursorShown = 823, kGearMemberCount = 827;
constexpr u32 kFlagBlock = 828, kHighlightBlock = 840, kFileScreenBlock = 844;
constexpr u32 kScreenImages = 848, kPageBlock = 856, kEquipBlock = 860, kEquipListBlock = 864;
constexpr u32 kFileEntryBlocks = 936, kItemLabelBlock = 1068, kFileScreenFlag = 1240;
constexpr u32 kMemberSlot = 1244, kStartLabels = 1248, kCommandLabels = 1760;
// Flag block bytes, card state bytes, block fields.
constexpr u32 kCommandLabelsShown = 12, kPartySlotIds = 48, kSlotHasGear = 96;
constexpr u32 kPollMode = 20454, kTitleTextAt = 20476;
constexpr u32 kDimRequest = 4498, kDimState = 4499, kHighlightWidth = 347;
constexpr u32 kBackground = 4480;

// Where the fixture keeps MenuState and the blocks a command finds in place.
constexpr u32 kState = 0x80100000;
constexpr u32 kFlags = 0x80110000, kImages = 0x80110100, kHighlight = 0x80112000;
constexpr u32 kCard = 0x80120000;
constexpr u32 kHeap = 0x80180000;

using call_log::Call;
inline constexpr call_log::Log kLog{kCalls, kCallWords, kCallCapacity};

class MenuMainTest : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    set(kHeapNext, kHeap);
    set(kStateCurrent, kState);
    std::memset(memory + kState, 0, 7832);
    for (u32 i = 0; i < 16; ++i) set_half(kBitMasks + 2 * i, static_cast<u16>(1u << i));
    set(kDiscNumber, 1);
  }
  // The blocks the main menu leaves for a command.
  void place_blocks() {
    set(kState + kFlagBlock, kFlags);
    set(kState + kScreenImages, kImages);
    set(kState + kHighlightBlock, kHighlight);
    set(kState + kCardState, kCard);
    std::memset(memory + kFlags, 0, 108);
    std::memset(memory + kImages, 0, 4500);
    std::memset(memory + kHighlight, 0, 348);
    std::memset(memory + kCard, 0, 20532);
  }
  // The frame's events, one a frame.
  void events(const std::vector<u8>& e) {
    set_bytes(kEvents, e);
    set(kEventCount, static_cast<u32>(e.size()));
    set(kEventNext, 0);
  }
  u32 frames_run() const { return word(kEventNext); }

  // Memory.
  u8 flag(u32 offset) const { return byte(word(kState + kFlagBlock) + offset); }
  u8 card(u32 offset) const { return byte(word(kState + kCardState) + offset); }

  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    imports.message.reset();
    return qel_testkit::call_entry(module, imports, kArguments, entry, args);
  }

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
};

}  // namespace menu_main_test
