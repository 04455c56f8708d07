// Shared by the battle combat test module and its hosts: entry numbers, the argument cell and
// the scratch cells of the element adjustment.
#pragma once

namespace battle_combat_test {

constexpr unsigned kArgs = 0x80180000;      // eight words
constexpr unsigned kScratch = 0x80180040;   // attack u16, defence u16 at +2, hit kind u8 at +4
constexpr unsigned kTurnStateBlock = 0x80181000;  // 760 bytes
constexpr unsigned kPatternBlock = 0x80182000;    // 13 patterns of 8 bytes

enum Entry : unsigned {
  kAttackValue = 1,
  kDefenseValue,
  kAdjustForElements,  // on the scratch cells
  kStatusRoll,         // chance, kind, bits
  kGearStatusRoll,     // source
  kSetDuration,        // slot, kind, bits, duration
  kShowMessage,        // kind, bits
  kFormula,            // k: through the formula table's entry k and its dispatch row
  kMatchPattern,
  kEnableDeathblows,  // slot
  kSealDeathblows,    // slot, only for a flagged command
};

}  // namespace battle_combat_test
