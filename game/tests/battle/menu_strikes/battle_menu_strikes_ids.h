// Shared by the attack pages' run module and its hosts: its entries after the battle menu
// run's, and the cells of the scripted key codes.
#pragma once

namespace battle_menu_strikes_test {

constexpr unsigned kKeyCount = 0x30200000;
constexpr unsigned kKeys = 0x30200004;  // one key code a pass
constexpr unsigned kMostPasses = 400;

enum Entry : unsigned {
  kHudBlocks = 200,  // the battle UI record and the HUD primitive block, cleared
  kAttack,      // member, 1 for the gear page, 1 to stop once the attack ended -> the passes made
  kStrikePass,  // member: one party page pass without its frame wait
};

}  // namespace battle_menu_strikes_test
