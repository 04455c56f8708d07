// The gear shop's buy list: twenty entries of a stock list eight rows at a time with names,
// prices and cart numbers; for the entry under the cursor its description, the number held, the
// members' gears it fits and those already carrying it, and for accessories and parts how each
// member's attack and defence would change. Cart mode (accessories and parts) buys any number
// into the inventories in one purchase; install mode (frames, engines, the third part) puts one
// part on the edited gear at once, half the old part's price credited. And the summary of a gear
// the comparison reads, its pilot taken from the shop's table (gear 9 flown by character 10 once
// the game's flag 0x1000 is set).
#include "battle/hud/hud.h"
#include "dialogue/dialogue.h"
#include "gear_shop/gear_shop.h"
#include "item_shop/item_shop.h"
#include "member_change/member_change.h"
#include "menu/global_addresses.h"
#include "menu/screens/gear_shop.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/gpu.h"
#include "system/system.h"

namespace {

using namespace menu;
using namespace menu::screens;

constexpr u16 kPilotTenFlag = 0x1000;
constexpr u32 kPilotTenGear = 9;
constexpr u8 kPilotTen = 10;

constexpr u32 kBuyLabelIds = game_globals::gear_shop_buy_label_ids;
constexpr u32 kHeadingImages = game_globals::gear_shop_buy_heading_images;
constexpr u32 kHeadingXTable = game_globals::gear_shop_buy_heading_x_table;
constexpr u32 kHeadingYTable = game_globals::gear_shop_buy_heading_y_table;
constexpr u32 kHeldCount = game_globals::gear_shop_held_count;

// The kinds of entry, by stock list.
enum Kind : u8 { kFrame = 0, kEngine = 1, kField3 = 2, kAccessory = 3, kPart = 4 };
constexpr u32 kKinds = 5;
// Each kind's table (a table directory word), entry size and where its price and fit mask lie.
struct KindTable {
  u32 word, bytes, price, mask;
};
constexpr KindTable kKindTables[kKinds] = {
    {16, 20, 4, 0}, {8, 24, 10, 0}, {12, 16, 10, 0}, {20, 28, 4, 0}, {24, 20, 8, 4}};
// Shop details offsets: the description tables by kind and the name tables of kinds 0 to 2.
constexpr u32 kDescriptionTables[kKinds] = {17980, 17984, 17988, 17976, 17972};
constexpr u32 kNameTables = 17992;
constexpr u32 kAttackBefore = 18144, kDefenseBefore = 18176;  // u16 by character
constexpr u32 kPilotedCharacters = 11;

constexpr u32 kListEntries = 20;  // a stock list's entries
constexpr s32 kRows = static_cast<s32>(kShopRows);
constexpr u8 kNotBuilt = 255;
constexpr u8 kAvailable = 128;

// Rows: name and price rendered into one image a row.
constexpr u32 kRowImageBytes = 1040;  // 40 x 13 units
constexpr s16 kRowImageUnits = 40, kRowImageX = 384, kOddRowImageX = 408, kRowImageY = 128;
constexpr s32 kRowWidth = 36;
constexpr s32 kRowsTop = 54, kNameX = 36, kPriceX = 140;
constexpr s32 kLabelRows = 128;
constexpr u32 kCartMark = 241;
constexpr s32 kCartMarkX = 180, kCartTensX = 188, kCartUnitsX = 196;
constexpr u32 kPriceDigits = 5;

// Details: the description on the top line, the held number, the installed part's name.
constexpr u32 kDescriptionBytes = 1560;  // 60 x 13 units
constexpr s32 kDescriptionWidth = 57;
constexpr s16 kDescriptionX = 320, kDescriptionY = 78, kDescriptionUnits = 60;
constexpr s32 kDescriptionScreenX = 44, kDescriptionScreenY = 18;
constexpr s16 kHeldImageX = 408, kHeldImageY = 180;
constexpr s32 kHeldScreenX = 248, kHeldScreenY = 142;
constexpr s32 kHeldLabelIndex = 9, kHeldLabelMode = 130;
constexpr s16 kInstalledImageX = 384;
constexpr s32 kInstalledScreenX = 212, kInstalledScreenY = 142;
constexpr s32 kInstalledLabelIndex = 8, kInstalledLabelMode = 129;
constexpr u16 kDigitCode = 16, kBlankCode = 0xC3;

// Portraits: holder marks and the comparison's summary words.
constexpr u32 kHolderMark = 14;
constexpr s32 kHolderMarkXShift = 14, kHolderMarkY = 180;
constexpr u32 kSummaryAttack = 176, kSummaryDefense = 164;
constexpr u8 kLastWeaponPart = 49;  // parts up to here are the gear's weapon

// Panels, labels and questions.
constexpr s32 kListPanel = 2, kTopLinePanel = 3, kGoldPanel = 5;
constexpr s32 kCartGoldX = 224, kCartGoldWidth = 64, kInstallGoldX = 200, kInstallGoldWidth = 112;
constexpr s32 kBuyLabels = 2;
constexpr u32 kHeadingCells = 4;
constexpr s32 kCartQuestion = 143, kLowerQuestion = 163, kOtherQuestion = 175, kOtherLine = 178;
constexpr s32 kQuitQuestion = 140, kNoLine = 255;
constexpr s32 kSoundPaid = 209;
constexpr u8 kMostCount = 99;
constexpr u32 kMostHeld = 98;  // one more may join what is held and in the cart
constexpr u32 kMostGold = 9'999'999;
constexpr u32 kAccessorySlots = 150, kPartSlots = 100;
// The flag bytes a question covers: the list, top line and gold panels, the scroll bar, the
// list cursor, the lists and the list's heading label.
constexpr u32 kFlagLists = 90, kFlagListPanel = 34, kFlagTopLinePanel = 35, kFlagGoldPanel = 37;
constexpr u32 kFlagScrollBar = 73, kFlagListCursor = 80, kFlagListLabel = 12;

using Run = gear_shop::BuyRun;
static_assert(sizeof(Run::row_available) == kShopRows);

GameData& game_data() { return at<GameData>(mode::kGameData); }
GearShopDetails& details_block() { return gear_details(); }
u32 details_word(u32 offset) { return folded<u32>(state().shop_details + offset); }
u8& flag(u32 offset) { return folded<u8>(state().flag_block + offset); }
u16& before(u32 table, u32 c) { return folded<u16>(state().shop_details + table + 2 * c); }

u32 kind_entry(u8 kind, u8 id) {
  const KindTable& t = kKindTables[kind < kKinds ? kind : kPart];
  return folded<u32>(state().table_directory + t.word) + t.bytes * id;
}
u16 price_of(u8 kind, u8 id) {
  return folded<u16>(kind_entry(kind, id) + kKindTables[kind < kKinds ? kind : kPart].price);
}
u32 mask_of(u8 kind, u8 id) {
  return folded<u32>(kind_entry(kind, id) + kKindTables[kind < kKinds ? kind : kPart].mask);
}

// The byte of the gear record a kind of install mode replaces.
u8& installed(GearRecord& g, u8 kind) {
  return kind == kFrame ? g.frame : kind == kEngine ? g.engine : g.field03;
}
GearRecord& edited_record() { return mode::gear_record(edited_gear()); }

u32 name_of(u8 kind, u8 id) {
  if (kind == kAccessory) return text_get_gear_accessory_name(id);
  if (kind == kPart) return text_get_gear_part_name(id);
  return text_get_resource_entry(details_word(kNameTables + 4u * kind), id);
}

u8 entry_id(s32 e) { return e >= 0 && e < s32{kStockEntries} ? state().stock_ids[e] : 0; }
u8 entry_kind(s32 e) { return e >= 0 && e < s32{kStockEntries} ? state().stock_kinds[e] : 0; }

void upload(s16 x, s16 y, s16 units, u32 image) {
  RECT rect = {x, y, units, kTextLineHeight};
  LoadImage(address_of(&rect), image);
  _sync();
}

// A label's vertex rectangle, relative to the screen centre.
void place(MenuLabel& label, s32 x, s32 y) {
  item_shop_set_rect_verts(address_of(label.verts), x, y, label.width, kTextLineHeight);
}

void lay_out_cart_number(u32 r, u8 n, s32 y) {
  ShopDetails& d = shop_details();
  shop_draw_into(d.cart_digits[r], d.cart_digit_counts[r], kCartMark, kCartMarkX, y);
  if (n > 9) shop_draw_into(d.cart_digits[r], d.cart_digit_counts[r], n / 10u, kCartTensX, y);
  shop_draw_into(d.cart_digits[r], d.cart_digit_counts[r], n % 10u, kCartUnitsX, y);
  d.cart_digit_buffers[r] = layout_copy();
}

void build_row(Run& run, u32 r, u32 image, u32 limit) {
  ShopDetails& d = shop_details();
  run.row_available[r] = 0;
  d.cart_digit_counts[r] = 0;
  const s32 e = run.top + static_cast<s32>(r);
  const u8 id = entry_id(e), kind = entry_kind(e);
  if (id == 0) {
    d.row_shown[r] = 0;
    return;
  }
  MenuLabel& name = d.row_names[r];
  MenuLabel& price = d.row_prices[r];
  const s32 y = kRowsTop + kTextLineHeight * static_cast<s32>(r);
  name.width = static_cast<u8>(window_render_text_line(name_of(kind, id), image, kRowWidth, 0));
  const u16 cost = price_of(kind, id);
  const bool fits = kind >= kAccessory || gear_shop_test_bit32(mask_of(kind, id), edited_gear());
  if (cost <= limit && fits) run.row_available[r] = kAvailable;
  u16 codes[7] = {};
  price_codes(cost, codes);
  u8 text[2 * kPriceDigits + 1];
  text_decode_codes(address_of(codes), address_of(text), kPriceDigits);
  price.width = static_cast<u8>(window_render_text_line(address_of(text), image, kRowWidth, 1));
  upload(r % 2 == 1 ? kOddRowImageX : kRowImageX,
         static_cast<s16>(kRowImageY + kTextLineHeight * static_cast<s32>(r / 2)), kRowImageUnits,
         image);
  member_change_label_init_quads(address_of(&name), static_cast<s32>(r), kLabelRows,
                                 run.row_available[r] + 1);
  member_change_label_init_quads(address_of(&price), static_cast<s32>(r), kLabelRows,
                                 run.row_available[r] + 2);
  place(name, kNameX, y - 4);
  place(price, kPriceX, y - 4);
  name.buffer = price.buffer = layout_copy();
  d.row_shown[r] = 1;
  const u8 q = d.cart[e];
  if (q != 0) lay_out_cart_number(r, q, y);
}

// In install mode the spending limit leaves the trade-in out.
void build_rows(Run& run) {
  if (run.install) {
    const u8 kind = entry_kind(0);
    run.trade_in = static_cast<u32>(price_of(kind, installed(edited_record(), kind)) >> 1);
  }
  const u32 limit = run.install ? run.gold : run.gold_after;
  const u32 image = heap_alloc(kRowImageBytes, heap::kFirstFit);
  for (u32 r = 0; r < kShopRows; r++) {
    build_row(run, r, image, limit);
    qel_loop_poll();
  }
  heap_free(image);
}

void lay_out_description(u8 kind, u8 id) {
  ShopDetails& d = shop_details();
  const u32 image = heap_alloc(kDescriptionBytes, heap::kFirstFit);
  libc_memset(image, kDescriptionBytes);
  const u32 text = text_get_resource_entry(details_word(kDescriptionTables[kind % kKinds]), id);
  MenuLabel& label = d.description;
  label.width = static_cast<u8>(window_render_text_line(text, image, kDescriptionWidth, 0));
  upload(kDescriptionX, kDescriptionY, kDescriptionUnits, image);
  heap_free(image);
  member_change_label_init_quads(address_of(&label), 0, 0, 0);
  battle_quad_place(address_of(&label.quads[layout_copy()]), kDescriptionScreenX,
                    kDescriptionScreenY, 0, kDescriptionY, label.width, kTextLineHeight);
  place(label, kDescriptionScreenX, kDescriptionScreenY);
  label.buffer = layout_copy();
  d.description_shown = id != 0 ? 1 : 0;
}

// A two-code number or a text line rendered into a row-sized image and shown as label `label`.
void lay_out_small_label(MenuLabel& label, u32 text, u32 plane, s16 image_x, s32 index, s32 mode,
                         s32 x, s32 y) {
  const u32 image = heap_alloc(kRowImageBytes, heap::kFirstFit);
  libc_memset(image, kRowImageBytes);
  label.width = static_cast<u8>(window_render_text_line(text, image, kRowWidth, plane));
  upload(image_x, kHeldImageY, kRowImageUnits, image);
  heap_free(image);
  member_change_label_init_quads(address_of(&label), index, kLabelRows, mode);
  place(label, x, y);
  label.buffer = layout_copy();
}

void lay_out_held(u8 kind, u8 id) {
  GameData& g = game_data();
  const u8 held =
      kind == kAccessory
          ? item_shop_find_inventory_count(address_of(g.gearAccessoryIds),
                                           address_of(g.gearAccessoryCounts), kAccessorySlots, id)
          : item_shop_find_inventory_count(address_of(g.gearPartIds), address_of(g.gearPartCounts),
                                           kPartSlots, id);
  at<u16>(kHeldCount) = held;
  const u16 codes[2] = {held <= 9 ? kBlankCode : static_cast<u16>(held / 10 + kDigitCode),
                        static_cast<u16>(held % 10 | kDigitCode)};
  u8 text[5];
  text_decode_codes(address_of(codes), address_of(text), 2);
  ShopDetails& d = shop_details();
  lay_out_small_label(d.held_label, address_of(text), 1, kHeldImageX, kHeldLabelIndex,
                      kHeldLabelMode, kHeldScreenX, kHeldScreenY);
  d.held_shown = 1;
}

// The accessory slot of the gear record (bytes 9 to 11) a new accessory takes in the
// comparison: the first holding one of its kind, else the lowest rank (ties to the later slot).
u32 accessory_slot(const GearRecord& g, u8 id) {
  constexpr u32 kKind = 8, kRank = 13;
  const u16 kind = folded<u16>(kind_entry(kAccessory, id) + kKind);
  u8 rank[3];
  for (u32 k = 0; k < 3; k++) {
    const u32 worn = kind_entry(kAccessory, g.parts[k]);
    const u16 worn_kind = folded<u16>(worn + kKind);
    if (worn_kind != 0 && worn_kind == kind) return k;
    rank[k] = folded<u8>(worn + kRank);
  }
  const u32 lower = rank[0] >= rank[1] ? 1 : 0;
  return rank[lower] >= rank[2] ? 2 : lower;
}

// The part slot (bytes 4 to 7) a part past the weapons takes: the first of its type, or none.
s32 part_slot(const GearRecord& g, u8 id) {
  constexpr u32 kType = 15;
  const u8 type = folded<u8>(kind_entry(kPart, id) + kType);
  for (u32 k = 0; k < 4; k++) {
    if (folded<u8>(kind_entry(kPart, g.partItems[k]) + kType) == type) return static_cast<s32>(k);
  }
  return -1;
}

// The selected part put on member c's gear for a moment: the summary's attack and defence
// against those at entry, the gear's bytes and values put back after.
void compare(u8 kind, u8 id, u32 c, u32 p, u32 gear) {
  const u32 directory = state().table_directory;
  GearRecord& g = mode::gear_record(gear);
  u8 saved[9];
  const u32 record = address_of(&g);
  for (u32 k = 0; k < 4; k++) saved[k] = folded<u8>(record + 4 + k);
  for (u32 k = 0; k < 5; k++) saved[4 + k] = folded<u8>(record + 9 + k);
  if (kind == kAccessory) {
    g.parts[accessory_slot(g, id)] = id;
  } else if (id <= kLastWeaponPart) {
    g.weapons[0] = id;
  } else if (const s32 slot = part_slot(g, id); slot >= 0) {
    g.partItems[slot] = id;
  }
  gear_shop_rebuild_gear_values(directory, gear);
  gear_shop_compute_gear_summary(directory, gear);
  const u32 ci = c < kPilotedCharacters ? c : kPilotedCharacters - 1;
  const StatChange attack = stat_change(static_cast<s16>(before(kAttackBefore, ci)),
                                        folded<s16>(directory + kSummaryAttack));
  const StatChange defense = stat_change(static_cast<s16>(before(kDefenseBefore, ci)),
                                         folded<s16>(directory + kSummaryDefense));
  for (u32 k = 0; k < 4; k++) folded<u8>(record + 4 + k) = saved[k];
  for (u32 k = 0; k < 5; k++) folded<u8>(record + 9 + k) = saved[4 + k];
  gear_shop_rebuild_gear_values(directory, gear);
  lay_out_changes(p, attack, defense);
}

// One portrait a present member, never past the nine slots.
void lay_out_members(u8 kind, u8 id, u32 mask, u32 holders) {
  const MenuState& s = state();
  ShopDetails& d = shop_details();
  d.holder_count = 0;
  u32 p = 0;
  for (u32 c = 0; c < kMembers && p < kPortraitSlots; c++) {
    if (s.member_available[c] == 0) continue;
    const u32 gear = mode::character_record(c).gearId;
    const bool fits = gear_shop_test_bit32(mask, gear) != 0;
    d.frame_shown[p] = fits ? 1 : 0;
    if (gear_shop_test_bit32(holders, gear) != 0) {
      shop_draw_into(d.holder_marks, d.holder_count, kHolderMark,
                     table_entry(kGearPortraitXTable, static_cast<s32>(p)) + kHolderMarkXShift,
                     kHolderMarkY);
    }
    d.attack_counts[p] = 0;
    d.defense_counts[p] = 0;
    if (kind >= kAccessory && fits && gear < kGears) compare(kind, id, c, p, gear);
    p++;
    qel_loop_poll();
  }
  d.slot_lists_buffer = layout_copy();
}

void build_details(Run& run) {
  const s32 e = run.top + run.row;
  const u8 id = entry_id(e), kind = entry_kind(e);
  lay_out_description(kind, id);
  const u32 mask = mask_of(kind, id);
  const u16 cost = price_of(kind, id);
  lay_out_members(kind, id, mask, gear_shop_find_part_holders(id, kind));
  if (kind >= kAccessory) lay_out_held(kind, id);
  flags().portraits_shown = 1;
  if (!run.install) return;
  // The credit is taken again here: the rows that would restore it after an unavailable row
  // are not rebuilt before the next purchase.
  if (run.row_available[run.row] != 0) {
    run.trade_in = static_cast<u32>(price_of(kind, installed(edited_record(), kind)) >> 1);
    run.total = cost;
    run.gold_after = run.gold + run.trade_in - run.total;
  } else {
    run.total = 0;
    run.trade_in = 0;
    run.gold_after = run.gold;
  }
  run.gold_x = kInstallGoldX;
  run.gold_width = kInstallGoldWidth;
  run.rows_dirty = true;
}

void open_panels(const Run& run) {
  const s32 install = run.install ? 1 : 0;
  item_shop_panel_open(kListPanel, 12, 42, 196 - 20 * install, 116, 0, 1);
  item_shop_panel_open(kTopLinePanel, 32, 14, 252, 20, 0, 0);
  item_shop_panel_open(kGoldPanel, run.gold_x, 122, run.gold_width, 36, 0, 0);
  const u32 labels = window_labels();
  gear_shop_label_render_table(kBuyLabels, labels, kBuyLabelIds);
  gear_shop_label_place(kBuyLabels, labels, kGearChoiceLabelXOffsets, window_labels_shown(),
                        install, 0, 1);
  if (run.install) {
    const u8 kind = entry_kind(0);
    const u8 id = installed(edited_record(), kind);
    GearShopDetails& g = details_block();
    lay_out_small_label(g.extra_label, name_of(kind, id), 0, kInstalledImageX, kInstalledLabelIndex,
                        kInstalledLabelMode, kInstalledScreenX, kInstalledScreenY);
    g.extra_label_shown = 1;
  }
  gear_shop_reveal_portraits();
  ShopDetails& d = shop_details();
  d.heading_count = 0;
  for (u32 i = 0; i < kHeadingCells; i++) {
    const u32 k = kHeadingCells * static_cast<u32>(install) + i;
    shop_draw_into(d.headings, d.heading_count, folded<u8>(kHeadingImages + k),
                   folded<s32>(kHeadingXTable + 4 * k), folded<s32>(kHeadingYTable + 4 * k));
  }
  d.heading_buffer = layout_copy();
}

// What a question covers, hidden or shown again.
void show_list(const Run& run, u8 shown, bool lists) {
  if (lists) flag(kFlagLists) = shown;
  flag(kFlagListPanel) = flag(kFlagTopLinePanel) = flag(kFlagGoldPanel) = shown;
  flag(kFlagScrollBar) = flag(kFlagListCursor) = shown;
  flag(kFlagListLabel + (run.install ? 1 : 0)) = shown;
}

// Each bought entry joins the first slot holding its id (up to 99) or else the first free slot;
// with neither its units are not stored and their price is not taken.
u32 store(u8 id, u8 q, u8 kind) {
  GameData& g = game_data();
  u8* ids = kind == kAccessory ? g.gearAccessoryIds : g.gearPartIds;
  u8* counts = kind == kAccessory ? g.gearAccessoryCounts : g.gearPartCounts;
  const u32 slots = kind == kAccessory ? kAccessorySlots : kPartSlots;
  for (u32 k = 0; k < slots; k++) {
    if (ids[k] != id) continue;
    const u32 sum = counts[k] + q;
    counts[k] = sum > kMostCount ? kMostCount : static_cast<u8>(sum);
    return 0;
  }
  for (u32 k = 0; k < slots; k++) {
    if (ids[k] != 0) continue;
    ids[k] = id;
    counts[k] = q;
    return 0;
  }
  return q * static_cast<u32>(price_of(kind, id));
}

void buy(const Run& run) {
  MenuState& s = state();
  ShopDetails& d = shop_details();
  if (run.install) d.cart[run.top + run.row] = 1;
  name_entry_play_sound(kSoundPaid);
  u32 refund = 0;
  for (u32 j = 0; j < kStockEntries; j++) {
    const u8 id = s.stock_ids[j], q = d.cart[j], kind = s.stock_kinds[j];
    if (id == 0 || q == 0) continue;
    if (kind <= kField3) {
      installed(edited_record(), kind) = id;
    } else {
      refund += store(id, q, kind);
    }
    qel_loop_poll();
  }
  const u32 gold = run.gold_after + refund;
  game_data().gold = gold < kMostGold ? gold : kMostGold;
}

// Circle; false when the run ends.
bool purchase(Run& run) {
  if (run.total == 0) {
    name_entry_play_sound(kSoundRefused);
    return true;
  }
  name_entry_play_sound(kSoundConfirm);
  show_list(run, 0, true);
  s32 label = kCartQuestion, line = kNoLine;
  if (run.install) {
    const s32 e = run.top + run.row;
    if (installed(edited_record(), entry_kind(e)) < entry_id(e)) {
      label = kLowerQuestion;
    } else {
      label = kOtherQuestion, line = kOtherLine;
    }
  } else {
    gear_shop_layout_notice_total(run.total, 0);
  }
  gear_shop_markers_open();
  if (gear_shop_notice_ask_yes_no(label, line, 1) == 0) {
    show_list(run, 1, false);
    run.shown_top = run.shown_row = kNotBuilt;
    gear_shop_markers_close();
    return true;
  }
  buy(run);
  gear_shop_markers_close();
  return false;
}

// Cross; false when the run ends. A yes to the question drops the cart. After a no the rows
// and details are built again, as after a no to buying, so the lists come back with the panels.
bool leave(Run& run) {
  flag(kFlagGoldPanel) = 0;
  flag(kFlagListLabel + (run.install ? 1 : 0)) = 0;
  if (run.total == 0 || run.install) return false;
  flag(kFlagLists) = 0;
  flag(kFlagListPanel) = flag(kFlagTopLinePanel) = 0;
  flag(kFlagScrollBar) = flag(kFlagListCursor) = 0;
  gear_shop_markers_open();
  const bool quit = gear_shop_notice_ask_yes_no(kQuitQuestion, kNoLine, 1) != 0;
  gear_shop_markers_close();
  if (quit) return false;
  show_list(run, 1, false);
  run.shown_top = run.shown_row = kNotBuilt;
  return true;
}

// The frame's input; false when the run ends.
bool act(Run& run) {
  u8& q = shop_details().cart[run.top + run.row];
  const u16 cost = price_of(entry_kind(run.top + run.row), entry_id(run.top + run.row));
  bool dirty = false;
  bool going_on = true;
  switch (state().input_event) {
    case kActionRight:
      if (run.install || run.row_available[run.row] == 0 ||
          q + static_cast<u32>(at<u16>(kHeldCount)) > kMostHeld) {
        dirty = run.rows_dirty;
      } else {
        q++;
        run.total += cost;
        run.gold_after -= cost;
        dirty = true;
      }
      break;
    case kActionLeft:
      if (run.install || q == 0) {
        dirty = run.rows_dirty;
      } else {
        q--;
        run.total -= cost;
        run.gold_after += cost;
        dirty = true;
      }
      break;
    case kActionDown:
      if (++run.row > kRows - 1) {
        run.row = kRows - 1;
        if (run.top + 1 <= run.count - kRows) run.top++;
      }
      break;
    case kActionUp:
      if (--run.row < 0) {
        run.row = 0;
        run.top = run.top > 0 ? run.top - 1 : 0;
      }
      break;
    case kActionCircle:
      going_on = purchase(run);
      break;
    case kActionCross:
      going_on = leave(run);
      break;
    default:
      break;
  }
  run.rows_dirty = dirty;
  run.panels_open = true;
  return going_on;
}

}  // namespace

