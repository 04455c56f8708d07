// Shared by the three turns' run module and its host: its entries after the attack pages' run's.
#pragma once

namespace battle_turns_run_test {

enum Entry : unsigned {
  kTurnBlocks = 300,  // the battle graphics block, cleared
  kRunTurn,           // slot: that slot's whole turn, from the battle loop's call
};

}  // namespace battle_turns_run_test
