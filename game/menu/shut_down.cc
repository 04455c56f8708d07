// The main menu's own blocks (the gold window's, the play-time window's and the three field-info
// blocks) and the menu's end: the blocks slide out, the last frames run, every block is freed in
// a fixed order and then MenuState itself.
#include "member_change/member_change.h"
#include "menu/menu.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "sound/sound.h"

namespace {

using namespace menu;

constexpr u32 kFieldBlockBytes = sizeof(MenuFieldBlock);
constexpr u32 kGoldBlockBytes = sizeof(MenuGoldBlock);
constexpr u32 kPlayTimeBlockBytes = sizeof(MenuPlayTimeWindow);
// The frame loop flips the buffer every frame: one or two frames bring it back to 0.
constexpr u32 kMostFramesToBufferZero = 2;

void free_shared_blocks() {
  MenuState& s = state();
  member_change_alloc_or_free_flags(0);
  member_change_alloc_or_free_screen_images(0);
  member_change_alloc_or_free_sprite_lists(0);
  member_change_alloc_or_free_table_directory(0);
  member_change_alloc_or_free_prims(0);
  heap_free(s.marker_block);
  heap_free(s.sprite_sheet);
  heap_free(s.text_resource);
  heap_free(s.start_labels[0].image);  // the label images' work buffer
}

void free_screen_blocks(u8 on_screen) {
  MenuState& s = state();
  if (on_screen == kMainMenu) {
    member_change_alloc_or_free_card_state(0);
    menu_alloc_or_free_field_menu_block(0);
    menu_alloc_or_free_field_menu2_block(0);
    menu_alloc_or_free_field_blocks(0);
    for (u32 k = 0; k < 2; k++) {
      heap_free(s.panel_blocks[k]);
      heap_free(s.panel_grow_records[k]);
    }
  } else if (on_screen == kMainMenuToField || on_screen == kMainMenuDisc) {
    member_change_alloc_or_free_card_state(0);
  }
}

}  // namespace

extern "C" {

void menu_alloc_or_free_field_blocks(s32 allocate) {
  MenuState& s = state();
  for (u32 i = 0; i < kPartySlots; i++) {
    if (allocate != 0) {
      s.field_blocks[i] = alloc_zeroed(kFieldBlockBytes);
    } else {
      heap_free(s.field_blocks[i]);
    }
  }
}

void menu_alloc_or_free_field_menu_block(s32 allocate) {
  MenuState& s = state();
  if (allocate != 0) {
    s.field_menu_block = alloc_zeroed(kGoldBlockBytes);
  } else {
    heap_free(s.field_menu_block);
  }
}

void menu_alloc_or_free_field_menu2_block(s32 allocate) {
  MenuState& s = state();
  if (allocate != 0) {
    s.field_menu2_block = alloc_zeroed(kPlayTimeBlockBytes);
  } else {
    heap_free(s.field_menu2_block);
  }
}

void menu_shut_down() {
  MenuState& s = state();
  const u8 on_screen = screen();
  if (on_screen == kMainMenu) {
    member_change_highlight_hide();
    menu_field_blocks_slide(0);
    MenuFlagBlock& f = flags();
    f.play_time_shown = 0;
    f.gold_shown = 0;
    if (screen_parameter() == 0) at<u8>(mode::kMenuStateSavedCursor) = s.command_cursor;
  }
  menu_run_frame();
  menu_run_frame();
  s.screen_running = 0;
  menu_run_frame();
  for (u32 n = 0; n < kMostFramesToBufferZero; n++) {
    menu_run_frame();
    if (s.buffer_index == 0) break;
  }
  if (debug_start() != 0) {
    sound_stop_bank_effects(s.effect_bank);
    menu_run_frame();
    sound_remove_effect_bank(s.effect_bank);
    menu_run_frame();
    heap_free(s.effect_bank);
  }
  free_shared_blocks();
  free_screen_blocks(on_screen);
  heap_free(at<u32>(kStateCurrent));
}

}  // extern "C"
