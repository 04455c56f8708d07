// The enemy AI test module's entries, each from the argument block.
#include "battle/ai/ai.h"
#include "battle_ai_ids.h"
#include "runtime/memory.h"

using namespace battle_ai_test;

namespace {
// The block holds eight words, so i must stay below 8.
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
u8 barg(u32 i) { return static_cast<u8>(arg(i)); }
}  // namespace

// Only the entry number arrives as a parameter; the host must write the other arguments to kArgs
// before the call. An unknown number falls through to 0xFFFFFFFF.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kRunAction:
      return battle_ai_run_action(kPcCell, barg(0), barg(1));
    case kEvaluate:
      return battle_ai_evaluate_condition(kPcCell, barg(0));
    case kSkip:
      battle_ai_skip_rule(kPcCell);
      return 0;
    case kTell:
      battle_ai_tell_target_about_actor(barg(0), barg(1));
      return 0;
    case kRunRules:
      return battle_ai_run_rules(kPcCell, barg(0), barg(1));
    case kEnemyTurn:
      battle_enemy_ai_turn(barg(0));
      return 0;
    case kReactionPass:
      battle_enemy_reaction_pass();
      return 0;
    // The result is the flag that run_rules sets through its last argument, not the list index.
    case kRunReaction: {
      bool ends_attack = false;
      battle::ai::run_rules(kPcCell, barg(0), 0, ends_attack);
      return ends_attack ? 1 : 0;
    }
    case kRunMany: {
      u32 index = 0;
      for (u32 k = 0; k < arg(1); ++k) {
        // A run moves the position cell on, so it is put back before each repeat. A count of 0
        // runs nothing and returns 0.
        at<u32>(kPcCell) = kScript;
        index = battle_ai_run_rules(kPcCell, barg(0), 0);
      }
      return index;
    }
  }
  return 0xFFFFFFFF;
}
