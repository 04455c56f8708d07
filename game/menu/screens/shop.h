// The item shop screen (menu screen 4): its program's tables, the shop details block it builds
// its buy list and details in, the shop's parts (the sell path, the buy list with its details,
// the close); the shop program's own routines are item_shop/item_shop.h's.
#pragma once

#include "dialogue/dialogue.h"
#include "hooks/hooks.h"
#include "item_shop/item_shop.h"
#include "member_change/member_change.h"
#include "menu/global_addresses.h"
#include "menu/menu.h"
#include "menu/screens/screens.h"
#include "menu/screens/shop_places.h"
#include "menu/sheet_cells.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "runtime/types.h"
#include "system/gpu.h"
#include "system/system.h"

namespace menu::screens {

// The item shop program's tables (disc data) and its two variables.
constexpr u32 kShopStockCount = game_globals::item_shop_stock_count;  // s32
constexpr u32 kShopHeldCount = game_globals::item_shop_held_count;    // u16
constexpr u32 kShopCommandImages = game_globals::item_shop_command_images;
constexpr u32 kShopChoiceWindowImages = game_globals::item_shop_choice_window_images;
constexpr u32 kShopTopLabelIds = game_globals::item_shop_top_label_ids;
constexpr u32 kShopSellLabelIds = game_globals::item_shop_sell_label_ids;
constexpr u32 kShopBuyLabelIds = game_globals::item_shop_buy_label_ids;
constexpr u32 kShopTopLabelXOffsets = game_globals::item_shop_top_label_x_offsets;
constexpr u32 kShopSellLabelXOffsets = game_globals::item_shop_sell_label_x_offsets;
constexpr u32 kShopCommandLabelIds = game_globals::item_shop_command_label_ids;
constexpr u32 kShopPortraitXTable = game_globals::item_shop_portrait_x_table;
constexpr u32 kShopHighlightXTable = game_globals::item_shop_highlight_x_table;  // s32[7]
constexpr u32 kShopHighlightYTable = game_globals::item_shop_highlight_y_table;  // low 16 bits
constexpr u32 kShopBitMasks = game_globals::item_shop_bit_masks;
constexpr u32 kShopBuyHeadingImages = game_globals::item_shop_buy_heading_images;
constexpr u32 kShopBuyHeadingXTable = game_globals::item_shop_buy_heading_x_table;
constexpr u32 kShopBuyHeadingYTable = game_globals::item_shop_buy_heading_y_table;
constexpr u32 kShopTotalX = game_globals::item_shop_total_x;
constexpr u32 kShopTotalY = game_globals::item_shop_total_y;
constexpr u32 kShopGoldX = game_globals::item_shop_gold_x;
constexpr u32 kShopGoldY = game_globals::item_shop_gold_y;
constexpr u32 kShopNewGoldX = game_globals::item_shop_new_gold_x;
constexpr u32 kShopNewGoldY = game_globals::item_shop_new_gold_y;
constexpr u32 kShopMarkerXTable = game_globals::item_shop_marker_x_table;
constexpr u32 kShopMarkerYTable = game_globals::item_shop_marker_y_table;
constexpr u32 kShopSellHeadingImages = game_globals::item_shop_sell_heading_images;
constexpr u32 kShopSellHeadingXTable = game_globals::item_shop_sell_heading_x_table;
constexpr u32 kShopSellHeadingYTable = game_globals::item_shop_sell_heading_y_table;
// Where the markers that follow the file cursor go: a card slot by cursor, a place by slot.
constexpr u32 kShopFileCursorCardSlots = game_globals::item_shop_file_cursor_card_slots;
constexpr u32 kShopFileSlotXTable = game_globals::item_shop_file_slot_x_table;
constexpr u32 kShopFileSlotYTable = game_globals::item_shop_file_slot_y_table;

constexpr u32 kStockEntries = 48;
constexpr s32 kShopCellX = 160, kShopCellY = 150;  // where the windows' cells are drawn
constexpr u32 kShopRows = 8;
constexpr u8 kShopListPanel = 2;  // the panel the lists' rows stand on
constexpr u32 kPortraitSlots = 9;
constexpr u32 kLabelEntries = 4;  // the four `command_labels` the window labels use

// The top commands by `command_cursor`, and the sell categories by `choice_cursor`.
enum ShopCommand : u8 { kShopLeave = 0, kShopSell = 1, kShopBuy = 2 };
enum SellCategory : u8 {
  kSellWornAccessories = 0,
  kSellAccessories = 1,
  kSellWeapons = 2,
  kSellItems = 3,
};
// A stock entry's kind: its group of the shop's record, and the inventory it goes to.
enum StockKind : u8 { kStockWeapon = 0, kStockAccessory = 1, kStockItem = 2 };

// The shop's block of lists, labels, lines and shown bytes (MenuState `shop_details`); each list
// is 80-byte quad pairs with its count and the half it was built in.
struct ShopDetails {
  POLY_FT4 portrait_quads[9][2];
  POLY_FT4 holder_marks[9][2];
  POLY_FT4 headings[22][2];
  POLY_FT4 gold_digits[9][2];
  POLY_FT4 total_digits[9][2];
  POLY_FT4 notice_total_digits[28][2];
  POLY_FT4 new_gold_digits[9][2];
  POLY_FT4 cart_digits[kShopRows][4][2];
  POLY_FT4 attack_digits[kPortraitSlots][3][2];
  POLY_FT4 defense_digits[kPortraitSlots][3][2];
  LINE_F3 frame_upper[2 * kPortraitSlots];  // portrait p, half b at 2p + b
  LINE_F3 frame_lower[2 * kPortraitSlots];
  LineF2 total_underline[2];
  u8 unk3C30[32];
  MenuLabel row_names[kShopRows];
  MenuLabel row_prices[kShopRows];
  MenuLabel description;
  MenuLabel sell_label;
  u8 unk4530[128];
  MenuLabel held_label;
  u32 item_descriptions;
  u32 weapon_descriptions;
  u32 accessory_descriptions;
  u8 unk463C[24];
  u8 cart[kStockEntries];  // read by the host's menu readers: its place is fixed
  u8 row_shown[kShopRows];
  u8 cart_digit_counts[kShopRows];
  u8 cart_digit_buffers[kShopRows];
  u8 frame_shown[kPortraitSlots];  // also: the member may equip the entry
  u8 portrait_count;
  u8 portrait_buffer;
  u8 description_shown;
  u8 slot_lists_buffer;
  u8 holder_count;
  u8 heading_buffer;
  u8 heading_count;
  u8 gold_number_bytes[6];
  u8 underline_shown;
  u8 notice_total_buffer;
  u8 notice_total_count;
  u8 sell_label_shown;
  u8 unk46B6[6];
  u8 attack_counts[kPortraitSlots];
  u8 defense_counts[kPortraitSlots];
  u8 attack_buffers[kPortraitSlots];
  u8 defense_buffers[kPortraitSlots];
  u8 unk46E0[165];
  u8 held_shown;
  u8 unk4786[2];
};
#define QEL_SHOP_AT(field, offset) static_assert(__builtin_offsetof(ShopDetails, field) == offset)
static_assert(sizeof(ShopDetails) == 18312);
QEL_SHOP_AT(holder_marks, 720);
QEL_SHOP_AT(headings, 1440);
QEL_SHOP_AT(cart_digits, 7600);
QEL_SHOP_AT(attack_digits, 10160);
QEL_SHOP_AT(defense_digits, 12320);
QEL_SHOP_AT(frame_upper, 14480);
QEL_SHOP_AT(frame_lower, 14912);
QEL_SHOP_AT(total_underline, 15344);
QEL_SHOP_AT(row_names, 15408);
QEL_SHOP_AT(row_prices, 16432);
QEL_SHOP_AT(description, 17456);
QEL_SHOP_AT(held_label, 17840);
QEL_SHOP_AT(item_descriptions, 17968);
QEL_SHOP_AT(weapon_descriptions, 17972);
QEL_SHOP_AT(accessory_descriptions, 17976);
QEL_SHOP_AT(cart, 18004);
QEL_SHOP_AT(row_shown, 18052);
QEL_SHOP_AT(cart_digit_counts, 18060);
QEL_SHOP_AT(cart_digit_buffers, 18068);
QEL_SHOP_AT(frame_shown, 18076);
QEL_SHOP_AT(portrait_count, 18085);
QEL_SHOP_AT(description_shown, 18087);
QEL_SHOP_AT(slot_lists_buffer, 18088);
QEL_SHOP_AT(holder_count, 18089);
QEL_SHOP_AT(heading_buffer, 18090);
QEL_SHOP_AT(heading_count, 18091);
QEL_SHOP_AT(attack_counts, 18108);
QEL_SHOP_AT(defense_counts, 18117);
QEL_SHOP_AT(attack_buffers, 18126);
QEL_SHOP_AT(defense_buffers, 18135);
QEL_SHOP_AT(held_shown, 18309);
#undef QEL_SHOP_AT

inline ShopDetails& shop_details() { return folded<ShopDetails>(state().shop_details); }

// Character c's record; members past the eleven characters read on into the records after them,
// as the game data lies.
inline CharacterRecord& character(u32 c) {
  return folded<CharacterRecord>(mode::kGameData + __builtin_offsetof(GameData, characters) +
                                 sizeof(CharacterRecord) * c);
}

// The records of the shop's data set (indexed by id) as the buy list reads them.
struct ShopItemRecord {
  u8 unk00[2];
  u16 price;
  u8 unk04[12];
};
static_assert(sizeof(ShopItemRecord) == 16);
struct ShopWeaponRecord {
  u16 equip_mask;
  u8 unk02[2];
  u16 price;
  u8 weapon_kind;  // kind 5 never counts as replaced
  u8 unk07[5];
  u8 attack_bonus;
  u8 unk0D[3];
};
static_assert(sizeof(ShopWeaponRecord) == 16);
static_assert(__builtin_offsetof(ShopWeaponRecord, attack_bonus) == 12);
struct ShopAccessoryRecord {
  u16 equip_mask;
  u16 price;
  u8 unk04[4];
  u8 defense_bonus;
  u8 unk09[5];
  u16 accessory_kind;  // 0: none
};
static_assert(sizeof(ShopAccessoryRecord) == 16);
static_assert(__builtin_offsetof(ShopAccessoryRecord, defense_bonus) == 8);
static_assert(__builtin_offsetof(ShopAccessoryRecord, accessory_kind) == 14);

// One frame of the shop and the loop pass that goes with it.
void shop_frame();
// Cell `cell` at (x, y) into the next free pair of a list of `N` pairs (left out when its parts
// do not fit what is left); the count grows by the pairs written.
template <u32 N, class Count>
void shop_draw_into(POLY_FT4 (&list)[N][2], Count& count, u32 cell, s32 x, s32 y) {
  const u32 used = static_cast<u32>(count);
  if (used >= N) return;
  count = static_cast<Count>(used + draw_sheet_cell(cell, address_of(list[used]), N - used, x, y));
}

// A window's rows of (cursor-column, label-column) cells from the table at `rows`: both lists
// rebuilt with the first `count` rows at the window cells' place, the cursor's row in its
// highlighted cell (13 further on); `after_row` runs after each row.
template <class Lists, class Row>
void shop_draw_rows(Lists& w, u32 rows, u32 count, u32 cursor, Row after_row) {
  constexpr u32 kHighlightedCell = 13;
  w.cursor_count = 0;
  w.label_count = 0;
  for (u32 k = 0; k < count; k++) {
    const MenuCommandImages& row = folded<MenuCommandImages>(rows + sizeof(MenuCommandImages) * k);
    const u32 cell = static_cast<u32>(row.cursor) + (k == cursor ? kHighlightedCell : 0);
    shop_draw_into(w.cursor_quads, w.cursor_count, cell, kShopCellX, kShopCellY);
    shop_draw_into(w.label_quads, w.label_count, static_cast<u32>(row.label), kShopCellX,
                   kShopCellY);
    after_row();
  }
  w.cursor_buffer = w.label_buffer = layout_copy();
}
template <class Lists>
void shop_draw_rows(Lists& w, u32 rows, u32 count, u32 cursor) {
  shop_draw_rows(w, rows, count, cursor, [] {});
}

// The shops' command strip, choice window lists and window labels with their shown bytes.
inline MenuScreenImages& command_lists() { return folded<MenuScreenImages>(state().screen_images); }
inline MenuSpriteLists& choice_lists() { return folded<MenuSpriteLists>(state().sprite_lists); }
inline u32 window_labels() { return address_of(state().command_labels); }
inline u32 window_labels_shown() {
  return state().flag_block + __builtin_offsetof(MenuFlagBlock, command_labels_shown);
}

// The command strip's opening over `commands` rows of the table at `rows`, one step a row and a
// last one: the cursor column leads the label column by a step, and after the last step both
// hold every row, none highlighted. `frames` runs after each step.
template <class Frames>
void open_command_strip(u32 rows, u32 commands, Frames frames) {
  MenuScreenImages& w = command_lists();
  const u32 steps = commands + 1;
  for (u32 step = 1; step <= steps; step++) {
    if (step < steps) {
      w.cursor_count = 0;
      for (u32 k = 0; k < step && k < commands; k++) {
        const MenuCommandImages& row =
            folded<MenuCommandImages>(rows + sizeof(MenuCommandImages) * k);
        shop_draw_into(w.cursor_quads, w.cursor_count, static_cast<u32>(row.cursor), kShopCellX,
                       kShopCellY);
      }
      w.cursor_buffer = layout_copy();
    }
    w.label_count = 0;
    if (step >= 2) {
      for (u32 k = 0; k < step - 1 && k < commands; k++) {
        const MenuCommandImages& row =
            folded<MenuCommandImages>(rows + sizeof(MenuCommandImages) * k);
        shop_draw_into(w.label_quads, w.label_count, static_cast<u32>(row.label), kShopCellX,
                       kShopCellY);
      }
      w.label_buffer = layout_copy();
    }
    frames();
  }
}

// The highlight's width on the command strip, and while a command's window is open.
constexpr u8 kStripHighlightWidth = 64, kChoosingHighlightWidth = 76;
inline MenuHighlight& highlight() { return folded<MenuHighlight>(state().highlight_block); }
// Every confirmed command ends here: the strip undimmed, its highlight back at the strip's
// width, and redrawn on the next pass.
void restore_command_strip();

// The highlight's pointer at (x, y) and its bar and two frame lines beside it, in the current
// copies; the bar's width is the highlight block's.
inline void lay_out_highlight(s32 x, s32 y) {
  constexpr s32 kBarLeft = 20, kBarTop = 36, kBarBottom = 20;
  MenuHighlight& h = highlight();
  const u8 b = layout_copy();
  draw_sheet_cell(kCellPointer, address_of(h.sprite_quads), 1, x, y);
  h.sprite_buffer = b;
  const s16 left = static_cast<s16>(x + kBarLeft), right = static_cast<s16>(x + kBarLeft + h.width);
  const s16 top = static_cast<s16>(y - kBarTop), bottom = static_cast<s16>(y - kBarBottom);
  POLY_G4& bar = h.bar[b];
  bar.x0 = left, bar.y0 = top, bar.x1 = right, bar.y1 = top;
  bar.x2 = left, bar.y2 = bottom, bar.x3 = right, bar.y3 = bottom;
  LINE_F3& upper = h.outline_top[b];
  upper.x0 = left, upper.y0 = top, upper.x1 = right, upper.y1 = top;
  upper.x2 = right, upper.y2 = bottom;
  LINE_F3& lower = h.outline_bottom[b];
  lower.x0 = left, lower.y0 = top, lower.x1 = left, lower.y1 = bottom;
  lower.x2 = right, lower.y2 = bottom;
  h.outline_buffer = b;
  flags().highlight_shown = 1;
}

// Every detail hidden and counted out: the portraits, the description, labels and headings,
// each portrait slot's frame and counts, and each row with its cart digits.
inline void clear_shop_details() {
  flags().portraits_shown = 0;
  ShopDetails& d = shop_details();
  d.description_shown = 0;
  d.sell_label_shown = 0;
  d.underline_shown = 0;
  d.heading_count = 0;
  d.holder_count = 0;
  d.portrait_count = 0;
  for (u32 p = 0; p < kPortraitSlots; p++) {
    d.frame_shown[p] = 0;
    d.attack_counts[p] = 0;
    d.defense_counts[p] = 0;
    qel_loop_poll();
  }
  for (u32 r = 0; r < kShopRows; r++) {
    d.row_shown[r] = 0;
    d.cart_digit_counts[r] = 0;
    qel_loop_poll();
  }
}

// The four markers: a new block with markers 0 and 1 following the file cursor, each a
// half-size pointer at its place of the tables, all hidden.
inline void open_markers(u32 x_table, u32 y_table) {
  constexpr u32 kMarkers = 4, kFollowing = 2;
  MenuState& s = state();
  s.marker_block = alloc_zeroed(sizeof(MenuMarkers));
  MenuMarkers& m = folded<MenuMarkers>(s.marker_block);
  flags().markers_shown = 1;
  for (u32 k = 0; k < kFollowing; k++) m.follows_file_cursor[k] = 1;
  for (u32 k = 0; k < kMarkers; k++) {
    draw_sheet_cell(kCellPointer, address_of(m.marker_quads[k]), 1,
                    table_entry(x_table, static_cast<s32>(k)),
                    table_entry(y_table, static_cast<s32>(k)), kHalfSize);
    m.marker_buffer[k] = layout_copy();
    qel_loop_poll();
  }
}

// The notices' labels: four records, 0 and 2 owning a pixel buffer and an image at video-memory
// lines 78 and 91 that 1 and 3 share in plane 1; line k rendered from text entry first + k at
// the notice's line k; the two images uploaded and their buffers freed.
constexpr u32 kNoticeLabelCount = 4;
constexpr s16 kNoticeImageX = 320, kNoticeImageY = 78, kNoticeImageUnits = 58;
inline MenuLabel& notice_label(u32 k) { return folded<MenuLabel>(state().notice_labels[k]); }
inline void alloc_notice_labels() {
  // The renderer writes (54 | 1) + 3 = 58 units a line: the buffer holds all 13 lines of them.
  constexpr u32 kImageBytes = kNoticeImageUnits * kTextLineHeight * 2;
  MenuState& s = state();
  for (u32 d = 0; d < kNoticeLabelCount; d++) {
    s.notice_labels[d] = alloc_zeroed(sizeof(MenuLabel));
    MenuLabel& l = notice_label(d);
    if (d % 2 == 0) {
      l.image = heap_alloc(kImageBytes, heap::kFirstFit);
      l.vram_rect = {kNoticeImageX, static_cast<s16>(kNoticeImageY + kTextLineHeight * (d / 2)),
                     kNoticeImageUnits, kTextLineHeight};
    } else {
      l.image = notice_label(d - 1).image;
    }
    qel_loop_poll();
  }
}
inline void lay_out_notice_label(s32 first_label, u32 k) {
  constexpr s16 kRenderWidth = 54;
  constexpr s32 kLineX = 80, kLineY = 80, kLineGap = 16;
  MenuLabel& l = notice_label(k);
  const u32 entry =
      text_get_resource_entry(state().text_resource, static_cast<u32>(first_label) + k);
  l.width = static_cast<u8>(window_render_text_line(entry, l.image, kRenderWidth, k & 1));
  member_change_label_init_quads(address_of(&l), static_cast<s32>(k), 0, 0);
  item_shop_set_rect_verts(address_of(l.verts), kLineX, kLineY + kLineGap * static_cast<s32>(k),
                           l.width, kTextLineHeight);
  set_line_texture(l.quads[layout_copy()], 0,
                   kNoticeImageY + kTextLineHeight * static_cast<s32>(k / 2), l.width);
  l.buffer = layout_copy();
  l.projected = 1;
}
inline void upload_notice_labels() {
  MenuLabel& first = notice_label(0);
  MenuLabel& third = notice_label(2);
  LoadImage(address_of(&first.vram_rect), first.image);
  LoadImage(address_of(&third.vram_rect), third.image);
  _sync();
  flags().notice_shown = 1;
  heap_free(first.image);
  heap_free(third.image);
}
// The notice's panel closed at once and its labels freed, when it is drawn.
inline void close_notice_panel(s32 panel) {
  MenuFlagBlock& f = flags();
  if (f.panel_shown[panel] == 0) return;
  member_change_panel_close(panel);
  f.notice_shown = 0;
  for (u32 k = 0; k < kNoticeLabelCount; k++) {
    heap_free(state().notice_labels[k]);
    qel_loop_poll();
  }
}

// A shop's notice on panel 4: grown open from the centre `width` pixels wide, `Frame` by
// `Frame`, with `lines` text lines from label `first_label` on and a laid-out total shown with
// it, then two frames; and closed at once with the total hidden, then a frame.
constexpr s32 kShopNoticePanel = 4;
template <void (*Frame)()>
void open_shop_notice(s32 first_label, s32 width, u32 lines) {
  constexpr u32 kOpenFrames = 2;
  item_shop_panel_open(kShopNoticePanel, kShopNoticeX, kShopNoticeY, width, kShopNoticeHeight, 1,
                       0);
  while (folded<MenuPanelGrow>(state().panel_grow_records[kShopNoticePanel]).done == 0) {
    Frame();
    qel_loop_poll();
  }
  alloc_notice_labels();
  for (u32 k = 0; k < lines; k++) {
    lay_out_notice_label(first_label, k);
    qel_loop_poll();
  }
  upload_notice_labels();
  MenuFlagBlock& f = flags();
  if (f.notice_total_state == kNoticeTotalLaidOut) f.notice_total_state = kNoticeTotalShown;
  for (u32 k = 0; k < kOpenFrames; k++) Frame();
}
template <void (*Frame)()>
void close_shop_notice() {
  close_notice_panel(kShopNoticePanel);
  flags().notice_total_state = kNoticeTotalHidden;
  Frame();
}

// An amount as digit cells from place `first` of the nine (0: the 10^8 place) at (x, y), one
// every 8 pixels, blanks taking their room but no quad, into a list of `N` pairs: its count
// and the half it was built in.
template <u32 N>
void lay_out_amount(u32 value, s32 x, s32 y, POLY_FT4 (&list)[N][2], u8& count, u8& buffer,
                    u32 first = 0) {
  constexpr u32 kDigitPlaces = 9;
  constexpr u8 kBlank = 255;
  constexpr s32 kDigitStep = 8;
  member_change_split_digits(value);
  count = 0;
  buffer = layout_copy();
  for (u32 i = first; i < kDigitPlaces; i++) {
    const u8 d = state().digit_buffer[i];
    if (d != kBlank) {
      shop_draw_into(list, count, d, x + kDigitStep * static_cast<s32>(i - first), y);
    }
    qel_loop_poll();
  }
}

// A member's attack or defence after a purchase against before it: by how much, and whether it
// falls.
struct StatChange {
  u32 amount;
  u8 down;
};
inline StatChange stat_change(s32 current, s32 next) {
  return next < current ? StatChange{static_cast<u32>(current - next), 1}
                        : StatChange{static_cast<u32>(next - current), 0};
}

// Portrait slot `slot`'s attack and defence changes in the buy list's details: each one's last
// three digits (leading zeros of the whole number left out) on its row, tinted red for a gain
// and blue for a loss; no change leaves its list as it was.
inline void lay_out_change(StatChange change, POLY_FT4 (&list)[3][2], u8& count, u8& buffer,
                           u32 slot, s32 y) {
  constexpr u32 kShownDigits = 3, kFirstShownDigit = 6;
  constexpr u8 kNoDigit = 255;
  if (change.amount == 0) return;
  member_change_split_digits(change.amount);
  for (u32 k = 0; k < kShownDigits; k++) {
    const u8 d = state().digit_buffer[kFirstShownDigit + k];
    if (d == kNoDigit) continue;
    shop_draw_into(list, count, d,
                   kChangeX + kChangeSlotStep * static_cast<s32>(slot) +
                       kChangeDigitStep * static_cast<s32>(k),
                   y);
  }
  item_shop_tint_quads(count, address_of(list), change.down);
  buffer = layout_copy();
}
inline void lay_out_changes(u32 slot, StatChange attack, StatChange defense) {
  ShopDetails& d = shop_details();
  lay_out_change(attack, d.attack_digits[slot], d.attack_counts[slot], d.attack_buffers[slot], slot,
                 kAttackChangeY);
  lay_out_change(defense, d.defense_digits[slot], d.defense_counts[slot], d.defense_buffers[slot],
                 slot, kDefenseChangeY);
}

// Frame n of a portrait reveal: the present characters among indexes 0 to n - 1 from portrait
// slot 0 on, at the x places of `x_table`, never past the nine slots.
void lay_out_portraits(s32 n, u32 x_table);

// The shown markers, each from the copy it was laid out in, into entry 4; a marker that
// follows the file cursor first takes its card slot's place (`card_slots` by cursor, the
// places by slot), when the cursor and the slot lie in their tables.
inline void draw_shop_markers(u32 card_slots, u32 x_table, u32 y_table) {
  constexpr u32 kMarkers = 4, kFileCursorSlots = 30, kFileSlots = 32;
  if (flags().markers_shown == 0) return;
  MenuMarkers& m = folded<MenuMarkers>(state().marker_block);
  for (u32 k = 0; k < kMarkers; k++) {
    if (m.marker_shown[k] == 0) continue;
    POLY_FT4& q = m.marker_quads[k][m.marker_buffer[k] & 1];
    const s32 cursor = folded<s32>(state().card_state + card::kFileCursor);
    const s32 slot = cursor >= 0 && static_cast<u32>(cursor) < kFileCursorSlots
                         ? table_entry(card_slots, cursor)
                         : -1;
    if (m.follows_file_cursor[k] != 0 && slot >= 0 && static_cast<u32>(slot) < kFileSlots) {
      const s32 x = table_entry(x_table, slot), y = table_entry(y_table, slot);
      q.x0 = static_cast<s16>(x + 8), q.y0 = static_cast<s16>(y - 6);
      q.x1 = static_cast<s16>(x + 24), q.y1 = static_cast<s16>(y - 6);
      q.x2 = static_cast<s16>(x + 8), q.y2 = static_cast<s16>(y + 10);
      q.x3 = static_cast<s16>(x + 24), q.y3 = static_cast<s16>(y + 10);
    }
    AddPrim(ot_entry(kWidgetDepth), address_of(&q));
    qel_loop_poll();
  }
}

// A list of `N` pairs drawn from copy `buffer`, at most its own length; a projected label.
template <u32 N>
void draw_list(const POLY_FT4 (&list)[N][2], u32 count, u8 buffer) {
  item_shop_draw_quads(static_cast<s32>(count < N ? count : N), address_of(list), buffer & 1);
}
inline void draw_projected_label(const MenuLabel& l) {
  item_shop_draw_projected_quads(1, address_of(l.verts), address_of(l.quads), l.buffer & 1);
}

// The eight work blocks both shops allocate first.
void allocate_shop_blocks();
// What both shops' set-ups read from the resource file: the save icon with the program's save
// name prefix, the images, sheet and texts, the party's portraits, a debug start's effect bank,
// and the stock table of resource word `stock_word` unpacked (with `policy`) into `table`; the
// resource file is freed. The stock table's size in bytes.
u32 load_shop_resources(u32 stock_word, s32 policy, u32& table);
// The portrait frames, two red lines per place and half (the top and right sides, the left and
// bottom ones) around the 24 x 22 boxes at the table's x places, hidden.
void set_up_portrait_frames(u32 x_table, LINE_F3 (&upper)[2 * kPortraitSlots],
                            LINE_F3 (&lower)[2 * kPortraitSlots], u8 (&shown)[kPortraitSlots]);

// The buy list's working values of one run.
struct BuyList {
  s32 top, row;            // the stock index row 0 shows, the highlighted row
  s32 last_top, last_row;  // of the last detail build; 255 forces both builds
  s32 gold_before, total, remaining, unit_price;
  u8 row_affordable[kShopRows];  // 128 when the row's price is at most `remaining`
  bool rebuild, first_pass;
};
void buy_list_start(BuyList& list);
// One pass of the list: false once it has ended.
bool buy_list_pass(BuyList& list);

// The set-up of the shop's entry: blocks, members, resources, labels, the stock list, the data
// set, the lines, and the command window's opening.
void set_up_item_shop();
// A price's five digit codes: blanks before the first non-zero digit, the units always shown.
void price_codes(u16 price, u16 (&codes)[7]);

// The sell path (Sell confirmed in the top menu), the details of stock entry `index` with its
// unit price, and the close.
void run_sell_path();
u16 build_details(u32 index);
void close_item_shop();

}  // namespace menu::screens
