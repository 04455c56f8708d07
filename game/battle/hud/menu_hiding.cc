// The command menus' page hiding: the shown flags cleared so the battle frame stops drawing the
// page while its windows and blocks stay allocated; and the open menu's acting slot, whose
// previous member goes back to its own animation.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle/turn/turn.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"

namespace {

using namespace battle::hud;

void hide(u32 windows, u32 stay) {
  BattleUi& u = ui();
  u.cursor_glyphs_shown = 0;
  u.list_glyphs_shown = 0;
  u.page_glyphs_shown = 0;
  for (u32 w = windows; w-- > 0;) u.window_shown[w] = 0;
  u.page_kind = 0;
  if (stay == 0) u.command_glyphs_shown = 1;
}

}  // namespace

extern "C" {

void battle_hide_command_windows(u32 stay) { hide(4, stay); }

void battle_gear_menu_hide_windows(u32 stay) { hide(3, stay); }

u32 qel_adapt_battle_menu_set_acting_slot(u32 slot) {
  BattleMenu& m = at<BattleMenu>(at<u32>(battle::kCurrentMenu));
  const u32 previous = m.sprite;
  if (previous != 0 && static_cast<s32>(slot) != m.slot) {
    // A slot number the bit fields give past the eleven slots has no record to ask.
    const u32 k = battle::sprite_slot(previous);
    if (k < battle::kSlotCount && battle::area().slots[k].hidden == 0) {
      sprite_start_animation(previous, folded<Sprite>(previous).b0 & 0xFF);
    }
  }
  m.slot = static_cast<s32>(slot);
  // The slot comes from the turn code; past the eleven sprites there is none.
  m.sprite = slot < battle::kSlotCount ? battle::area().sprites[slot] : 0;
  return m.sprite;
}

}  // extern "C"
