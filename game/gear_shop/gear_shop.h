// The gear shop: its main routine and its program's own routines (the shop's records are
// menu/screens/gear_shop.h's), its routines that every menu screen shares, and the entries of
// the gear tables they read.
#pragma once

#include "menu/global_addresses.h"
#include "runtime/types.h"

// An entry of the gear part table (table directory word 20), by part id.
struct GearPartEntry {
  u32 equip_mask;  // the gears that may equip it, as menu_bit_masks32 bits
  u8 unk04[2];
  u16 load;            // added to `equip68a`, the weight the speed penalty follows
  u16 accessory_kind;  // group bits: parts sharing one exclude each other
  u8 unk0A[3];
  u8 bodyDefense;
  u8 armor;
  u8 unk0F;
  u8 speedBonus[4];
  u8 hitBonus;
  u8 effect_kind;    // 1 to 11, any other none
  u16 effect_value;  // a bit word, or its low byte as an amount
  u8 guard;
  u8 unk19;
  u8 resistance_bonus;  // added to each resistance a kind-4 word chooses
  u8 frameFactor;
};
static_assert(sizeof(GearPartEntry) == 28);
static_assert(__builtin_offsetof(GearPartEntry, load) == 6);
static_assert(__builtin_offsetof(GearPartEntry, accessory_kind) == 8);
static_assert(__builtin_offsetof(GearPartEntry, bodyDefense) == 13);
static_assert(__builtin_offsetof(GearPartEntry, speedBonus) == 16);
static_assert(__builtin_offsetof(GearPartEntry, hitBonus) == 20);
static_assert(__builtin_offsetof(GearPartEntry, effect_value) == 22);
static_assert(__builtin_offsetof(GearPartEntry, guard) == 24);
static_assert(__builtin_offsetof(GearPartEntry, resistance_bonus) == 26);
static_assert(__builtin_offsetof(GearPartEntry, frameFactor) == 27);

// An entry of the gear weapon table (table directory word 24), by gear weapon id.
struct GearWeaponRecord {
  u8 fileVariant;
  u8 spriteVariants[3];
  u32 equip_mask;  // as GearPartEntry's
  u8 unk08[6];
  u8 valueE;
  u8 weapon_kind;  // as MenuWeaponRecord's
  u8 value10;
  u8 value11;  // 100: `field0` supplies the top four bits of `status84`'s permanent half
  u16 field0;
};
static_assert(sizeof(GearWeaponRecord) == 20);
static_assert(__builtin_offsetof(GearWeaponRecord, equip_mask) == 4);
static_assert(__builtin_offsetof(GearWeaponRecord, valueE) == 14);
static_assert(__builtin_offsetof(GearWeaponRecord, weapon_kind) == 15);
static_assert(__builtin_offsetof(GearWeaponRecord, value10) == 16);
static_assert(__builtin_offsetof(GearWeaponRecord, field0) == 18);

namespace gear_shop {
// The shop's tables (disc data): each gear's pilot, and the 32 one-bit masks.
constexpr u32 kGearPilots = game_globals::gear_shop_gear_pilots;  // u8[20]
constexpr u32 kBitMasks32 = game_globals::gear_shop_bit_masks32;  // u32[32]

// A gear's part sums rebuilt from zero over its three parts of the part table at `part_table`,
// with the parts' effect bits, the pilot's derived skill bits and flag, and the speed penalty;
// `with_frame_factor` adds the parts' frame factor too (the menu's sums, not the shop's).
void sum_parts(u32 part_table, u32 gear, u32 pilot, bool with_frame_factor);
// The block of a gear's values at the table directory's offsets 156 to 182 (hit points, defence,
// ether defence with the pilot's, fuel, attack, hit bonus, speed less its penalty, frame factor,
// guard); `with_frame_factor` adds the parts' frame factor (the menu's block, not the shop's).
void fill_gear_summary(u32 directory, u32 gear, u32 pilot, bool with_frame_factor);

// One run of the buy list: its cursor, what the rows and details were last built for (255:
// never), the stock list's count, the gold at entry, the cart's total (install mode: the
// selected part's price), the gold after it and the trade-in, the rows that can be bought (128),
// and whether the rows are to be built again and the panels are open.
struct BuyRun {
  bool install;
  s32 top, row, shown_top, shown_row, count;
  u32 gold, total, gold_after, trade_in;
  u8 row_available[8];
  bool rows_dirty, panels_open;
  s32 gold_x, gold_width;
};
// The run's entry; one pass's work after its frame (false once the run has ended); its end.
void buy_run_start(BuyRun& run, s32 group, s32 install);
bool buy_run_step(BuyRun& run);
void buy_run_end();
}  // namespace gear_shop

