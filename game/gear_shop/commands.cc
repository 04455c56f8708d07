// The gear shop's choice windows of commands 1 to 3: the window's opening row by row, its loop
// with the cursor and the member switch, and a chosen entry: the camera turned to the part while
// the part panels open, the sell list, the parts list in either mode or refuel and repair, then
// the camera turned home while the panels close.
#include "gear_shop/gear_shop.h"
#include "member_change/member_change.h"
#include "menu/screens/gear_shop.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "system/clib.h"

namespace menu::screens {
namespace {

constexpr u32 kChoiceRowEntries = 8;  // s32 per top command: four (cursor, label) cells
constexpr u32 kChoiceRows = 4;
constexpr s32 kNoRow = 0xFFFF;
constexpr s32 kFirstChoicePlace = 4;  // highlight positions 4 to 7
constexpr u8 kSellCommand = 1, kBuyCommand = 2, kFitCommand = 3;
constexpr u8 kRefuelChoice = 3;
constexpr u32 kFitLabels = 4;  // the third command's labels are 4 to 7
constexpr u32 kCameraEntriesPerGear = 12;
constexpr s16 kPanelX = 24, kPanelY = 110;
// Sell lists: the inventories and their kinds.
constexpr s32 kAccessorySlots = 150, kPartSlots = 100;
constexpr s32 kSellAccessories = 3, kSellParts = 4;
// Refuel and repair: the messages, the gold panel and its digits.
constexpr s32 kRefuelQuestion = 166, kPartialRefuelQuestion = 169, kRepairQuestion = 181;
constexpr s32 kFullNotice = 184;
constexpr s32 kNoticeColor = 255;
constexpr s32 kSoundPaid = 209;
constexpr u32 kFuelUnit = 100, kGoldUnit = 10;
constexpr s32 kGoldPanel = 5, kGoldPanelX = 162, kGoldPanelY = 166, kGoldPanelW = 96;
constexpr s32 kGoldPanelH = 20;
constexpr s32 kGoldDigitsX = 170, kGoldDigitStep = 8, kGoldDigitsY = 174, kGoldMarkX = 242;
constexpr u32 kGoldMarkCell = 16;
constexpr u8 kBlankDigit = 255;
constexpr u32 kDigits = 9;

GameData& game_data() { return at<GameData>(mode::kGameData); }
u32 game_data_field(u32 offset) { return mode::kGameData + offset; }

// Row j of command c's window: its cursor-column cell, the label-column cell after it.
u32 choice_row(u8 command, u32 j) {
  return kGearChoiceWindowImages + 4 * (kChoiceRowEntries * command + 2 * j);
}

void set_highlight_and_window(u8 on) {
  MenuFlagBlock& f = flags();
  f.highlight_sprite_shown = on;
  f.highlight_shown = on;
  f.choice_window_shown = on;
}

// The rows appear one at a time, two frames after each column while no missing row has been met
// in the cursor column; a missing row is skipped in both columns.
void open_window(u8 command, u32 labels) {
  MenuState& s = state();
  gear_shop_label_render_table(kLabelEntries, window_labels(), kGearChoiceLabelIds + labels);
  MenuScreenImages& strip = command_lists();
  strip.dim_request = 0;
  strip.dim_state = 0;
  MenuSpriteLists& w = choice_lists();
  w.cursor_count = 0;
  w.label_count = 0;
  flags().choice_window_shown = 1;
  bool growing = true;
  for (u32 step = 1; step <= kChoiceRows; step++) {
    w.cursor_count = 0;
    s.choice_count = 0;
    for (u32 j = 0; j < step; j++) {
      const s32 cell = folded<s32>(choice_row(command, j));
      if (cell == kNoRow) {
        growing = false;
        continue;
      }
      shop_draw_into(w.cursor_quads, w.cursor_count, static_cast<u32>(cell), kShopCellX,
                     kShopCellY);
      s.choice_count = static_cast<u8>(s.choice_count + 1);
    }
    w.cursor_buffer = layout_copy();
    if (growing) gear_frame_and_poll(), gear_frame_and_poll();
    w.label_count = 0;
    for (u32 j = 0; j < step; j++) {
      const s32 cell = folded<s32>(choice_row(command, j) + 4);
      if (cell == kNoRow) continue;
      shop_draw_into(w.label_quads, w.label_count, static_cast<u32>(cell), kShopCellX, kShopCellY);
    }
    w.label_buffer = layout_copy();
    if (growing) gear_frame_and_poll(), gear_frame_and_poll();
    qel_loop_poll();
  }
}

void redraw_choices(u8 command, u32 labels) {
  MenuState& s = state();
  gear_shop_label_place(kLabelEntries, window_labels(), kGearChoiceLabelXOffsets + 4 * labels,
                        window_labels_shown(), s.choice_cursor, kFirstChoicePlace, 0);
  shop_draw_rows(choice_lists(), choice_row(command, 0), s.choice_count, s.choice_cursor,
                 [] { qel_loop_poll(); });
  gear_shop_highlight_place(s.choice_cursor + kFirstChoicePlace);
  flags().highlight_sprite_shown = 1;
  s.choice_cursor_shown = s.choice_cursor;
}

void start_camera_move(s32 x, s32 y, s32 distance) {
  GearShopCameraMove& m = camera_move();
  for (u32 i = 0; i < 3; i++) m.from[i] = m.to[i];
  m.to[0] = x, m.to[1] = y, m.to[2] = distance;
  gear_shop_camera_plan_move();
  state().view_zoom = kStartCameraMove;
}

// The camera towards the chosen part while the part panels open, until both halves are open.
void turn_to_part(u8 command, u8 choice, u8 gear) {
  const u32 entry = kChoiceRows * (command - 1u) + choice;
  start_camera_move(folded<s16>(kGearCameraXTargets + 2u * gear),
                    folded<s16>(kGearCameraYTargets + 2 * (kCameraEntriesPerGear * gear + entry)),
                    folded<s16>(kGearCameraDistanceTargets + 2 * entry));
  GearScreen& g = gear_screen();
  g.flicker_on = 1;
  g.lamp_state[0] = g.lamp_state[1] = kLampSwitchingOn;
  g.indicator_state = kIndicatorStarting;
  g.flicker_countdown = g.lamp_countdown[0] = g.lamp_countdown[1] = 0;
  g.indicator_countdown = g.flicker_cell_toggle = 0;
  g.indicator_frame = g.lamp_frame[0] = g.lamp_frame[1] = 0;
  g.flicker_x = kPanelX;
  g.flicker_y = kPanelY;
  flag_byte(kFlagLampsShown) = 1;
  while (g.lamp_state[0] != kLampOn) gear_frame_and_poll();
  while (g.indicator_state != kIndicatorRunning) gear_frame_and_poll();
}

void sell(u8 choice) {
  set_highlight_and_window(0);
  gear_shop_label_clear_shown(kLabelEntries, window_labels_shown());
  if (choice == 0) {
    gear_shop_sell_list_run(
        kAccessorySlots, game_data_field(__builtin_offsetof(GameData, gearAccessoryIds)),
        game_data_field(__builtin_offsetof(GameData, gearAccessoryCounts)), kSellAccessories);
  } else if (choice == 1) {
    gear_shop_sell_list_run(kPartSlots, game_data_field(__builtin_offsetof(GameData, gearPartIds)),
                            game_data_field(__builtin_offsetof(GameData, gearPartCounts)),
                            kSellParts);
  }
  gear_shop_hide_details(1);
  set_highlight_and_window(1);
  gear_shop_label_render_table(kLabelEntries, window_labels(), kGearChoiceLabelIds);
}

// The panels close and the camera turns home; the window goes on without waiting for it.
void turn_home(u32 labels) {
  GearScreen& g = gear_screen();
  g.lamp_state[0] = g.lamp_state[1] = kLampSwitchingOff;
  g.indicator_state = kIndicatorStopRequested;
  g.flicker_countdown = g.lamp_countdown[0] = g.lamp_countdown[1] = g.indicator_countdown = 0;
  flag_byte(kFlagLampsShown) = 1;
  start_camera_move(kHomeView[0], kHomeView[1], kHomeView[2]);
  gear_frame();
  gear_shop_layout_gear_values();
  gear_frame();
  set_highlight_and_window(1);
  gear_shop_label_render_table(kLabelEntries, window_labels(), kGearChoiceLabelIds + labels);
  state().choice_cursor_shown = 255;
  qel_loop_poll();
}

void run_choice(u8 command, u32 labels) {
  MenuState& s = state();
  const u8 choice = s.choice_cursor;
  const u8 gear = edited_gear();
  gear_shop_label_clear_shown(kLabelEntries, window_labels_shown());
  name_entry_play_sound(kSoundConfirm);
  turn_to_part(command, choice, gear);
  flags().member_marks_shown = 0;
  if (command == kSellCommand) {
    sell(choice);
  } else if (command == kBuyCommand) {
    gear_shop_buy_list_run(1, 0);
  } else if (command == kFitCommand && choice < kRefuelChoice) {
    gear_shop_buy_list_run(0, 1);
    gear_shop_rebuild_gear_values(s.table_directory, gear);
  } else if (command == kFitCommand && choice == kRefuelChoice) {
    refuel_and_repair(gear);
  }
  turn_home(labels);
}

// The gold on the panel's nine digit places, blanks left out, and the gold mark after them.
void show_gold() {
  MenuState& s = state();
  item_shop_panel_open(kGoldPanel, kGoldPanelX, kGoldPanelY, kGoldPanelW, kGoldPanelH, 0, 0);
  member_change_split_digits(game_data().gold);
  GearShopDetails& d = gear_details();
  d.gold_count = 0;
  for (u32 i = 0; i < kDigits; i++) {
    const u8 digit = s.digit_buffer[i];
    if (digit == kBlankDigit) continue;
    shop_draw_into(d.gold_digits, d.gold_count, digit,
                   kGoldDigitsX + kGoldDigitStep * static_cast<s32>(i), kGoldDigitsY);
  }
  shop_draw_into(d.gold_digits, d.gold_count, kGoldMarkCell, kGoldMarkX, kGoldDigitsY);
  d.gold_buffer = layout_copy();
  flag_byte(kFlagCostDigitsShown) = 1;
}

enum Need : u8 { kFuel, kRepair, kFull };

// Short of the price, the gold goes in tens for a hundred units each; any gold at all also
// mends the hit points.
void refuel_in_tens(GearRecord& r) {
  GameData& data = game_data();
  if (gear_shop_notice_ask_yes_no(kPartialRefuelQuestion, kNoticeColor, 1) == 0) return;
  const u32 gold = data.gold;
  const u32 filled = r.fuel + gold / kGoldUnit * kFuelUnit;
  r.fuel = static_cast<u16>(filled > r.maxFuel ? r.maxFuel : filled);
  data.gold = gold % kGoldUnit;
  if (gold != 0) {
    r.hp = r.maxHp;
    name_entry_play_sound(kSoundPaid);
  }
}

}  // namespace

void run_choice_window(u8 command) {
  MenuState& s = state();
  const bool fitting = command == kFitCommand;
  if (fitting) {
    MenuFlagBlock& f = flags();
    f.highlight_sprite_shown = 0;
    f.highlight_shown = 0;
    gear_shop_label_clear_shown(kLabelEntries, window_labels_shown());
    gear_shop_hide_details(0);
  }
  s.choice_cursor = fitting ? kRefuelChoice : 0;
  const u32 labels = fitting ? kFitLabels : 0;
  s.choice_cursor_shown = 255;
  for (bool first = true;; first = false) {
    gear_frame();
    if (s.view_zoom == kZoomStill && member_count() > 1) flags().member_marks_shown = 1;
    if (first) open_window(command, labels);
    if (s.choice_cursor != s.choice_cursor_shown) redraw_choices(command, labels);
    if (gear_screen().lamp_state[0] == kLampOff) {
      flag_byte(kFlagGearValuesShown) = 1;
      flag_byte(kFlagLampsShown) = 0;
    }
    const u8 n = s.choice_count;
    switch (s.input_event) {
      case kActionDown:
        if (n != 0) s.choice_cursor = s.choice_cursor == 0 ? n - 1 : s.choice_cursor - 1;
        break;
      case kActionUp:
        if (n != 0) s.choice_cursor = s.choice_cursor + 1 >= n ? 0 : s.choice_cursor + 1;
        break;
      case kActionCircle:
        set_highlight_and_window(0);
        flag_byte(kFlagGearValuesShown) = 0;
        run_choice(command, labels);
        break;
      case kActionCross: {
        qel_loop_poll();
        MenuFlagBlock& f = flags();
        f.highlight_sprite_shown = 0;
        f.highlight_shown = 0;
        gear_shop_label_clear_shown(kLabelEntries, window_labels_shown());
        gear_shop_label_render_table(kLabelEntries, window_labels(), kGearTopLabelIds);
        return;
      }
      case kActionR1:
        gear_shop_switch_member(0);
        break;
      case kActionL1:
        gear_shop_switch_member(1);
        break;
      default:
        break;
    }
    qel_loop_poll();
  }
}

void refuel_and_repair(u8 gear) {
  // A gear number past the game data's records names no tank to fill.
  if (gear >= kGears) return;
  GameData& data = game_data();
  GearRecord& r = data.gears[gear];
  const Need need = r.fuel != r.maxFuel ? kFuel : r.hp != r.maxHp ? kRepair : kFull;
  const s32 message = need == kFuel     ? kRefuelQuestion
                      : need == kRepair ? kRepairQuestion
                                        : kFullNotice;
  const u16 hundreds =
      static_cast<u16>((static_cast<s32>(r.maxFuel) - static_cast<s32>(r.fuel)) / 100);
  const u32 price = hundreds == 0 ? kGoldUnit : kGoldUnit * hundreds;
  show_gold();
  if (need != kFull) gear_shop_layout_notice_total(price, 1);
  gear_frame();
  gear_shop_markers_open();
  if (gear_shop_notice_ask_yes_no(message, kNoticeColor, need != kFull ? 1 : 0) != 0) {
    flag_byte(kFlagNoticeTotal) = 0;
    if (need == kFuel && data.gold >= price) {
      data.gold -= price;
      r.fuel = r.maxFuel;
      r.hp = r.maxHp;
      name_entry_play_sound(kSoundPaid);
    } else if (need == kFuel) {
      refuel_in_tens(r);
    } else if (need == kRepair) {
      r.hp = r.maxHp;
      name_entry_play_sound(kSoundPaid);
    }
  }
  gear_shop_markers_close();
  flag_byte(kFlagCostDigitsShown) = 0;
  member_change_panel_close(kGoldPanel);
}

}  // namespace menu::screens
