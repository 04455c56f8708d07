// The top command loop: one confirmed entry of a command window run as its command, then the
// way back to the main view, the command's own clean-up and the reset every command ends with.
#include "item_shop/item_shop.h"
#include "member_change/member_change.h"
#include "menu/arts/arts.h"
#include "menu/commands/commands.h"
#include "menu/equip/equip.h"
#include "menu/items/items.h"
#include "menu/main/main.h"
#include "menu/menu.h"
#include "mode/mode.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "system/system.h"

namespace {

using namespace menu;
using namespace menu::main;

// Runs one chosen command from start to finish: its flow yields an Outcome, which decides the zoom
// back to the main view and the value returned to the caller. Clean-up is then picked by the same
// command number, because blocks a flow leaves allocated are freed only there. Flows and clean-up
// share these blocks through MenuState and their visibility through MenuFlagBlock.
constexpr s32 kDataSetEquipment = 3, kDataSetItems = 0;
// Added to a data set's number to ask for its release: equipment loads as 3 and is released as 19,
// items are released as 16.
constexpr s32 kReleaseOffset = 16;
// The first size must stay equal to sizeof(MenuEquipPanel), which menu.h asserts as 13044.
constexpr u32 kEquipBlockBytes = 13044, kEquipListBlockBytes = 684;
constexpr s32 kItemPanels[2] = {3, 4};
// The file screen's modes.
constexpr s32 kFileSave = 0, kFileLoad = 1;
// The card state bytes the file screen leaves: one a file entry, and the two port bytes.
constexpr u32 kFileEntries = 32, kFileEntryBytes = 92, kFileEntryFlag = 88;
constexpr u32 kCardPortBytes = 20364;
constexpr u8 kNoPort = 255;

u8& card_byte(u32 offset) { return folded<u8>(state().card_state + offset); }

// What a command's flow leaves for the rest of the run.
struct Outcome {
  bool back_to_main_view;
  s32 result;
};

// The data set is needed only while the screen runs, so it is released here. The two blocks stay
// allocated until clean_up has hidden them.
void equipment_flow() {
  MenuState& s = state();
  s.equip_block = alloc_zeroed(kEquipBlockBytes);
  s.equip_list_block = alloc_zeroed(kEquipListBlockBytes);
  menu_load_or_release_data_set(kDataSetEquipment);
  menu_equip_screen_run(s.member_slot, 1, 0);
  menu_load_or_release_data_set(kDataSetEquipment + kReleaseOffset);
}

Outcome run_flow(u32 command) {
  switch (command) {
    case kCommandNone:
      return {false, 0};
    case kCommandSave:
      // Zooms back only if the file screen reports a save, yet the result is 1 either way.
      return {menu_file_screen_run(kFileSave, at<u8>(kSaveCommandStaysOpen)) != 0, 1};
    case kCommandGear:
      menu_gear_command_run();
      return {true, 1};
    case kCommandArts:
      menu_arts_screen_run(state().member_slot, 1, 0);
      return {true, 1};
    case kCommandItems:
      menu_item_command_run();
      return {true, 1};
    case kCommandEquipment:
      equipment_flow();
      return {true, 1};
    case kCommandStatus:
      menu_status_command_run();
      return {true, 1};
    case kCommandSoundMode:
      menu_sound_mode_command_run();
      return {true, 1};
    case kCommandLoad:
      if (menu_file_screen_run(kFileLoad, 0) != 0) {
        // Only a completed load sets the mode result and returns 0; leaving the screen without
        // loading returns 1.
        at<u8>(game_globals::mode_result_code) = kResultLoaded;
        return {true, 0};
      }
      return {true, 1};
    case kCommandNewGame:
      mode_load_initial_game_data();
      return {false, 0};
  }
  return {true, 1};
}

void return_to_main_view(bool zoom_out) {
  MenuState& s = state();
  // Card polling stops for every command, even one that does not zoom back.
  card_byte(card::kPollMode) = 0;
  if (!zoom_out) return;
  s.view_zoom = kStartZoomOut;
  menu_play_sound(kSoundZoomOut);
  if (screen() == kMainMenu) {
    menu_field_blocks_slide(1);
  } else if (screen() == kMainMenuToField) {
    menu_label_render_table(8, address_of(s.command_labels), kTitleLoadLabelIds);
    folded<MenuHighlight>(s.highlight_block).width = kTitleLoadHighlightWidth;
  }
}

// The file screen's blocks and card bytes, and the CD callbacks it replaced put back.
void file_clean_up() {
  MenuState& s = state();
  s.file_screen_flag = 0;
  menu_file_info_clear();
  for (u32 k = 0; k < kFileEntries; k++) {
    heap_free(s.file_entry_blocks[k]);
    qel_loop_poll();
  }
  heap_free(s.file_screen_block);
  flags().file_screen_shown = 0;
  for (u32 k = 0; k < kFileEntries; k++) {
    // Entry flags lie 92 bytes apart from offset 88, so entry 31's is at 88 + 92 * 31 = 2940.
    card_byte(kFileEntryFlag + kFileEntryBytes * k) = 0;
    qel_loop_poll();
  }
  card_byte(kCardPortBytes) = kNoPort;
  card_byte(kCardPortBytes + 1) = kNoPort;
  at<s32>(kCardBlocksUsed + 4) = 0;
  at<s32>(kCardBlocksUsed) = 0;
  _sync();
  VSync(0);
  // Interrupts stay off while the three callbacks change, so no CD interrupt can meet a mixed set.
  EnterCriticalSection();
  CdSyncCallback(at<u32>(kSavedCdSyncCallback));
  CdReadyCallback(at<u32>(kSavedCdReadyCallback));
  CdReadCallback(at<u32>(kSavedCdReadCallback));
  ExitCriticalSection();
}

void hide_detail_page() {
  MenuFlagBlock& f = flags();
  f.detail_page_shown = 0;
  f.equip_shown = 0;
  f.equip_list_shown = 0;
}

// Commands without a case, such as sound mode and new game, have nothing to free here.
void clean_up(u32 command) {
  MenuState& s = state();
  switch (command) {
    case kCommandSave:
    case kCommandLoad:
      file_clean_up();
      return;
    case kCommandGear:
      hide_detail_page();
      menu_gear_command_close();
      return;
    case kCommandArts:
      menu_arts_screen_close(0);
      return;
    case kCommandItems:
      item_shop_scroll_bar_hide();
      for (const s32 panel : kItemPanels) member_change_panel_close(panel);
      flags().item_labels_shown = 0;
      menu_load_or_release_data_set(kDataSetItems + kReleaseOffset);
      heap_free(s.item_label_block);
      return;
    case kCommandEquipment:
      menu_equip_screen_close();
      flags().equip_shown = 0;
      flags().equip_list_shown = 0;
      // Runs one frame with both shown bytes clear, so the drawing has let go of the blocks before
      // they are freed.
      menu_run_frame();
      heap_free(s.equip_block);
      heap_free(s.equip_list_block);
      return;
    case kCommandStatus:
      hide_detail_page();
      menu_row_labels_hide();
      // Status shares the gear command's release. Equipment must not, since its flow has already
      // released the data set.
      menu_gear_command_close();
      return;
  }
}

void final_reset() {
  MenuState& s = state();
  menu_member_marks_hide();
  MenuScreenImages& images = folded<MenuScreenImages>(s.screen_images);
  images.dim_request = 0;
  // Marks dimming as last applied while the request is 0; the mismatch makes the list drawer
  // restore both lists.
  images.dim_state = 1;
  MenuFlagBlock& f = flags();
  f.highlight_sprite_shown = 1;
  f.highlight_shown = 1;
  s.command_cursor_shown = 255;
  f.choice_window_shown = 0;
  at<u8>(kSoftResetEnabled) = 1;
}

}  // namespace

extern "C" {

s32 menu_top_command_run(s32 delta) {
  at<u8>(kInsideCommand) = 1;
  // Read once, before the flow can move the cursor, so clean_up gets the command that ran. The sum
  // is unsigned, but a negative delta still works: -1 with cursor 3 gives 2.
  const u32 command = static_cast<u32>(delta) + state().command_cursor;
  const Outcome outcome = run_flow(command);
  return_to_main_view(outcome.back_to_main_view);
  clean_up(command);
  final_reset();
  return outcome.result;
}

// Clear the shown bytes of these blocks first, as clean_up does through hide_detail_page, or a
// later frame would draw from freed memory. The pointers keep their old values, so a second call
// would free the blocks twice.
void menu_gear_command_close() {
  MenuState& s = state();
  heap_free(s.page_block);
  heap_free(s.equip_block);
  heap_free(s.equip_list_block);
  menu_load_or_release_data_set(kDataSetEquipment + kReleaseOffset);
}

}  // extern "C"
