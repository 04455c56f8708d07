// The menu main test module's doubles: every routine the main menu program and the top command
// loop call outside themselves, each logging its arguments and answering from a cell the test
// sets. The heap is a bump allocator whose blocks the block allocators fill in MenuState; a
// frame hands out the next scripted event and stops the game once they run out; the file
// screen, the yes/no question and the disc number answer from their cells.
#include "dialogue/dialogue.h"
#include "gear_shop/gear_shop.h"
#include "item_shop/item_shop.h"
#include "member_change/member_change.h"
#include "menu/arts/arts.h"
#include "menu/equip/equip.h"
#include "menu/items/items.h"
#include "menu/main/main.h"
#include "menu/menu.h"
#include "menu_main_entries.h"
#include "mode/mode.h"
#include "runtime/imports.h"
#include "runtime/not_yet_built.h"
#include "system/cd.h"
#include "system/clib.h"
#include "system/gpu.h"
#include "system/system.h"
#include "tests/shared/module/call_log_append.h"

using namespace menu_main_test;

namespace {

// Each record has a fixed shape of a tag and four words. Arguments a caller leaves out are logged
// as 0, so a logged 0 can mean either a real zero or no argument.
void log_call(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0) {
  append_call(kCalls, kCallCapacity, {tag, a, b, c, d});
}
// Signed arguments keep their bit pattern in the log: -1 is recorded as 0xFFFFFFFF, and a test has
// to compare against that.
u32 w(s32 v) { return static_cast<u32>(v); }
MenuState& st() { return menu::state(); }

// Goes through heap_alloc, so each block also leaves a kCallHeapAlloc record. The bytes are then
// cleared, because the bump cursor hands out memory as it finds it.
u32 zeroed(u32 size) {
  const u32 block = heap_alloc(size, 0);
  libc_memset(block, static_cast<s32>(size));
  return block;
}
// A block allocator: allocate fills the pointer, 0 frees it.
void alloc_or_free(u32 tag, u32& pointer, u32 size, s32 allocate) {
  // Logged before the heap is touched, so the log shows the allocator's tag first and the
  // heap_alloc or heap_free record it caused right after.
  log_call(tag, w(allocate));
  if (allocate != 0) {
    pointer = zeroed(size);
  } else {
    heap_free(pointer);
  }
}

}  // namespace

