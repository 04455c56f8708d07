// The item shop's sell path: the category window over the dimmed command window, its loop, and
// the sell list run on the items, the weapons, the accessories, or the accessories one member
// wears, chosen by portrait; cross in the category window goes back to the top menu.
#include "member_change/member_change.h"
#include "menu/screens/shop.h"
#include "mode/mode.h"
#include "runtime/runtime.h"

namespace menu::screens {
namespace {

constexpr u32 kCategories = 4;
constexpr u32 kChoiceRowEntries = 8;  // s32 per top command: four (cursor, label) cells
constexpr s32 kNoRow = 0xFFFF;
constexpr s32 kFirstCategoryPlace = 3;  // highlight positions 3 to 6
constexpr s32 kMemberNotice = 152;
constexpr s32 kWornSlots = 8;

GameData& game_data() { return at<GameData>(mode::kGameData); }
u32 shown_labels() {
  return state().flag_block + __builtin_offsetof(MenuFlagBlock, command_labels_shown);
}

// Row k of the Sell command's choice window: its cursor-column and label-column cells.
const MenuCommandImages& category_row(u32 k) {
  const u32 first = kChoiceRowEntries * state().command_cursor + 2 * k;
  return folded<MenuCommandImages>(kShopChoiceWindowImages + 4 * first);
}

void render_category_labels(s32 render) {
  item_shop_label_render_or_clear_shown(render, kLabelEntries, window_labels(), kShopSellLabelIds,
                                        shown_labels());
}

// Rows appear one step at a time, two frames after each column; a missing row stops the frames
// for good, so rows after it are expected to be missing too.
void open_category_window() {
  MenuState& s = state();
  s.choice_cursor = kSellItems;
  s.choice_cursor_shown = 255;
  shop_frame();
  render_category_labels(1);
  name_entry_view_start_zoom_in();
  MenuScreenImages& images = command_lists();
  images.dim_request = 0;
  images.dim_state = 0;
  MenuSpriteLists& w = choice_lists();
  w.cursor_count = 0;
  w.label_count = 0;
  flags().choice_window_shown = 1;
  bool growing = true;
  for (u32 step = 1; step <= kCategories; step++) {
    w.cursor_count = 0;
    s.choice_count = 0;
    for (u32 k = 0; k < step; k++) {
      const MenuCommandImages& row = category_row(k);
      if (row.cursor == kNoRow) {
        growing = false;
      } else {
        shop_draw_into(w.cursor_quads, w.cursor_count, static_cast<u32>(row.cursor), kShopCellX,
                       kShopCellY);
        s.choice_count = static_cast<u8>(s.choice_count + 1);
      }
    }
    w.cursor_buffer = layout_copy();
    if (growing) shop_frame(), shop_frame();
    w.label_count = 0;
    for (u32 k = 0; k < step; k++) {
      const MenuCommandImages& row = category_row(k);
      if (row.cursor != kNoRow) {
        shop_draw_into(w.label_quads, w.label_count, static_cast<u32>(row.label), kShopCellX,
                       kShopCellY);
      }
    }
    w.label_buffer = layout_copy();
    if (growing) shop_frame(), shop_frame();
  }
}

void redraw_categories() {
  MenuState& s = state();
  item_shop_label_place(kLabelEntries, window_labels(), kShopSellLabelIds, kShopSellLabelXOffsets,
                        shown_labels(), s.choice_cursor, kFirstCategoryPlace, 0);
  shop_draw_rows(choice_lists(), address_of(&category_row(0)), s.choice_count, s.choice_cursor);
  item_shop_highlight_place(s.choice_cursor + kFirstCategoryPlace);
  flags().highlight_sprite_shown = 1;
  s.choice_cursor_shown = s.choice_cursor;
}

// The k-th present member in character order: the one portrait k shows. 255 when there is none.
u8 member_of_portrait(u32 k) {
  const MenuState& s = state();
  u32 n = 0;
  for (u32 c = 0; c < kMembers; c++) {
    if (s.member_available[c] != 1) continue;
    if (n == k) return static_cast<u8>(c);
    n++;
  }
  return kEmptySlot;
}

// The portrait row under the member notice; the chosen member, or 255 when cross cancelled.
u8 choose_member() {
  MenuState& s = state();
  ShopDetails& d = shop_details();
  u32 portrait = 0, shown = 1;
  item_shop_reveal_portraits();
  item_shop_notice_open(kMemberNotice);
  bool chosen = false;
  for (bool done = false; !done;) {
    shop_frame();
    const u32 count = d.portrait_count < kPortraitSlots ? d.portrait_count : kPortraitSlots;
    switch (s.input_event) {
      case kActionRight:
        portrait = portrait + 1 >= count ? 0 : portrait + 1;
        break;
      case kActionLeft:
        portrait = portrait == 0 ? (count == 0 ? 0 : count - 1) : portrait - 1;
        break;
      case kActionCircle:
        name_entry_play_sound(kSoundConfirm);
        chosen = done = true;
        break;
      case kActionCross:
        done = true;
        break;
      default:
        break;
    }
    if (portrait != shown) {
      d.frame_shown[portrait] = 1;
      d.frame_shown[shown] = 0;
      shown = portrait;
    }
  }
  item_shop_notice_close();
  return chosen ? member_of_portrait(portrait) : kEmptySlot;
}

// The member's worn accessories packed into a list of eight: all counts 1, the shown places
// those that hold one. False when no list ran.
bool sell_worn_accessories() {
  struct WornList {
    u8 unk00[8];
    u8 shown[kWornSlots];
    u8 counts[kWornSlots];
    u8 ids[kWornSlots];
  } list = {};
  const u8 member = choose_member();
  if (member == kEmptySlot) return false;
  for (u8& count : list.counts) count = 1;
  u32 n = 0;
  for (const u8 id : character(member).accessories) {
    if (id == 0) continue;
    list.shown[n] = 1;
    list.ids[n] = id;
    n++;
  }
  item_shop_sell_list_run(kWornSlots, address_of(list.ids), address_of(list.counts),
                          kStockAccessory, 0, address_of(list.shown), member);
  return true;
}

void sell_from_inventory(u32 slots, u8* ids, u8* counts, s32 kind) {
  item_shop_sell_list_run(static_cast<s32>(slots), address_of(ids), address_of(counts), kind, 1,
                          address_of(counts), 0);
}

void confirm_category() {
  MenuState& s = state();
  MenuFlagBlock& f = flags();
  name_entry_play_sound(kSoundConfirm);
  f.highlight_sprite_shown = 0;
  f.highlight_shown = 0;
  f.choice_window_shown = 0;
  render_category_labels(0);
  GameData& g = game_data();
  bool list_ran = true;
  switch (s.choice_cursor) {
    case kSellItems:
      sell_from_inventory(sizeof(g.itemIds), g.itemIds, g.itemCounts, kStockItem);
      break;
    case kSellWeapons:
      sell_from_inventory(sizeof(g.weaponIds), g.weaponIds, g.weaponCounts, kStockWeapon);
      break;
    case kSellAccessories:
      sell_from_inventory(sizeof(g.accessoryIds), g.accessoryIds, g.accessoryCounts,
                          kStockAccessory);
      break;
    case kSellWornAccessories:
      list_ran = sell_worn_accessories();
      break;
    default:
      break;
  }
  item_shop_hide_details(list_ran ? 1 : 0, 0);
  f.choice_window_shown = 1;
  f.highlight_sprite_shown = 1;
  f.highlight_shown = 1;
  render_category_labels(1);
  s.choice_cursor_shown = 255;
  shop_frame();
}

}  // namespace

// The cursor stays among the rows the window shows: with fewer than four it starts on items all
// the same, and moves only down to the shown ones.
void run_sell_path() {
  MenuState& s = state();
  open_category_window();
  for (;;) {
    if (s.choice_cursor != s.choice_cursor_shown) redraw_categories();
    const u8 count = s.choice_count;
    switch (s.input_event) {
      case kActionDown:
        if (count != 0) {
          s.choice_cursor = s.choice_cursor == 0 ? static_cast<u8>(count - 1)
                                                 : static_cast<u8>(s.choice_cursor - 1);
        }
        break;
      case kActionUp:
        if (count != 0) {
          s.choice_cursor = s.choice_cursor + 1 >= count ? 0 : static_cast<u8>(s.choice_cursor + 1);
        }
        break;
      case kActionCircle:
        // The confirm's return step ends on a frame of its own.
        confirm_category();
        continue;
      case kActionCross: {
        MenuFlagBlock& f = flags();
        f.highlight_sprite_shown = 0;
        f.highlight_shown = 0;
        render_category_labels(0);
        return;
      }
      default:
        break;
    }
    shop_frame();
  }
}

}  // namespace menu::screens
