// The gear shop screen (menu screen 5): its program's tables and variables, the blocks and
// records it lays out (the gear screen block, the model files record, its part of the shop
// details block, the camera move) and the shop's parts (the set-up, the choice windows with their
// commands, refuel and repair); the gear shop program's own routines are gear_shop/gear_shop.h's.
#pragma once

#include "menu/global_addresses.h"
#include "menu/menu.h"
#include "menu/screens/shop.h"
#include "runtime/types.h"
#include "system/gpu.h"

// The camera's move between two views of the gear: per component the start, the end, and the
// per-frame step, offset and direction the planner computes.
struct GearShopCameraMove {
  s32 from[3];
  s32 to[3];
  s32 step[3];
  s32 offset[3];
  u8 negative[3];
  u8 frames;
};
static_assert(sizeof(GearShopCameraMove) == 52);
static_assert(__builtin_offsetof(GearShopCameraMove, negative) == 48);

namespace menu::screens {

// The gear shop program's tables (disc data) and the variables the shop writes.
constexpr u32 kGearDebugValuesOn = game_globals::gear_shop_debug_values_on;
constexpr u32 kGearCommandImages = game_globals::gear_shop_command_images;
constexpr u32 kGearChoiceWindowImages = game_globals::gear_shop_choice_window_images;
constexpr u32 kGearTopLabelIds = game_globals::gear_shop_top_label_ids;
constexpr u32 kGearChoiceLabelIds = game_globals::gear_shop_choice_label_ids;
constexpr u32 kGearTopLabelXOffsets = game_globals::gear_shop_top_label_x_offsets;
constexpr u32 kGearChoiceLabelXOffsets = game_globals::gear_shop_choice_label_x_offsets;
constexpr u32 kGearCommandLabelIds = game_globals::gear_shop_command_label_ids;
constexpr u32 kGearPortraitXTable = game_globals::gear_shop_portrait_x_table;
constexpr u32 kGearBitMasks = game_globals::gear_shop_bit_masks;
constexpr u32 kGearCameraXTargets = game_globals::gear_shop_camera_x_targets;
// By gear: the first of its two model files, its model's entry, and two of its actor's values.
constexpr u32 kGearModelFileIds = game_globals::gear_shop_model_file_ids;              // u16[17]
constexpr u32 kGearModelVariants = game_globals::gear_shop_model_variants;             // u8[17]
constexpr u32 kGearModelField60Values = game_globals::gear_shop_model_field60_values;  // u16[17]
constexpr u32 kGearModelField1cValues = game_globals::gear_shop_model_field1c_values;  // u16[17]
constexpr u32 kGearCameraYTargets = game_globals::gear_shop_camera_y_targets;
constexpr u32 kGearCameraDistanceTargets = game_globals::gear_shop_camera_distance_targets;
constexpr u32 kGearMemberMarkXTable = game_globals::gear_shop_member_mark_x_table;
constexpr u32 kGearMemberCount = game_globals::gear_shop_available_member_count;  // s32
constexpr u32 kGearMemberIndex = game_globals::gear_shop_current_member_index;    // s32
constexpr u32 kGearValuesFrameImages = game_globals::gear_shop_gear_values_frame_images;
constexpr u32 kGearValuesFrameXTable = game_globals::gear_shop_gear_values_frame_x_table;
constexpr u32 kGearCameraMove = game_globals::gear_shop_camera_move;
constexpr u32 kGearEditedGear = game_globals::gear_shop_edited_gear;  // u8
constexpr u32 kGearStockListCounts = game_globals::gear_shop_stock_list_counts;
constexpr u32 kGearHighlightXTable = game_globals::gear_shop_highlight_x_table;  // s32[9]
constexpr u32 kGearHighlightYTable = game_globals::gear_shop_highlight_y_table;  // low 16 bits
constexpr u32 kGearMarkerXTable = game_globals::gear_shop_marker_x_table;        // s32[4]
constexpr u32 kGearMarkerYTable = game_globals::gear_shop_marker_y_table;        // s32[4]
constexpr u32 kGearFileCursorCardSlots = game_globals::gear_shop_file_cursor_card_slots;
constexpr u32 kGearFileSlotXTable = game_globals::gear_shop_file_slot_x_table;
constexpr u32 kGearFileSlotYTable = game_globals::gear_shop_file_slot_y_table;
// The lamps', indicator's and flicker's tables: per lamp five frames of four cells (0xFFFF ends
// a frame), a resting place 0 to 5 by 4 x top cursor + choice cursor, and places by lamp.
constexpr u32 kGearLampFrameImages = game_globals::gear_shop_lamp_frame_images;      // u16[40]
constexpr u32 kGearLampPlaces = game_globals::gear_shop_lamp_positions_by_cursor;    // u8[16]
constexpr u32 kGearLampXTable = game_globals::gear_shop_lamp_x_table;                // u16[2]
constexpr u32 kGearLampYChoices = game_globals::gear_shop_lamp_y_choices;            // u16[12]
constexpr u32 kGearIndicatorXChoices = game_globals::gear_shop_indicator_x_choices;  // u16[6]
constexpr u32 kGearIndicatorYChoices = game_globals::gear_shop_indicator_y_choices;  // u16[6]
constexpr u32 kGearFlickerXChoices = game_globals::gear_shop_flicker_x_choices;      // u16[6]
constexpr u32 kGearFlickerYChoices = game_globals::gear_shop_flicker_y_choices;      // u16[6]
// The frame's debug value overlay: 100 parts and the count in use.
constexpr u32 kGearDebugValuePackets = game_globals::gear_shop_debug_value_packets;
constexpr u32 kGearDebugValueSpriteCount = game_globals::gear_shop_debug_value_sprite_count;
constexpr u32 kDebugValueParts = 100;
// The gear values panel: the frame's cells and places, the five numbers' first places, the
// name's pixel buffer while it is rendered; the money numbers' first places.
constexpr u32 kGearValuesFrameYTable = game_globals::gear_shop_gear_values_frame_y_table;
constexpr u32 kGearHpX = game_globals::gear_shop_gear_hp_x;  // u16, each with its y after it
constexpr u32 kGearMaxHpX = game_globals::gear_shop_gear_max_hp_x;
constexpr u32 kGearFuelX = game_globals::gear_shop_gear_fuel_x;
constexpr u32 kGearMaxFuelX = game_globals::gear_shop_gear_max_fuel_x;
constexpr u32 kGearValue68X = game_globals::gear_shop_gear_value68_x;
constexpr u32 kGearNamePixels = game_globals::gear_shop_name_pixels;
constexpr u32 kGearGoldX = game_globals::gear_shop_gold_x;  // s32, each with its y after it
constexpr u32 kGearTotalX = game_globals::gear_shop_total_x;
constexpr u32 kGearNewGoldX = game_globals::gear_shop_new_gold_x;

constexpr u32 kGears = 20;            // the game data's gear records
constexpr u32 kGearCommands = 4;      // Leave, Sell, Buy, and the third command
constexpr u32 kGearCameraGears = 17;  // gears with camera targets
constexpr u8 kStartCameraMove = 7;    // `view_zoom`'s bits while the camera moves
constexpr s32 kHomeView[3] = {1024, 0, -1024};

// The gear shop's flag-block bytes that MenuFlagBlock leaves unnamed.
constexpr u32 kFlagNoticeTotal = 91;  // cleared once a question is answered
constexpr u32 kFlagCostDigitsShown = 100;
constexpr u32 kFlagLampsShown = 101;       // the lamps, indicator and flicker are stepped and drawn
constexpr u32 kFlagGearValuesShown = 102;  // the name plate, values frame and numbers

// The lamps' and the indicator's states in the gear screen block, as the frame moves them.
enum LampState : u8 {
  kLampOff = 0,
  kLampSwitchingOn = 1,
  kLampOn = 2,
  kLampSwitchingOff = 3,
};
enum IndicatorState : u8 {
  kIndicatorOff = 0,
  kIndicatorStarting = 1,
  kIndicatorRunning = 2,
  kIndicatorStopRequested = 3,
  kIndicatorStopping = 4,
};

// The gear screen block (MenuState `gear_screen`): the name plate, the heading, the lamps,
// indicator and flicker with the states the frame animates them by, and the gear values panel's
// frame and number lists.
constexpr u32 kLampParts = 11, kIndicatorParts = 18, kFlickerSprites = 3, kFlickerParts = 2;
constexpr u32 kValuesFrameParts = 14, kNumberLists = 5, kNumberParts = 5;
struct GearScreen {
  POLY_FT4 name_plate[2];
  u8 unk050[48];
  POLY_FT4 heading[2];
  POLY_FT4 flicker[kFlickerSprites][kFlickerParts][2];
  POLY_FT4 lamps[2][kLampParts][2];
  u8 unk0990[880];
  POLY_FT4 indicator[kIndicatorParts][2];
  POLY_FT4 values_frame[kValuesFrameParts][2];
  POLY_FT4 numbers[kNumberLists][kNumberParts][2];
  u8 flicker_part_count;
  u8 lamp_part_count[2];
  u8 indicator_part_count;
  u8 flicker_buffer;
  u8 lamp_buffer[2];
  u8 indicator_buffer;
  u8 flicker_on;
  u8 lamp_state[2];    // LampState
  u8 indicator_state;  // IndicatorState
  u8 flicker_countdown;
  u8 lamp_countdown[2];
  u8 indicator_countdown;
  u8 flicker_cell_toggle;
  u8 heading_buffer;
  s16 indicator_frame;
  s16 lamp_frame[2];
  u8 number_counts[kNumberLists];
  u8 numbers_buffer;
  u8 unk1EEE[2];
  s16 flicker_x, flicker_y;
  s16 lamp_x[2];
  s16 lamp_y[2];
  s16 indicator_x, indicator_y;
};
#define QEL_GEAR_AT(field, offset) static_assert(__builtin_offsetof(GearScreen, field) == offset)
static_assert(sizeof(GearScreen) == 7936);
QEL_GEAR_AT(heading, 128);
QEL_GEAR_AT(flicker, 208);
QEL_GEAR_AT(lamps, 688);
QEL_GEAR_AT(lamps[1], 1568);
QEL_GEAR_AT(indicator, 3328);
QEL_GEAR_AT(values_frame, 4768);
QEL_GEAR_AT(numbers, 5888);
QEL_GEAR_AT(numbers[4], 7488);
QEL_GEAR_AT(flicker_part_count, 7888);
QEL_GEAR_AT(flicker_on, 7896);
QEL_GEAR_AT(lamp_state, 7897);
QEL_GEAR_AT(indicator_state, 7899);
QEL_GEAR_AT(flicker_countdown, 7900);
QEL_GEAR_AT(flicker_cell_toggle, 7904);
QEL_GEAR_AT(heading_buffer, 7905);
QEL_GEAR_AT(indicator_frame, 7906);
QEL_GEAR_AT(lamp_frame, 7908);
QEL_GEAR_AT(number_counts, 7912);
QEL_GEAR_AT(numbers_buffer, 7917);
QEL_GEAR_AT(flicker_x, 7920);
QEL_GEAR_AT(lamp_x, 7924);
QEL_GEAR_AT(lamp_y, 7928);
QEL_GEAR_AT(indicator_x, 7932);
#undef QEL_GEAR_AT

// A gear's two model files while they are read, and whether its model is shown.
struct GearModelFiles {
  u32 script;
  u32 model;
  s16 start_values[3];  // handed to the animator with the files
  u8 unk0E[4];
  u8 shown;
  u8 unk13;
};
static_assert(sizeof(GearModelFiles) == 20);
static_assert(__builtin_offsetof(GearModelFiles, shown) == 18);

// The gear shop's parts of the shop details block: the gold panel's digits, the portrait frames
// (laid out as the item shop's) and the five stock lists the lists read.
struct GearShopDetails {
  u8 unk0000[4640];
  POLY_FT4 notice_total_digits[kPortraitSlots][2];
  POLY_FT4 second_total[kPortraitSlots][2];  // the second total row, shown with its byte
  POLY_FT4 gold_digits[10][2];
  u8 unk1AE0[7600];
  LINE_F3 frame_upper[2 * kPortraitSlots];
  LINE_F3 frame_lower[2 * kPortraitSlots];
  u8 unk3BF0[2368];
  MenuLabel extra_label;  // a projected label the lists show with its byte
  u8 unk4530[236];
  u8 frame_shown[kPortraitSlots];
  u8 unk46A5[17];
  u8 extra_label_shown;
  u8 second_total_buffer;
  u8 second_total_count;
  u8 second_total_shown;
  u8 gold_buffer;
  u8 gold_count;
  u8 unk46BC[100];
  u8 stock_lists[5][20];
  u8 unk4784[4];
};
#define QEL_GEAR_DETAILS_AT(field, offset) \
  static_assert(__builtin_offsetof(GearShopDetails, field) == offset)
static_assert(sizeof(GearShopDetails) == sizeof(ShopDetails));
QEL_GEAR_DETAILS_AT(notice_total_digits, 4640);
QEL_GEAR_DETAILS_AT(second_total, 5360);
QEL_GEAR_DETAILS_AT(gold_digits, 6080);
QEL_GEAR_DETAILS_AT(extra_label, 17712);
QEL_GEAR_DETAILS_AT(extra_label_shown, 18102);
QEL_GEAR_DETAILS_AT(second_total_count, 18104);
QEL_GEAR_DETAILS_AT(second_total_shown, 18105);
QEL_GEAR_DETAILS_AT(frame_upper, 14480);
QEL_GEAR_DETAILS_AT(frame_lower, 14912);
QEL_GEAR_DETAILS_AT(frame_shown, 18076);
QEL_GEAR_DETAILS_AT(gold_buffer, 18106);
QEL_GEAR_DETAILS_AT(gold_count, 18107);
QEL_GEAR_DETAILS_AT(stock_lists, 18208);
#undef QEL_GEAR_DETAILS_AT

inline GearShopDetails& gear_details() { return folded<GearShopDetails>(state().shop_details); }
inline GearScreen& gear_screen() { return folded<GearScreen>(state().gear_screen); }
inline GearModelFiles& gear_model_files() {
  return folded<GearModelFiles>(state().gear_model_files);
}
inline GearShopCameraMove& camera_move() { return at<GearShopCameraMove>(kGearCameraMove); }
// Where axis `axis` of the camera move stands after its offset so far, and whether that is still
// short of its end (below it while increasing, above it while decreasing).
inline s32 camera_axis_value(const GearShopCameraMove& m, u32 axis) {
  const u32 from = static_cast<u32>(m.from[axis]);
  const u32 delta = static_cast<u32>(m.offset[axis] / 65536);
  return static_cast<s32>(m.negative[axis] != 0 ? from - delta : from + delta);
}
inline bool camera_axis_short(const GearShopCameraMove& m, u32 axis, s32 value) {
  return m.negative[axis] != 0 ? value > m.to[axis] : value < m.to[axis];
}
// `steps` steps added to the axis's offset (the 32-bit sum wraps as the console's does).
inline void camera_axis_advance(GearShopCameraMove& m, u32 axis, u32 steps) {
  for (u32 n = 0; n < steps; n++) {
    m.offset[axis] =
        static_cast<s32>(static_cast<u32>(m.offset[axis]) + static_cast<u32>(m.step[axis]));
  }
}
inline u8& edited_gear() { return at<u8>(kGearEditedGear); }
inline s32 member_count() { return at<s32>(kGearMemberCount); }

// One frame of the gear shop, and one with the loop pass after it.
void gear_frame();
void gear_frame_and_poll();

// The set-up: blocks, members, resources, stock lists, lines, the model and its lighting, the
// first member's gear and the command strip's opening.
void set_up_gear_shop();
// The choice window of top command `command` (1 to 3) until cross cancels it.
void run_choice_window(u8 command);
// Refuelling and repairing gear `gear`, with the gold panel and the questions.
void refuel_and_repair(u8 gear);
// Leaving: the camera's end, the model shut down and every block the shop took freed, MenuState
// last.
void leave_gear_shop();

}  // namespace menu::screens
