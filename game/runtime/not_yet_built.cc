// Stand-ins for routines of subsystems not built yet, so the whole game program links today.
// Each stops the game through `missing` with its own routine code; each is deleted here when
// its routine lands (its declaration moves out of not_yet_built.h with it). They are weak, so a
// test module that links this file can put its own doubles in place of some.
#include "runtime/not_yet_built.h"

#include "battle/hud/hud.h"
#include "battle/mode/battle_mode.h"
#include "battle/resolve/resolve.h"
#include "battle/setup/setup.h"
#include "battle/turn/turn.h"
#include "field/map_load.h"
#include "gear_model/gear_model.h"
#include "menu/screens/gear_shop.h"
#include "menu/screens/screens.h"
#include "menu/screens/shop.h"
#include "runtime/imports.h"

namespace {
// Routine codes of the stand-ins, in one run so the host's message tells them apart.
constexpr u32 kFirstStandIn = 0xF000;

[[noreturn]] void not_built(u32 index) {
  qel_missing(kFirstStandIn + index);
  __builtin_trap();
}
}  // namespace

#pragma clang attribute push(__attribute__((weak)), apply_to = function)
extern "C" {
// The battle sprites', camera's, HUD's and objects' services of the turn layer and the results.
// Built in battle/hud; kept for the test modules that link the turn layer without the HUD.
void battle_highlight_slots(u16) { not_built(1181); }
// The menus and pages of the turn layer's commands.
void battle_ammo_window_release(u8) { not_built(1853); }
void battle_attack_page_enter(u8) { not_built(1900); }
void battle_attack_page_frame_target(u8) { not_built(1901); }
void battle_attack_page_confirm_target(u8) { not_built(1902); }
void battle_attack_page_build_ap_glyphs() { not_built(1903); }
void battle_combo_menu_build_page(u8, u32, u32) { not_built(1904); }
void battle_combo_menu_hide_windows(u32) { not_built(1905); }
void battle_ammo_window_hide(u8, u32) { not_built(1908); }
void battle_attack_page_init_target(u8) { not_built(2311); }
u32 battle_item_menu_run(u8) { not_built(2312); }
u32 battle_art_menu_run(u8) { not_built(2313); }
// The single actions' command files, image data and modules.
void battle_single_action_read_files() { not_built(617); }
// The reading of a formation's battle event script, which no routine here gives yet.
void battle_load_event_script(u32) { not_built(3302); }
// The event-script interpreter, for a formation that asks for a script.
void battle_event_script_interpret() { not_built(1885); }
// The development monitor's CPU-time mark: only a monitor's build carries it, and the field frame
// reaches it only with a monitor attached, which field_main refuses at start-up.
void field_debug_mark_cpu_time() { not_built(3303); }
// The arena presentation.
void arena_sound_reset() { not_built(3304); }
void arena_sound_age_voices() { not_built(3305); }
void arena_glow_step() { not_built(3306); }
void arena_glow_draw(u32, s32, s32) { not_built(3309); }
}
#pragma clang attribute pop
