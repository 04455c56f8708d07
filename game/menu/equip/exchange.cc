// The equipment screen's preview, exchange and restore: the candidate under the cursor is
// written into the slot so the values show it; Circle takes it from the inventory and returns
// the kept item (ammunition charged below full drops the item it replaces), tidies the
// inventory and keeps the new equipment; Cross puts the kept equipment back.
#include "menu/equip/equip.h"
#include "runtime/runtime.h"

namespace {

using namespace menu;
using namespace menu::equip;

constexpr u32 kCharacterCopies = 5, kGearCopies = 4, kAccessoryCopies = 3;

s32 find(const Inventory& inv, u8 id) {
  for (u32 i = 0; i < inv.entries; i++) {
    if (folded<u8>(inv.ids + i) == id) return static_cast<s32>(i);
    qel_loop_poll();
  }
  return -1;
}

// One more of `id` at the first entry holding it, up to `limit`; the first free entry takes it
// when none holds it, and a full inventory loses it.
void give_back(const Inventory& inv, u8 id, u8 limit) {
  if (const s32 i = find(inv, id); i >= 0) {
    u8& count = folded<u8>(inv.counts + static_cast<u32>(i));
    if (count < limit) count++;
    return;
  }
  if (const s32 i = find(inv, 0); i >= 0) {
    folded<u8>(inv.ids + static_cast<u32>(i)) = id;
    folded<u8>(inv.counts + static_cast<u32>(i)) = 1;
  }
}

// A count of 0 frees its entry; more than 99 is cut to 99.
void tidy(const Inventory& inv) {
  for (u32 i = 0; i < inv.entries; i++) {
    u8& count = folded<u8>(inv.counts + i);
    if (count == 0) folded<u8>(inv.ids + i) = 0;
    if (count > kMaxCount) count = kMaxCount;
    qel_loop_poll();
  }
}

// The charge byte of an ammunition id; none outside the 48 ids from 50.
u8* charge_byte(s32 gear_mode, u8 id) {
  const u32 k = static_cast<u32>(id) - kFirstAmmunition;
  if (k >= kAmmunitionIds) return nullptr;
  GameData& d = game_data();
  return gear_mode == 0 ? &d.ammo[k] : &d.gearAmmo[k];
}

// A new weapon of the character with ammunition slots returns its first ammunition: the first
// entry holding it counts one more (at most 99), else the first free entry takes it. Only the
// first: an inventory holding the id twice must not gain two.
void return_first_ammunition(const MenuEquipScreen& s) {
  const u32 c = member_character(s.member);
  u8& b = s.gear_mode == 0 ? character_record(c).entryItems[0] : gear_record(c).partItems[0];
  const u8 id = b;
  b = 0;
  if (id == 0) return;
  give_back(inventory(s.gear_mode, kWeapon), id, kMaxCount);
}

}  // namespace

namespace menu::equip {

void preview(const MenuEquipScreen& s) {
  slot_field(s.member, s.gear_mode, s.part_page, s.part) = candidate_under(s.scroll, s.list_row);
}

void confirm(MenuEquipScreen& s) {
  const Kind kind = slot_kind(s.part_page, s.part);
  const Inventory inv = inventory(s.gear_mode, kind);
  u8& field = slot_field(s.member, s.gear_mode, s.part_page, s.part);
  const u8 added = field;
  const u8 old = kept_item(s.part_page, s.part);
  if (added == 0 && kind != kAccessory) {
    // An empty row of a weapon or ammunition list leaves the slot as it was.
    field = old;
    menu_equip_screen_keep_parts(s.member, s.gear_mode);
    return;
  }
  bool dropped = false;
  if (added != 0) {
    if (kind != kWeapon && kind != kAccessory) {
      if (u8* charge = charge_byte(s.gear_mode, added)) {
        dropped = *charge < kFullCharge;
        *charge = kFullCharge;
      }
    }
    if (const s32 i = find(inv, added); i >= 0) {
      u8& count = folded<u8>(inv.counts + static_cast<u32>(i));
      if (count > 0) count--;
    }
  }
  // The tidy cuts a count past 99; one already at the byte's top stays rather than wrap to none.
  if (old != 0 && !dropped) give_back(inv, old, 255);
  tidy(inv);
  if (kind == kWeapon && added != 0 && member_character(s.member) == kAmmunitionCharacter) {
    return_first_ammunition(s);
    s.part_page = 1 - s.part_page;
    s.auto_confirm = 1;
  }
  menu_equip_screen_keep_parts(s.member, s.gear_mode);
}

void cancel(const MenuEquipScreen& s) {
  const MenuEquipKept& k = kept();
  const u32 c = member_character(s.member);
  if (s.gear_mode == 0) {
    CharacterRecord& r = character_record(c);
    for (u32 i = 0; i < kCharacterCopies; i++) {
      r.weapons[i] = k.kept_weapons[i];
      r.entryItems[i] = k.kept_entry_items[i];
      qel_loop_poll();
    }
    for (u32 i = 0; i < kAccessoryCopies; i++) {
      r.accessories[i] = k.kept_accessories[i];
      qel_loop_poll();
    }
    return;
  }
  GearRecord& g = gear_record(c);
  for (u32 i = 0; i < kGearCopies; i++) {
    g.weapons[i] = k.kept_weapons[i];
    g.partItems[i] = k.kept_entry_items[i];
    qel_loop_poll();
  }
  for (u32 i = 0; i < kAccessoryCopies; i++) {
    g.parts[i] = k.kept_accessories[i];
    qel_loop_poll();
  }
}

}  // namespace menu::equip
