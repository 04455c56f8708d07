// The shops' sell list over one source (an inventory, or the accessories one member wears): the
// sellable entries in source order, eight rows at a time with name, count left and quantity
// chosen; the entry under the cursor's name and unit price (half its price) in the top bar, the
// frames of the members who may use it and marks under those who carry it. Right and left
// choose quantities, circle sells after a question (gold capped at 9,999,999), cross leaves,
// with a question when something is chosen. A source is bounded to the largest inventory's 200
// positions, and rows and slots to their lists.
//
// A shop gives its own parts as static members of `Shop`: `frame`, `name_of`, `record_of`,
// `holders`, `fits` (a record's mask and a member's character), `listable`, `open_panels`,
// `markers_open`, `markers_close`, `layout_notice_total`, `ask`, `layout_gold_numbers`, and
// `remove_from_member` for a member's source.
#pragma once

#include "battle/hud/hud.h"
#include "dialogue/dialogue.h"
#include "item_shop/item_shop.h"
#include "member_change/member_change.h"
#include "menu/screens/shop.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/gpu.h"
#include "system/system.h"

namespace menu::screens::sell_list {

constexpr u32 kMostPositions = 200;
constexpr u32 kRowImageBytes = 1040;  // 40 x 13 units
constexpr s16 kRowImageUnits = 40, kRowImageX = 384, kOddRowImageX = 408, kRowImageY = 128;
constexpr s32 kRowRenderWidth = 36;
constexpr s32 kRowsTop = 54, kNameX = 36, kCountX = 140;
constexpr s32 kLabelRows = 128, kNameLabelMode = 129, kCountLabelMode = 130;
constexpr u32 kQuantityMark = 229;
constexpr s32 kQuantityMarkX = 180, kTensX = 188, kUnitsX = 196;
constexpr u32 kDetailBytes = 1560;  // 60 x 13 units
constexpr s16 kDetailX = 320, kDetailY = 78, kDetailUnits = 60;
constexpr s32 kDetailRenderWidth = 57;
constexpr s32 kNameBarX = 44, kPriceBarX = 152, kBarY = 18;
constexpr u32 kHolderMark = 14;
constexpr s32 kHolderMarkXShift = 14, kHolderMarkY = 180;
constexpr u32 kCodes = 5;
constexpr u32 kMostGold = 9'999'999;
constexpr s32 kSaleQuestion = 149, kDiscardQuestion = 146;
constexpr s32 kSoundPaid = 209;
constexpr u32 kSellHeadings = 2;
constexpr s32 kNotLaidOut = 255;

// The record of an entry as the list reads it: the mask of who may use it and its buy price.
struct Record {
  u32 mask;
  u16 price;
};

struct SellList {
  u32 capacity, ids, counts;
  bool uniform;
  s32 member;
  u8 sell_ids[kMostPositions], categories[kMostPositions], quantities[kMostPositions];
  u8 listed[kMostPositions], remaining[kMostPositions];
  s32 n, first, row, last_first, last_row, max_first;
  u32 gold_before, sale_total, gold_after;
  u16 unit_price;
  bool redraw, opened, stay;
};

inline GameData& game_data() { return at<GameData>(mode::kGameData); }
inline u8 source_id(const SellList& l, u32 i) { return folded<u8>(l.ids + i); }
inline u8& source_count(const SellList& l, u32 i) { return folded<u8>(l.counts + i); }
inline u8 id_at(const SellList& l, s32 p) {
  return p >= 0 && static_cast<u32>(p) < l.capacity ? l.sell_ids[p] : 0;
}
inline u8 category_at(const SellList& l, s32 p) {
  return p >= 0 && static_cast<u32>(p) < l.capacity ? l.categories[p] : 0;
}

// A number's five codes, decoded and rendered into `image` in `plane`: the text's width.
inline u8 render_number(u16 value, u32 image, s32 width, u32 plane) {
  u16 codes[7] = {};
  price_codes(value, codes);
  u8 text[2 * kCodes + 1];
  text_decode_codes(address_of(codes), address_of(text), kCodes);
  return static_cast<u8>(window_render_text_line(address_of(text), image, width, plane));
}

template <class Shop>
void start(SellList& l, u32 capacity, u32 ids, u32 counts, s32 category, s32 uniform,
           u32 categories, s32 member) {
  libc_memset(address_of(&l), sizeof(SellList));
  l.capacity = capacity < kMostPositions ? capacity : kMostPositions;
  l.ids = ids, l.counts = counts, l.uniform = uniform != 0, l.member = member;
  l.gold_before = game_data().gold;
  for (u32 p = 0; p < l.capacity; p++) {
    l.categories[p] = l.uniform ? static_cast<u8>(category) : folded<u8>(categories + p);
  }
  for (u32 i = 0; i < l.capacity; i++) {
    const u8 id = source_id(l, i), count = source_count(l, i);
    if (id == 0 || count == 0 || !Shop::listable(id, l.categories[i])) continue;
    l.sell_ids[l.n] = id;
    l.listed[l.n] = 1;
    l.remaining[l.n] = count;
    l.n++;
  }
  item_shop_list_cursor_alloc();
  l.last_first = l.last_row = kNotLaidOut;
  l.gold_after = l.gold_before;
  l.redraw = true;
  l.stay = true;
  l.max_first = l.n - static_cast<s32>(kShopRows);
}

inline void lay_out_quantity(u32 r, u8 quantity, s32 y) {
  ShopDetails& d = shop_details();
  shop_draw_into(d.cart_digits[r], d.cart_digit_counts[r], kQuantityMark, kQuantityMarkX, y);
  if (quantity >= 10)
    shop_draw_into(d.cart_digits[r], d.cart_digit_counts[r], quantity / 10u, kTensX, y);
  shop_draw_into(d.cart_digits[r], d.cart_digit_counts[r], quantity % 10u, kUnitsX, y);
  d.cart_digit_buffers[r] = layout_copy();
}

template <class Shop>
void lay_out_row(const SellList& l, u32 r, u32 image) {
  ShopDetails& d = shop_details();
  d.cart_digit_counts[r] = 0;
  const s32 p = l.first + static_cast<s32>(r);
  const u8 id = id_at(l, p);
  if (id == 0) {
    d.row_shown[r] = 0;
    return;
  }
  MenuLabel& name = d.row_names[r];
  MenuLabel& count = d.row_prices[r];
  const s32 y = kRowsTop + kTextLineHeight * static_cast<s32>(r);
  name.width = static_cast<u8>(
      window_render_text_line(Shop::name_of(id, category_at(l, p)), image, kRowRenderWidth, 0));
  count.width = render_number(l.remaining[p], image, kRowRenderWidth, 1);
  RECT rect = {r % 2 == 1 ? kOddRowImageX : kRowImageX,
               static_cast<s16>(kRowImageY + kTextLineHeight * static_cast<s32>(r / 2)),
               kRowImageUnits, kTextLineHeight};
  LoadImage(address_of(&rect), image);
  _sync();
  member_change_label_init_quads(address_of(&name), static_cast<s32>(r), kLabelRows,
                                 kNameLabelMode);
  member_change_label_init_quads(address_of(&count), static_cast<s32>(r), kLabelRows,
                                 kCountLabelMode);
  item_shop_set_rect_verts(address_of(name.verts), kNameX, y - 4, name.width, kTextLineHeight);
  item_shop_set_rect_verts(address_of(count.verts), kCountX, y - 4, count.width, kTextLineHeight);
  name.buffer = count.buffer = layout_copy();
  d.row_shown[r] = 1;
  if (l.quantities[p] != 0) lay_out_quantity(r, l.quantities[p], y);
}

template <class Shop>
void lay_out_page(SellList& l) {
  const u32 image = heap_alloc(kRowImageBytes, heap::kFirstFit);
  for (u32 r = 0; r < kShopRows; r++) lay_out_row<Shop>(l, r, image);
  heap_free(image);
  item_shop_scroll_bar_show(l.n, l.first);
  l.last_first = l.first;
}

// The detail label's quad on the top bar and its vertex rectangle.
inline void place_on_bar(MenuLabel& label, s32 x) {
  battle_quad_place(address_of(&label.quads[layout_copy()]), x, kBarY, 0, kDetailY, label.width,
                    kTextLineHeight);
  item_shop_set_rect_verts(address_of(label.verts), x, kBarY, label.width, kTextLineHeight);
  label.buffer = layout_copy();
}

// The price label shows the plane its text was rendered into.
inline void show_plane_one(MenuLabel& label) {
  label.plane = 1;
  for (POLY_FT4& q : label.quads) q.clut = at<u16>(text::kPlane1Clut);
}

// The frames of the members who may use the entry and marks under those who carry it, at most
// the nine portrait slots.
template <class Shop>
void lay_out_frames_and_marks(u32 mask, u32 holders) {
  MenuState& s = state();
  ShopDetails& d = shop_details();
  d.holder_count = 0;
  u32 k = 0;
  for (u32 c = 0; c < kMembers && k < kPortraitSlots; c++) {
    if (s.member_available[c] == 0) continue;
    d.frame_shown[k] = Shop::fits(mask, c) ? 1 : 0;
    if (Shop::fits(holders, c)) {
      shop_draw_into(d.holder_marks, d.holder_count, kHolderMark,
                     table_entry(Shop::kPortraitXTable, static_cast<s32>(k)) + kHolderMarkXShift,
                     kHolderMarkY);
    }
    k++;
  }
  d.slot_lists_buffer = layout_copy();
}

template <class Shop>
void lay_out_details(SellList& l) {
  ShopDetails& d = shop_details();
  const s32 p = l.first + l.row;
  const u8 id = id_at(l, p), category = category_at(l, p);
  const u32 image = heap_alloc(kDetailBytes, heap::kFirstFit);
  libc_memset(image, kDetailBytes);
  d.description.width = static_cast<u8>(
      window_render_text_line(Shop::name_of(id, category), image, kDetailRenderWidth, 0));
  const Record rec = Shop::record_of(id, category);
  l.unit_price = static_cast<u16>(rec.price / 2);
  const u32 holders = Shop::holders(id, category);
  d.sell_label.width = render_number(l.unit_price, image, kDetailRenderWidth, 1);
  RECT rect = {kDetailX, kDetailY, kDetailUnits, kTextLineHeight};
  LoadImage(address_of(&rect), image);
  _sync();
  member_change_label_init_quads(address_of(&d.description), 0, 0, 0);
  member_change_label_init_quads(address_of(&d.sell_label), 0, 0, 0);
  show_plane_one(d.sell_label);
  place_on_bar(d.description, kNameBarX);
  place_on_bar(d.sell_label, kPriceBarX);
  heap_free(image);
  d.description_shown = d.sell_label_shown = id != 0 ? 1 : 0;
  lay_out_frames_and_marks<Shop>(rec.mask, holders);
  flags().portraits_shown = 1;
}

template <class Shop>
void open_list(SellList& l) {
  ShopDetails& d = shop_details();
  item_shop_panel_open(2, 12, 42, 196, 116, 0, 1);
  item_shop_panel_open(3, 32, 14, 252, 20, 0, 0);
  Shop::open_panels(l.uniform);
  d.heading_count = 0;
  for (u32 k = 0; k < kSellHeadings; k++) {
    shop_draw_into(d.headings, d.heading_count, folded<u8>(Shop::kSellHeadingImages + k),
                   table_entry(Shop::kSellHeadingXTable, static_cast<s32>(k)),
                   table_entry(Shop::kSellHeadingYTable, static_cast<s32>(k)));
  }
  d.heading_buffer = layout_copy();
  l.opened = true;
}

inline void hide_list() {
  MenuFlagBlock& f = flags();
  f.portraits_shown = 0;
  f.panel_shown[2] = f.panel_shown[3] = 0;
  f.scroll_bar_shown = 0;
  f.list_cursor_shown[0] = 0;
}

// After a "no": the list shown again, laid out afresh on the next pass.
template <class Shop>
void show_list_again(SellList& l) {
  MenuFlagBlock& f = flags();
  f.panel_shown[2] = f.panel_shown[3] = 1;
  f.scroll_bar_shown = 1;
  f.list_cursor_shown[0] = 1;
  l.last_first = l.last_row = kNotLaidOut;
  Shop::markers_close();
}

// Every sold entry's quantity off its source position; a position sold out is emptied.
inline void remove_from_inventory(const SellList& l) {
  for (u32 q = 0; q < l.capacity; q++) {
    if (l.sell_ids[q] == 0) continue;
    for (u32 j = 0; j < l.capacity; j++) {
      if (source_id(l, j) != l.sell_ids[q]) continue;
      u8& count = source_count(l, j);
      count = static_cast<u8>(count - l.quantities[q]);
      if (count == 0) folded<u8>(l.ids + j) = 0;
      break;
    }
  }
}

template <class Shop>
void sell(SellList& l) {
  name_entry_play_sound(kSoundConfirm);
  hide_list();
  Shop::markers_open();
  Shop::layout_notice_total(l.sale_total);
  if (!Shop::ask(kSaleQuestion)) {
    show_list_again<Shop>(l);
    return;
  }
  name_entry_play_sound(kSoundPaid);
  game_data().gold = l.gold_after > kMostGold ? kMostGold : l.gold_after;
  if (l.uniform) {
    remove_from_inventory(l);
  } else {
    Shop::remove_from_member(l);
  }
  Shop::markers_close();
  l.stay = false;
}

template <class Shop>
void leave(SellList& l) {
  if (l.sale_total == 0) {
    l.stay = false;
    return;
  }
  hide_list();
  Shop::markers_open();
  if (!Shop::ask(kDiscardQuestion)) {
    show_list_again<Shop>(l);
    return;
  }
  Shop::markers_close();
  l.stay = false;
}

template <class Shop>
void handle_input(SellList& l) {
  const s32 p = l.first + l.row;
  const bool listed = p >= 0 && static_cast<u32>(p) < l.capacity && l.listed[p] != 0;
  switch (state().input_event) {
    case kActionRight:
      if (listed && l.remaining[p] != 0) {
        l.quantities[p]++, l.remaining[p]--;
        l.sale_total += l.unit_price, l.gold_after += l.unit_price;
        l.redraw = true;
      }
      break;
    case kActionLeft:
      if (listed && l.quantities[p] != 0) {
        l.quantities[p]--, l.remaining[p]++;
        l.sale_total -= l.unit_price, l.gold_after -= l.unit_price;
        l.redraw = true;
      }
      break;
    case kActionDown:
      if (l.row < static_cast<s32>(kShopRows) - 1) {
        l.row++;
      } else if (l.first + 1 <= l.max_first) {
        l.first++;
      }
      break;
    case kActionUp:
      if (l.row > 0) {
        l.row--;
      } else if (l.first > 0) {
        l.first--;
      }
      break;
    case kActionCircle:
      if (l.sale_total == 0) {
        name_entry_play_sound(kSoundRefused);
      } else {
        sell<Shop>(l);
      }
      break;
    case kActionCross:
      leave<Shop>(l);
      break;
    default:
      break;
  }
}

template <class Shop>
void pass(SellList& l) {
  Shop::frame();
  bool moved = false;
  if (l.redraw || l.first != l.last_first) {
    moved = l.first != l.last_first;
    lay_out_page<Shop>(l);
  }
  if (moved || l.row != l.last_row) lay_out_details<Shop>(l);
  item_shop_list_cursor_place(l.row);
  if (!l.opened) open_list<Shop>(l);
  if (l.redraw) Shop::layout_gold_numbers(l.gold_before, l.sale_total, l.gold_after);
  l.last_row = l.row;
  l.redraw = false;
  handle_input<Shop>(l);
}

// One run of the list, until a sale or leaving.
template <class Shop>
void run(u32 capacity, u32 ids, u32 counts, s32 category, s32 uniform, u32 categories, s32 member) {
  SellList l;
  start<Shop>(l, capacity, ids, counts, category, uniform, categories, member);
  while (l.stay) {
    pass<Shop>(l);
    qel_loop_poll();
  }
}

}  // namespace menu::screens::sell_list
