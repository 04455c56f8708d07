// Command 2, the gear page: the gear of a member beside a window of four entries, the gear's
// equipment, arts and fuel arts and boarding or leaving it; events 9 and 10 switch among the
// members with a gear. Character 7 may board and leave but is refused the other entries.
#include "field/frame.h"
#include "gear_shop/gear_shop.h"
#include "member_change/member_change.h"
#include "menu/arts/arts.h"
#include "menu/commands/commands.h"
#include "menu/detail/detail.h"
#include "menu/equip/equip.h"
#include "mode/mode.h"
#include "runtime/runtime.h"

namespace {

using namespace menu;
using namespace menu::commands;

constexpr u32 kWords = 6, kWindowWords = 4, kWordsPerState = 6;
constexpr s32 kChoiceRow = 7, kProjectedMode = 6;
constexpr s32 kHighlightRows = 7;
constexpr u8 kPilotOnFoot = 7;
constexpr u8 kNoGear = 255;
constexpr s32 kNotBuilt = 243;

enum Entry : u8 { kEquipment = 0, kGearArts = 1, kFuelArts = 2, kBoard = 3 };

u8& in_gear(s32 slot) { return at<GameData>(mode::kGameData).inGear[slot]; }
u32 labels() { return address_of(state().gear_command_labels); }
u32 shown() { return address_of(flags().gear_command_labels_shown); }
u32 state_of(s32 slot) { return in_gear(slot) != 0 ? 1u : 0u; }

// The six words for the member's state: out of the gear, or in it.
void render_words(s32 slot) {
  menu_label_render_table(static_cast<s32>(kWords), labels(),
                          kGearCommandLabelIds + kWordsPerState * state_of(slot));
}

void show_projected_words() {
  for (s32 k = 4; k < 6; k++) {
    menu_label_place(static_cast<s32>(kWords), labels(), kGearCommandLabelXOffsets, shown(), k,
                     kChoiceRow, kProjectedMode);
    state().gear_command_labels[k].projected = 1;
  }
}

void place_cursor_word(s32 slot) {
  MenuState& s = state();
  // The cursor's word takes the x offsets of the member's state: entries 0 to 3, or 6 to 9. The
  // table holds eight, so entries 8 and 9 are the two words of the mode 6 x table after it, both
  // in the screen program's data. Only the four entries' shown bytes are cleared by the placing.
  menu_label_place(static_cast<s32>(kWindowWords), labels(),
                   kGearCommandLabelXOffsets + 4 * kWordsPerState * state_of(slot), shown(),
                   s.choice_cursor, kChoiceRow, 0);
  menu_choice_window_set_cursor(0);
  s.choice_cursor_shown = s.choice_cursor;
}

void board_or_leave(s32 slot) {
  if (at<u8>(field_frame::kModeGearRidingLock) != 0) {
    menu_play_sound(kSoundRefused);
    return;
  }
  const u8 c = flags().party_slot_ids[slot];
  const CharacterRecord& r = at<GameData>(mode::kGameData).characters[c < 11 ? c : 0];
  if (in_gear(slot) == 1) {
    in_gear(slot) = 0;
    menu_detail_layout_tabs(1, 0);
  } else if (r.gearId == kNoGear) {
    menu_detail_layout_tabs(1, 0);
  } else {
    in_gear(slot) = 1;
    menu_detail_layout_tabs(1, 1);
  }
}

void run_entry(s32 slot) {
  MenuState& s = state();
  MenuFlagBlock& f = flags();
  const u8 r = s.choice_cursor;
  const bool on_foot = f.party_slot_ids[slot] == kPilotOnFoot;
  member_change_highlight_hide();
  gear_shop_label_clear_shown(static_cast<s32>(kWindowWords), shown());
  f.detail_page_shown = 0;
  f.equip_shown = 0;
  f.equip_list_shown = 0;
  f.gear_command_labels_shown[4] = 0;
  f.gear_command_labels_shown[5] = 0;
  if (r <= kFuelArts && on_foot) {
    menu_play_sound(kSoundRefused);
  } else if (r == kEquipment) {
    f.choice_window_shown = 0;
    menu_equip_screen_run(slot, 0, 1);
    menu_equip_screen_close();
    menu_equip_panel_build(0, 0, 1);
    menu_equip_labels_layout_parts(slot, 0, 0, 1);
    f.choice_window_shown = 1;
  } else if (r == kGearArts || r == kFuelArts) {
    menu_arts_screen_run(slot, 0, r);
    menu_arts_screen_close(r);
  } else if (r == kBoard) {
    board_or_leave(slot);
  }
  f.gear_command_labels_shown[4] = 1;
  f.gear_command_labels_shown[5] = 1;
  render_words(slot);
  f.detail_page_shown = 1;
  f.equip_shown = 1;
  f.equip_list_shown = 1;
  menu_highlight_place(r + kHighlightRows);
  f.highlight_sprite_shown = 1;
  s.choice_cursor_shown = 255;
  menu_member_marks_show(0, 1);
}

void move_cursor(s32 step) {
  MenuState& s = state();
  const u8 rows = s.choice_count;
  if (rows == 0) return;
  if (step < 0) {
    s.choice_cursor = static_cast<u8>(s.choice_cursor == 0 ? rows - 1 : s.choice_cursor - 1);
  } else {
    s.choice_cursor = static_cast<u8>(s.choice_cursor + 1 >= rows ? 0 : s.choice_cursor + 1);
  }
}

}  // namespace

