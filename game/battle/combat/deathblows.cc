// The party's combo pattern rule, and the deathblow commands a status opens and a seal closes
// again with the status cleared.
#include "battle/combat/combat.h"
#include "battle/turn/turn.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"

using namespace battle;
using namespace battle::combat;

namespace {

constexpr u16 kOpen = 1, kSealed = 0x2000;
constexpr u16 kOpensOnFoot = 0x0400;  // the pilot's status group 7
constexpr u16 kOpensRiding = 0x2000;  // the gear's status word at +128
constexpr u8 kFootDeathblows[] = {22, 24, 25, 26, 27, 28, 29, 30, 31, 32};
constexpr u8 kGearDeathblows[] = {21, 23, 24, 25, 26, 27, 28};

// The status word that opens a party slot's deathblow commands, and its bit.
struct Opener {
  u16* word;
  u16 bit;
};
Opener opener(Combatant& c) {
  if (rides_gear(c)) return {&c.gear.status80, kOpensRiding};
  return {&c.pilot.status88.half.active, kOpensOnFoot};
}

void set_states(u32 slot, bool riding, u16 state) {
  BattleWork& w = work_area();
  if (riding) {
    for (const u8 k : kGearDeathblows) w.gearCommands[slot][k].state = state;
  } else {
    for (const u8 k : kFootDeathblows) w.partyCommands[slot][k].state = state;
  }
}

}  // namespace

namespace battle::combat {

u8 first_matching_pattern(const u8 (&steps)[kChainSteps]) {
  for (u32 p = 0; p < kComboPatternCount; ++p) {
    const u32 pattern = at<u32>(kComboPatterns + 4 * p);
    bool same = true;
    for (u32 i = 0; i < kChainSteps && same; ++i) {
      if (i != 0) qel_loop_poll();
      same = folded<u8>(pattern + i) == steps[i];
    }
    if (same) return static_cast<u8>(p);
  }
  return kNoPattern;
}

}  // namespace battle::combat

extern "C" {

u8 battle_combo_match_pattern() {
  TurnState& ts = turn_state();
  u8 steps[kChainSteps];
  for (u32 i = 0; i < kChainSteps; ++i) steps[i] = ts.chainSteps[i];
  // While a deathblow is pending the newest step is left out of the search.
  if (ts.deathblowPending != 0 && ts.chainLength != 0 && ts.chainLength <= kChainSteps) {
    steps[ts.chainLength - 1] = kNoStep;
  }
  return first_matching_pattern(steps);
}

void battle_enable_deathblow_commands(u8 slot) {
  if (slot >= kPartySlotCount) return;
  Combatant& c = slot_combatant(slot);
  const Opener o = opener(c);
  if (*o.word & o.bit) set_states(slot, rides_gear(c), kOpen);
}

void battle_seal_deathblow_commands(u8 slot, u8 only_for_flagged_command) {
  if (only_for_flagged_command != 0 && !is_ether(command())) return;
  if (slot >= kPartySlotCount) return;
  Combatant& c = slot_combatant(slot);
  const Opener o = opener(c);
  if ((*o.word & o.bit) == 0) return;
  set_states(slot, rides_gear(c), kSealed);
  *o.word &= static_cast<u16>(~o.bit);
}

}  // extern "C"
