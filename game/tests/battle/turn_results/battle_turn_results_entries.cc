// The battle turn and results test module's entries, each from the argument block, and the
// random run of direction searches the host model checks.
#include "battle/battle.h"
#include "battle/resolve/resolve.h"
#include "battle/turn/turn.h"
#include "battle_turn_results_ids.h"
#include "runtime/memory.h"

using namespace battle_turn_results_test;

namespace {

// The host writes just the words it passes, so a word it left out still holds what an earlier call
// put there. The block has eight words, so i runs from 0 to 7.
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
// Keeps the low eight bits: 0x105 arrives as 5.
u8 barg(u32 i) { return static_cast<u8>(arg(i)); }
// The same 32 bits read as signed: 0xFFFFFFFF arrives as -1.
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

// Each case lays the slots out and lists the candidates, then searches once.
void direction_runs(u32 count) {
  // A larger count is cut without notice, and the cases past the limit keep their old result
  // bytes. A full batch of 4096 cases at 60 bytes each ends at 0x8013C000, below the argument
  // block at 0x80180000.
  if (count > kDirectionBatch) count = kDirectionBatch;
  for (u32 k = 0; k < count; ++k) {
    DirectionCase& c = at<DirectionCase>(kDirectionCases + sizeof(DirectionCase) * k);
    // Each case rewrites the position and candidate byte of every slot, so no layout carries over
    // from the case before. The case's arrays have eleven entries, which the slot count must not
    // exceed.
    for (u32 s = 0; s < battle::kSlotCount; ++s) {
      // The case stores coordinates unsigned while the battle takes them as signed: 0xFF9C becomes
      // -100.
      battle::slot_record(s).x = static_cast<s16>(c.x[s]);
      battle::slot_record(s).z = static_cast<s16>(c.z[s]);
      at<u8>(battle::kTargetCandidates + s) = c.candidates[s];
    }
    // The case lives in module memory, so the host finds the answer in place, next to its inputs.
    // It is narrowed to one byte there.
    c.result = battle_find_candidate_in_direction(c.current, c.direction);
  }
}

}  // namespace

// The three unnamed parameters are ignored, since arguments come through kArgs. Routines without a
// result answer 0, so that value says nothing about what they did; their effects have to be read
// from memory or the call log.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kLeaveGroup:
      battle_leave_formation_group(barg(0));
      return 0;
    case kJoinGroup:
      battle_join_target_group(barg(0), barg(1));
      return 0;
    case kJoinEmptyGroup:
      battle_join_empty_target_group(barg(0), barg(1));
      return 0;
    case kOwnGroup:
      battle_give_slot_own_group(barg(0));
      return 0;
    case kBoardGear:
      battle_board_gear(barg(0));
      return 0;
    case kRestartGears:
      battle_restart_party_gears();
      return 0;
    case kStartDefending:
      battle_start_defending(barg(0));
      return 0;
    case kEndDefending:
      battle_end_defending(barg(0));
      return 0;
    case kTryEscape:
      return battle_try_escape();
    case kCanPutOutOfAction:
      return battle_can_put_member_out_of_action();
    case kIsTargetable:
      // The slot is narrowed to a byte but the second argument passes whole, so its high bits
      // reach the routine.
      return battle_is_slot_targetable(barg(0), arg(1));
    case kIsVisibleAndAlive:
      return battle_is_slot_visible_and_alive(barg(0));
    case kCanAttack:
      return battle_can_attack_slot(barg(0), barg(1));
    case kCanTarget:
      return battle_can_target_slot(barg(0), arg(1));
    case kIsAtLowerX:
      return battle_is_target_at_lower_x(barg(0), barg(1));
    case kFirstSelected:
      return battle_get_first_selected_slot();
    case kOrderCandidates:
      return battle_order_attack_candidates(barg(0));
    case kFindInDirection:
      return battle_find_candidate_in_direction(barg(0), arg(1));
    case kChooseTarget:
      // Three widths in one call: the first argument keeps 16 bits, the second 8 and the third all
      // 32.
      return battle_choose_target(static_cast<u16>(arg(0)), barg(1), arg(2));
    case kClearDamage:
      battle_clear_damage_and_results();
      return 0;
    case kClearEvent:
      battle_clear_event_results();
      return 0;
    case kAccumulate:
      battle_accumulate_and_apply_results(arg(0));
      return 0;
    case kApplyEvent:
      battle_apply_event_results(arg(0));
      return 0;
    case kAddPartyDamage:
      battle_add_to_party_damage_totals();
      return 0;
    case kResetRunning:
      battle_reset_running_results();
      return 0;
    case kResetEventsForTarget:
      // Both arguments are signed, so a host can pass negative values through the unsigned words.
      battle_reset_events_for_target(sarg(0), sarg(1));
      return 0;
    case kShowResults:
      battle_show_results();
      return 0;
    case kShowResultsIfMenuOpen:
      battle_show_results_if_menu_open();
      return 0;
    case kShowSlotResult:
      battle_show_slot_result(sarg(0));
      return 0;
    case kKnockDown:
      return static_cast<u32>(battle_knock_down_slots());
    case kQueueReaction:
      battle_queue_reacting_enemies_event(sarg(0), sarg(1));
      return 0;
    case kQueueEvent:
      return battle_queue_event_at_cursor(barg(0), barg(1), static_cast<u16>(arg(2)));
    case kDirectionRuns:
      // The answers are in the cases' result bytes, not in the return value.
      direction_runs(arg(0));
      return 0;
  }
  // An unknown entry number is no trap: the caller sees it just as this returned value.
  return 0xFFFFFFFF;
}
