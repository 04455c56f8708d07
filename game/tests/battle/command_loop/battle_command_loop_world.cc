// The command loop's test module's doubles: each logs itself; the frame wait feeds the host's
// keys (shifting the direction bytes as the input reader does) and then key 255; the glyph
// builder places the host's count of quads; the menus and the escape answer from cells; the
// attack pages ask for a fresh panel on every pass in their continuation states.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle/scene/scene.h"
#include "battle/turn/turn.h"
#include "battle_command_loop_ids.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "tests/shared/module/call_log_append.h"

using namespace battle_command_loop_test;

namespace {

constexpr u32 kMissingFrames = 0xB189;

void log(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0) {
  append_call(kLog, kLogCapacity, {tag, a, b, c, d});
}
u32& cell(u32 address) { return at<u32>(address); }
TurnState& ts() { return battle::turn_state(); }
u32 sounds() { return at<u8>(battle::kCommandMenuSoundsEnabled); }

}  // namespace

extern "C" {

void battle_wait_frame() {
  cell(kFramesRun) += 1;
  if (cell(kFramesRun) > cell(kFrameLimit)) {
    qel_missing(kMissingFrames);
    __builtin_trap();
  }
  log(kTagWaitFrame);
  const u32 used = cell(kKeysUsed);
  const u8 key = used < cell(kKeyCount) && used < 64 ? at<u8>(kKeys + used) : 255;
  cell(kKeysUsed) = used + 1;
  battle::pressed_key() = key;
  if (key <= 3) {
    u8* direction = &at<u8>(battle::kDirectionInput);
    direction[0] = direction[1];
    direction[1] = key;
  }
}
void battle_play_menu_sound(u32 effect) { log(kTagMenuSound, effect, sounds()); }
void battle_end_defending(u8 slot) { log(kTagEndDefend, slot); }
void battle_camera_start_move(s32 mask) { log(kTagCamera, static_cast<u32>(mask)); }
void battle_highlight_slots(u16 mask) { log(kTagHighlight, mask); }
s32 battle_build_glyph(u32 glyph, u32 destination, s32 x, s32 y) {
  log(kTagGlyph, glyph, destination, static_cast<u32>(x), static_cast<u32>(y));
  return static_cast<s32>(cell(kGlyphQuads));
}
void battle_attack_page_enter(u8 slot) { log(kTagPageEnter, slot, sounds()); }
void battle_attack_page_init_target(u8 slot) { log(kTagInitTarget, slot); }
void battle_show_direction_arrows() { log(kTagArrows, ts().menuState); }
u32 battle_item_menu_run(u8 slot) {
  log(kTagItemMenu, slot);
  ts().menuState = 99;  // the menu's own states
  return cell(kMenuAnswer);
}
void battle_execute_chosen_item(u8 slot) {
  log(kTagItem, slot);
  ts().actionFinished = 1;
}
u32 battle_art_menu_run(u8 slot) {
  log(kTagArtMenu, slot);
  ts().menuState = 99;
  return cell(kMenuAnswer);
}
void battle_execute_chosen_art(u8 slot) {
  log(kTagArt, slot);
  ts().actionFinished = 1;
}
void battle_command_menu_load_module_block(u32 slot) { log(kTagLoadModule, slot); }
void battle_start_defending(u8 slot) { log(kTagDefend, slot); }
u32 battle_try_escape() {
  log(kTagEscape);
  return cell(kEscapeAnswer);
}
void battle_board_gear(u8 slot) { log(kTagBoard, slot); }
void battle_combo_page_run(u8 slot) { log(kTagComboPage, slot); }
void battle_gear_command_menu_run(u8 slot) { log(kTagGearMenu, slot); }
void battle_party_attack_page_pass(u8 slot) {
  log(kTagPartyPage, slot, ts().menuState);
  if (ts().menuState == 100) ts().lastState = 255;
}
void battle_gear_attack_page_pass(u8 slot) { log(kTagGearPage, slot, ts().menuState); }

}  // extern "C"
