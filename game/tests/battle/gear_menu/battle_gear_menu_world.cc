// The gear command menu's test module's doubles: each logs itself; the frame wait feeds the
// host's keys and then key 5; the heap hands out text images from one region; the texts are
// their own numbers; the target choice answers from a cell.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle/scene/scene.h"
#include "battle/turn/turn.h"
#include "battle_gear_menu_ids.h"
#include "dialogue/dialogue.h"
#include "dispatch/routines.h"
#include "hooks/hooks.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "system/cd.h"
#include "system/system.h"
#include "tests/shared/module/call_log_append.h"

using namespace battle_gear_menu_test;

namespace {

constexpr u32 kMissingFrames = 0xB18A;

// Unused arguments are logged as 0, so each entry has the five words the host reads back.
void log(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0) {
  append_call(kLog, kLogCapacity, {tag, a, b, c, d});
}
u32& cell(u32 address) { return at<u32>(address); }
// The low half is masked so that a negative x cannot spill into y: (-1, 2) gives 0x0002FFFF.
u32 pair(s32 lo, s32 hi) { return (static_cast<u32>(lo) & 0xFFFF) | static_cast<u32>(hi) << 16; }

}  // namespace

extern "C" {

// Each wait counts a frame against the host's limit: with 60, the 61st traps, so a menu that never
// ends fails the test instead of hanging it.
void battle_wait_frame() {
  cell(kFramesRun) += 1;
  if (cell(kFramesRun) > cell(kFrameLimit)) {
    qel_missing(kMissingFrames);
    __builtin_trap();
  }
  log(kTagWaitFrame);
  const u32 used = cell(kKeysUsed);
  // After the listed keys, or 64 of them, every frame gets key 5, the cancel, which lets the menu
  // close by itself.
  battle::pressed_key() = used < cell(kKeyCount) && used < 64 ? at<u8>(kKeys + used) : 5;
  cell(kKeysUsed) = used + 1;
}
void battle_play_menu_sound(u32 effect) { log(kTagMenuSound, effect); }
void battle_cd_wait_for_reads() {}
void battle_cd_select_menu_directory() {}
s32 cd_get_aligned_file_size(s32) { return 0x800; }
// Each call returns the same block, whatever the size asked for.
u32 battle_heap_alloc(u32, s32) { return kFileBlock; }
// Only logs: nothing is written to the destination.
void cd_read_file(s32 file, u32 destination, s32, s32) {
  log(kTagCdRead, static_cast<u32>(file), destination);
}
// Images are 0x1000 apart and the count wraps: the 17th is at kImageBase again. Freeing gives
// nothing back.
u32 battle_heap_alloc_text_image(s32) { return kImageBase + 0x1000 * (cell(kImagesMade)++ % 16); }
void heap_free(u32 address) { log(kTagFree, address); }
void battle_window_open(u8 index, u16, u16, u16, u16, u8, u8) { log(kTagWindowOpen, index); }
void battle_window_close(u8 index) { log(kTagWindowClose, index); }
// The page block's address goes into the last word of the 41,524-byte graphics block, where the
// host's checks of kListPageBlock rely on the menu finding it.
void battle_alloc_list_page_block() {
  at<u32>(at<u32>(battle::kGraphics) + 41520) = kListPageBlock;
}
void battle_release_list_page_block() { log(kTagReleasePage); }
void battle_upload_command_name_images() {}
// The rectangle is four halfwords: x, y, width, height.
void battle_upload_image_and_wait(u32 rect, u32 image) {
  log(kTagUpload, pair(at<u16>(rect), at<u16>(rect + 2)),
      pair(at<u16>(rect + 4), at<u16>(rect + 6)), image);
}
u32 text_get_gear_fuel_art_name(u32 n) { return 0x7000 + n; }
u32 text_get_resource_entry(u32 table, u32 n) { return table + n; }
// The returned width depends on the plane alone, so the host can tell the two description lines
// apart by it.
s32 window_render_text_line(u32 text, u32 image, s16 width, u32 plane) {
  log(kTagRender, text, image, static_cast<u32>(width), plane);
  return 40 + static_cast<s32>(plane);
}
void battle_quad_place(u32 quad, s32 x, s32 y, s32 u, s32 v, s32 w, s32 h) {
  log(kTagQuad, quad, pair(x, y), pair(u, v), pair(w, h));
}
void battle_quad_place_text_row(u32 quad, s32 x, s32 y, s32 u, s32 v, s32 w) {
  log(kTagTextRow, quad, pair(x, y), pair(u, v), static_cast<u32>(w));
}
void battle_animate_cursor_glyph(s32 x, s32 y, u32, u32) {
  log(kTagCursor, static_cast<u32>(x), static_cast<u32>(y));
}
void battle_show_direction_arrows() { log(kTagArrows, 1); }
void battle_hide_direction_arrows() { log(kTagArrows, 0); }
void battle_gear_menu_hide_windows(u32 flag) { log(kTagHideWindows, flag); }
u32 battle_choose_target(u16 flags, u8 actor, u32 mode) {
  log(kTagChoose, flags, actor, mode);
  return cell(kChoiceAnswer);
}
// Reads the fuel and the chosen art at the time of the call, which shows whether both were already
// set by then.
void battle_execute_chosen_art(u8 slot) {
  log(kTagArt, slot, battle::combatant(slot).gear.fuel, battle::turn_state().chosenArt);
}
void battle_camera_start_move(s32 mask) { log(kTagCamera, static_cast<u32>(mask)); }
void battle_highlight_slots(u16 mask) { log(kTagHighlight, mask); }

}  // extern "C"