namespace menu::commands {

bool gear_set_up(CommandFlow& flow) {
  MenuState& s = state();
  s.choice_cursor = 0;
  s.choice_cursor_shown = 255;
  s.page_block = alloc_zeroed(sizeof(MenuDetailPage));
  s.equip_block = alloc_zeroed(sizeof(MenuEquipPanel));
  s.equip_list_block = alloc_zeroed(sizeof(MenuEquipKept));
  menu_load_or_release_data_set(kDataSetStatus);
  flow.slot = -1;
  for (u32 k = 0; k < kPartySlots && flow.slot < 0; k++) {
    if (flags().slot_has_gear[k] != 0) flow.slot = static_cast<s32>(k);
    qel_loop_poll();
  }
  flow.shown_slot = kNotBuilt;
  flow.first = 1;
  menu_member_marks_show(0, 1);
  // No member with a gear: the main menu does not offer the command, and it ends at once.
  return flow.slot >= 0;
}

bool gear_pass(CommandFlow& flow) {
  MenuState& s = state();
  menu_run_frame();
  if (flow.slot != flow.shown_slot) {
    menu_compute_slot_gear_stats(flow.slot);
    menu_member_page_build(flow.slot, 1);
    render_words(flow.slot);
    show_projected_words();
    flow.shown_slot = flow.slot;
  }
  if (flow.first != 0) {
    menu_view_start_zoom_in();
    menu_field_blocks_slide(0);
    menu_choice_window_open(0);
    flow.first = 0;
  }
  if (s.choice_cursor != s.choice_cursor_shown) place_cursor_word(flow.slot);
  switch (s.input_event) {
    case kActionDown:
      move_cursor(-1);
      break;
    case kActionUp:
      move_cursor(1);
      break;
    case kActionCircle:
      run_entry(flow.slot);
      break;
    case kActionCross: {
      qel_loop_poll();
      gear_shop_label_clear_shown(static_cast<s32>(kWords), shown());
      MenuFlagBlock& f = flags();
      f.highlight_sprite_shown = 0;
      f.highlight_shown = 0;
      return false;
    }
    case kActionR1:
      flow.slot = menu_step_party_slot(flow.slot, 0, 1);
      s.choice_cursor_shown = 255;
      break;
    case kActionL1:
      flow.slot = menu_step_party_slot(flow.slot, 1, 1);
      s.choice_cursor_shown = 255;
      break;
    default:
      break;
  }
  qel_loop_poll();
  return true;
}

}  // namespace menu::commands

extern "C" {

void menu_gear_command_run() {
  CommandFlow flow;
  if (!gear_set_up(flow)) return;
  while (gear_pass(flow)) {
  }
}

}  // extern "C"
