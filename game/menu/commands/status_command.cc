// Command 6, the character page: a party member's detail page beside a window of three entries,
// the member's equipment screen, arts screen and deathblow list; events 9 and 10 switch among the
// occupied party slots, rebuilding the page but keeping the entry under the cursor.
#include "member_change/member_change.h"
#include "menu/arts/arts.h"
#include "menu/commands/commands.h"
#include "menu/detail/detail.h"
#include "menu/equip/equip.h"
#include "runtime/runtime.h"

namespace {

using namespace menu;
using namespace menu::commands;

constexpr u8 kFirstCursor = 2;
constexpr u32 kEntryWords = 3;
// Offsets from the highlight's table position to the word: 22 to the right and 34 up, so a
// highlight at y 100 puts the word's top at 66.
constexpr s32 kWordGap = 22, kWordRise = 34;
constexpr s32 kHighlightRows = 7;
constexpr u8 kNoDeathblowsA = 7, kNoDeathblowsB = 8;
// Marks shown_slot as having no page yet. It must differ from the slot set-up picks, or the first
// pass would skip building the page and opening the window.
constexpr s32 kNotBuilt = 243;

enum Entry : u8 { kEquipment = 0, kArts = 1, kDeathblowList = 2 };

// The word of row r as a flat rectangle on this frame's copy.
void place_row_word(u32 r) {
  MenuState& s = state();
  // The cursor wraps at choice_count, not at kEntryWords, so this check keeps a larger row from
  // indexing past the three words.
  if (r >= kEntryWords) return;
  MenuLabel& l = s.row_labels[r];
  const s32 left = folded<s32>(kChoiceHighlightXTable + 4 * r) +
                   folded<s32>(kChoiceLabelXOffsets + 4 * r) + kWordGap;
  const s32 top = folded<s32>(kChoiceHighlightYTable + 4 * r) - kWordRise;
  set_line_corners(l.quads[layout_copy()], left, top, l.width);
  l.buffer = layout_copy();
  flags().row_labels_shown[r] = 1;
}

// Clears the flags that restore_page sets again. The choice window's own flag is left alone,
// because only the equipment entry hides the window.
void hide_page_words() {
  member_change_highlight_hide();
  menu_row_labels_hide();
  MenuFlagBlock& f = flags();
  f.detail_page_shown = 0;
  f.equip_shown = 0;
  f.equip_list_shown = 0;
}

void restore_page(u8 r) {
  MenuState& s = state();
  MenuFlagBlock& f = flags();
  menu_party_labels_show(1);
  f.detail_page_shown = 1;
  f.equip_shown = 1;
  f.equip_list_shown = 1;
  menu_highlight_place(r + kHighlightRows);
  f.highlight_sprite_shown = 1;
  // 255 equals no real cursor row, so the next status_pass hides the party labels and places the
  // cursor's word again.
  s.choice_cursor_shown = 255;
  menu_member_marks_show(0, 0);
}

void run_entry(s32 slot) {
  MenuState& s = state();
  // Kept in a local so that restore_page highlights the entry that was picked, whatever the nested
  // screen does to the shared cursor.
  const u8 r = s.choice_cursor;
  hide_page_words();
  switch (r) {
    case kEquipment:
      flags().choice_window_shown = 0;
      menu_equip_screen_run(slot, 0, 0);
      menu_equip_screen_close();
      // Panel and labels are built again for the same slot before the window returns, so the page
      // does not come back with the layout from before the equipment screen. The last argument is
      // 0 here and 1 in the gear command.
      menu_equip_panel_build(0, 0, 0);
      menu_equip_labels_layout_parts(slot, 0, 0, 0);
      flags().choice_window_shown = 1;
      break;
    case kArts:
      menu_arts_screen_run(slot, 0, 0);
      menu_arts_screen_close(0);
      break;
    case kDeathblowList: {
      const u8 c = flags().party_slot_ids[slot];
      // Characters 7 and 8 get the refusal sound instead of a list; the page is still restored
      // afterwards.
      if (c == kNoDeathblowsA || c == kNoDeathblowsB) {
        menu_play_sound(kSoundRefused);
      } else {
        run_deathblow_list(slot);
      }
      break;
    }
    default:
      break;
  }
  restore_page(r);
}

void move_cursor(s32 step) {
  MenuState& s = state();
  const u8 rows = s.choice_count;
  // Without rows, a step back from 0 would store 0 - 1 as 255, the value that means no cursor is
  // shown. With three rows, 0 steps back to 2 and 2 steps on to 0.
  if (rows == 0) return;
  if (step < 0) {
    s.choice_cursor = static_cast<u8>(s.choice_cursor == 0 ? rows - 1 : s.choice_cursor - 1);
  } else {
    s.choice_cursor = static_cast<u8>(s.choice_cursor + 1 >= rows ? 0 : s.choice_cursor + 1);
  }
}

}  // namespace

