// The gear shop screen (menu screen 5): its program's tables and variables, the blocks and
// records it lays out (the gear screen block, the model files record, its part of the shop
// details block, the camera move), the shop's parts (the set-up, the choice windows with their
// commands, refuel and repair) and the gear shop program's own routines it calls.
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

constexpr u32 kGears = 20;            // the game data's gear records
constexpr u32 kGearCommands = 4;      // Leave, Sell, Buy, and the third command
constexpr u32 kGearCameraGears = 17;  // gears with camera targets
constexpr u8 kStartCameraMove = 7;    // `view_zoom`'s bits while the camera moves
constexpr s32 kHomeView[3] = {1024, 0, -1024};

// The gear shop's flag-block bytes that MenuFlagBlock leaves unnamed.
constexpr u32 kFlagNoticeTotal = 91;  // cleared once a question is answered
constexpr u32 kFlagGoldPanel = 100;
constexpr u32 kFlagPartPanels = 101;  // the part panels open or closing
constexpr u32 kFlagHomeValues = 102;  // the part panels closed

// The part panels' states in the gear screen block, as the frame routine moves them.
enum PartPanelState : u8 {
  kPanelsClosed = 0,
  kPanelsOpening = 1,
  kPanelsOpen = 2,
  kPanelsClosing = 3,
};

// The gear screen block (MenuState `gear_screen`): the title strip's quads and its cell, and the
// part panels' states and values the frame routine animates.
struct GearScreen {
  POLY_FT4 title_quads[2];
  u8 unk050[48];
  POLY_FT4 title_cell[8][2];
  u8 unk300[7128];
  u8 part_panels[4];  // PartPanelState
  u8 part_steps[5];   // the panels' animation counters
  u8 unk1EE1;
  s16 part_moves[3];
  u8 unk1EE8[8];
  s16 panel_x, panel_y;  // where the part panels open
  u8 unk1EF4[12];
};
#define QEL_GEAR_AT(field, offset) static_assert(__builtin_offsetof(GearScreen, field) == offset)
static_assert(sizeof(GearScreen) == 7936);
QEL_GEAR_AT(title_cell, 128);
QEL_GEAR_AT(part_panels, 7896);
QEL_GEAR_AT(part_steps, 7900);
QEL_GEAR_AT(part_moves, 7906);
QEL_GEAR_AT(panel_x, 7920);
QEL_GEAR_AT(panel_y, 7922);
#undef QEL_GEAR_AT

// A gear's two model files while they are read, and whether its model is shown.
struct GearModelFiles {
  u32 script;
  u32 model;
  u8 unk08[10];
  u8 shown;
  u8 unk13;
};
static_assert(sizeof(GearModelFiles) == 20);
static_assert(__builtin_offsetof(GearModelFiles, shown) == 18);

// The gear shop's parts of the shop details block: the gold panel's digits, the portrait frames
// (laid out as the item shop's) and the five stock lists the lists read.
struct GearShopDetails {
  u8 unk0000[6080];
  POLY_FT4 gold_digits[10][2];
  u8 unk1AE0[7600];
  LINE_F3 frame_upper[2 * kPortraitSlots];
  LINE_F3 frame_lower[2 * kPortraitSlots];
  u8 unk3BF0[2732];
  u8 frame_shown[kPortraitSlots];
  u8 unk46A5[21];
  u8 gold_buffer;
  u8 gold_count;
  u8 unk46BC[100];
  u8 stock_lists[5][20];
  u8 unk4784[4];
};
#define QEL_GEAR_DETAILS_AT(field, offset) \
  static_assert(__builtin_offsetof(GearShopDetails, field) == offset)
static_assert(sizeof(GearShopDetails) == sizeof(ShopDetails));
QEL_GEAR_DETAILS_AT(gold_digits, 6080);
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

extern "C" {
// The gear shop program's routines the shop calls.
void gear_shop_run_frame();
void gear_shop_switch_member(s32 direction);
void gear_shop_model_read_files(s32 gear);
void gear_shop_model_load_gear(s32 gear);
void gear_shop_load_or_release_data_set(s32 mode);
void gear_shop_alloc_or_free_gear_screen(s32 allocate);
void gear_shop_buy_list_run(s32 buying, s32 fitting);
void gear_shop_sell_list_run(s32 count, u32 ids, u32 counts, s32 kind);
void gear_shop_rebuild_gear_values(u32 table, s32 gear);
void gear_shop_layout_gear_values();
void gear_shop_layout_notice_total(u32 amount, s32 mode);
s32 gear_shop_notice_ask_yes_no(s32 message, s32 color, s32 has_choice);
void gear_shop_markers_open();
void gear_shop_markers_close();
void gear_shop_camera_plan_move();
void gear_shop_highlight_place(s32 position);
void gear_shop_label_place(s32 count, u32 labels, u32 x_offsets, u32 shown, s32 cursor, s32 a,
                           s32 b);
void gear_shop_label_render_table(s32 count, u32 labels, u32 ids);
void gear_shop_hide_details(s32 mode);
}