namespace gear_shop {

void buy_run_start(BuyRun& run, s32 group, s32 install) {
  MenuState& s = state();
  libc_memset(address_of(&run), sizeof(Run));
  run.install = install != 0;
  run.gold = game_data().gold;
  const u32 directory = s.table_directory;
  for (u32 c = 0; c < kPilotedCharacters; c++) {
    const u8 gear = mode::character_record(c).gearId;
    if (gear == 0xFF) continue;
    gear_shop_rebuild_gear_values(directory, gear);
    gear_shop_compute_gear_summary(directory, gear);
    before(kAttackBefore, c) = folded<u16>(directory + kSummaryAttack);
    before(kDefenseBefore, c) = folded<u16>(directory + kSummaryDefense);
    qel_loop_poll();
  }
  ShopDetails& d = shop_details();
  libc_memset(address_of(s.stock_ids), kStockEntries);
  libc_memset(address_of(s.stock_kinds), kStockEntries);
  libc_memset(address_of(d.cart), kStockEntries);
  const u32 list = (3 * static_cast<u32>(group) + s.choice_cursor) % kKinds;
  for (u32 i = 0; i < kListEntries; i++) {
    s.stock_ids[i] = details_block().stock_lists[list][i];
    s.stock_kinds[i] = static_cast<u8>(list);
  }
  // The lists hold twenty entries: the rows never scroll past them.
  const s32 count = folded<s32>(kGearStockListCounts + 4 * list);
  run.count = count < 0 ? 0 : count > static_cast<s32>(kListEntries) ? kListEntries : count;
  command_lists().dim_request = 1;
  item_shop_list_cursor_alloc();
  run.shown_top = run.shown_row = kNotBuilt;
  run.gold_after = run.gold;
  run.rows_dirty = true;
  run.gold_x = kCartGoldX;
  run.gold_width = kCartGoldWidth;
}

bool buy_run_step(BuyRun& run) {
  if (run.rows_dirty || run.top != run.shown_top) {
    build_rows(run);
    item_shop_scroll_bar_show(run.count, run.top);
  }
  if (run.top != run.shown_top || run.row != run.shown_row) {
    build_details(run);
    run.shown_top = run.top;
    run.shown_row = run.row;
  }
  item_shop_list_cursor_place(run.row);
  if (!run.panels_open) open_panels(run);
  if (run.rows_dirty) {
    gear_shop_layout_gold_numbers(run.gold, run.total, run.gold_after, run.trade_in,
                                  run.install ? 1 : 0);
  }
  const bool going_on = act(run);
  qel_loop_poll();
  return going_on;
}

void buy_run_end() {
  shop_details().held_shown = 0;
  member_change_panel_close(kGoldPanel);
  gear_shop_label_clear_shown(kBuyLabels, window_labels_shown());
  gear_shop_hide_details(1);
}

}  // namespace gear_shop

extern "C" void gear_shop_buy_list_run(s32 group, s32 install) {
  gear_shop::BuyRun run;
  gear_shop::buy_run_start(run, group, install);
  do {
    gear_shop_run_frame();
  } while (gear_shop::buy_run_step(run));
  gear_shop::buy_run_end();
}

extern "C" void gear_shop_compute_gear_summary(u32 directory, u32 gear) {
  if (at<GameData>(mode::kGameData).flags & kPilotTenFlag)
    at<u8>(gear_shop::kGearPilots + kPilotTenGear) = kPilotTen;
  if (gear >= 20) return;
  gear_shop::fill_gear_summary(directory, gear, at<u8>(gear_shop::kGearPilots + gear), false);
}
