// The equipment screen test module's entries (after the frame and widget entries it builds on)
// and the places its fixtures use; shared by the module and the host-side tests.
#pragma once

#include "dialogue/global_addresses.h"

namespace menu_equip_screen_test {

enum Entry : unsigned {
  kKeepParts = 400,   // member, gear mode
  kClose,             //
  kLabelsLayout,      // slot, page, list mode, gear
  kShowDescription,   // part, list row, scroll, page, gear mode, which, member
  kRebuild,           // the screen state at kScreen
  kPreview,           // the same
  kConfirm,           // the same
  kCancel,            // the same
  kSetUp,             // member, zoom, gear mode: the state at kScreen
  kRunPass,           // the state at kScreen; 0 once the screen leaves
  kCloseList,         // the state at kScreen
  kRun,               // member, zoom, gear mode
  kDataSet,           // set
  kReserveTop,        // size: a block from the heap's top
  kComputeCharacter,  // directory, character: equipment then stats
  kComputeSlotGear,   // slot
  kBenchMove,         // one list pass moving the cursor down, without its frame
  kBenchRebuild,      // one rebuild of the list at kScreen
  kAllocFieldBlocks,  // allocate
};

// The screen state (MenuEquipScreen) the step entries work on.
constexpr unsigned kScreen = 0x80042100;
// The data set's tables the unit tests write, one entry for every id.
constexpr unsigned kWeaponTable = 0x80049000;      // 256 x 16 bytes
constexpr unsigned kAccessoryTable = 0x8004A000;   // 256 x 16
constexpr unsigned kPartTable = 0x8004B000;        // 256 x 28
constexpr unsigned kGearWeaponTable = 0x8004CC00;  // 256 x 20
// The system text's tables: the getters' four tables and the table list the getters read.
constexpr unsigned kSystemResources = game_globals::text_system_resources;
constexpr unsigned kSystemTableList = 0x8004E400;  // u32[64]
constexpr unsigned kWeaponNames = 0x8004E500, kAccessoryNames = 0x8004E600;
constexpr unsigned kGearAccessoryNames = 0x8004E700, kGearPartNames = 0x8004E800;
constexpr unsigned kDescriptionTables = 0x8004EA00;  // four tables, 0x400 apart
// The code pairs text_decode_codes reads (system table 27).
constexpr unsigned kCodeTable = 0x8004F400;

}  // namespace menu_equip_screen_test
