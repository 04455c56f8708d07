// The menu equipment test module's entries (after the frame and widget entries it builds on) and
// the places its fixtures use; shared by the module and the host-side tests.
#pragma once

namespace menu_equipment_test {

enum Entry : unsigned {
  kComputeEquipment = 300,  // directory, character
  kComputeStats,            // directory, character
  kComputeSlotGearStats,    // slot
  kSumGearAccessories,      // directory, gear
  kSetGearWeaponValues,     // directory, gear
  kSpeedPenalty,            // gear
  kPanelBuild,              // place, compare, rows
  kInitGaugeBar,            // bar, colour
  kBenchMember,             // directory, character, slot: the three derived-value routines
  kBenchPanel,              // one comparing build of the character rows
};

// The data set's tables, written by the tests, one entry for every id.
constexpr unsigned kWeaponTable = 0x80049000;      // 256 x 16 bytes
constexpr unsigned kAccessoryTable = 0x8004A000;   // 256 x 16
constexpr unsigned kPartTable = 0x8004B000;        // 256 x 28
constexpr unsigned kGearWeaponTable = 0x8004CC00;  // 256 x 20

}  // namespace menu_equipment_test
