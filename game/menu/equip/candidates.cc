// The equipment screen's candidate list: the inventory items that fit the slot (the member's
// bit in the record's mask, weapons below id 50 and ammunition from it of the kept weapon's
// kind, accessories by their exclusive groups against the kept ones), the eight rows' name and
// count labels, the member's name label and the scroll bar.
#include "dialogue/dialogue.h"
#include "gear_shop/gear_shop.h"
#include "hooks/hooks.h"
#include "member_change/member_change.h"
#include "menu/equip/equip.h"
#include "runtime/runtime.h"

namespace {

using namespace menu;
using namespace menu::equip;

constexpr u8 kLastWeaponKind = 4;
constexpr u16 kBlankTens = 0xC3;
constexpr u16 kDigitCodes = 16;
constexpr s16 kRowImageX = 384, kRowImageXOdd = 408, kRowImageY = 128;
constexpr s32 kImageRow = 128, kNameMode = 129, kCountMode = 130;
constexpr s32 kNameX = 168, kCountX = 268, kFirstRowY = 18;
constexpr s32 kBarX = 148, kBarTop = 18, kTrack = 100, kThumb = 50;

// What a record says to the filter: the mask, the weapon kind and the accessory groups.
struct Record {
  u32 mask;
  u8 weapon_kind;
  u16 groups;
};

// The tables and the ids are the game's data: an entry may begin in the last bytes of RAM.
Record record_of(s32 gear_mode, Kind kind, u8 id) {
  const MenuTableDirectory& d = folded<MenuTableDirectory>(state().table_directory);
  if (gear_mode == 0) {
    if (kind == kAccessory) {
      const auto r =
          folded_copy<MenuAccessoryRecord>(d.accessory_records + sizeof(MenuAccessoryRecord) * id);
      return {r.equip_mask, 0, r.accessory_kind};
    }
    const auto r = folded_copy<MenuWeaponRecord>(d.weapon_records + sizeof(MenuWeaponRecord) * id);
    return {r.equip_mask, r.weapon_kind, 0};
  }
  if (kind == kAccessory) {
    const auto r = folded_copy<GearPartEntry>(d.gear_part_records + sizeof(GearPartEntry) * id);
    return {r.equip_mask, 0, r.accessory_kind};
  }
  const auto r =
      folded_copy<GearWeaponRecord>(d.gear_weapon_records + sizeof(GearWeaponRecord) * id);
  return {r.equip_mask, r.weapon_kind, 0};
}

// The bit of the character (character mode) or its gear (gear mode) in the records' masks.
u32 member_bit(s32 member, s32 gear_mode) {
  const u32 c = member_character(member);
  if (gear_mode == 0) return c < 16 ? at<u16>(kBitMasks + 2 * c) : 0;
  const u32 g = character_record(c).gearId;
  return g < 32 ? at<u32>(kBitMasks32 + 4 * g) : 0;
}

// What the filter compares against: the kept weapon's kind, and the kept accessories' groups.
struct Filter {
  Kind kind;
  u32 bit;
  u8 kept_kind;
  u16 groups_equipped;
  u16 groups_replaced;
};

Filter filter_of(const MenuEquipScreen& s) {
  const MenuEquipKept& k = kept();
  Filter f{slot_kind(s.part_page, s.part), member_bit(s.member, s.gear_mode), 0, 0, 0};
  if (f.kind == kAccessory) {
    for (u32 i = 0; i < 3; i++) {
      f.groups_equipped |= record_of(s.gear_mode, kAccessory, k.kept_accessories[i]).groups;
    }
    f.groups_replaced =
        record_of(s.gear_mode, kAccessory, k.kept_accessories[(s.part - 1) & 3]).groups;
  } else if (f.kind != kWeapon) {
    f.kept_kind = record_of(s.gear_mode, kWeapon, k.kept_weapons[f.kind - 1]).weapon_kind;
  }
  return f;
}

bool qualifies(const Filter& f, const Record& r, u8 id) {
  if ((r.mask & f.bit) == 0) return false;
  if (f.kind == kWeapon) return r.weapon_kind <= kLastWeaponKind && id < kFirstAmmunition;
  if (f.kind != kAccessory) return r.weapon_kind == f.kept_kind && id >= kFirstAmmunition;
  return r.groups == 0 || (r.groups & f.groups_replaced) != 0 ||
         (r.groups & f.groups_equipped) == 0;
}

s32 scan(const MenuEquipScreen& s) {
  for (u32 k = 0; k < kCandidateEntries; k++) {
    candidate_id(k) = 0;
    candidate_count(k) = 0;
    qel_loop_poll();
  }
  const Filter f = filter_of(s);
  const Inventory inv = inventory(s.gear_mode, f.kind);
  // An accessory list starts with the empty choice, entry 0 left at 0.
  u32 n = f.kind == kAccessory ? 1 : 0;
  for (u32 i = 0; i < inv.entries; i++) {
    const u8 id = folded<u8>(inv.ids + i);
    if (qualifies(f, record_of(s.gear_mode, f.kind == kAccessory ? kAccessory : kWeapon, id), id)) {
      candidate_id(n) = id;
      candidate_count(n) = folded<u8>(inv.counts + i);
      n++;
    }
    qel_loop_poll();
  }
  return static_cast<s32>(n);
}

void lay_out_row(const MenuEquipScreen& s, u32 r, u8 id, u8 count, u32 image) {
  MenuEquipWork& w = work();
  MenuLabel& name = w.name_labels[r];
  MenuLabel& number = w.count_labels[r];
  const Kind kind = slot_kind(s.part_page, s.part);
  const s32 w1 = window_render_text_line(item_name(s.gear_mode, kind, id), image, kRenderWidth, 0);
  name.width = static_cast<u8>(w1);
  const u16 codes[2] = {count < 10 ? kBlankTens : static_cast<u16>(count / 10 + kDigitCodes),
                        static_cast<u16>(count % 10 + kDigitCodes)};
  u8 text[8];
  text_decode_codes(address_of(codes), address_of(text), 2);
  const s32 w2 = window_render_text_line(address_of(text), image, kRenderWidth, 1);
  number.width = static_cast<u8>(w2);
  RECT rect = {r % 2 == 0 ? kRowImageX : kRowImageXOdd,
               static_cast<s16>(kRowImageY + kTextLineHeight * static_cast<s32>(r / 2)),
               kImageUnits, kImageRows};
  LoadImage(address_of(&rect), image);
  _sync();
  menu_label_init_quads(address_of(&name), static_cast<s32>(r), kImageRow, kNameMode);
  menu_label_init_quads(address_of(&number), static_cast<s32>(r), kImageRow, kCountMode);
  const s32 y = kFirstRowY + kTextLineHeight * static_cast<s32>(r);
  member_change_set_rect_verts(address_of(name.verts), kNameX, y, w1, kTextLineHeight);
  member_change_set_rect_verts(address_of(number.verts), kCountX, y, w2, kTextLineHeight);
  name.buffer = layout_copy();
  number.buffer = layout_copy();
}

}  // namespace

