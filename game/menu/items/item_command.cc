// The item command: a two-column list of the inventory with a cursor, a picked-up slot that a
// second confirm exchanges with another, and the target window in which a twice-confirmed item
// is used on a party member or on the whole party. The top command loop calls it for command 4
// and, once the player leaves, zooms back and runs the item clean-up.
#include "gear_shop/gear_shop.h"
#include "item_shop/item_shop.h"
#include "member_change/member_change.h"
#include "menu/items/items.h"
#include "mode/mode.h"
#include "runtime/runtime.h"

namespace {

using namespace menu;
using namespace menu::items;

constexpr s32 kMarkerLayout = 2;
constexpr u32 kLabelCount = 8;
constexpr u32 kScrollingFrom = 16;  // a last used slot from here on needs the scroll bar
// The scrolling bar's 74 pixels plus its 42 of travel make 116, so at the last row it ends within
// a pixel of where the unscrolled bar ends.
constexpr s16 kShortBar = 116, kLongBar = 74;
constexpr s32 kBarTravel = 4200;  // hundredths of a pixel
// One less than the eight visible lines: taking it from the last used slot's line leaves that line
// at the bottom of the screen.
constexpr s32 kLinesShown = 7;
constexpr s32 kPage = 8;
constexpr s32 kBarX = 12, kBarTop = 18;
constexpr s32 kLastPosition = 15;
constexpr s32 kSoundUsed = 55;
constexpr u8 kForward = 0, kBackward = 1;
constexpr s32 kTargetPanel = 2, kListPanel = 3, kDescriptionPanel = 4;

GameData& game_data() { return at<GameData>(mode::kGameData); }
MenuMarkers& markers() { return folded<MenuMarkers>(state().marker_block); }
// The table and the ids are the game's data: an entry may begin in the last bytes of RAM.
ItemRecord item(u8 id) {
  const u32 table = folded<u32>(state().table_directory + kItemTableWord);
  return folded_copy<ItemRecord>(table + sizeof(ItemRecord) * id);
}
u32 target_label_shown() {
  return state().flag_block + __builtin_offsetof(MenuFlagBlock, list_screen_labels_shown);
}

// The two shown_ fields hold what was last built; kNone in either forces a rebuild, since no row
// or position reaches 255. `held` is an inventory slot (0 to 149), not a place on the screen, so
// it stays right while the list scrolls.
struct List {
  s32 first_row = 0;
  s32 position = 0;
  u8 held = kNone;
  u8 shown_row = kNone;
  u8 shown_position = kNone;
  bool panels_open = false;
};

s32& scroll_limit() { return at<s32>(kScrollLimit); }

// Runs once, before the command's loop. Later exchanges cannot outgrow the limit: a last used slot
// of 16 gives limit 1, and the furthest slot the cursor then reaches is 2 * 1 + 15 = 17, which is
// still shown.
void set_up_scrolling() {
  const GameData& d = game_data();
  s32 last = 0;
  for (u32 i = 0; i < kInventorySlots; i++) {
    if (d.itemIds[i] != 0) last = static_cast<s32>(i);
    qel_loop_poll();
  }
  if (last >= static_cast<s32>(kScrollingFrom)) {
    at<s16>(kBarHeight) = kLongBar;
    scroll_limit() = last / 2 - kLinesShown;
    // The limit is at least 1 here (16 / 2 - 7), so the divisor is not zero. A last used slot of
    // 149 gives limit 67 and step 62, in hundredths of a pixel per row.
    at<s16>(kBarStep) = static_cast<s16>(qel_mips_div(kBarTravel, scroll_limit()));
  } else {
    at<s16>(kBarHeight) = kShortBar;
    scroll_limit() = 0;
    at<s16>(kBarStep) = 0;
  }
}

// The rows are built before the description because the description copies the name and count
// labels of the row under the cursor. The panels open on the first pass only, after both have been
// built.
void show_frame(List& l) {
  if (l.first_row != l.shown_row) {
    menu_item_screen_build_list(l.first_row);
    l.shown_row = static_cast<u8>(l.first_row);
    // With step 62, row 67 gives 4154 / 100 = 41, so the bar stands at y 59.
    menu_scroll_bar_show(kBarX, l.first_row * at<s16>(kBarStep) / 100 + kBarTop,
                         at<s16>(kBarHeight));
  }
  menu_list_cursor_place(l.position, l.first_row, 0, 0);
  if (l.position != l.shown_position) {
    menu_item_screen_show_description(l.position, l.first_row);
    l.shown_position = static_cast<u8>(l.position);
  }
  if (!l.panels_open) {
    menu_panel_open(kListPanel, 12, 10, 292, 132, 0, 1, 1);
    menu_panel_open(kDescriptionPanel, 8, 143, 304, 34, 0, 1, 0);
    menu_view_start_zoom_in();
    menu_field_blocks_slide(0);
    l.panels_open = true;
  }
  // Called on every pass, with kNone while no slot is held.
  menu_list_cursor_place(l.held, l.first_row, 1, 1);
}

// The cursor moves; at the list's first or last visible line the list scrolls under it.
void move(List& l, u8 event) {
  const s32 rows = static_cast<s32>(kVisibleRows);
  const bool can_scroll_down = l.first_row + 1 <= scroll_limit();
  const bool can_scroll_up = l.first_row > 0;
  switch (event) {
    case kActionRight:
      if (l.position + 1 < rows) {
        l.position++;
      } else if (can_scroll_down) {
        l.first_row++;
        // The left place of the bottom line: after slot 2r + 15 comes 2(r + 1) + 14 = 2r + 16, so
        // the cursor advances by exactly one slot.
        l.position = kLastPosition - 1;
      }
      break;
    case kActionDown:
      if (l.position + 2 < rows) {
        l.position += 2;
      } else if (can_scroll_down) {
        // The position stays, so the cursor keeps its column while the slot under it grows by two.
        l.first_row++;
      }
      break;
    case kActionLeft:
      if (l.position - 1 >= 0) {
        l.position--;
      } else if (can_scroll_up) {
        l.first_row--;
        // The right place of the top line: from slot 2r the cursor goes to 2(r - 1) + 1 = 2r - 1.
        l.position = 1;
      }
      break;
    case kActionUp:
      if (l.position - 2 >= 0) {
        l.position -= 2;
      } else if (can_scroll_up) {
        l.first_row--;
      }
      break;
    case kActionR1:
      l.first_row = l.first_row + kPage < scroll_limit() ? l.first_row + kPage : scroll_limit();
      break;
    case kActionL1:
      l.first_row = l.first_row >= kPage + 1 ? l.first_row - kPage : 0;
      break;
  }
  // Scrolling by a line or a page can change the slot under an unmoved cursor, so comparing
  // positions alone would leave the old item's description up.
  l.shown_position = kNone;
}

void clear_markers() {
  MenuMarkers& m = markers();
  m.marker_shown[2] = m.marker_shown[1] = m.marker_shown[0] = 0;
}

// The targets' bits (bit k party slot k) with their markers shown.
u32 mark_targets(bool whole_party, s32 target) {
  MenuMarkers& m = markers();
  clear_markers();
  u32 mask = 0;
  if (whole_party) {
    for (u32 k = 0; k < kPartySlots; k++) {
      // Empty party slots get neither bit nor marker: members in slots 0 and 2 give mask 5.
      if (flags().party_slot_ids[k] == kEmptySlot) continue;
      mask |= 1u << k;
      m.marker_shown[k] = 1;
    }
  } else {
    mask = 1u << target;
    m.marker_shown[target] = 1;
  }
  flags().markers_shown = 1;
  return mask;
}

// The item acts on each target once; it is spent when any target gained from it.
void use(u32 slot, u32 mask) {
  MenuState& s = state();
  GameData& d = game_data();
  const u8 id = d.itemIds[slot];
  bool took_effect = false;
  for (u32 k = 0; k < kPartySlots; k++) {
    if ((at<u16>(kBitMasks + 2 * k) & mask) == 0) continue;
    // A result of 0 means the item did something; 1 means it had nothing to restore.
    if (qel_adapt_menu_use_item_on_character_i32_i32i32i32(s.table_directory,
                                                           flags().party_slot_ids[k], id) == 0) {
      took_effect = true;
    }
    qel_loop_poll();
  }
  if (!took_effect) {
    menu_play_sound(kSoundRefused);
    return;
  }
  menu_play_sound(kSoundUsed);
  // One unit is spent however many members gained. The caller stops on a zero count before
  // calling, so this cannot wrap, and clearing the id with the last unit leaves a properly empty
  // slot.
  if (--d.itemCounts[slot] == 0) d.itemIds[slot] = 0;
}

void close_targets() {
  MenuState& s = state();
  clear_markers();
  menu_item_screen_set_dimmed(0);
  flags().target_panels_shown = 0;
  // One frame runs with the panels' flag down before their blocks are freed, so the frame loop is
  // no longer drawing from them.
  menu_run_frame();
  for (const u32 panel : s.target_panels) {
    heap_free(panel);
    qel_loop_poll();
  }
  // Makes the next menu_target_panels_build allocate new blocks instead of writing to the freed
  // ones.
  at<u8>(kTargetPanelsAllocated) = 0;
  member_change_panel_close(kTargetPanel);
}

void choose_targets(const List& l, u32 slot) {
  MenuState& s = state();
  // The first build below allocates the panels and sets this flag; rebuilds after a use then clear
  // and refill the same blocks.
  at<u8>(kTargetPanelsAllocated) = 0;
  menu_panel_open(kTargetPanel, 16, 14, 144, 176, 0, 0, 0);
  const bool whole_party = (item(game_data().itemIds[slot]).targets & kTargetsWholeParty) != 0;
  s32 target = s.member_slot < kPartySlots ? s.member_slot : 0;
  bool refresh = true;
  for (;;) {
    menu_run_frame();
    if (refresh) {
      // Dimming comes after the two builds because they make their labels afresh at normal
      // brightness. Rebuilding the list here also keeps it current for when the window closes, so
      // the caller need not reset its shown values.
      menu_item_screen_build_list(l.first_row);
      menu_item_screen_show_description(l.position, l.first_row);
      menu_item_screen_set_dimmed(1);
      menu_target_panels_build(0);
      refresh = false;
    }
    const u32 mask = mark_targets(whole_party, target);
    // The last unit is gone: nothing is left to use.
    if (game_data().itemCounts[slot] == 0) break;
    const u8 event = s.input_event;
    if (event == kActionCross) {
      qel_loop_poll();
      break;
    }
    if (event == kActionDown) target = menu_step_party_slot(target, kForward, 0);
    if (event == kActionUp) target = menu_step_party_slot(target, kBackward, 0);
    if (event == kActionCircle) {
      use(slot, mask);
      refresh = true;
      qel_loop_poll();
    }
    qel_loop_poll();
  }
  close_targets();
}

void confirm(List& l) {
  GameData& d = game_data();
  // Position 5 with first row 2 is slot 9. The first confirm holds a slot, a confirm on another
  // slot exchanges the two, and a confirm on the held slot tries to use its item.
  const u32 slot = static_cast<u32>(l.position + 2 * l.first_row);
  if (l.held == kNone) {
    l.held = static_cast<u8>(slot);
    return;
  }
  if (l.held != slot) {
    const u8 id = d.itemIds[slot], count = d.itemCounts[slot];
    d.itemIds[slot] = d.itemIds[l.held], d.itemCounts[slot] = d.itemCounts[l.held];
    d.itemIds[l.held] = id, d.itemCounts[l.held] = count;
    // Both slots may be on the screen, so the rows and the description are rebuilt.
    l.held = l.shown_row = l.shown_position = kNone;
    return;
  }
  // Released before the usability test, so confirming twice on an unusable item simply puts it
  // down.
  l.held = kNone;
  const ItemRecord r = item(d.itemIds[slot]);
  const bool usable = (r.menuFlags & kMenuUsable) != 0 &&
                      ((r.menuFlags & kMenuNeedsParameter) == 0 || screen_parameter() != 0);
  if (usable) choose_targets(l, slot);
}

void leave() {
  qel_loop_poll();
  menu_markers_hide();
  // The cursors' flags go down before their blocks are freed.
  flags().list_cursor_shown[0] = flags().list_cursor_shown[1] = 0;
  item_shop_list_cursor_free(0);
  item_shop_list_cursor_free(1);
  gear_shop_label_clear_shown(kLabelCount, target_label_shown());
}

}  // namespace

extern "C" {

void menu_item_command_run() {
  MenuState& s = state();
  menu_markers_layout(kMarkerLayout);
  menu_label_render_table(kLabelCount, address_of(s.list_screen_labels), kLabelIds);
  // Allocated before data set 0 is loaded, because that set places the description texts in this
  // block.
  s.item_label_block = alloc_zeroed(sizeof(ItemLabelBlock));
  menu_load_or_release_data_set(0);
  set_up_scrolling();
  menu_list_cursor_alloc(0);
  menu_list_cursor_alloc(1);
  List l;
  for (;;) {
    menu_run_frame();
    show_frame(l);
    const u8 event = s.input_event;
    switch (event) {
      case kActionRight:
      case kActionDown:
      case kActionLeft:
      case kActionUp:
      case kActionR1:
      case kActionL1:
        move(l, event);
        break;
      case kActionCircle:
        confirm(l);
        break;
      case kActionCross:
        // Cross first drops a held slot; only with nothing held does it leave the command.
        if (l.held == kNone) {
          leave();
          return;
        }
        l.held = kNone;
        break;
    }
    qel_loop_poll();
  }
}

}  // extern "C"
