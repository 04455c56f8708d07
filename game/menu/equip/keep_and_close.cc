// The equipment screen's kept copy of a member's shown values and equipment (the baseline the
// list compares, restores and exchanges against), and the close after the screen returns.
#include "gear_shop/gear_shop.h"
#include "item_shop/item_shop.h"
#include "member_change/member_change.h"
#include "menu/equip/equip.h"
#include "runtime/runtime.h"

namespace {

using namespace menu;
using namespace menu::equip;

constexpr u32 kKeptWords = 9;
constexpr u32 kCharacterKept = 5, kGearKept = 4;
constexpr u32 kListPanel = 2, kLastPanel = 5;
constexpr s32 kReleaseDescriptions = 23;
constexpr s32 kSlotCaptions = 6;

}  // namespace

extern "C" {

void menu_equip_screen_keep_parts(s32 member, s32 gear_mode) {
  MenuEquipKept& k = kept();
  const u32 words = address_of(folded<MenuTableDirectory>(state().table_directory).shown_values);
  for (u32 i = 0; i < kKeptWords; i++) {
    k.kept_values[i] = folded<u16>(words + 2 * i);
    qel_loop_poll();
  }
  const u32 c = member_character(member);
  if (gear_mode == 0) {
    const CharacterRecord& r = character_record(c);
    // The accessories' five bytes run on past the three accessories.
    const u32 accessories = address_of(r.accessories);
    for (u32 i = 0; i < kCharacterKept; i++) {
      k.kept_weapons[i] = r.weapons[i];
      k.kept_entry_items[i] = r.entryItems[i];
      k.kept_accessories[i] = folded<u8>(accessories + i);
      qel_loop_poll();
    }
    return;
  }
  const GearRecord& g = gear_record(c);
  // The parts' four bytes end with weapons[0].
  const u32 parts = address_of(g.parts);
  for (u32 i = 0; i < kGearKept; i++) {
    k.kept_weapons[i] = g.weapons[i];
    k.kept_entry_items[i] = g.partItems[i];
    k.kept_accessories[i] = folded<u8>(parts + i);
    qel_loop_poll();
  }
}

void menu_equip_screen_close() {
  flags().equip_labels_shown = 0;
  for (u32 p = kListPanel; p <= kLastPanel; p++) member_change_panel_close(static_cast<s32>(p));
  menu_run_frame();
  gear_shop_label_clear_shown(kSlotCaptions, address_of(flags().equip_slot_labels_shown));
  menu_load_or_release_data_set(kReleaseDescriptions);
  heap_free(state().equip_label_block);
  item_shop_scroll_bar_hide();
}

}  // extern "C"