namespace menu::commands {

bool status_set_up(CommandFlow& flow) {
  MenuState& s = state();
  s.choice_cursor = kFirstCursor;
  s.choice_cursor_shown = 255;
  menu_party_labels_show(1);
  s.page_block = alloc_zeroed(sizeof(MenuDetailPage));
  s.equip_block = alloc_zeroed(sizeof(MenuEquipPanel));
  s.equip_list_block = alloc_zeroed(sizeof(MenuEquipKept));
  menu_load_or_release_data_set(kDataSetStatus);
  menu_member_marks_show(0, 0);
  flow.slot = -1;
  // Stops at the first occupied slot: with slot 0 empty and slot 1 taken, flow.slot becomes 1. It
  // stays -1 when no slot is occupied.
  for (u32 k = 0; k < kPartySlots && flow.slot < 0; k++) {
    if (flags().party_slot_ids[k] != kEmptySlot) flow.slot = static_cast<s32>(k);
    qel_loop_poll();
  }
  flow.shown_slot = kNotBuilt;
  flow.first = 1;
  // An empty party has no page to show: the command ends at once.
  return flow.slot >= 0;
}

// Runs one frame, brings page and cursor word up to date, then handles the event. A new slot or
// cursor row is therefore drawn by the next pass. Returns false only on cross.
bool status_pass(CommandFlow& flow) {
  MenuState& s = state();
  menu_run_frame();
  if (flow.slot != flow.shown_slot) {
    const u32 c = flags().party_slot_ids[flow.slot];
    // Equipment goes first: the stats add up the equip fields and weapon entries that this call
    // rebuilds.
    menu_compute_character_equipment(s.table_directory, c);
    menu_compute_character_stats(s.table_directory, c);
    menu_member_page_build(flow.slot, 0);
    flow.shown_slot = flow.slot;
    // Runs once, after the first page is built; later slot changes rebuild the page without
    // zooming or opening the window again.
    if (flow.first != 0) {
      menu_view_start_zoom_in();
      menu_field_blocks_slide(0);
      menu_choice_window_open(0);
      flow.first = 0;
    }
  }
  if (s.choice_cursor != s.choice_cursor_shown) {
    menu_party_labels_show(0);
    place_row_word(s.choice_cursor);
    menu_choice_window_set_cursor(0);
    s.choice_cursor_shown = s.choice_cursor;
  }
  switch (s.input_event) {
    case kActionDown:
      move_cursor(-1);
      break;
    case kActionUp:
      move_cursor(1);
      break;
    case kActionCircle:
      run_entry(flow.slot);
      return true;
    case kActionCross: {
      qel_loop_poll();
      menu_party_labels_show(0);
      MenuFlagBlock& f = flags();
      f.highlight_sprite_shown = 0;
      f.highlight_shown = 0;
      return false;
    }
    case kActionR1:
      // Only the slot changes here. If the step returns the same slot, it still equals shown_slot
      // and nothing is rebuilt.
      flow.slot = menu_step_party_slot(flow.slot, 0, 0);
      break;
    case kActionL1:
      flow.slot = menu_step_party_slot(flow.slot, 1, 0);
      break;
    default:
      break;
  }
  qel_loop_poll();
  return true;
}

}  // namespace menu::commands

extern "C" {

void menu_status_command_run() {
  CommandFlow flow;
  if (!status_set_up(flow)) return;
  while (status_pass(flow)) {
  }
}

}  // extern "C"
