// The command executors' test module's doubles: a commit that leaves the host's shown command
// and targets, a rule machine whose conditions hold when their second byte is non-zero and
// whose actions write their second byte into the list, with its rule loop over them, a wait
// that marks the action finished after the host's count, an action list that commits its own
// action when the host asks, and the groups, camera, menu, HUD and statuses logging themselves.
#include "battle/ai/ai.h"
#include "battle/battle.h"
#include "battle/combat/combat.h"
#include "battle/resolve/resolve.h"
#include "battle/scene/scene.h"
#include "battle/turn/turn.h"
#include "battle_commands_ids.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "tests/shared/module/call_log_append.h"

using namespace battle_commands_test;

namespace {

constexpr u32 kMissingFrames = 0xB187;

void log(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0, u32 e = 0) {
  append_call(kLog, kLogCapacity, {tag, a, b, c, d, e});
}
u32& cell(u32 address) { return at<u32>(address); }
u8 op_at(u32 pc_cell) { return folded<u8>(at<u32>(pc_cell)); }
u8 operand_at(u32 pc_cell) { return folded<u8>(at<u32>(pc_cell) + 1); }
void advance(u32 pc_cell) { at<u32>(pc_cell) += 4; }

}  // namespace

// The rule loop over the machine's doubles, to the end byte.
namespace battle::ai {
u8 run_rules(u32 pc_cell, u8 enemy, u8 index, bool& ends_attack) {
  for (u32 k = 0; k < 64; ++k) {
    const u8 op = op_at(pc_cell);
    if (op == 0xFD || op == 0xFF) break;
    if ((op & 0x80) != 0) {
      if (battle_ai_evaluate_condition(pc_cell, enemy) == 0) battle_ai_skip_rule(pc_cell);
    } else {
      if (op == 98) ends_attack = true;
      index = battle_ai_run_action(pc_cell, enemy, index);
    }
  }
  return index;
}
}  // namespace battle::ai

extern "C" {

void battle_join_target_group(u8 mover, u8 target) { log(kTagJoin, mover, target); }
void battle_join_empty_target_group(u8 mover, u8 target) { log(kTagJoinEmpty, mover, target); }
void battle_commit_action(u8 slot, u16 targets, u16 animation) {
  log(kTagCommit, slot, targets, animation, battle::turn_state().eventCursor);
  BattleWork& w = battle::work();
  w.targetMask = cell(kCommitTargets) != 0 ? static_cast<u16>(cell(kCommitTargets)) : targets;
  w.shownCommand = static_cast<u16>(cell(kShownCommand));
}
void battle_ai_tell_target_about_actor(u8 actor, u8 target) { log(kTagTell, actor, target); }
u8 battle_ai_evaluate_condition(u32 pc_cell, u8 enemy) {
  log(kTagEvaluate, enemy, op_at(pc_cell));
  const u8 holds = operand_at(pc_cell) != 0 ? 1 : 0;
  advance(pc_cell);
  return holds;
}
void battle_ai_skip_rule(u32 pc_cell) {
  log(kTagSkip, op_at(pc_cell));
  for (u32 k = 0; k < 64; ++k) {
    const u8 op = op_at(pc_cell);
    if ((op & 0x80) != 0) return;
    advance(pc_cell);
  }
}
u8 battle_ai_run_action(u32 pc_cell, u8 enemy, u8 index) {
  log(kTagRunAction, enemy, op_at(pc_cell), index);
  if (index < 32) at<u8>(battle::ai::kActionList + 8 * index) = operand_at(pc_cell);
  advance(pc_cell);
  return static_cast<u8>(index + 1);
}
void battle_action_list_execute(u8 slot) {
  log(kTagListExecute, slot);
  if (cell(kListCommits) == 0) return;
  // The counterattack's own commit, over everything the strike's left.
  BattleWork& w = battle::work();
  for (u32 s = 0; s < battle::kSlotCount; ++s) {
    w.damage[s] = 900 + s;
    w.resultCode[s] = 7;
  }
  w.targetMask = 0x0002;
  w.targetMask2 = 0x0003;
  w.shownCommand = 0x0199;
  w.attackerIndex = slot;
  w.commandIndex = 9;
  battle::turn_state().stepCommand = 77;
}
void battle_queue_reacting_enemies_event(s32 mask, s32 actor) {
  log(kTagReactingEvent, static_cast<u32>(mask), static_cast<u32>(actor));
}
void battle_highlight_slots(u16 mask) { log(kTagHighlight, mask); }
void battle_camera_start_move(s32 mask) { log(kTagCameraMove, static_cast<u32>(mask)); }
void battle_menu_open_turn(s32 event_driven, s32 slot, s32 target, s32 next) {
  log(kTagMenuOpen, static_cast<u32>(event_driven), static_cast<u32>(slot),
      static_cast<u32>(target), static_cast<u32>(next));
}
u8 battle_find_next_turn_slot(u8 skip) { return static_cast<u8>((skip + 1) % 11); }
void battle_close_actor_event_queue(u8 slot) {
  log(kTagCloseQueue, slot, battle::turn_state().eventCursor);
}
void battle_wait_frame() {
  cell(kFramesRun) += 1;
  if (cell(kFramesRun) > cell(kFrameLimit)) {
    qel_missing(kMissingFrames);
    __builtin_trap();
  }
  log(kTagWaitFrame);
  if (cell(kFinishAfter) != 0 && --cell(kFinishAfter) == 0) battle::turn_state().actionFinished = 1;
}
void battle_status_set_duration(u8 slot, u8 kind, u16 bits, u8 duration) {
  log(kTagDuration, slot, kind, bits, duration);
}
void battle_status_show_message(u8 kind, u16 bits) { log(kTagMessage, kind, bits); }
void battle_seal_deathblow_commands(u8 slot, u8 only) { log(kTagSeal, slot, only); }
u32 battle_can_put_member_out_of_action() { return cell(kMayPutOut); }
void battle_leave_formation_group(u8 slot) { log(kTagLeaveGroup, slot); }

}  // extern "C"