extern "C" {

// Heap.
u32 heap_alloc(u32 size, s32 policy) {
  // A reference into the test's cell, so the addition below is stored there and carries over to
  // the next call.
  u32& next = at<u32>(kHeapNext);
  const u32 block = next;
  // Rounds the size up to a multiple of 8 so that blocks stay 8-aligned if the cursor started so:
  // 13 becomes 20 & ~7 = 16, and 16 stays 16. A size of 0 leaves the cursor in place, and the next
  // block then gets the same address.
  next += (size + 7) & ~7u;
  // The size is logged as requested, before rounding, along with the address, which lets a test
  // pair this record with a later heap_free.
  log_call(kCallHeapAlloc, size, w(policy), block);
  return block;
}
// Only records the address. The cursor does not move back, so the block's contents stay readable
// after the free.
void heap_free(u32 block) { log_call(kCallHeapFree, block); }

// The commands' flows and their screens.
s32 menu_file_screen_run(s32 mode, s32 stays_open) {
  // The next-disc flag is sampled at the moment of the call, which shows whether the caller set it
  // before opening the screen.
  log_call(kCallFileScreen, w(mode), w(stays_open), at<u8>(menu::main::kSaveForNextDisc));
  return at<s32>(kFileScreenResult);
}
void menu_file_info_clear() { log_call(kCallFileInfoClear); }
void menu_gear_command_run() { log_call(kCallGearCommand); }
void menu_status_command_run() { log_call(kCallStatusCommand); }
void menu_sound_mode_command_run() { log_call(kCallSoundModeCommand); }
void menu_arts_screen_run(s32 member, s32 opening, s32 kind) {
  log_call(kCallArtsRun, w(member), w(opening), w(kind));
}
void menu_arts_screen_close(s32 kind) { log_call(kCallArtsClose, w(kind)); }
void menu_item_command_run() { log_call(kCallItemCommand); }
void menu_equip_screen_run(s32 member, s32 zoom, s32 gear_mode) {
  // The equip block's pointer is read at the call, so the log shows what it held when the screen
  // was started.
  log_call(kCallEquipRun, w(member), w(zoom), w(gear_mode), st().equip_block);
}
void menu_equip_screen_close() { log_call(kCallEquipClose); }
void mode_load_initial_game_data() { log_call(kCallNewGameData); }
void menu_load_or_release_data_set(s32 set) { log_call(kCallDataSet, w(set)); }

// Widgets and the view.
void menu_play_sound(s32 sound) { log_call(kCallPlaySound, w(sound), st().view_zoom); }
void menu_field_blocks_slide(s32 direction) { log_call(kCallBlocksSlide, w(direction)); }
void menu_label_render_table(s32 count, u32 labels, u32 ids) {
  log_call(kCallLabelRenderTable, w(count), labels, ids);
}
void menu_label_render_pairs(u32 labels, u32 ids, s32 row, s32 count) {
  log_call(kCallLabelRenderPairs, labels, ids, w(row), w(count));
}
void menu_label_place(s32 count, u32 labels, u32 x_offsets, u32 shown, s32 index, s32, s32) {
  // A record has room for four argument words, so the index shares the last one with shown, in its
  // top byte. The two are ORed: a shown word of 0x80012340 with index 2 is logged as 0x82012340.
  // The two unnamed parameters are not recorded.
  log_call(kCallLabelPlace, w(count), labels, x_offsets, shown | w(index) << 24);
}
void menu_row_labels_hide() { log_call(kCallRowLabelsHide); }
void menu_member_marks_hide() { log_call(kCallMarksHide); }
void item_shop_scroll_bar_hide() { log_call(kCallScrollBarHide); }
void item_shop_panel_init(s32 index) { log_call(kCallPanelInit, w(index)); }
void member_change_panel_close(s32 index) { log_call(kCallPanelClose, w(index)); }
void menu_panel_open(s32 index, s32 x, s32 y, s32 width, s32 height, s32 grow, s32 in_view,
                     s32 has_tab) {
  // Eight arguments are packed into four words. Position and size take 16 bits per value, so x 120
  // and y 80 give 0x00500078; this reads back cleanly only for values from 0 to 65535. The last
  // word holds grow in bits 0 to 7, in_view in bits 8 to 15 and has_tab from bit 16.
  log_call(kCallPanelOpen, w(index), w(x) | w(y) << 16, w(width) | w(height) << 16,
           w(grow) | w(in_view) << 8 | w(has_tab) << 16);
}
void menu_name_image_render(s32 name, s32 slot) { log_call(kCallNameImage, w(name), w(slot)); }
void menu_command_window_open(s32 steps, u32 images) {
  log_call(kCallCommandWindowOpen, w(steps), images);
}
void menu_command_window_set_cursor(s32 count, s32 cursor, u32 images) {
  log_call(kCallCommandWindowCursor, w(count), w(cursor), images);
}
void menu_play_time_window_layout_digits() { log_call(kCallPlayTimeDigits); }
void member_change_highlight_hide() {
  log_call(kCallHighlightHide);
  // The double also clears both highlight flags, so code that reads them after this call sees the
  // highlight as hidden.
  menu::flags().highlight_shown = 0;
  menu::flags().highlight_sprite_shown = 0;
}
void gear_shop_label_clear_shown(s32 count, u32 shown) {
  log_call(kCallLabelClearShown, w(count), shown);
}
void menu_view_start_zoom_in() {
  log_call(kCallZoomIn);
  // Leaves the zoom pending in the state; the next menu_run_frame turns it into kZoomStill.
  st().view_zoom = menu::kStartZoomIn;
}
void menu_markers_layout(s32 mode) { log_call(kCallMarkersLayout, w(mode)); }
void menu_markers_hide() { log_call(kCallMarkersHide); }
s32 menu_notice_ask_yes_no(s32 first, s32 second, s32 mode) {
  // Answers are byte pairs, the reply and then the cancelled flag, taken in order through a
  // running count. The third question (n = 2) reads bytes 4 and 5.
  const u32 n = at<u32>(kAnswerCount);
  at<u32>(kAnswerCount) = n + 1;
  const u32 answer = at<u8>(kAnswers + 2 * n);
  // The cancelled flag reaches the caller through this global, beside the return value, so it has
  // to be written before returning.
  at<u8>(menu::kYesNoCancelled) = at<u8>(kAnswers + 2 * n + 1);
  log_call(kCallAskYesNo, w(first), w(second), w(mode), answer);
  return static_cast<s32>(answer);
}
void menu_cd_ask_for_disc(s32 index) { log_call(kCallAskForDisc, w(index)); }
void menu_shut_down() {
  // Records the cursor, the screen parameter and the running flag as they stand on entry to the
  // shut-down.
  log_call(kCallShutDown, st().command_cursor, menu::screen_parameter(), st().screen_running);
}

// One frame: the next scripted event; a zoom-in started ends in it.
void menu_run_frame() {
  MenuState& s = st();
  const u32 next = at<u32>(kEventNext);
  // Stops at the end of the script or of the event array, whichever comes first. Without this, a
  // menu loop still waiting for input would read past the scripted events.
  if (next >= at<u32>(kEventCount) || next >= kEventCapacity) {
    qel_missing(kEventsRanOut);
    __builtin_trap();
  }
  at<u32>(kEventNext) = next + 1;
  s.input_event = at<u8>(kEvents + next);
  s.frame_counter += 1;
  // Done before the logging, so the record of this frame already shows kZoomStill, and a caller
  // looping until the zoom ends leaves after one frame.
  if (s.view_zoom == menu::kStartZoomIn) s.view_zoom = menu::kZoomStill;
  log_call(kCallRunFrame, s.input_event, s.view_zoom, at<u8>(menu::kSoftResetEnabled));
}

// The drawing queue, the vertical blank and the CD callbacks.
s32 _sync() {
  log_call(kCallSync);
  return 0;
}
s32 VSync(s32 mode) {
  log_call(kCallVSync, w(mode));
  return 0;
}
void EnterCriticalSection() { log_call(kCallEnterCritical); }
void ExitCriticalSection() { log_call(kCallExitCritical); }
u32 CdSyncCallback(u32 routine) {
  // The routine is recorded but not installed or called. The 0 returned stands for no previous
  // callback.
  log_call(kCallCdSyncCallback, routine);
  return 0;
}
u32 CdReadyCallback(u32 routine) {
  log_call(kCallCdReadyCallback, routine);
  return 0;
}
u32 CdReadCallback(u32 routine) {
  log_call(kCallCdReadCallback, routine);
  return 0;
}

// The set-up's blocks.
void member_change_alloc_or_free_flags(s32 a) {
  alloc_or_free(kCallAllocFlags, st().flag_block, sizeof(MenuFlagBlock), a);
}
void member_change_alloc_or_free_screen_images(s32 a) {
  alloc_or_free(kCallAllocScreenImages, st().screen_images, sizeof(MenuScreenImages), a);
}
void member_change_alloc_or_free_sprite_lists(s32 a) {
  alloc_or_free(kCallAllocSpriteLists, st().sprite_lists, sizeof(MenuSpriteLists), a);
}
void member_change_alloc_or_free_table_directory(s32 a) {
  alloc_or_free(kCallAllocTableDirectory, st().table_directory, sizeof(MenuTableDirectory), a);
}
void member_change_alloc_or_free_prims(s32 a) {
  alloc_or_free(kCallAllocPrims, st().highlight_block, sizeof(MenuHighlight), a);
}
void member_change_alloc_or_free_card_state(s32 a) {
  alloc_or_free(kCallAllocCardState, st().card_state, 20532, a);
}
void menu_alloc_or_free_field_menu_block(s32 a) {
  alloc_or_free(kCallAllocFieldMenu, st().field_menu_block, sizeof(MenuGoldBlock), a);
}
void menu_alloc_or_free_field_menu2_block(s32 a) {
  alloc_or_free(kCallAllocFieldMenu2, st().field_menu2_block, sizeof(MenuPlayTimeWindow), a);
}
void menu_alloc_or_free_field_blocks(s32 a) {
  log_call(kCallAllocFieldBlocks, w(a));
  // Each entry of field_blocks gets its own zeroed block, so the log holds one heap record per
  // entry after the tag.
  for (u32& block : st().field_blocks) block = zeroed(sizeof(MenuFieldBlock));
}

// The set-up's resources, palettes and labels.
void menu_load_resources() {
  const MenuFlagBlock& f = menu::flags();
  // The party slot ids are logged as they are now, so a test can check that they were filled in
  // before the resources were loaded.
  log_call(kCallLoadResources, f.party_slot_ids[0], f.party_slot_ids[1], f.party_slot_ids[2]);
}
void member_change_reset_buffer_index() { log_call(kCallResetBufferIndex); }
void text_load_palette(s32 x, s32 y) { log_call(kCallTextPalette, w(x), w(y)); }
void member_change_upload_label_palette() { log_call(kCallUploadLabelPalette); }
void member_change_init_highlight_and_fade_prims() { log_call(kCallInitHighlight); }
void member_change_read_sheet_entries() { log_call(kCallReadSheetEntries); }

// The disc: the save title file from its cell.
void cd_select_directory(u32 group, u32 sub) { log_call(kCallSelectDirectory, group, sub); }
// The file number is ignored and the query is not logged; the size comes from the same cell
// cd_read_file uses for its copy, so the two agree.
s32 cd_get_aligned_file_size(s32) { return at<s32>(kTitleTextSize); }
void cd_read_file(s32 file, u32 destination, s32 next, s32 flags) {
  log_call(kCallReadFile, w(file), destination, w(next), w(flags));
  // The whole text is in place when this returns, before cd_sync_reads is called. The file number
  // affects only the log, not what is copied.
  libc_memcpy(destination, kTitleText, at<s32>(kTitleTextSize));
}
s32 cd_sync_reads(s32 mode) {
  log_call(kCallSyncReads, w(mode));
  return 0;
}
u16 cd_get_disc_number() { return at<u16>(kDiscNumber); }

}  // extern "C"
