// The strike benchmark's module: doubles for what the party attack page asks beside the strike
// (the HUD's page routines, the turn's menu, the sounds, the route, the enemy's reaction
// machine), and its entry: one pass of the page for the member, the key code given.
#include "battle/ai/ai.h"
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle/turn/turn.h"
#include "battle_strike_bench_ids.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"

extern "C" {

void battle_attack_page_frame_target(u8) {}
void battle_attack_page_confirm_target(u8 slot) {
  TurnState& ts = battle::turn_state();
  ts.attackCursorLocked = 1;
  ts.slots[slot].targetSlot = ts.attackCursor;
}
void battle_attack_page_build_ap_glyphs() {}
void battle_hide_direction_arrows() {}
void battle_ammo_window_hide(u8, u32) {}
void battle_highlight_slots(u16) {}
void battle_cancel_turn() {}
void battle_close_actor_event_queue(u8) {}
u8 battle_find_candidate_in_direction(u8 current, u32) { return current; }
void battle_play_system_sound(u32) {}
u32 battle_plan_approach_route(u8, u8) { return 0; }
void battle_ai_tell_target_about_actor(u8, u8) {}

__attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 member, u32 key, u32) {
  if (entry != battle_strike_bench::kPartyPass) return 0xFFFFFFFF;
  battle::pressed_key() = static_cast<u8>(key);
  battle_party_attack_page_pass(static_cast<u8>(member));
  return battle::turn_state().apLeft;
}

}  // extern "C"

namespace battle::ai {
u8 run_rules(u32, u8, u8 index, bool&) { return index; }
}  // namespace battle::ai
