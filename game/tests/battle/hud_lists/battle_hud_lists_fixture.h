// The host side of the HUD lists suite: the battle HUD suite's module set-up with the ordering
// table, the work area, the turn state and the lists block's pointer in place, and readers of
// the ordering table's HUD entry and of the sheet doubles' marked quads.
#pragma once

#include <cmath>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_hud_lists_ids.h"
#include "mode/global_addresses.h"
#include "sprite/global_addresses.h"
#include "system/global_addresses.h"
#include "tests/battle/hud/battle_hud_fixture.h"

namespace battle_hud_lists_test {

using battle_hud_test::BattleHud;
using call_log::Call;
using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using s16 = std::int16_t;
using s32 = std::int32_t;

constexpr u32 kPowersOfTen = game_globals::battle_powers_of_ten,
              kDecimalDigits = game_globals::battle_decimal_digits;
constexpr u32 kListsPointer = game_globals::battle_hud_primitive_lists, kListsBytes = 23972;
constexpr u32 kOtWord = game_globals::battle_area + 35924, kOt = 0x8017E000, kLinkMask = 0x00FFFFFF;
constexpr u32 kWorkPointer = game_globals::battle_work_ptr,
              kWork = game_globals::battle_area + 36408,
              kTurnStatePointer = game_globals::battle_turn_state;
constexpr u32 kCombatantBytes = 368, kGearRecord = 164;
constexpr u32 kFlagBits = game_globals::battle_flag_bits,
              kGameFlags = game_globals::game_data + 8886,
              kRandSeed = game_globals::system_rand_seed;
constexpr u32 kPartyCharacterIds = game_globals::battle_party_character_ids,
              kSlotStates = game_globals::battle_slot_states;
constexpr u32 kBattleSlots = game_globals::battle_area + 4, kBattleSlotBytes = 28;
// BattleUi bytes.
constexpr u32 kTurnListsShown = 173, kFuelListsShown = 199;
// POLY_FT4 fields the blends change.
constexpr u32 kQuadCode = 7, kQuadTpage = 22, kQuadRgb = 4;

class HudLists : public BattleHud {
 protected:
  void SetUp() override {
    BattleHud::SetUp();
    u32 p = 10;
    for (u32 i = 0; i < 9; ++i, p *= 10) set(kPowersOfTen + 4 * i, p);
    set(kOtWord, kOt);
    set(kOt, kLinkMask);
    set(kOt + 4, kOt & kLinkMask);
    set(kWorkPointer, kWork);
    set(kTurnStatePointer, battle_hud_test::kTurnStateBlock);
    for (u32 i = 0; i < 760; ++i) memory[battle_hud_test::kTurnStateBlock + i] = 0;
    for (u32 i = 0; i < 11 * kCombatantBytes; ++i) memory[kWork + i] = 0;
    // Flag indexes 0 to 4 name bits 15 to 11.
    for (u32 n = 0; n < 16; ++n) set_half(kFlagBits + 2 * n, static_cast<u16>(0x8000u >> n));
    for (u32 s = 0; s < 3; ++s) {
      memory[kBattleSlots + kBattleSlotBytes * s + 2] = static_cast<u8>(s);
      memory[kPartyCharacterIds + s] = static_cast<u8>(s);
      memory[kSlotStates + 8 * s] = 0;
    }
  }

  // What the real sheet's scaled and rotated draws read: the sheet's four corners, program data
  // whose depths put the cells at the screen, and the geometry library's sine and cosine table
  // (4,096 = 1.0), the library's data.
  void load_sheet_draw_tables() {
    constexpr u32 kSheetCorners = game_globals::sprite_sheet_corners,
                  kSinCos = game_globals::system_cossin_tbl;
    for (u32 i = 0; i < 4; ++i) set_half(kSheetCorners + 8 * i + 4, 4096);
    for (u32 a = 0; a < 4096; ++a) {
      const double turn = 2 * 3.14159265358979323846 * a / 4096;
      const auto unit = [](double v) {
        return static_cast<u16>(static_cast<s16>(std::lround(4096 * v)));
      };
      set(kSinCos + 4 * a, unit(std::sin(turn)) | static_cast<u32>(unit(std::cos(turn))) << 16);
    }
  }

  u32 lists() const { return word(kListsPointer); }
  // The HUD entry's primitives in drawing order, at most 2,048.
  std::vector<u32> entry_one() const {
    std::vector<u32> out;
    for (u32 p = word(kOt + 4) & kLinkMask; p != (kOt & kLinkMask) && out.size() < 2048;
         p = word(0x80000000u | p) & kLinkMask) {
      out.push_back(0x80000000u | p);
    }
    return out;
  }
  void reset_entry() { set(kOt + 4, kOt & kLinkMask); }
  // The sheet doubles' draws of a tag: cell, area, buffer, x, y and the last word.
  std::vector<Call> draws(u32 tag = battle_hud_test::kTagDraw) const { return logged({tag}); }
  u32 combatant(u32 slot) const { return kWork + kCombatantBytes * slot; }
  u32 gear(u32 slot) const { return combatant(slot) + kGearRecord; }
  static Call draw(u32 cell, u32 area, u32 buffer, s32 x, s32 y, u32 scale = 4096) {
    return {battle_hud_test::kTagDraw,
            {battle_hud_test::kSheet, cell, area, buffer, static_cast<u32>(x), static_cast<u32>(y),
             scale}};
  }
};

}  // namespace battle_hud_lists_test