namespace menu::equip {

void rebuild_candidates(MenuEquipScreen& s) {
  s.candidate_count = scan(s);
  MenuEquipWork& w = work();
  const u32 image = heap_alloc(kImageBytes, heap::kFirstFit);
  for (u32 r = 0; r < kListRows; r++) {
    const s32 k = s.scroll + static_cast<s32>(r);
    const u8 id = candidate_under(s.scroll, static_cast<s32>(r));
    if (id == 0) {
      w.row_shown[r] = 0;
    } else {
      lay_out_row(s, r, id, candidate_count(static_cast<u32>(k)), image);
      w.row_shown[r] = 1;
    }
    qel_loop_poll();
  }
  heap_free(image);
  menu_name_label_layout(address_of(&w.member_label), s.member, s.gear_mode, 0);
  flags().equip_labels_shown = 1;
  if (s.candidate_count <= static_cast<s32>(kListRows)) {
    s.max_scroll = 0;
    menu_scroll_bar_show(kBarX, kBarTop, kTrack);
    return;
  }
  s.max_scroll = s.candidate_count - static_cast<s32>(kListRows);
  menu_scroll_bar_show(kBarX, qel_mips_div(s.scroll * kTrack, s.max_scroll) / 2 + kBarTop, kThumb);
}

}  // namespace menu::equip
