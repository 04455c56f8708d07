// One combatant's whole turn, from the battle loop's call to the actor's next turn timer: the
// turn's reset, the status countdown, the action chosen by the enemy's script, by a member out
// of control or through the command menu, its play, the enemies' reactions, and the end of the
// turn with the held slots, the default targets, the next actor's preload, the drain and the
// sprites' upkeep. The turn timers stand still from the reset to the return.
#include "battle/ai/ai.h"
#include "battle/hud/hud.h"
#include "battle/mode/event_script.h"
#include "battle/resolve/resolve.h"
#include "battle/turn/turn.h"
#include "field/exits.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"

namespace battle {
namespace {

constexpr u32 kUiHeldRefresh = 124, kUiGaugeByte = 151;
constexpr u16 kIdleIn124 = 0x2000 | 0x0080, kIdleIn128 = 0x1000;
constexpr u32 kEnemyCount = kSlotCount - kPartySlotCount;
constexpr u8 kOutOfBattle = 255;

u8& ui(u32 offset) { return folded<u8>(at<u32>(kUi) + offset); }
EnemyReaction& reaction(u32 enemy) {
  return at<EnemyReaction>(kEnemyReactions + sizeof(EnemyReaction) * enemy);
}

void reset_turn() {
  battle_reset_running_results();
  battle_clear_panel_refresh_flags();
  at<u8>(kAtbEnabled) = 0;
  TurnState& t = turn_state();
  t.actorSlot -= 1;
  at<u8>(kActingSlot) = t.actorSlot;
  t.eventCursor = 0;
  t.actionFinished = 0;
  BattleWork& w = work();
  w.commandIndexCopy = 0;
  for (u32 k = 4; k-- > 0;) w.commandAttributes[k] = 0;
  w.targetMask = 0;
}

void enemy_turn(u8 actor, u32 kind) {
  if (kind == 0) battle_enemy_ai_turn(actor);
  const CharacterRecord& p = combatant(actor).pilot;
  if ((p.statusWords[1] & kIdleIn124) == 0 && (p.statusWords[3] & kIdleIn128) == 0) {
    battle_action_list_play(actor);
    battle_hide_messages();
    battle_render_pending_message();
    battle_show_pending_message();
  }
  battle_hide_messages();
  battle_run_event_script();
}

void party_turn(u8 actor) {
  for (u32 e = kEnemyCount; e-- > 0;) reaction(e).unk1[1] = 0;
  TurnState& t = turn_state();
  const u32 path = battle_prepare_party_turn(actor);
  if (path == kPartyTurnMenu) {
    battle_run_party_command_loop(actor);
    battle_leave_command_loop(actor);
  }
  if (path != kPartyTurnLost) {
    if (t.countsAsTurn != 0) at<u16>(mode::kBattleTurnCount) += 1;
    ui(kUiGaugeByte) = 0;
    battle_highlight_slots(0);
  }
  battle_render_pending_message();
  battle_show_pending_message();
  battle_hide_messages();
  battle_run_event_script();
  const u16 targets = work().targetMask;
  for (u32 s = kPartySlotCount; s < kSlotCount; ++s) {
    if (battle_is_slot_in_mask(targets, s) != 0) reaction(s - kPartySlotCount).unk1[1] = 1;
  }
  battle_enemy_reaction_pass();
}

void release_held_slots() {
  const u16 held = at<u16>(kHeldSlotMask);
  TurnQueue& q = turn_queue();
  for (u32 p = 0; p < kPartySlotCount; ++p) {
    if (battle_is_slot_in_mask(held, p) == 0) continue;
    q.ready[p] = 0;
    q.timers[1][p] = q.timers[0][p];
    ui(kUiHeldRefresh + p) = 1;
  }
  at<u16>(kHeldSlotMask) = 0;
  battle_hide_actor_marker();
}

// A slot without a candidate has nobody to face, so it keeps the code of no lower target.
void refresh_default_targets() {
  TurnState& t = turn_state();
  for (u32 k = 0; k < kSlotCount; ++k) {
    const u8 target = battle_order_attack_candidates(static_cast<u8>(k));
    t.slots[k].targetSlot = target;
    slot_record(k).targetCode =
        target < kSlotCount
            ? static_cast<u8>(battle_is_target_at_lower_x(static_cast<u8>(k), target))
            : 0;
    qel_loop_poll();
  }
}

void end_turn(u8 actor) {
  battle_publish_panel_refresh_flags();
  release_held_slots();
  refresh_default_targets();
  battle_end_turn_and_preload_slot(battle_find_next_turn_slot(actor));
  battle_clear_panel_refresh_flags();
  battle_update_alive_mask();
  if (area().outcome == 0) battle_drain_statuses_at_turn_end(actor);
  // The upkeep begins with the alive mask and the panels' publication.
  battle_tidy_sprites_at_turn_end();
  TurnQueue& q = turn_queue();
  if (q.ready[actor] != kOutOfBattle) q.ready[actor] = 0;
  const s16 timer = battle_compute_turn_timer(actor);
  q.timers[1][actor] = timer;
  q.timers[0][actor] = timer;
  at<u8>(kAtbEnabled) = 1;
}

}  // namespace
}  // namespace battle

using namespace battle;

extern "C" void battle_run_actor_turn(u32 kind) {
  at<u8>(ai::kPendingMessage) = 1;
  work().message = 0;
  const u8 due = turn_state().actorSlot;
  if (due == 0 || due > kSlotCount) return;
  reset_turn();
  const u8 actor = turn_state().actorSlot;
  battle_count_down_status_timers(actor);
  if (is_party_slot(actor)) {
    party_turn(actor);
  } else {
    enemy_turn(actor, kind);
  }
  end_turn(actor);
}
