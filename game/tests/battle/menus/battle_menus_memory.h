// What both battle menus suites set up in the module's memory before a run, and the run of one
// entry with its key script (one key a battle frame, then key 5).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_menus_ids.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/test_entry.h"

namespace battle_menus_test {

// The battle's records the menus reach, zeroed, their pointers at the host's blocks; slot and
// flag bit n is 1 << n; party slot 1 is character 3.
inline void set_up_menu_memory(std::uint8_t* memory) {
  using console_memory::set_half;
  using console_memory::set_word;
  constexpr std::uint32_t kOverlayData = 0x800C2000, kOverlayDataEnd = 0x800D3A00;
  constexpr std::uint32_t kGameData = game_globals::game_data;
  constexpr std::uint32_t kSlotBitsTable = game_globals::battle_slot_bits,
                          kFlagBitsTable = game_globals::battle_flag_bits;
  constexpr std::uint32_t kPartyCharacterIds = game_globals::battle_party_character_ids,
                          kWork = game_globals::battle_area + 36408;
  constexpr std::uint32_t kCombatantBytes = 368, kCharacterId = 86;
  std::memset(memory + kOverlayData, 0, kOverlayDataEnd - kOverlayData);
  std::memset(memory + kArgs, 0, 0x60000);
  std::memset(memory + kGameData, 0, 0x2400);
  for (std::uint32_t s = 0; s < 16; ++s) {
    set_half(memory, kSlotBitsTable + 2 * s, static_cast<std::uint16_t>(1u << s));
    set_half(memory, kFlagBitsTable + 2 * s, static_cast<std::uint16_t>(1u << s));
  }
  set_word(memory, game_globals::battle_turn_state, kTurnStateBlock);
  set_word(memory, game_globals::battle_ui, kUiBlock);
  set_word(memory, game_globals::battle_graphics, kGraphicsBlock);
  set_word(memory, game_globals::battle_direction_arrows, kArrowsBlock);
  // The art descriptions, then the item descriptions.
  set_word(memory, game_globals::battle_command_menu_module_block, kTextTable);
  set_word(memory, game_globals::battle_item_name_table, kItemTextTable);
  set_word(memory, kFrameLimit, 400);
  memory[kPartyCharacterIds + 1] = 3;
  memory[kWork + kCombatantBytes + kCharacterId] = 3;
}

// One entry's run with its arguments and key script; its result cell.
inline std::uint32_t run_menu_entry(qel_game::native::NativeModule& module, std::uint32_t entry,
                                    std::initializer_list<std::uint32_t> args,
                                    const std::vector<std::uint8_t>& keys) {
  using console_memory::set_word;
  std::uint8_t* memory = module.memory().base();
  std::uint32_t k = 0;
  for (const std::uint8_t c : keys) memory[kKeys + k++] = c;
  set_word(memory, kKeyCount, k);
  set_word(memory, kKeysUsed, 0);
  set_word(memory, kFramesRun, 0);
  std::uint32_t a = 0;
  for (const std::uint32_t v : args) set_word(memory, kArgs + 4 * a++, v);
  const auto r = qel_testkit::call_test(module, entry);
  EXPECT_TRUE(r) << (r ? "" : r.error().message());
  return console_memory::word(memory, kResult);
}

}  // namespace battle_menus_test