extern "C" {
// Clears `count` shown bytes from `shown` (none for a count of 0 or less).
void gear_shop_label_clear_shown(s32 count, u32 shown);

// The gear values the menu shares: a gear's weapon entries and variants from the gear weapon
// table (table directory word 24), and the speed penalty of its parts' load (the caller
// stores it).
void gear_shop_set_gear_weapon_values(u32 directory, u32 gear);
u8 gear_shop_compute_gear_speed_penalty(u32 gear);

// The gear shop's rebuild of every derived value of a gear from its engine, field3, frame,
// parts and weapon; its frame's defence and armour; and the screen program's 32-bit mask test.
void gear_shop_rebuild_gear_values(u32 directory, u32 gear);
void gear_shop_set_gear_frame_values(u32 directory, u32 gear);
u32 gear_shop_test_bit32(u32 value, u32 index);

// The buy list's summary of a gear (its pilot from the shop's table, gear 9's character 10
// under the game's flag 0x1000) into the table directory block; the gears carrying a part, one
// bit per gear, over the present members' gears.
void gear_shop_compute_gear_summary(u32 directory, u32 gear);
u16 gear_shop_find_part_holders(s32 item, s32 kind);

// gear_shop/main.cc, gear_shop/frame.cc
void gear_shop_main();
void gear_shop_run_frame();
// gear_shop/data_set.cc
void gear_shop_load_or_release_data_set(s32 mode);
void gear_shop_alloc_or_free_gear_screen(s32 allocate);
// gear_shop/model_view.cc
void gear_shop_switch_member(s32 direction);
void gear_shop_model_read_files(s32 gear);
void gear_shop_model_load_gear(s32 gear);
void gear_shop_camera_plan_move();
// gear_shop/buy_list.cc, gear_shop/sell_list.cc
void gear_shop_buy_list_run(s32 buying, s32 fitting);
void gear_shop_sell_list_run(s32 count, u32 ids, u32 counts, s32 kind);
// gear_shop/values_panel.cc: the gear values panel of the edited gear (its frame, five numbers
// and name image), and the money numbers with their line (`install` moves them for the
// trade-in row); both lay out the current copies only.
void gear_shop_layout_gear_values();
void gear_shop_layout_gold_numbers(u32 gold, u32 total, u32 gold_after, u32 trade_in, s32 install);
// gear_shop/notices.cc: the notice: panel 4 grown open with three text lines (and a laid-out
// total), closed at once; the answer loop (`wait` 0 makes a timed notice, `choice` lets Left and
// Right move the answer); a question after an optional plain notice (`second` 255: none); the
// total's digits laid out for the next notice (`lower` picks the lower place). Answers are 1
// yes, 0 no.
void gear_shop_notice_open(s32 first_label);
void gear_shop_notice_close();
s32 gear_shop_ask_yes_no(s32 wait, s32 choice);
s32 gear_shop_notice_ask_yes_no(s32 first, s32 second, s32 wait);
void gear_shop_layout_notice_total(u32 amount, s32 lower);
// gear_shop/highlights.cc: the highlight at entry `index` of the highlight tables, the four
// half-size markers opened hidden and closed after a frame without them, the present members'
// portraits revealed over eleven frames, and the lists' details withdrawn (`close` also closes
// panels 2 and 3, the scroll bar and list cursor 0).
void gear_shop_highlight_place(s32 index);
void gear_shop_markers_open();
void gear_shop_markers_close();
void gear_shop_reveal_portraits();
void gear_shop_hide_details(s32 close);
// gear_shop/label_tables.cc: a label table rendered pair by pair (base line 2), and one label
// placed: mode 0 alone on its highlight entry `index` + `place_base`, mode 1 at the buy list's
// place; `shown` is the table's run of `count` shown bytes.
void gear_shop_label_render_table(s32 count, u32 labels, u32 ids);
void gear_shop_label_place(s32 count, u32 labels, u32 x_offsets, u32 shown, s32 index,
                           s32 place_base, s32 mode);
}
