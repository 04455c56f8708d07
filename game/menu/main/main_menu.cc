// The main menu program: the set-up every screen shares (blocks, cursor, party slots,
// resources, labels, the card state and the save title), then the field's main menu, the title
// load menu or the save prompt, each ended by the menu's shut-down.
#include "dialogue/dialogue.h"
#include "gear_shop/gear_shop.h"
#include "item_shop/item_shop.h"
#include "member_change/member_change.h"
#include "menu/main/main.h"
#include "menu/menu.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/system.h"

namespace {

using namespace menu;
using namespace menu::main;

constexpr u32 kMarkerBlockBytes = 332;
constexpr u32 kLabelImageBytes = 910;
constexpr u32 kPanelBytes = sizeof(MenuPanel), kPanelGrowBytes = sizeof(MenuPanelGrow);
constexpr u32 kMembers = 16;
// One bit for each of the eleven characters.
constexpr u16 kMemberMask = 0x7FF;
constexpr u8 kLastCharacterEntry = 15;  // party entries above it (but 255) count as empty
constexpr u32 kGearNameBase = 11;
constexpr u8 kCardPollTicks = 60;

// The main menu's seven entries, the title load menu's three.
constexpr u8 kFieldEntries = 7, kTitleLoadEntries = 3;
// One more than the field menu's seven entries, since labels are rendered in pairs.
constexpr s32 kCommandLabels = 8;
constexpr s32 kFieldCommandSteps = 8, kTitleLoadCommandSteps = 4;
constexpr u8 kGearEntry = 2;
constexpr s32 kPlayTimePanel = 1;
constexpr s32 kIdleFrames = 601;
constexpr u16 kIdleDisc = 1;
// The frame's events the command windows act on.
constexpr u8 kEventPrevious = kActionDown, kEventNext = kActionUp;
constexpr u8 kEventConfirm = kActionCircle, kEventCancel = kActionCross;

// The save title text: file 1 of directory (16, 1), line `vars` [0], 30 bytes kept.
constexpr u32 kSaveTitleSub = 1;
constexpr s32 kSaveTitleFile = 1;
constexpr u32 kSaveTitleText = 20476, kSaveTitleBytes = 30;
constexpr u8 kLineEnd = 10, kTwoByteMark = 0x80;
// The card and file state the yes/no choice and the file screen read.
constexpr u32 kPortListed = 20360, kPortBytes = 20362, kPortChosen = 20364;
constexpr u32 kFileEntries = 32, kFileEntryBytes = 92, kFileEntryFlag = 88;
constexpr u32 kFileSlots = 20398;
// The save prompt's two questions; the disc index it asks for afterwards.
constexpr s32 kSaveQuestion = 125, kSaveAgainQuestion = 128;
constexpr s32 kAskOnce = 255, kDefaultAnswer = 1;

// Usable only once alloc_blocks has made the card state, which it does for the three main menu
// screens and no others.
u8& card_byte(u32 offset) { return folded<u8>(state().card_state + offset); }
GameData& data() { return at<GameData>(mode::kGameData); }
// A character's gear; read by address, since entries 11 to 15 reach past the characters.
u8 gear_of(u8 id) {
  return at<u8>(mode::kGameData + __builtin_offsetof(GameData, characters) +
                sizeof(CharacterRecord) * id + __builtin_offsetof(CharacterRecord, gearId));
}

void alloc_blocks() {
  MenuState& s = state();
  member_change_alloc_or_free_flags(1);
  member_change_alloc_or_free_screen_images(1);
  member_change_alloc_or_free_sprite_lists(1);
  member_change_alloc_or_free_table_directory(1);
  member_change_alloc_or_free_prims(1);
  // Zeroed, so no marker counts as shown before it has been laid out.
  s.marker_block = alloc_zeroed(kMarkerBlockBytes);
  // The field's menu needs its own blocks besides the card state; the title load menu and the save
  // prompt take the card state alone.
  if (screen() == kMainMenu) {
    member_change_alloc_or_free_card_state(1);
    menu_alloc_or_free_field_menu_block(1);
    menu_alloc_or_free_field_menu2_block(1);
    menu_alloc_or_free_field_blocks(1);
  } else if (screen() == kMainMenuToField || screen() == kMainMenuDisc) {
    member_change_alloc_or_free_card_state(1);
  }
}

// Members both joined and available; the party slots they fill, and which have a gear.
void find_party() {
  MenuState& s = state();
  MenuFlagBlock& f = flags();
  const GameData& g = data();
  // A character must have both bits: joined 0x0007 with available 0x0805 leaves 0x0005, so
  // characters 0 and 2 remain.
  const u16 mask = g.joined & g.available & kMemberMask;
  // Sixteen entries, because find_party indexes the array with party ids up to
  // kLastCharacterEntry.
  for (u32 i = 0; i < kMembers; i++) {
    s.member_available[i] = (at<u16>(kBitMasks + 2 * i) & mask) != 0 ? 1 : 0;
  }
  for (u32 i = 0; i < kPartySlots; i++) {
    f.slot_has_gear[i] = 0;
    const u8 id = g.party[i];
    // The range test comes first so that an empty entry of 255 never indexes member_available.
    if (id <= kLastCharacterEntry && s.member_available[id] == 1) {
      f.party_slot_ids[i] = id;
      // Adds to the count, so set_up clears party_member_count before the call.
      s.party_member_count += 1;
      if (gear_of(id) != kEmptySlot) {
        f.slot_has_gear[i] = 1;
        s.gear_member_count += 1;
      }
    } else {
      f.party_slot_ids[i] = kEmptySlot;
    }
  }
  // Selects the first filled slot; with an empty party member_slot keeps its value.
  for (u32 i = 0; i < kPartySlots; i++) {
    if (f.party_slot_ids[i] != kEmptySlot) {
      s.member_slot = static_cast<u8>(i);
      break;
    }
  }
}

void clear_card_state() {
  card_byte(kPortListed) = 0;
  card_byte(kPortListed + 1) = 0;
  card_byte(kPortBytes) = 0;
  card_byte(kPortBytes + 1) = 0;
  card_byte(kPortChosen) = 255;
  card_byte(kPortChosen + 1) = 255;
  card_byte(card::kPollMode) = 0;
  for (u32 k = 0; k < kFileEntries; k++) {
    // Entries are 92 bytes apart with the flag at byte 88, so entry 1 has its flag at 180.
    card_byte(kFileEntryFlag + kFileEntryBytes * k) = 0;
    card_byte(kFileSlots + k) = 255;
  }
}

// Line `line` of the text, whose first `size` bytes are loaded: its start, or `size` when the
// text ends before it.
u32 line_start(u32 text, u32 size, u32 line) {
  u32 p = 0;
  for (u32 n = 0; n < line && p < size;) {
    const u8 b = at<u8>(text + p);
    p += (b & kTwoByteMark) != 0 ? 2 : 1;
    if (b == kLineEnd) n++;
    qel_loop_poll();
  }
  return p;
}

// The title the file screen appends to a save: 30 bytes from the line's start, whatever they
// hold, but never past the loaded text.
void copy_save_title() {
  // Game variable 0 picks the line of the title text.
  const u32 line = data().vars[0];
  // File numbers are looked up in the selected directory, so this must come before the size and
  // the read. The menu's own directory is selected again at the end.
  cd_select_directory(kMenuGroup, kSaveTitleSub);
  const u32 size = static_cast<u32>(cd_get_aligned_file_size(kSaveTitleFile));
  const u32 text = heap_alloc(size, heap::kFromTop);
  cd_read_file(kSaveTitleFile, text, 0, 128);
  // The read must be finished before line_start looks at the text.
  cd_sync_reads(0);
  const u32 start = line_start(text, size, line);
  for (u32 k = 0; k < kSaveTitleBytes; k++) {
    const u32 p = start + k;
    // Past the loaded text the title is filled with zeros: a line that starts 10 bytes before the
    // end gives 10 bytes of text and 20 zeros.
    card_byte(kSaveTitleText + k) = p < size ? at<u8>(text + p) : 0;
  }
  // The terminator sits after the 30 bytes, so the title takes 31 bytes of the card state.
  card_byte(kSaveTitleText + kSaveTitleBytes) = 0;
  cd_select_directory(kMenuGroup, 0);
  heap_free(text);
}

// The order matters: the blocks come first because later steps write into them, and the resources
// and the label image must be there before the labels are rendered.
void set_up() {
  MenuState& s = state();
  alloc_blocks();
  MenuScreenImages& images = folded<MenuScreenImages>(s.screen_images);
  images.background = {704, 256, 320, 224};
  MenuHighlight& highlight = folded<MenuHighlight>(s.highlight_block);
  highlight.width = kHighlightWidth;
  // The saved cursor is used only by the field's main menu with parameter 0. Otherwise entry 1 is
  // chosen, which is the save command for the save prompt and the load command for the title load
  // menu.
  s.command_cursor =
      screen() != kMainMenu || screen_parameter() != 0 ? 1 : at<u8>(mode::kMenuStateSavedCursor);
  // Matches no entry, so the first redraw_cursor call draws the selection.
  s.command_cursor_shown = 255;
  s.card_poll_timer = kCardPollTicks;
  s.card_port_flags[0] = s.card_port_flags[1] = 0;
  s.party_member_count = 0;
  find_party();
  menu_load_resources();
  member_change_reset_buffer_index();
  text_load_palette(0, 465);
  s.start_labels[0].image = heap_alloc(kLabelImageBytes, heap::kFirstFit);
  menu_label_render_pairs(address_of(s.start_labels), kCommandLabelIds, 0, 4);
  member_change_upload_label_palette();
  member_change_init_highlight_and_fade_prims();
  member_change_read_sheet_entries();
  // The same three screens for which alloc_blocks made the card state that both calls write to.
  if (screen() == kMainMenu || screen() == kMainMenuToField || screen() == kMainMenuDisc) {
    if (screen() == kMainMenuToField) highlight.width = kTitleLoadHighlightWidth;
    clear_card_state();
    copy_save_title();
    s.file_anim_step = s.file_anim_frame = s.file_anim_level = 0;
    s.file_screen_flag = s.file_anim_flag = 0;
  }
  s.screen_running = 1;
  s.sounds_on = 1;
}

// The command window's words hidden and its highlight off before a command runs.
void before_command() {
  // Also used by the title load menu; the label clearing covers all eight labels, whichever menu
  // is open.
  folded<MenuScreenImages>(state().screen_images).dim_request = 1;
  member_change_highlight_hide();
  gear_shop_label_clear_shown(kCommandLabels, address_of(flags().command_labels_shown));
}

void redraw_cursor(s32 entries, u32 images, u32 x_offsets) {
  MenuState& s = state();
  // Window and label are laid out only when the cursor has moved, so whoever hides them and wants
  // them back must make command_cursor_shown differ.
  if (s.command_cursor == s.command_cursor_shown) return;
  menu_command_window_set_cursor(entries, s.command_cursor, images);
  // Layout mode 0 hides the other labels, which leaves only the selected command's word.
  menu_label_place(kCommandLabels, address_of(s.command_labels), x_offsets,
                   address_of(flags().command_labels_shown), s.command_cursor, 0, 0);
  s.command_cursor_shown = s.command_cursor;
}

// One step of a cursor over `entries`, wrapping at both ends.
u8 previous(u8 cursor, u8 entries) { return cursor == 0 ? entries - 1 : cursor - 1; }
// With seven entries, 6 goes on to 0; previous takes 0 back to 6.
u8 next(u8 cursor, u8 entries) { return cursor + 1 > entries - 1 ? 0 : cursor + 1; }

void run_main_menu() {
  MenuState& s = state();
  for (u32 i = 0; i < 2; i++) {
    // The blocks must exist before item_shop_panel_init is called for the same index.
    s.panel_blocks[i] = alloc_zeroed(kPanelBytes);
    s.panel_grow_records[i] = alloc_zeroed(kPanelGrowBytes);
    item_shop_panel_init(static_cast<s32>(i));
  }
  menu_play_sound(94);
  for (u32 i = 0; i < kPartySlots; i++) {
    const u8 id = flags().party_slot_ids[i];
    if (id == kEmptySlot) continue;
    const u32 gear = gear_of(id);
    // Each slot has one image for the member and one for the gear, six further on: slot 1 uses
    // images 2 and 8.
    menu_name_image_render(id, static_cast<s32>(2 * i));
    // A missing gear keeps kEmptySlot instead of being shifted into the range of names; gear 3
    // becomes name 14.
    const u32 gear_name = gear == kEmptySlot ? kEmptySlot : gear + kGearNameBase;
    menu_name_image_render(static_cast<s32>(gear_name), static_cast<s32>(2 * i + 6));
  }
  menu_command_window_open(kFieldCommandSteps, kFieldCommandImages);
  menu_field_blocks_slide(1);
  menu_panel_open(kPlayTimePanel, 204, 198, 80, 16, 0, 0, 0);
  // The digits are laid out before the flag lets the window be shown.
  menu_play_time_window_layout_digits();
  flags().play_time_shown = 1;
  for (bool leave = false; !leave;) {
    menu_run_frame();
    switch (s.input_event) {
      // Down lowers the index and up raises it, so down on entry 0 wraps to entry 6.
      case kEventPrevious:
        s.command_cursor = previous(s.command_cursor, kFieldEntries);
        break;
      case kEventNext:
        s.command_cursor = next(s.command_cursor, kFieldEntries);
        break;
      case kEventCancel:
        leave = true;
        break;
      case kEventConfirm:
        // With no gear in the party the command is refused with a sound. The break leaves only the
        // switch, so the menu carries on.
        if (s.command_cursor == kGearEntry && s.gear_member_count == 0) {
          menu_play_sound(kSoundRefused);
          break;
        }
        before_command();
        // With delta 0 the cursor is the command's index itself. A result of 0 means the menu must
        // close.
        if (menu_top_command_run(0) == 0) leave = true;
        break;
    }
    redraw_cursor(kFieldEntries, kFieldCommandImages, kFieldCommandLabelXOffsets);
  }
  menu_shut_down();
}

void run_title_load_menu() {
  MenuState& s = state();
  // A reference to the global, so a result stored while a command runs is what the tests after the
  // loop see.
  u8& result = at<u8>(game_globals::mode_result_code);
  result = kResultNewGame;
  menu_command_window_open(kTitleLoadCommandSteps, kTitleLoadCommandImages);
  // Renders the title load menu's words into the command labels, which redraw_cursor then places,
  // so it has to come before the loop.
  menu_label_render_table(kCommandLabels, address_of(s.command_labels), kTitleLoadLabelIds);
  s.frame_counter = 0;
  // Runs until a command returns 0 or the idle limit is reached. Cancel has no case here and does
  // nothing.
  for (s32 last = 1; last != 0;) {
    menu_run_frame();
    switch (s.input_event) {
      case kEventNext:
        s.command_cursor = next(s.command_cursor, kTitleLoadEntries);
        s.frame_counter = 0;
        break;
      case kEventPrevious:
        s.command_cursor = previous(s.command_cursor, kTitleLoadEntries);
        s.frame_counter = 0;
        break;
      case kEventConfirm:
        before_command();
        // set_up widened the highlight for this menu; the command gets the usual width back.
        folded<MenuHighlight>(s.highlight_block).width = kHighlightWidth;
        // Cursor 0 to 2 becomes command 7 to 9: sound mode, load and new game.
        last = menu_top_command_run(kTitleLoadDelta);
        at<u8>(kSoftResetEnabled) = 0;
        // Time spent inside a command does not count as idle; cursor moves restart the count too.
        s.frame_counter = 0;
        break;
    }
    redraw_cursor(kTitleLoadEntries, kTitleLoadCommandImages, kTitleLoadLabelXOffsets);
    // The timeout applies only while the disc number is 1. The break is outside the switch, so it
    // ends the loop.
    if (cd_get_disc_number() == kIdleDisc && s.frame_counter >= kIdleFrames) {
      result = kResultIdle;
      break;
    }
  }
  gear_shop_label_clear_shown(kCommandLabels, address_of(flags().command_labels_shown));
  MenuFlagBlock& f = flags();
  f.command_window_shown = 0;
  f.highlight_sprite_shown = 0;
  f.highlight_shown = 0;
  // A new game asks for disc 0 and a loaded game for the disc named in its own variables; the idle
  // result asks for none.
  if (result == kResultNewGame) {
    menu_cd_ask_for_disc(0);
  } else if (result == kResultLoaded) {
    menu_cd_ask_for_disc(static_cast<u8>(data().vars[kVarsDiscAfterLoad]));
  }
  menu_shut_down();
}

// Runs the command under the cursor, which set_up put on entry 1, the save command. Both flags are
// raised only around that run and must be cleared after it.
void save() {
  at<u8>(kSaveForNextDisc) = 1;
  at<u8>(kSaveCommandStaysOpen) = 1;
  menu_top_command_run(0);
  at<u8>(kSaveForNextDisc) = 0;
  at<u8>(kSaveCommandStaysOpen) = 0;
}

void run_save_prompt() {
  MenuState& s = state();
  // This value is handed to menu_cd_ask_for_disc at the end, so the prompt asks for disc 1 whether
  // or not a save was made.
  screen_parameter() = 1;
  at<u8>(kInsideCommand) = 0;
  // The questions wait until the zoom has run down to 0, with a frame run for each step.
  menu_view_start_zoom_in();
  while (s.view_zoom != 0) menu_run_frame();
  menu_markers_layout(0);
  const s32 first = menu_notice_ask_yes_no(kSaveQuestion, kAskOnce, kDefaultAnswer);
  // Answer 0 saves at once, unless the question was cancelled; anything else leads to the second
  // question.
  if (first == 0 && at<u8>(kYesNoCancelled) == 0) {
    menu_markers_hide();
    save();
  } else {
    const s32 second = menu_notice_ask_yes_no(kSaveAgainQuestion, kAskOnce, kDefaultAnswer);
    menu_markers_hide();
    // Only answer 0 saves here. Any other answer goes on to the disc request without a save.
    if (second == 0) save();
  }
  // Both paths meet here, so the highlight is turned off whether or not the save command ran.
  MenuFlagBlock& f = flags();
  f.highlight_sprite_shown = 0;
  f.highlight_shown = 0;
  menu_cd_ask_for_disc(screen_parameter());
  menu_shut_down();
}

}  // namespace

extern "C" {

// The set-up runs for whatever screen is asked for, and then one program takes over. Each of the
// three ends with its own menu_shut_down, so the cases return; a break would shut the menu down
// twice.
void menu_main() {
  set_up();
  switch (screen()) {
    case kMainMenu:
      run_main_menu();
      return;
    case kMainMenuToField:
      run_title_load_menu();
      return;
    case kMainMenuDisc:
      run_save_prompt();
      return;
  }
  // Reached only for a screen with no program here: what set_up made still has to be shut down.
  menu_shut_down();
}

}  // extern "C"
