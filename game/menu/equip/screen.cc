// The equipment screen: one member's slots, the list of inventory items that fit the chosen
// slot, the values the item under the list cursor would give, and the exchange on Circle; R1
// and L1 step to the next or previous member. One pass of the loop a frame; Cross in slot
// choice leaves, the caller's close releases what the screen set up.
#include "item_shop/item_shop.h"
#include "member_change/member_change.h"
#include "menu/equip/equip.h"
#include "runtime/runtime.h"

namespace {

using namespace menu;
using namespace menu::equip;

constexpr s32 kCaptions = 6;
constexpr s32 kCaptionLayout = 3;
constexpr s32 kListLayout = 3;
constexpr s32 kDescriptionSet = 7;
constexpr s32 kMarkerLayout = 3;
constexpr s32 kSlotPanel = 4, kSlotPanelX = 16, kSlotPanelY = 12, kSlotPanelWidth = 128;
constexpr s32 kSlotPanelHeights[2] = {90, 114};
constexpr s32 kCursorX = 140, kCursorSize = 16;
constexpr s32 kLastRow = static_cast<s32>(kListRows) - 1;
constexpr s32 kLastSlot = static_cast<s32>(kSlots) - 1;

MenuMarkers& markers() { return folded<MenuMarkers>(state().marker_block); }

// The page passed on is one higher than part_page, because page 0 of the label layout is the
// status page's. Captions 0 and 1 belong to the first page and 2 to 5 to the second.
void lay_out_captions(MenuEquipScreen& s) {
  MenuState& st = state();
  MenuFlagBlock& f = flags();
  menu_equip_labels_layout_parts(s.member, s.part_page + 1, s.list_mode, s.gear_mode);
  // Clearing the whole set first keeps the other page's captions from staying up beside the new
  // ones.
  for (u8& shown : f.equip_slot_labels_shown) shown = 0;
  const s32 first = s.part_page == 0 ? 0 : 2, last = s.part_page == 0 ? 1 : 5;
  for (s32 i = first; i <= last; i++) {
    menu_label_place(kCaptions, address_of(st.equip_labels), kFileCommandLabelXOffsets,
                     address_of(f.equip_slot_labels_shown), i, i, kCaptionLayout);
  }
  if (f.panel_shown[kSlotPanel] != 0) member_change_panel_close(kSlotPanel);
  menu_panel_open(kSlotPanel, kSlotPanelX, kSlotPanelY, kSlotPanelWidth,
                  kSlotPanelHeights[s.part_page != 0 ? 1 : 0], 0, 1, 0);
}

void compute_values(const MenuEquipScreen& s) {
  // The candidate has to be in the slot before the values are computed, or the panel would show
  // the equipment without it.
  if (s.preview_armed != 0) preview(s);
  if (s.gear_mode == 0) {
    const u32 directory = state().table_directory;
    const u32 c = member_character(s.member);
    menu_compute_character_equipment(directory, c);
    menu_compute_character_stats(directory, c);
  } else {
    menu_compute_slot_gear_stats(s.member);
  }
}

void place_slot_cursor(const MenuEquipScreen& s) {
  MenuMarkers& m = markers();
  // The table holds one run of kSlots heights per page, so a slot on the second page is looked up
  // kSlots entries further on.
  const s32 y = table_entry(kPartCursorYTable, s.part_page * static_cast<s32>(kSlots) + s.part);
  POLY_FT4& q = m.marker_quads[0][m.marker_buffer[0] & 1];
  const s16 left = kCursorX, right = kCursorX + kCursorSize;
  const s16 top = static_cast<s16>(y), bottom = static_cast<s16>(y + kCursorSize);
  q.x0 = left, q.y0 = top, q.x1 = right, q.y1 = top;
  q.x2 = left, q.y2 = bottom, q.x3 = right, q.y3 = bottom;
}

void open_panels_once(const MenuEquipScreen& s) {
  menu_panel_open(2, 148, 10, 148, 116, 0, 1, 1);
  menu_panel_open(3, 108, 135, 196, 72, 0, 1, 0);
  menu_panel_open(5, 8, 142, 96, 64, 0, 1, 0);
  if (s.zoom != 0) {
    menu_view_start_zoom_in();
    menu_field_blocks_slide(0);
    // This wait runs its own frames inside the first pass, so no input is acted on until the zoom
    // has ended.
    while (state().view_zoom != 0) {
      menu_run_frame();
      qel_loop_poll();
    }
  }
  markers().marker_shown[0] = 1;
  flags().play_time_shown = 0;
  flags().panel_shown[1] = 0;
}

void open_list(MenuEquipScreen& s) {
  // The copy must be taken before the list's first pass, since preview then overwrites the slot.
  // Both confirm and cancel depend on it for the old item.
  menu_equip_screen_keep_parts(s.member, s.gear_mode);
  markers().marker_shown[0] = 0;
  flags().list_cursor_shown[0] = 1;
  s.list_mode = 1;
  s.list_row = 0;
  s.shown_row = kUnshown;
  s.redraw = 1;
  s.next_scroll = 0;
  // The next pass takes this as the previous scroll, so the list is rebuilt.
  s.scroll = kUnshown;
}

void step_member(MenuEquipScreen& s, s32 direction) {
  const s32 next = menu_step_party_slot(s.member, direction, s.gear_mode);
  // When the step finds no other member, nothing is touched and the page stays as it is.
  if (next == s.member) return;
  s.member = next;
  s.part_page = 0;
  // Disarmed, the next compute_values leaves the new member's slot alone instead of writing the
  // old list's candidate into it. The change of member itself makes that pass redraw everything.
  s.preview_armed = 0;
}

// Down and Up; the gear's second page has slots 0 and 3 only.
void step_slot(MenuEquipScreen& s, s32 step) {
  s32 p = s.part + step;
  if (p > kLastSlot) p = 0;
  if (p < 0) p = kLastSlot;
  // Stepping down from 0 gives 1 and lands on the last slot; stepping up from the last slot gives
  // 2 and lands on 0.
  if (s.gear_mode != 0 && s.part_page != 0 && (p == 1 || p == 2)) p = step > 0 ? kLastSlot : 0;
  s.part = p;
}

// False once the screen leaves.
bool slot_action(MenuEquipScreen& s, u8 action) {
  switch (action) {
    case kActionRight:
    case kActionLeft:
      if (member_character(s.member) == kAmmunitionCharacter) {
        s.part_page = 1 - s.part_page;
        s.part = 0;
        // The slot may already have been 0, so a comparison of slots alone could miss the page
        // change; the unshown mark forces a new description and cursor position.
        s.shown_part = kUnshown;
        s.redraw = 1;
      }
      break;
    case kActionDown:
      step_slot(s, 1);
      break;
    case kActionUp:
      step_slot(s, -1);
      break;
    case kActionCircle:
      open_list(s);
      break;
    case kActionCross:
      qel_loop_poll();
      menu_markers_hide();
      // Pairs with the list cursor allocated in set_up.
      item_shop_list_cursor_free(0);
      return false;
    case kActionR1:
      step_member(s, 0);
      break;
    case kActionL1:
      step_member(s, 1);
      break;
  }
  return true;
}

void list_action(MenuEquipScreen& s, u8 action) {
  switch (action) {
    case kActionDown:
      // The cursor moves to the last row first, and further presses scroll. From scroll 2 with a
      // maximum of 5, next_scroll becomes 3; at 5 it stays 5. Writing next_scroll rather than
      // scroll lets the next pass see the difference and rebuild the candidates.
      if (++s.list_row > kLastRow) {
        s.list_row = kLastRow;
        s.next_scroll = s.scroll + 1 < s.max_scroll ? s.scroll + 1 : s.max_scroll;
      }
      break;
    case kActionUp:
      if (--s.list_row < 0) {
        s.list_row = 0;
        s.next_scroll = s.scroll - 1 > 0 ? s.scroll - 1 : 0;
      }
      break;
    case kActionCircle:
      // The slot already holds the previewed item, so confirm settles the inventory around it. The
      // page flip and auto_confirm it may set survive close_list.
      confirm(s);
      close_list(s);
      break;
    case kActionCross:
      // The records are restored first; close_list then marks the screen unshown, so the next pass
      // computes the values from the restored equipment.
      cancel(s);
      close_list(s);
      break;
  }
}

}  // namespace

