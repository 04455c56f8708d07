// The item shop test module's entry: the shop's main routine and its parts from the argument
// block, the heap reservation the menu screens fixture asks for, the widget entries for the rest.
#include "menu_item_shop_entries.h"

#include "gear_shop/gear_shop.h"
#include "gte/gte.h"
#include "item_shop/item_shop.h"
#include "menu/screens/gear_shop.h"
#include "menu/screens/shop.h"
#include "mode/mode.h"
#include "system/cd.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"
#include "tests/menu/widgets/menu_widgets_dispatch.h"

using namespace menu_item_shop_test;
using namespace menu::screens;

namespace {

u32 arg(u32 i) { return at<u32>(menu_screens_test::kArguments + 4 * i); }

void select_menu_directory() { cd_select_directory(menu::kMenuGroup, 0); }

// What the shop's frame draws of the buy list (the frame itself is the item shop program's),
// from the front layer to the back one under the view it loads: the portrait frames shown, the
// headings, holder marks, portraits, the rows' names and prices, the description and the held
// count, the cart numbers and changes, all into entry 4, and the panels behind them.
void draw_scene() {
  menu_widgets_test::load_view();
  ShopDetails& d = shop_details();
  const u32 b = static_cast<u32>(menu::state().buffer_index);
  const bool rows = menu::flags().panel_shown[kShopListPanel] != 0;
  const bool details = menu::flags().portraits_shown != 0;
  if (details) {
    for (u32 p = 0; p < kPortraitSlots; p++) {
      if (d.frame_shown[p] == 0) continue;
      AddPrim(menu::ot_entry(menu::kWidgetDepth), address_of(&d.frame_upper[2 * p + b]));
      AddPrim(menu::ot_entry(menu::kWidgetDepth), address_of(&d.frame_lower[2 * p + b]));
    }
  }
  if (rows) draw_list(d.headings, d.heading_count, d.heading_buffer);
  if (details) {
    draw_list(d.holder_marks, d.holder_count, d.slot_lists_buffer);
    draw_list(d.portrait_quads, d.portrait_count, d.portrait_buffer);
  }
  for (u32 r = 0; r < kShopRows; r++) {
    if (!rows || d.row_shown[r] == 0) continue;
    draw_projected_label(d.row_names[r]);
    draw_projected_label(d.row_prices[r]);
  }
  if (details && d.description_shown != 0) draw_projected_label(d.description);
  if (details && d.held_shown != 0) draw_projected_label(d.held_label);
  for (u32 r = 0; r < kShopRows; r++) {
    if (rows) draw_list(d.cart_digits[r], d.cart_digit_counts[r], d.cart_digit_buffers[r]);
  }
  for (u32 s = 0; details && s < kPortraitSlots; s++) {
    draw_list(d.attack_digits[s], d.attack_counts[s], d.attack_buffers[s]);
    draw_list(d.defense_digits[s], d.defense_counts[s], d.defense_buffers[s]);
  }
  item_shop_draw_panels();
}

// Refuel and repair over each case: the gear's and the gold's values in, the two answers as the
// script, and what the shop left, asked and laid out read back from the memory and the log.
void run_refuel_cases(u8 gear, u32 count) {
  using menu_screens_test::kLog;
  GearRecord& r = at<GameData>(mode::kGameData).gears[gear];
  u32& gold = at<GameData>(mode::kGameData).gold;
  for (u32 k = 0; k < count && k < kRefuelCaseCapacity; k++) {
    RefuelCase& c = at<RefuelCase>(kRefuelCases + sizeof(RefuelCase) * k);
    r.fuel = c.fuel, r.maxFuel = c.max_fuel, r.hp = c.hp, r.maxHp = c.max_hp;
    gold = c.gold;
    const u32 script = menu_screens_test::kScript;
    at<u32>(script) = 3;
    at<u32>(script + 4) = 0;
    at<u32>(script + 8) = 0;
    at<u8>(menu_screens_test::kScriptActions) = menu::kActionNone;
    at<u8>(menu_screens_test::kScriptActions + 1) = c.answers[0];
    at<u8>(menu_screens_test::kScriptActions + 2) = c.answers[1];
    at<u32>(kLog) = 0;
    refuel_and_repair(gear);
    c.fuel_after = r.fuel, c.hp_after = r.hp, c.gold_after = gold;
    c.message = 0, c.total = kNoTotal, c.second_asked = 0, c.paid = 0, c.has_choice = 255;
    const u32 logged = at<u32>(kLog) < menu_screens_test::kLogCapacity
                           ? at<u32>(kLog)
                           : menu_screens_test::kLogCapacity;
    for (u32 n = 0; n < logged; n++) {
      const u32 e = kLog + 4 + 16 * n;
      const u32 tag = at<u32>(e), a = at<u32>(e + 4);
      if (tag == kTagGearQuestion && c.message == 0) {
        c.message = static_cast<u16>(a);
        c.has_choice = static_cast<u8>(at<u32>(e + 12));
      }
      if (tag == kTagGearQuestion && a == 169) c.second_asked = 1;
      if (tag == kTagGearNoticeTotal) c.total = a;
      if (tag == menu_screens_test::kTagSound && a == 209) c.paid = 1;
    }
  }
}

// What the gear shop's frame draws of its prepared lists: the strip, the title strip's quad and
// cell, the member marks through the view, the portrait frames shown and the gold digits.
void draw_gear_scene() {
  menu_widgets_test::load_view();
  const MenuState& s = menu::state();
  const u32 b = static_cast<u32>(s.buffer_index);
  item_shop_draw_screen_images();
  GearScreen& g = gear_screen();
  AddPrim(menu::ot_entry(menu::kWidgetDepth), address_of(&g.name_plate[b]));
  item_shop_draw_quads(1, address_of(g.heading), b);
  MenuMemberMarks& m = folded<MenuMemberMarks>(s.member_marks_block);
  item_shop_draw_projected_quads(4, address_of(m.mark_verts), address_of(m.mark_quads),
                                 m.mark_buffer);
  GearShopDetails& d = gear_details();
  for (u32 p = 0; p < kPortraitSlots; p++) {
    if (d.frame_shown[p] == 0) continue;
    AddPrim(menu::ot_entry(menu::kWidgetDepth), address_of(&d.frame_upper[2 * p + b]));
    AddPrim(menu::ot_entry(menu::kWidgetDepth), address_of(&d.frame_lower[2 * p + b]));
  }
  draw_list(d.gold_digits, d.gold_count, d.gold_buffer);
}

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kItemShopMain:
      select_menu_directory();
      item_shop_main();
      return 0;
    case kSetUp:
      select_menu_directory();
      set_up_item_shop();
      return 0;
    case kBuildDetails:
      return build_details(arg(0));
    case kPriceCodes: {
      u16 codes[7] = {};
      price_codes(static_cast<u16>(arg(0)), codes);
      for (u32 k = 0; k < 5; k++) at<u32>(menu_screens_test::kArguments + 16 + 4 * k) = codes[k];
      return 0;
    }
    case kBuyListStart:
      buy_list_start(folded<BuyList>(kBuyList));
      return 0;
    case kBuyListPass:
      return buy_list_pass(folded<BuyList>(kBuyList)) ? 1 : 0;
    case kClose:
      close_item_shop();
      return 0;
    case kDrawScene:
      draw_scene();
      return 0;
    case kGearShopMain:
      select_menu_directory();
      gear_shop_main();
      return 0;
    case kGearSetUp:
      select_menu_directory();
      set_up_gear_shop();
      return 0;
    case kGearRefuel:
      refuel_and_repair(static_cast<u8>(arg(0)));
      return 0;
    case kGearRefuelCases:
      run_refuel_cases(static_cast<u8>(arg(0)), arg(1));
      return 0;
    case kGearDrawScene:
      draw_gear_scene();
      return 0;
    case kGearLeave:
      leave_gear_shop();
      return 0;
    case menu_screens_test::kReserveTop:
      return heap_alloc(arg(0), heap::kFromTop);
  }
  return menu_widgets_test::dispatch(entry);
}
