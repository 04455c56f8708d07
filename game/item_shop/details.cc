// The buy list's detail panel for the stock entry under the cursor: its description, a mark under
// every present member who carries it, by how much it would change the attack (weapons) or the
// defence (accessories) of every member who may equip it, and how many the party holds.
#include "battle/hud/hud.h"
#include "dialogue/dialogue.h"
#include "hooks/hooks.h"
#include "item_shop/item_shop.h"
#include "member_change/member_change.h"
#include "menu/screens/shop.h"
#include "mode/mode.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/gpu.h"
#include "system/system.h"

namespace menu::screens {
namespace {

// Lays out the panel for one stock entry, with build_details as the way in. It takes id and kind
// from MenuState, reads the equip mask and price from the matching record, and passes them down to
// the steps that fill ShopDetails for drawing. Text goes through a temporary heap image that is
// uploaded and then freed. Two results flow back to the buy list: the price, as the return value,
// and the held count, stored at kShopHeldCount, where it limits how many units the cart accepts.
constexpr u32 kDescriptionBytes = 1560;  // 60 x 13 units
constexpr s32 kDescriptionWidth = 57;
constexpr s16 kDescriptionX = 320, kDescriptionY = 78, kDescriptionUnits = 60;
constexpr s32 kDescriptionScreenX = 44, kDescriptionScreenY = 18;
constexpr u32 kHeldBytes = 1040;
constexpr s32 kHeldWidth = 36;
constexpr s16 kHeldImageX = 408, kHeldImageY = 180, kHeldUnits = 40;
constexpr s32 kHeldScreenX = 248, kHeldScreenY = 142;
constexpr s32 kHeldLabelIndex = 9, kHeldLabelRows = 128, kHeldLabelMode = 130;
constexpr u32 kHolderMark = 14;
constexpr s32 kHolderMarkXShift = 14, kHolderMarkY = 180;
constexpr u16 kDigitCode = 16, kBlankCode = 0xC3;
constexpr u32 kCarrierOfFour = 4;  // the character whose four weapons are his entry items
constexpr u32 kFourWeapons = 4;
constexpr u8 kNeverReplaced = 5;

GameData& game_data() { return at<GameData>(mode::kGameData); }
MenuTableDirectory& directory() { return folded<MenuTableDirectory>(state().table_directory); }
// The tables and the ids are the game's data: an entry may begin in the last bytes of RAM.
ShopWeaponRecord weapon(u8 id) {
  return folded_copy<ShopWeaponRecord>(directory().weapon_records + sizeof(ShopWeaponRecord) * id);
}
ShopAccessoryRecord accessory(u8 id) {
  return folded_copy<ShopAccessoryRecord>(directory().accessory_records +
                                          sizeof(ShopAccessoryRecord) * id);
}
ShopItemRecord item(u8 id) {
  return folded_copy<ShopItemRecord>(directory().item_records + sizeof(ShopItemRecord) * id);
}

// Bit c of the mask stands for character c. The helper returns the masked value rather than 1,
// hence the comparison with 0.
bool test_bit(u16 mask, u32 c) { return item_shop_test_bit(mask, static_cast<u8>(c)) != 0; }

StatChange attack_change(u8 id, u32 c) {
  const CharacterRecord& m = character(c);
  const ShopWeaponRecord w = weapon(id);
  if (c != kCarrierOfFour) {
    // Slot 0 is the weapon compared against, and the member's own attack is counted on both sides.
    return stat_change(m.attack + weapon(m.weapons[0]).attack_bonus, m.attack + w.attack_bonus);
  }
  // Here the sums hold weapon bonuses alone, without the member's own attack on either side. With
  // bonuses 5, 8, 3 and 6, a weapon of bonus 10 that matches the second one's kind changes 22 to
  // 24; with no match both sums are equal.
  s32 current = 0, next = 0;
  for (u32 k = 0; k < kFourWeapons; k++) {
    const ShopWeaponRecord held = weapon(m.entryItems[k]);
    current += held.attack_bonus;
    // A held weapon of kind 5 keeps its place even against a new one of the same kind.
    const bool replaced = held.weapon_kind != kNeverReplaced && held.weapon_kind == w.weapon_kind;
    next += replaced ? w.attack_bonus : held.attack_bonus;
  }
  return stat_change(current, next);
}

// A new accessory takes the place of every worn one of its kind; without one, of the weakest
// (a tie goes to the later slot).
StatChange defense_change(u8 id, u32 c) {
  const CharacterRecord& m = character(c);
  const ShopAccessoryRecord a = accessory(id);
  s32 bonus[3];
  bool same_kind[3];
  bool any_same = false;
  s32 current = m.defense;
  for (u32 k = 0; k < 3; k++) {
    const ShopAccessoryRecord worn = accessory(m.accessories[k]);
    bonus[k] = worn.defense_bonus;
    // Kind 0 matches nothing, not even another kind 0, so such accessories can be replaced only
    // through the weakest-slot rule below.
    same_kind[k] = worn.accessory_kind != 0 && worn.accessory_kind == a.accessory_kind;
    any_same = any_same || same_kind[k];
    current += bonus[k];
  }
  if (!any_same) {
    const s32 least = bonus[0] < bonus[1] ? bonus[0] : bonus[1];
    // Slot 2 is tested first and with <=, which gives ties to the later slot: bonuses 4, 2, 2 pick
    // slot 2, and 3, 3, 5 pick slot 1.
    const u32 slot = bonus[2] <= least ? 2 : bonus[1] <= bonus[0] ? 1 : 0;
    same_kind[slot] = true;
  }
  // Rebuilt from the member's own defence: with 20 and worn bonuses 4, 2, 2, a new accessory of 6
  // replaces the last one and turns 28 into 32.
  s32 next = m.defense;
  for (u32 k = 0; k < 3; k++) next += same_kind[k] ? a.defense_bonus : bonus[k];
  return stat_change(current, next);
}

// The description is rendered first and uploaded once the holders are known.
struct Description {
  // A heap block that passes from render_description to lay_out_description, which frees it; each
  // rendered description must therefore be laid out once.
  u32 image;
  s32 width;
};
Description render_description(u8 id, u8 kind) {
  const ShopDetails& d = shop_details();
  const u32 image = heap_alloc(kDescriptionBytes, heap::kFirstFit);
  libc_memset(image, kDescriptionBytes);
  const u32 table = kind == kStockWeapon      ? d.weapon_descriptions
                    : kind == kStockAccessory ? d.accessory_descriptions
                                              : d.item_descriptions;
  const u32 text = text_get_resource_entry(table, id);
  return {image, window_render_text_line(text, image, kDescriptionWidth, 0)};
}

void lay_out_description(const Description& description, u8 id) {
  ShopDetails& d = shop_details();
  RECT rect = {kDescriptionX, kDescriptionY, kDescriptionUnits, kTextLineHeight};
  LoadImage(address_of(&rect), description.image);
  // The upload must be finished before the image is freed at the end of this method.
  _sync();
  MenuLabel& label = d.description;
  member_change_label_init_quads(address_of(&label), 0, 0, 0);
  battle_quad_place(address_of(&label.quads[layout_copy()]), kDescriptionScreenX,
                    kDescriptionScreenY, 0, kDescriptionY, description.width, kTextLineHeight);
  item_shop_set_rect_verts(address_of(label.verts), kDescriptionScreenX, kDescriptionScreenY,
                           description.width, kTextLineHeight);
  label.buffer = layout_copy();
  heap_free(description.image);
  // An empty entry, id 0, goes through the same steps and is merely kept off the screen.
  d.description_shown = id != 0 ? 1 : 0;
}

// Per present member, in character order, up to the panel's nine slots.
void lay_out_members(u8 id, u8 kind, u16 mask, u16 holders) {
  const MenuState& s = state();
  ShopDetails& d = shop_details();
  d.holder_count = 0;
  u32 slot = 0;
  for (u32 c = 0; c < kMembers && slot < kPortraitSlots; c++) {
    // Absent members take no slot, so slots close up: if characters 0, 2 and 5 are present, they
    // get slots 0, 1 and 2.
    if (s.member_available[c] != 1) continue;
    d.frame_shown[slot] = test_bit(mask, c) ? 1 : 0;
    if (test_bit(holders, c)) {
      shop_draw_into(d.holder_marks, d.holder_count, kHolderMark,
                     table_entry(kShopPortraitXTable, static_cast<s32>(slot)) + kHolderMarkXShift,
                     kHolderMarkY);
    }
    // Reset even for a member who can't equip the entry, so numbers from the previous cursor
    // position don't stay behind.
    d.attack_counts[slot] = 0;
    d.defense_counts[slot] = 0;
    if (d.frame_shown[slot] != 0) {
      // The stat that this kind of stock does not affect is passed as a zero change. Items never
      // get here, as build_details leaves their mask at 0 and no frame is shown.
      const StatChange attack = kind == kStockWeapon ? attack_change(id, c) : StatChange{0, 0};
      const StatChange defense = kind == kStockAccessory ? defense_change(id, c) : StatChange{0, 0};
      lay_out_changes(slot, attack, defense);
    }
    slot++;
    qel_loop_poll();
  }
  d.slot_lists_buffer = layout_copy();
}

u8 held_units(u8 id, u8 kind) {
  GameData& g = game_data();
  switch (kind) {
    case kStockWeapon:
      return item_shop_find_inventory_count(address_of(g.weaponIds), address_of(g.weaponCounts),
                                            sizeof(g.weaponIds), id);
    case kStockAccessory:
      return item_shop_find_inventory_count(
          address_of(g.accessoryIds), address_of(g.accessoryCounts), sizeof(g.accessoryIds), id);
    default:
      return item_shop_find_inventory_count(address_of(g.itemIds), address_of(g.itemCounts),
                                            sizeof(g.itemIds), id);
  }
}

void lay_out_held(u16 held) {
  ShopDetails& d = shop_details();
  const u32 image = heap_alloc(kHeldBytes, heap::kFirstFit);
  // Digit codes start at 16, and a blank stands in for a leading zero: 7 becomes blank and 23, 42
  // becomes 20 and 18. Two codes cover counts up to 99.
  const u16 codes[2] = {held < 10 ? kBlankCode : static_cast<u16>(held / 10 + kDigitCode),
                        static_cast<u16>(held % 10 + kDigitCode)};
  u8 text[5];
  text_decode_codes(address_of(codes), address_of(text), 2);
  MenuLabel& label = d.held_label;
  // The quad shows as many texels as the text is wide, as every other label's does: without
  // the width it would show none of the number.
  label.width = static_cast<u8>(window_render_text_line(address_of(text), image, kHeldWidth, 1));
  RECT rect = {kHeldImageX, kHeldImageY, kHeldUnits, kTextLineHeight};
  LoadImage(address_of(&rect), image);
  _sync();
  // Index 9 carries on the numbering of the buy list's row images: it is odd, so x 408, and 9 / 2
  // = 4 lines of 13 below 128 give y 180, the place just uploaded to.
  member_change_label_init_quads(address_of(&label), kHeldLabelIndex, kHeldLabelRows,
                                 kHeldLabelMode);
  item_shop_set_rect_verts(address_of(label.verts), kHeldScreenX, kHeldScreenY, label.width,
                           kTextLineHeight);
  label.buffer = layout_copy();
  d.held_shown = 1;
  heap_free(image);
}

}  // namespace

u16 build_details(u32 index) {
  const MenuState& s = state();
  // The index counts stock entries, not rows on screen, so the caller adds the list's top to the
  // cursor row.
  const u8 id = s.stock_ids[index], kind = s.stock_kinds[index];
  u16 mask = 0, price = 0;
  switch (kind) {
    case kStockWeapon:
      mask = weapon(id).equip_mask, price = weapon(id).price;
      break;
    case kStockAccessory:
      mask = accessory(id).equip_mask, price = accessory(id).price;
      break;
    default:
      price = item(id).price;
      break;
  }
  const Description description = render_description(id, kind);
  const u16 holders = item_shop_find_item_holders(id, kind);
  lay_out_description(description, id);
  lay_out_members(id, kind, mask, holders);
  const u16 held = held_units(id, kind);
  // Must be stored before the buy list handles input, since act adds this count to the cart's when
  // right is pressed.
  at<u16>(kShopHeldCount) = held;
  lay_out_held(held);
  // Also brings the portraits back after a question, which turns them off and then forces a new
  // call of this method.
  flags().portraits_shown = 1;
  return price;
}

}  // namespace menu::screens