namespace menu::equip {

void set_up(MenuEquipScreen& s, s32 member, s32 zoom, s32 gear_mode) {
  MenuState& st = state();
  flags().detail_page_shown = 0;
  st.equip_label_block = alloc_zeroed(sizeof(MenuEquipWork));
  menu_label_render_table(kCaptions, address_of(st.equip_labels),
                          kSlotLabelIds + static_cast<u32>(gear_mode != 0 ? kCaptions : 0));
  menu_load_or_release_data_set(kDescriptionSet);
  menu_markers_layout(kMarkerLayout);
  menu_list_cursor_alloc(0);
  menu_member_marks_show(1, gear_mode);
  menu_equip_screen_keep_parts(member, gear_mode);
  // Resets every field, so it must come before the assignments below. The unshown marks then make
  // the first pass draw all parts of the screen.
  s = MenuEquipScreen{};
  s.member = member;
  s.zoom = zoom;
  s.gear_mode = gear_mode;
  s.previous_scroll = kUnshown;
  s.shown_member = kUnshown;
  s.shown_part = kUnshown;
  s.shown_row = kUnshown;
  s.redraw = 1;
}

// One pass draws from the state the previous pass left, then acts on input. Changes made by an
// action therefore show on the next pass, found by comparing the shown_ fields with the current
// ones.
bool run_pass(MenuEquipScreen& s) {
  menu_run_frame();
  s.previous_scroll = s.scroll;
  s.scroll = s.next_scroll;
  if (s.shown_member != s.member || s.redraw != 0) lay_out_captions(s);
  if (s.scroll != s.previous_scroll || s.shown_member != s.member) rebuild_candidates(s);
  if (s.list_mode != 0) {
    menu_list_cursor_place(s.list_row, s.scroll, kListLayout, 0);
  } else {
    flags().list_cursor_shown[0] = 0;
  }
  // Taken before any shown_ field is updated below; updating one earlier would hide the change.
  const bool unchanged =
      s.list_row == s.shown_row && s.shown_member == s.member && s.scroll == s.previous_scroll;
  bool describe_slot = unchanged && s.shown_part != s.part;
  if (!unchanged) {
    compute_values(s);
    menu_equip_screen_show_description(s.part, s.list_row, s.scroll, s.part_page, s.gear_mode, 0,
                                       s.member);
    // Armed only after the values were computed, so the first computation after set-up, a member
    // step or a closed list uses the real equipment. Opening the list forces another one, which
    // then previews.
    s.preview_armed = 1;
    menu_equip_panel_build(1, s.list_mode, s.gear_mode);
    s.shown_row = s.list_row;
    // A new member needs the slot described again even when the slot number is the same. That
    // branch is also what records shown_member, so skipping it would redraw the screen on each
    // pass.
    describe_slot = s.shown_part != s.part || s.shown_member != s.member;
  }
  if (describe_slot) {
    menu_equip_screen_show_description(s.part, s.list_row, s.scroll, s.part_page, s.gear_mode, 1,
                                       s.member);
    place_slot_cursor(s);
    s.shown_member = s.member;
  }
  s.shown_part = s.part;
  if (s.set_up_done == 0) open_panels_once(s);
  MenuState& st = state();
  flags().markers_shown = 1;
  // After confirm equips a new weapon on the ammunition character, this stands in for a Circle
  // press and replaces the pass's real input. The page has already been flipped, so the list opens
  // on the first ammunition slot.
  if (s.auto_confirm != 0) st.input_event = kActionCircle;
  const u8 action = st.input_event;
  // Both are cleared before the action runs, because confirm, open_list and close_list set them
  // for the next pass.
  s.auto_confirm = 0;
  s.redraw = 0;
  bool stays = true;
  if (s.list_mode != 0) {
    list_action(s, action);
  } else {
    stays = slot_action(s, action);
  }
  if (!stays) return false;
  qel_loop_poll();
  s.set_up_done = 1;
  return true;
}

void close_list(MenuEquipScreen& s) {
  markers().marker_shown[0] = 1;
  s.redraw = 1;
  s.preview_armed = 0;
  menu_list_cursor_place(0, s.scroll, kListLayout, 0);
  flags().list_cursor_shown[0] = 0;
  // Building the panel sets this flag but does not clear it, so the signs and change digits would
  // otherwise remain after the list closes.
  folded<MenuEquipPanel>(state().equip_block).changes_shown = 0;
  s.list_mode = 0;
  s.list_row = 0;
  // Makes the next pass lay out the captions, rebuild the candidates and compute the values again,
  // now without a preview.
  s.shown_member = kUnshown;
  s.shown_row = kUnshown;
  s.next_scroll = 0;
}

}  // namespace menu::equip

extern "C" {

void menu_equip_screen_run(s32 member, s32 zoom, s32 gear_mode) {
  MenuEquipScreen s;
  menu::equip::set_up(s, member, zoom, gear_mode);
  while (menu::equip::run_pass(s)) {
  }
}

}  // extern "C"
