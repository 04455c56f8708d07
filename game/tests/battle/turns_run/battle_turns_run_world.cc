// The three turns' run: the HUD's share of the party panel as the turn waits for it (a panel
// told to open, 3, has opened, 1, at the next frame), the message routines' log, the battle
// graphics block, and a whole turn from the battle loop's call. Its cells lie beside the loads
// suite's, outside the console's map.
#include "battle/ai/ai.h"
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle/mode/event_script.h"
#include "battle/turn/turn.h"
#include "battle_turns_run_ids.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"
#include "system/system.h"
#include "tests/battle/loads/battle_loads_ids.h"
#include "tests/shared/module/call_log_append.h"

using namespace battle_loads_test;

namespace {

constexpr u32 kGraphicsBytes = 48 * 1024;
constexpr u32 kUiPanelOpening = 144;
constexpr u8 kOpening = 3, kOpened = 1;
constexpr u32 kUiNameShown = 181, kMessageShown = 93;

// The HUD's enemy-name flag; none before the HUD's record is made.
u8* name_flag() {
  const u32 ui = at<u32>(battle::kUi);
  return ui == 0 ? nullptr : &folded<u8>(ui + kUiNameShown);
}
u8& message_shown(u32 m) {
  return at<u8>(battle::hud::kMessageEntries + sizeof(BattleMessage) * m + kMessageShown);
}
void log_message_call(u32 tag) {
  const BattleWork& w = battle::work();
  append_call(kLog, kLogCapacity,
              {tag, w.message, at<u8>(battle::ai::kPendingMessage), w.targetMask,
               name_flag() != nullptr ? *name_flag() : 0u, message_shown(0)});
}

}  // namespace

extern "C" {

// The HUD's lists, panels, arrows and gear panel, and the sprites' gear swap: nothing the turns'
// rules read back.
void battle_alloc_hud_lists() {}
void battle_alloc_list_page_block() {}
void battle_clear_panel_refresh_flags() {}
void battle_publish_panel_refresh_flags() {}
void battle_gear_hud_show(s32) {}
// The message routines log what they are asked to show; hiding takes every message down, the
// enemy's name with them.
void battle_hide_messages() {
  log_message_call(battle_turns_run_test::kTagHideMessages);
  if (u8* name = name_flag()) *name = 0;
  for (u32 m = 0; m < battle::ai::kMessageCount; ++m) message_shown(m) = 0;
}
void battle_render_pending_message() { log_message_call(battle_turns_run_test::kTagRenderMessage); }
void battle_show_pending_message() { log_message_call(battle_turns_run_test::kTagShowMessage); }
void battle_show_direction_arrows() {}
void battle_queue_reacting_enemies_event(s32, s32) {}
void battle_slot_swap_sprite_for_gear(u8) {}
u32 text_get_gear_fuel_art_name(u32 n) { return 0x80011000 + 32 * n; }
// The attack page's cursor starts on the member's first attack candidate.
void battle_attack_page_init_target(u8 slot) {
  battle::turn_state().attackCursor = battle_order_attack_candidates(slot);
}
// No event script runs in this battle.
void battle_run_event_script() {}
void battle_animate_cursor_glyph(s32, s32, u32, u32) {}
void battle_damage_popup_show(u32, u32, u32) {}
void battle_gear_menu_hide_windows(u32) {}
void battle_release_list_page_block() {}
u32 battle_status_get_shown_condition(u8) { return 0; }
// The effect sprites at the turn's end: none to find, none made.
u32 battle_find_or_destroy_effect_sprites(u32, u32, u32) { return 0; }
u32 sprite_create_child(u32, u32, u32) { return 0; }

void battle_update_party_panel() {
  const u32 ui = at<u32>(battle::kUi);
  if (ui == 0) return;
  for (u32 s = 0; s < battle::kPartySlotCount; ++s) {
    u8& panel = folded<u8>(ui + kUiPanelOpening + s);
    if (panel == kOpening) panel = kOpened;
  }
}

u32 battle_menu_strikes_more(u32 entry) {
  const u32* args = &at<u32>(kArgs);
  switch (entry) {
    case battle_turns_run_test::kTurnBlocks: {
      const u32 block = heap_alloc(kGraphicsBytes, 0);
      for (u32 k = 0; k < kGraphicsBytes; ++k) folded<u8>(block + k) = 0;
      at<u32>(game_globals::battle_graphics) = block;
      return block;
    }
    case battle_turns_run_test::kRunTurn:
      battle::turn_state().actorSlot = static_cast<u8>(args[0] + 1);
      battle_run_actor_turn(0);
      return 0;
  }
  return 0xFFFFFFFF;
}

}  // extern "C"

// The panel's glyphs are checked by their places only.
namespace sprite {
void write_texture(u32, u32, u32, u32, u32) {}
}  // namespace sprite
