// The gear shop's routines that every menu screen shares (the shop itself comes later), and the
// entries of the gear tables they read.
#pragma once

#include "menu/global_addresses.h"
#include "runtime/types.h"

// An entry of the gear part table (table directory word 20), by part id.
struct GearPartEntry {
  u32 equip_mask;  // the gears that may equip it, as menu_bit_masks32 bits
  u8 unk04[2];
  u16 load;  // added to `equip68a`, the weight the speed penalty follows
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
}
