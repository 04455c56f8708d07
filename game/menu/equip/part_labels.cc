// The labels that name what a member has equipped: the character's weapon and accessories (or
// its four weapon entries), the gear's weapons and parts (or its part items), from the kept
// equipment while the equipment screen's list is open; on the status page a character's fifth
// label shows its gear's name image.
#include "dialogue/dialogue.h"
#include "hooks/hooks.h"
#include "member_change/member_change.h"
#include "menu/equip/equip.h"
#include "runtime/runtime.h"

namespace {

using namespace menu;
using namespace menu::equip;

constexpr u32 kStatusLabels = 5, kScreenLabels = 4;
constexpr s32 kStatusX = 208, kScreenX = 40;
constexpr u32 kRowBases[3] = {0, 5, 9};
constexpr s16 kImageX = 320, kImageXStep = 32, kImageY = 39;
constexpr s32 kLabelImageRow = 12;
constexpr u32 kGearImage = 4;
constexpr s32 kNameImageX = 384, kGearNameWidth = 96;
constexpr u32 kGearNameEntries = 3;

// The text of label i, or 0 for the status page's gear name image.
u32 label_text(u32 i, s32 slot, u32 page, bool list_mode, bool gear) {
  const u32 c = member_character(slot);
  const MenuEquipKept& k = kept();
  u8 id = 0;
  bool accessory = false;
  if (list_mode && page != 0) {
    accessory = page == 1 && i != 0;
    id = page == 2 ? k.kept_entry_items[i] : i == 0 ? k.kept_weapons[0] : k.kept_accessories[i - 1];
  } else if (!gear) {
    const CharacterRecord& r = character_record(c);
    if (page == 0 && i == kGearImage) return 0;
    accessory = page != 2 && i != 0;
    id = page == 2 ? r.entryItems[i] : i == 0 ? r.weapons[0] : r.accessories[i - 1];
  } else {
    const GearRecord& g = gear_record(c);
    if (page == 2) {
      id = g.partItems[i];
    } else if (page == 1) {
      accessory = i != 0;
      id = i == 0 ? g.weapons[0] : g.parts[i - 1];
    } else {
      accessory = i >= 2;
      id = i == 0 ? g.weapons[0] : i == 1 ? g.weapons[3] : g.parts[i - 2];
    }
  }
  if (!gear) return accessory ? text_get_accessory_name(id) : text_get_weapon_name(id);
  return accessory ? text_get_gear_accessory_name(id) : text_get_gear_part_name(id);
}

void upload(u32 i, u32 buffer) {
  RECT rect = {static_cast<s16>(kImageX + kImageXStep * static_cast<s32>((i / 2) % 2)),
               static_cast<s16>(kImageY + kTextLineHeight * static_cast<s32>(i / 4)), kImageUnits,
               kImageRows};
  LoadImage(address_of(&rect), buffer);
  _sync();
}

// The gear's name image in this frame's half of label 4: the name's plane follows the gear
// number, as the name images hold two names each.
void show_gear_name(MenuLabel& l, s32 slot, u32 c) {
  POLY_FT4& q = l.quads[layout_copy()];
  q.tpage = GetTPage(0, 0, kNameImageX, 0);
  const u8 g = character_record(c).gearId;
  q.clut = at<u16>(g % 2 != 0 ? text::kPlane0Clut : text::kPlane1Clut);
  const u32 e = kGearNameEntries + static_cast<u32>(slot);
  const s32 vx = folded<s32>(kNameImageXTable + 4 * e), vy = folded<s32>(kNameImageYTable + 4 * e);
  const u8 u0 = static_cast<u8>(4 * vx), u1 = static_cast<u8>(4 * vx + kGearNameWidth);
  const u8 v0 = static_cast<u8>(vy), v1 = static_cast<u8>(vy + kTextLineHeight);
  q.u0 = u0, q.v0 = v0, q.u1 = u1, q.v1 = v0;
  q.u2 = u0, q.v2 = v1, q.u3 = u1, q.v3 = v1;
  l.width = kGearNameWidth;
}

}  // namespace

extern "C" {

void menu_equip_labels_layout_parts(s32 slot, s32 page, s32 list_mode, s32 gear) {
  MenuEquipKept& k = kept();
  const u32 p = page <= 0 ? 0 : page == 1 ? 1 : 2;
  const u32 n = p == 0 ? kStatusLabels : kScreenLabels;
  const s32 x = p == 0 ? kStatusX : kScreenX;
  if (p != 0) k.part_label_shown[kGearImage] = 0;
  const u32 s = slot < 0 || slot >= static_cast<s32>(kPartySlots) ? 0 : static_cast<u32>(slot);
  const u32 c = member_character(static_cast<s32>(s));
  const u32 buffer = heap_alloc(kImageBytes, heap::kFirstFit);
  for (u32 i = 0; i < n; i++) {
    const u32 text = label_text(i, static_cast<s32>(s), p, list_mode != 0, gear != 0);
    if (text == 0) continue;
    k.part_labels[i].width =
        static_cast<u8>(window_render_text_line(text, buffer, kRenderWidth, i % 2));
    if (i % 2 != 0 || (gear != 0 && i != 0)) upload(i, buffer);
    qel_loop_poll();
  }
  for (u32 i = 0; i < n; i++) {
    MenuLabel& l = k.part_labels[i];
    menu_label_init_quads(address_of(&l), static_cast<s32>(i), kLabelImageRow, 0);
    if (p == 0 && gear == 0 && i == kGearImage) show_gear_name(l, static_cast<s32>(s), c);
    member_change_set_rect_verts(address_of(l.verts), x,
                                 table_entry(kLabelRowYTable, static_cast<s32>(kRowBases[p] + i)),
                                 l.width, kTextLineHeight);
    k.part_label_shown[i] = 1;
    qel_loop_poll();
  }
  k.part_label_buffer = layout_copy();
  flags().equip_list_shown = 1;
  heap_free(buffer);
}

}  // extern "C"
