// The battle combat test module's entries, each from the argument block; the formulas are
// reached as the resolution reaches them, through the formula table and the dispatcher.
#include "battle/actions/actions.h"
#include "battle/ai/ai.h"
#include "battle/combat/combat.h"
#include "battle_combat_ids.h"
#include "dispatch/dispatchers.h"
#include "runtime/memory.h"

using namespace battle_combat_test;

namespace {

u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
// Narrowing keeps the low bits, so an argument word of 0x101 arrives as 1.
u8 barg(u32 i) { return static_cast<u8>(arg(i)); }
u16 harg(u32 i) { return static_cast<u16>(arg(i)); }

}  // namespace

// Only the entry number comes in as a parameter; the rest is read from the argument block, which
// the host must fill before the call. Entries whose routine returns nothing give 0.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kAttackValue:
      // Widened through a signed word, so a negative value keeps its sign for the host: -1 arrives
      // as 0xFFFFFFFF.
      return static_cast<u32>(static_cast<s32>(battle_resolve_attack_value()));
    case kDefenseValue:
      return static_cast<u32>(static_cast<s32>(battle_resolve_defense_value()));
    case kAdjustForElements:
      // The routine gets three addresses two bytes apart, so its values are exchanged through
      // scratch memory and not through the result.
      battle_resolve_adjust_for_elements(kScratch, kScratch + 2, kScratch + 4);
      return 0;
    case kStatusRoll:
      return battle_resolve_status_roll(barg(0), barg(1), harg(2));
    case kGearStatusRoll:
      return battle_resolve_gear_status_roll(barg(0));
    case kSetDuration:
      battle_status_set_duration(barg(0), barg(1), harg(2), barg(3));
      return 0;
    case kShowMessage:
      battle_status_show_message(barg(0), harg(1));
      return 0;
    case kFormula:
      // The index is checked first, since a number past the table would call through whatever word
      // follows it. 1 means that no formula was run.
      if (arg(0) >= battle::combat::kFormulaCount) return 1;
      qel_icall_void__aa9e61f5(at<u32>(battle::combat::kFormulaTable + 4 * arg(0)));
      return 0;
    case kMatchPattern:
      return battle_combo_match_pattern();
    case kEnableDeathblows:
      battle_enable_deathblow_commands(barg(0));
      return 0;
    case kSealDeathblows:
      battle_seal_deathblow_commands(barg(0), barg(1));
      return 0;
    case kRecordGearStep:
      return battle_combo_record_gear_step(barg(0), barg(1));
    case kAddName:
      return battle_combo_chain_add_name(barg(0), arg(1), arg(2), arg(3), arg(4), arg(5));
    case kResolveAction:
      qel_original_battle_resolve_action();
      return 0;
    case kEtherCheck:
      battle_resolve_ether_check();
      return 0;
    case kGearFormula:
      // This table also has a gap inside its range, refused in the same way.
      if (arg(0) >= battle::actions::kGearFormulaCount ||
          arg(0) == battle::actions::kMissingGearFormula)
        return 1;
      qel_icall_void__aa9e61f5(at<u32>(battle::actions::kGearFormulaTable + 4 * arg(0)));
      return 0;
    case kExecuteList:
      battle_action_list_execute(barg(0));
      return 0;
    default:
      // An unlisted entry runs nothing. The value equals a returned -1, so it is no proof of a
      // wrong number by itself.
      return 0xFFFFFFFF;
  }
}
