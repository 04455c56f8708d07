// The attack pages' run through the battle frames: doubles for the HUD's page routines as the
// HUD would do their part for the turn (the page's entry opens the battle menu task; the
// target's confirmation locks the cursor, takes the target and queues the walk-on event), the
// enemy's answers to being struck, and the suite's entries: the HUD's blocks allocated, and an
// attack on a page, one pass a battle frame with the key code the host scripted for it, until
// the action has been played. Its cells lie beside the loads suite's, outside the console's map.
#include "battle/ai/ai.h"
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle/resolve/resolve.h"
#include "battle/turn/turn.h"
#include "battle_menu_strikes_ids.h"
#include "dialogue/dialogue.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "system/system.h"
#include "tests/battle/loads/battle_loads_ids.h"

using namespace battle_loads_test;

namespace {

constexpr u32 kUiBytes = 268, kHudListBytes = 23972;
constexpr u8 kWalkOnEvent = 253;

u32 cleared_block(u32 bytes) {
  const u32 block = heap_alloc(bytes, 0);
  for (u32 k = 0; k < bytes; ++k) folded<u8>(block + k) = 0;
  return block;
}

// Passes of the page, one a frame, until the action has been played (or, with `until_done`, the
// attack has ended and the script has run out).
u32 attack(u8 member, u32 gear_page, u32 until_done) {
  TurnState& ts = battle::turn_state();
  const u32 keys = at<u32>(battle_menu_strikes_test::kKeyCount);
  u32 passes = 0;
  for (; passes < battle_menu_strikes_test::kMostPasses; ++passes) {
    battle_wait_frame();
    if (ts.actionFinished != 0) break;
    if (until_done != 0 && ts.attackDone != 0 && passes >= keys) break;
    battle::pressed_key() =
        passes < keys ? at<u8>(battle_menu_strikes_test::kKeys + passes) : battle::kNoKey;
    if (gear_page != 0) {
      battle_gear_attack_page_pass(member);
    } else {
      battle_party_attack_page_pass(member);
    }
  }
  return passes;
}

}  // namespace

extern "C" {

void battle_attack_page_enter(u8 slot) {
  at<u8>(battle::kAttackApproachDone) = 0;
  const TurnState& ts = battle::turn_state();
  battle_menu_open_turn(1, slot, ts.attackCursor, battle_find_next_turn_slot(slot));
}
void battle_attack_page_frame_target(u8) {}
void battle_attack_page_confirm_target(u8 slot) {
  TurnState& ts = battle::turn_state();
  if (ts.attackCursorLocked != 0) return;
  ts.attackCursorLocked = 1;
  ts.slots[slot].targetSlot = ts.attackCursor;
  const u8 e = battle_queue_event_at_cursor(kWalkOnEvent, slot,
                                            static_cast<u16>(battle_get_slot_bit(ts.attackCursor)));
  if (e != battle::kNoSlot) battle::event(e).parameter = 0;
}
void battle_attack_page_build_ap_glyphs() {}
void battle_hide_direction_arrows() {}
void battle_ammo_window_hide(u8, u32) {}
void battle_highlight_slots(u16) {}
void battle_gear_hud_build_fuel_glyphs(s32) {}
void battle_init_text_quad_pair(u32, u8, u8) {}
u32 text_get_system_resource_entry(u32 table, u32 n) { return 0x80010000 + 64 * table + n; }
// No direction key is scripted. Weak, as a module with the real target choice and AI takes
// those.
__attribute__((weak)) u8 battle_find_candidate_in_direction(u8 current, u32) { return current; }
// The struck enemy knows its attacker but has no reaction rules.
__attribute__((weak)) void battle_ai_tell_target_about_actor(u8, u8) {}
__attribute__((weak)) u8 battle_ai_run_action(u32, u8, u8 index) { return index; }
__attribute__((weak)) u8 battle_ai_evaluate_condition(u32, u8) { return 0; }
__attribute__((weak)) void battle_ai_skip_rule(u32) {}

// A module with more entries answers the ones after these.
__attribute__((weak)) u32 battle_menu_strikes_more(u32) { return 0xFFFFFFFF; }

u32 battle_menu_run_more(u32 entry) {
  const u32* args = &at<u32>(kArgs);
  switch (entry) {
    case battle_menu_strikes_test::kHudBlocks:
      at<u32>(battle::kUi) = cleared_block(kUiBytes);
      at<u32>(game_globals::battle_hud_primitive_lists) = cleared_block(kHudListBytes);
      return 0;
    case battle_menu_strikes_test::kAttack:
      battle_attack_page_enter(static_cast<u8>(args[0]));
      return attack(static_cast<u8>(args[0]), args[1], args[2]);
    case battle_menu_strikes_test::kStrikePass:
      battle_party_attack_page_pass(static_cast<u8>(args[0]));
      return 0;
  }
  return battle_menu_strikes_more(entry);
}

}  // extern "C"

// No reaction rules run; a module with the real AI takes its rule loop.
namespace battle::ai {
__attribute__((weak)) u8 run_rules(u32, u8, u8 index, bool&) { return index; }
}  // namespace battle::ai
