// Shared by the three turns' run module and its host: its entries after the attack pages' run's,
// and its call log tags after the loads suite's.
#pragma once

namespace battle_turns_run_test {

enum Entry : unsigned {
  kTurnBlocks = 300,  // the battle graphics block, cleared
  kRunTurn,           // slot: that slot's whole turn, from the battle loop's call
};

// The message routines' calls in the loads suite's call log, each with what it would show: the
// pending message number, the messages prepared for the turn, the committed action's targets,
// the enemy-name flag of the HUD and the first message's shown byte.
enum Tag : unsigned {
  kTagHideMessages = 300,
  kTagRenderMessage,
  kTagShowMessage,
};

}  // namespace battle_turns_run_test
