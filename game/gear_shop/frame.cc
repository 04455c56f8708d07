// One frame of the gear shop: the guard word, the pad's code (the gear shop's table), the soft
// reset, the flip with both ordering tables cleared, the camera's step and the two view
// matrices, the debug value overlay, and while the screen is up the lamps, indicator and
// flicker stepped and every layer linked in its order with the gear model under them; then the
// show: the small table spliced into entry 0 of the big one and the big one drawn.
// Table reads of disc data (lamp frames, places, cursors) stay inside their tables.
#include "gear_model/gear_model.h"
#include "gear_shop/gear_shop.h"
#include "gte/gte.h"
#include "item_shop/item_shop.h"
#include "member_change/member_change.h"
#include "menu/screens/gear_shop.h"
#include "mode/mode.h"
#include "runtime/imports.h"
#include "runtime/runtime.h"
#include "system/boot.h"
#include "system/geometry.h"
#include "system/gpu.h"

namespace {

using namespace menu;
using namespace menu::screens;

constexpr u32 kDebugStop = 1024;
constexpr s32 kSmallEntries = 16, kBigEntries = 1024;
// The animator's extra half-frames a call: one, so the model takes one tick a frame.
constexpr s32 kModelHalfFrames = 1;

// Camera axes by bit: 0 the distance, 1 the height, 2 the model's turn.
constexpr u8 kAxisBits[3] = {1, 2, 4};
constexpr u32 kTurnOffset = 86;  // the model turn halfword of the actor's node record
constexpr u32 kModelActorSlot = 1;

// The debug overlay: row captions, the value mark and the minus sign.
constexpr u32 kCaptionCells[6] = {33, 34, 35, 10, 16, 28};
constexpr u32 kValueMarkCell = 227, kMinusCell = 229;
constexpr s32 kCaptionX = 16, kRowY = 16, kRowStep = 16, kValueMarkX = 160, kValueMarkY = 100;
constexpr s32 kDigitsX = 48, kDigitStep = 8;
constexpr u32 kActorValueA = 96, kActorValueB = 28;

// The lamps, indicator and flicker.
constexpr u32 kLampFrames = 5, kLampFrameCells = 4, kLampTableCells = 20;
constexpr u16 kFrameEnd = 0xFFFF;
constexpr u32 kPlaces = 6, kCursorPlaces = 16;
constexpr u32 kIndicatorCell = 370, kFlickerCell = 359;
constexpr u8 kLampJumpBelow = 16, kIndicatorJumpBelow = 4, kFlickerJumpBelow = 8;
constexpr u8 kLampStepFrames = 2, kLampOnFrames = 8, kIndicatorFrames = 1, kFlickerFrames = 4;
constexpr s16 kIndicatorLoopFirst = 3, kIndicatorLoopLast = 10;

MenuDisplayBuffer& current_record() { return folded<MenuDisplayBuffer>(state().draw_buffer); }
u32 pairs(const void* p) { return address_of(p); }
u16 half_entry(u32 table, u32 index) { return folded<u16>(table + 2 * index); }
u8 random_byte() { return mode_get_random_byte_in_range(0, 255); }
u8 random_place() { return mode_get_random_byte_in_range(0, kPlaces - 1); }

// Every menu frame's swap, then the big table of the buffer now current.
void flip() {
  frames::flip();
  ClearOTagR(current_record().big_ot, kBigEntries);
}

// The node record's turn halfword of the shop's model, when the model is there.
u32 model_turn() {
  const u32 actor = at<u32>(gear_model::kActors + 4 * kModelActorSlot);
  if (actor == 0) return 0;
  const u32 nodes = folded<u32>(actor + 4);
  return nodes == 0 ? 0 : nodes + kTurnOffset;
}

// One axis towards `to`: `steps` steps added to its offset, the value stored until it would
// reach `to`, which is then stored and the axis's bit cleared.
template <class Store>
void step_axis(u32 axis, u32 steps, Store store) {
  MenuState& s = state();
  if ((s.view_zoom & kAxisBits[axis]) == 0) return;
  GearShopCameraMove& m = camera_move();
  camera_axis_advance(m, axis, steps);
  const s32 value = camera_axis_value(m, axis);
  if (camera_axis_short(m, axis, value)) {
    store(value);
    return;
  }
  store(m.to[axis]);
  s.view_zoom = static_cast<u8>(s.view_zoom & ~kAxisBits[axis] & 7);
}

void step_camera() {
  MenuState& s = state();
  const u32 frames = camera_move().frames;
  step_axis(0, frames, [&s](s32 v) { s.second_view_translation.vz = v; });
  step_axis(1, frames, [&s](s32 v) { s.second_view_translation.vy = v; });
  step_axis(2, 1, [](s32 v) {
    const u32 turn = model_turn();
    if (turn != 0) folded<s16>(turn) = static_cast<s16>(v);
  });
}

void load_matrix(SVECTOR& angles, VECTOR& translation, MATRIX& m) {
  gpu_build_rotation_matrix(address_of(&angles), address_of(&m));
  TransMatrix(address_of(&m), address_of(&translation));
  set_rotation(address_of(&m));
  qel_gte_SetTransMatrix(address_of(&m));
}

// The debug overlay's parts.
struct Overlay {
  s32& count = at<s32>(kGearDebugValueSpriteCount);
  void draw(u32 cell, s32 x, s32 y) {
    const u32 used = count < 0 ? kDebugValueParts : static_cast<u32>(count);
    if (used >= kDebugValueParts) return;
    const u32 at_part = kGearDebugValuePackets + 2 * sizeof(POLY_FT4) * used;
    count = static_cast<s32>(used + draw_sheet_cell(cell, at_part, kDebugValueParts - used, x, y));
  }
};

// Blank digits take no room: the number starts at its first digit.
void draw_debug_value(Overlay& o, s32 value, s32 y) {
  s32 x = kDigitsX;
  if (value < 0) {
    o.draw(kMinusCell, x, y);
    value = static_cast<s32>(0u - static_cast<u32>(value));
    x += kDigitStep;
  }
  member_change_split_digits(static_cast<u32>(value));
  for (const u8 d : state().digit_buffer) {
    if (d == 255) continue;
    o.draw(d, x, y);
    x += kDigitStep;
  }
}

void draw_debug_overlay() {
  MenuState& s = state();
  if (at<u8>(kGearDebugValuesOn) == 0 || s.gear_model_files == 0 || gear_model_files().shown == 0)
    return;
  Overlay o;
  o.count = 0;
  for (u32 r = 0; r < 6; r++) {
    o.count = static_cast<s32>(r);
    o.draw(kCaptionCells[r], kCaptionX, kRowY + kRowStep * static_cast<s32>(r));
  }
  o.count = 6;
  o.draw(kValueMarkCell, kValueMarkX, kValueMarkY);
  o.count = 7;
  const u32 actor = at<u32>(gear_model::kActors + 4 * kModelActorSlot);
  const u32 turn = model_turn();
  const s32 values[6] = {
      s.second_view_translation.vx,
      s.second_view_translation.vy,
      s.second_view_translation.vz,
      turn != 0 ? folded<s16>(turn) : 0,
      actor != 0 ? folded<s16>(actor + kActorValueA) : 0,
      actor != 0 ? folded<s16>(actor + kActorValueB) : 0,
  };
  for (u32 r = 0; r < 6; r++) {
    draw_debug_value(o, values[r], kRowY + kRowStep * static_cast<s32>(r));
    qel_loop_poll();
  }
  item_shop_draw_quads(o.count, kGearDebugValuePackets, s.buffer_index);
}

// The resting place of the lamps and indicator by the two cursors.
u32 cursor_place() {
  const MenuState& s = state();
  const u32 index = 4u * s.command_cursor + s.choice_cursor;
  const u8 place = index < kCursorPlaces ? folded<u8>(kGearLampPlaces + index) : 0;
  return place < kPlaces ? place : 0;
}

void step_lamp(GearScreen& g, u32 i) {
  const u8 state_now = g.lamp_state[i];
  if (state_now == kLampOff) return;
  if (state_now == kLampSwitchingOn) {
    g.lamp_x[i] = static_cast<s16>(half_entry(kGearLampXTable, i));
    g.lamp_y[i] = static_cast<s16>(half_entry(kGearLampYChoices, kPlaces * i + cursor_place()));
  } else if (state_now == kLampOn && random_byte() < kLampJumpBelow) {
    g.lamp_x[i] = static_cast<s16>(half_entry(kGearLampXTable, i));
    g.lamp_y[i] = static_cast<s16>(half_entry(kGearLampYChoices, kPlaces * i + random_place()));
  }
  if (g.lamp_countdown[i] != 0) {
    g.lamp_countdown[i]--;
    return;
  }
  const s16 f = g.lamp_frame[i];
  u32 count = 0;
  if (f >= 0 && static_cast<u32>(f) < kLampFrames) {
    for (u32 c = 0; c < kLampFrameCells; c++) {
      const u16 cell = half_entry(kGearLampFrameImages,
                                  kLampTableCells * i + kLampFrameCells * static_cast<u32>(f) + c);
      if (cell == kFrameEnd) break;
      count += draw_sheet_cell(cell, pairs(g.lamps[i][count]), kLampParts - count, g.lamp_x[i],
                               g.lamp_y[i]);
    }
  }
  g.lamp_part_count[i] = static_cast<u8>(count);
  g.lamp_buffer[i] = layout_copy();
  switch (state_now) {
    case kLampSwitchingOn:
      g.lamp_frame[i] = static_cast<s16>(f + 1);
      if (f == 3) g.lamp_state[i] = kLampOn;
      g.lamp_countdown[i] = kLampStepFrames;
      break;
    case kLampOn:
      g.lamp_frame[i] = f >= 4 ? 3 : static_cast<s16>(f + 1);
      g.lamp_countdown[i] = kLampOnFrames;
      break;
    default:
      g.lamp_frame[i] = static_cast<s16>(f - 1);
      if (g.lamp_frame[i] < 0) {
        g.lamp_state[i] = kLampOff;
        g.flicker_on = 0;
      }
      g.lamp_countdown[i] = kLampStepFrames;
      break;
  }
}

void step_indicator(GearScreen& g) {
  const u8 state_now = g.indicator_state;
  if (state_now == kIndicatorOff) return;
  if (g.indicator_countdown != 0) {
    g.indicator_countdown--;
    return;
  }
  if (state_now == kIndicatorStarting) {
    const u32 place = cursor_place();
    g.indicator_x = static_cast<s16>(half_entry(kGearIndicatorXChoices, place));
    g.indicator_y = static_cast<s16>(half_entry(kGearIndicatorYChoices, place));
  } else if (state_now == kIndicatorRunning && random_byte() < kIndicatorJumpBelow) {
    g.indicator_x = static_cast<s16>(half_entry(kGearIndicatorXChoices, random_place()));
    g.indicator_y = static_cast<s16>(half_entry(kGearIndicatorYChoices, random_place()));
  }
  const s16 f = g.indicator_frame;
  g.indicator_part_count =
      static_cast<u8>(draw_sheet_cell(kIndicatorCell + static_cast<u32>(f), pairs(g.indicator),
                                      kIndicatorParts, g.indicator_x, g.indicator_y));
  g.indicator_buffer = layout_copy();
  g.indicator_countdown = kIndicatorFrames;
  switch (state_now) {
    case kIndicatorStopRequested:
      g.indicator_frame = 2;
      g.indicator_state = kIndicatorStopping;
      break;
    case kIndicatorRunning:
      g.indicator_frame = f >= kIndicatorLoopLast ? kIndicatorLoopFirst : static_cast<s16>(f + 1);
      break;
    case kIndicatorStarting:
      g.indicator_frame = static_cast<s16>(f + 1);
      if (f >= 2) g.indicator_state = kIndicatorRunning;
      break;
    default:
      g.indicator_frame = static_cast<s16>(f - 1);
      if (g.indicator_frame < 0) g.indicator_state = kIndicatorOff;
      break;
  }
}

void step_flicker(GearScreen& g) {
  if (g.flicker_on == 0) return;
  if (g.flicker_countdown != 0) {
    g.flicker_countdown--;
    return;
  }
  if (random_byte() < kFlickerJumpBelow) {
    g.flicker_x = static_cast<s16>(half_entry(kGearFlickerXChoices, random_place()));
    g.flicker_y = static_cast<s16>(half_entry(kGearFlickerYChoices, random_place()));
  }
  u32 parts = 0;
  for (u32 k = 0; k < kFlickerSprites; k++) {
    parts = draw_sheet_cell(kFlickerCell + g.flicker_cell_toggle, pairs(g.flicker[k]),
                            kFlickerParts, g.flicker_x + 8 * static_cast<s32>(k),
                            g.flicker_y + 10 * static_cast<s32>(k));
  }
  g.flicker_part_count = static_cast<u8>(parts);
  g.flicker_cell_toggle = g.flicker_cell_toggle == 0 ? 1 : 0;
  g.flicker_buffer = layout_copy();
  g.flicker_countdown = kFlickerFrames;
}

void draw_lamps(const GearScreen& g) {
  if (g.flicker_on != 0) {
    for (u32 k = 0; k < kFlickerSprites; k++)
      draw_list(g.flicker[k], g.flicker_part_count, g.flicker_buffer);
  }
  for (u32 i = 0; i < 2; i++) {
    if (g.lamp_state[i] != kLampOff) draw_list(g.lamps[i], g.lamp_part_count[i], g.lamp_buffer[i]);
  }
  if (g.indicator_state != kIndicatorOff)
    draw_list(g.indicator, g.indicator_part_count, g.indicator_buffer);
}

void draw_portrait_frames(const ShopDetails& d) {
  const u32 b = static_cast<u32>(state().buffer_index) & 1;
  for (u32 p = 0; p < kPortraitSlots; p++) {
    if (d.frame_shown[p] != 0) {
      AddPrim(ot_entry(kWidgetDepth), address_of(&d.frame_upper[2 * p + b]));
      AddPrim(ot_entry(kWidgetDepth), address_of(&d.frame_lower[2 * p + b]));
    }
    qel_loop_poll();
  }
}

// The lists' layers, in the frame's order: the portrait frames, headings, holder marks and
// portraits, the row labels, the single labels, the money numbers with their line, the row and
// column lists.
void draw_shop_lists(const ShopDetails& d, const GearShopDetails& g) {
  draw_portrait_frames(d);
  draw_list(d.headings, d.heading_count, d.heading_buffer);
  draw_list(d.holder_marks, d.holder_count, d.slot_lists_buffer);
  draw_list(d.portrait_quads, d.portrait_count, d.portrait_buffer);
  for (u32 k = 0; k < kShopRows; k++) {
    if (d.row_shown[k] != 0) {
      draw_projected_label(d.row_names[k]);
      draw_projected_label(d.row_prices[k]);
    }
    qel_loop_poll();
  }
  if (g.extra_label_shown != 0) draw_projected_label(g.extra_label);
  if (d.description_shown != 0) draw_projected_label(d.description);
  if (d.sell_label_shown != 0) draw_projected_label(d.sell_label);
  if (d.held_shown != 0) draw_projected_label(d.held_label);
  if (d.underline_shown != 0) {
    AddPrim(ot_entry(kWidgetDepth), address_of(&d.total_underline[state().buffer_index & 1]));
    const u8* const b = d.gold_number_bytes;
    draw_list(d.gold_digits, b[1], b[0]);
    draw_list(d.total_digits, b[3], b[2]);
    draw_list(d.new_gold_digits, b[5], b[4]);
    if (g.second_total_shown != 0)
      draw_list(g.second_total, g.second_total_count, g.second_total_buffer);
  }
  for (u32 k = 0; k < kShopRows; k++) {
    draw_list(d.cart_digits[k], d.cart_digit_counts[k], d.cart_digit_buffers[k]);
    qel_loop_poll();
  }
  for (u32 k = 0; k < kPortraitSlots; k++) {
    draw_list(d.attack_digits[k], d.attack_counts[k], d.attack_buffers[k]);
    draw_list(d.defense_digits[k], d.defense_counts[k], d.defense_buffers[k]);
    qel_loop_poll();
  }
}

void draw_screen() {
  MenuState& s = state();
  MenuFlagBlock& f = flags();
  GearScreen& g = gear_screen();
  item_shop_panel_grow_opening();
  if (flag_byte(kFlagLampsShown) != 0) {
    step_lamp(g, 0);
    step_lamp(g, 1);
    step_indicator(g);
    step_flicker(g);
  }
  draw_shop_markers(kGearFileCursorCardSlots, kGearFileSlotXTable, kGearFileSlotYTable);
  name_entry_draw_label_layers();
  item_shop_draw_highlight_sprite();
  item_shop_draw_list_cursors();
  const ShopDetails& d = shop_details();
  const GearShopDetails& gd = gear_details();
  if (f.portraits_shown != 0) draw_shop_lists(d, gd);
  if (f.notice_total_state == kNoticeTotalShown)
    draw_list(gd.notice_total_digits, d.notice_total_count, d.notice_total_buffer);
  if (flag_byte(kFlagCostDigitsShown) != 0)
    draw_list(gd.gold_digits, gd.gold_count, gd.gold_buffer);
  if (f.member_marks_shown != 0 && member_count() >= 2) {
    const MenuMemberMarks& m = folded<MenuMemberMarks>(s.member_marks_block);
    item_shop_draw_projected_quads(4, address_of(m.mark_verts), address_of(m.mark_quads),
                                   m.mark_buffer & 1);
  }
  item_shop_draw_scroll_bar();
  item_shop_draw_screen_images();
  item_shop_draw_sprite_lists();
  item_shop_draw_panels();
  if (flag_byte(kFlagLampsShown) != 0) draw_lamps(g);
  if (flag_byte(kFlagGearValuesShown) != 0) {
    item_shop_draw_quads(1, address_of(g.name_plate), g.numbers_buffer & 1);
    draw_list(g.values_frame, kValuesFrameParts, g.numbers_buffer);
    for (u32 k = 0; k < kNumberLists; k++)
      draw_list(g.numbers[k], g.number_counts[k], g.numbers_buffer);
  }
  item_shop_draw_quads(1, address_of(g.heading), g.heading_buffer & 1);
  if (f.gear_model_shown != 0) {
    gear_model_step_and_draw(address_of(&s.second_view_matrix), address_of(&s.light_matrix),
                             current_record().big_ot, static_cast<u32>(s.buffer_index),
                             kModelHalfFrames);
  }
}

// The small table's chain, from its head at entry 15 to entry 0, goes into entry 0 of the big
// one, so it is drawn after everything the big table holds.
void show() {
  MenuDisplayBuffer& db = current_record();
  _sync();
  VSync(0);
  PutDrawEnv(address_of(&db.draw));
  PutDispEnv(address_of(&db.disp));
  ClearImage(address_of(&db.draw), 0, 0, 0);
  AddPrims(db.big_ot, ot_entry(kSmallEntries - 1), ot_entry(0));
  DrawOTag(db.big_ot + 4 * (kBigEntries - 1));
}

}  // namespace

extern "C" void gear_shop_run_frame() {
  MenuState& s = state();
  if (folded<s32>(at<u32>(mode::kDiscModePointer)) != -1) qel_debug_break(kDebugStop);
  s.input_event = read_input_code(PadCodes::kGearShop);
  boot_check_soft_reset();
  flip();
  step_camera();
  load_matrix(s.second_view_rotation, s.second_view_translation, s.second_view_matrix);
  load_matrix(s.view_angles, s.view_offset, s.view_matrix);
  draw_debug_overlay();
  if (s.screen_running != 0) draw_screen();
  show();
}
