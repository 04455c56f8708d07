// The menu equipment test module's entry: the derived values, the gear sums and weapon values,
// the stat panel and the gauge bar, each from the argument block, and the benchmark's runs; the
// frame and widget entries for the rest.
#include "menu_equipment_entries.h"

#include "battle/battle.h"
#include "gear_shop/gear_shop.h"
#include "menu/menu.h"
#include "tests/menu/frame/menu_frame_dispatch.h"
#include "tests/menu/widgets/menu_widgets_entries.h"

using namespace menu_equipment_test;

namespace {

u32 arg(u32 i) { return at<u32>(menu_widgets_test::kArguments + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kComputeEquipment:
      menu_compute_character_equipment(arg(0), arg(1));
      return 0;
    case kComputeStats:
      menu_compute_character_stats(arg(0), arg(1));
      return 0;
    case kComputeSlotGearStats:
      menu_compute_slot_gear_stats(sarg(0));
      return 0;
    case kSumGearAccessories:
      menu_sum_gear_accessories(arg(0), arg(1));
      return 0;
    case kSetGearWeaponValues:
      gear_shop_set_gear_weapon_values(arg(0), arg(1));
      return 0;
    case kSpeedPenalty:
      return gear_shop_compute_gear_speed_penalty(arg(0));
    case kPanelBuild:
      menu_equip_panel_build(sarg(0), sarg(1), sarg(2));
      return 0;
    case kInitGaugeBar:
      battle_results_init_gauge_bar(arg(0), sarg(1));
      return 0;
    case kBenchMember:
      menu_compute_character_equipment(arg(0), arg(1));
      menu_compute_character_stats(arg(0), arg(1));
      menu_compute_slot_gear_stats(sarg(2));
      return 0;
    case kBenchPanel:
      menu_equip_panel_build(1, 1, 0);
      return 0;
  }
  return menu_frame_test::dispatch(entry);
}
