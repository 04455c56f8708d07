// Shared by the strike benchmark's module and its host: the entry, and the blocks the host fills.
#pragma once

namespace battle_strike_bench {

constexpr unsigned kTurnStateBlock = 0x80181000;  // 760 bytes
constexpr unsigned kUiBlock = 0x80182000;         // 268 bytes

enum Entry : unsigned {
  kPartyPass = 1,  // member, key code -> the action points left
};

}  // namespace battle_strike_bench
