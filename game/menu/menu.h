// The menu mode's globals and records: the menu's working state `MenuState`, its two display
// buffers, the block of shown bytes, the action codes of a frame, and the globals the menu mode
// keeps, at their console addresses (written in menu/globals.table). The host's menu readers read
// the same offsets, so every offset is checked here.
//
// The mode: `mode_run_menu` (mode 5's entry, also called by a field or the world map) sets up
// `MenuState` and its two display buffers and runs one screen; entered as a mode it first runs
// the debug selection on the debug console, reads the resource file and the screen's program
// (for the gear shop also the gear model program and its two large tables) into reserved heap
// areas, and after the screen frees them and enters the next mode through `mode_dispatch`.
// Beside it the menu's small services (menu_sounds_and_bits.cc): menu sounds, the view's zoom
// start and the bit tests; the zoom's frame step in view_zoom.cc.
//
// The widgets every menu screen draws with: panels and single quads (panels_and_quads.cc),
// labels (labels.cc), the highlight, list cursors, markers and scroll bar (pointers.cc), movers
// (movers.cc), quad tinting (quad_tinting.cc), and their per-frame drawing into the frame's
// ordering table (panel_drawing.cc, label_marker_drawing.cc). A layout writes copy
// `buffer_index` of a widget's primitives and records it; the drawing reads the recorded copy.
// Every widget draws the sprite sheet's cells through sheet_cells.h.
//
// `menu_run_frame` (frame_loop.cc) is one menu frame: the pad turned into one input event, the
// soft reset, the buffer swap, the view's zoom and matrix, the play time, every shown widget of
// screens 0, 2 and 6 drawn in its screen's order, the fade, the vertical blank and show, and the
// card polling; every waiting loop of the menu's screens calls it once a pass, and no frame
// passes anywhere else. Its buffer swap is every menu frame's and its show all but the gear
// shop's and the debug selection's (frames.cc). Beside it the play-time window (play_time.cc),
// notices on panel 2 (notices.cc, with the question of given lines whose third shows the
// answers and their markers), the yes/no question with its card watch (yes_no_question.cc), the
// command and choice windows (cell lists the frame's list drawers draw,
// command_and_choice_windows.cc), and the save screens' per-frame parts (file_screen.cc: the
// file screen's view laid out and drawn with the frame, and the disc prompt).
//
// The values the status and equipment pages show (derived_values.cc: a character's equipment
// fields and seven shown values, a party slot's gear with its twin record, gear 7 and the value
// block), a gear's part sums (gear_sums.cc), and the stat panel that shows them as names, gauge
// bars, digits and change indicators for the frame's equip-block step (equip_panel.cc); they read
// the data set's tables through `MenuTableDirectory` and the game data's records.
//
// The main menu's own parts: its resources (resources.cc: the resource file unpacked into the
// save icon and card header, the TIM list's and the portraits' images, the kept sheet and label
// texts, a debug start's effect bank, the translation hooks), the data sets loaded from and
// released to the menu data archive (data_sets.cc), the field-info blocks with their slide and
// the gold window (field_blocks.cc), the main menu's block allocators and the menu's shut-down
// (shut_down.cc), and the party labels, name images, name labels, member marks and the party
// slot step (party_labels.cc). A program is never read into more than its reserved area, and
// the menu mode never frees what a screen owns (`MenuState`, the resource file).
#pragma once

#include "field/global_addresses.h"
#include "field/view/audio.h"
#include "menu/global_addresses.h"
#include "runtime/memory.h"
#include "runtime/types.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"

namespace menu {

// The menu mode's globals (main executable).
constexpr u32 kStateCurrent = game_globals::menu_state_current;
constexpr u32 kStateScreen = game_globals::menu_state_screen;
constexpr u32 kStateScreenParameter = game_globals::menu_state_screen_parameter;
constexpr u32 kStateDebugStart = game_globals::menu_state_debug_start;
constexpr u32 kStateScreenNames = game_globals::menu_state_screen_names;  // (disc data)
constexpr u32 kStateResourceFile = game_globals::menu_state_resource_file;
// The file commands' label x offsets (disc data), which the equipment screen's captions and the
// items' target labels take too.
constexpr u32 kFileCommandLabelXOffsets = game_globals::menu_file_command_label_x_offsets;
constexpr u32 kStateDebugHeapMarker = game_globals::menu_state_debug_heap_marker;
constexpr u32 kStateDebugHeapReservation =
    game_globals::menu_state_debug_heap_reservation;  // menu_state_debug_heap_reservation
constexpr u32 kStateBigOts = game_globals::menu_state_big_ots;

// The screens that `menu_state_screen` chooses; above kLastScreen none runs.
enum Screen : u8 {
  kMainMenu = 0,
  kMemberChange = 1,
  kMainMenuToField = 2,
  kNameEntry = 3,
  kItemShop = 4,
  kGearShop = 5,
  kMainMenuDisc = 6,
};
constexpr u32 kLastScreen = kMainMenuDisc;
constexpr u32 kScreenCount = kLastScreen + 1;

// The menu's files: directory-table entry 16 holds the resource file and the screens'
// programs (file 5 + screen), entry 4 the gear shop's gear model program.
constexpr u32 kMenuGroup = 16;
constexpr s32 kResourceFile = 1;
constexpr s32 kFirstScreenFile = 5;
constexpr u32 kGearModelGroup = 4;
constexpr s32 kGearModelFile = 1721;
constexpr u32 kScreenProgram = game_globals::menu_screen_program;
constexpr u32 kGearModelProgram = game_globals::menu_gear_model_program;
constexpr u32 kBigOtBytes = 0x4000;
constexpr u16 kOwnerTag = 2;

// Tables of the main menu's screen program (disc data).
constexpr u32 kBitMasks = game_globals::menu_bit_masks;
constexpr u32 kBitMasksMsbFirst = game_globals::menu_bit_masks_msb_first;
constexpr u32 kBitMasks32 = game_globals::menu_bit_masks32;
// The widgets' positions: the highlight rows 0 to 6 run on into the choice window's rows 7 to
// 10; the markers; the label layout modes.
constexpr u32 kHighlightXTable = game_globals::menu_highlight_x_table;
constexpr u32 kHighlightYTable = game_globals::menu_highlight_y_table;
constexpr u32 kMarkerXTable = game_globals::menu_marker_x_table;
constexpr u32 kMarkerYTable = game_globals::menu_marker_y_table;
constexpr u32 kLabelMode1XTable = game_globals::menu_label_mode1_x_table;
constexpr u32 kLabelMode1Y = game_globals::menu_label_mode1_y;
constexpr u32 kLabelMode2XTable = game_globals::menu_label_mode2_x_table;
constexpr u32 kLabelMode2YTable = game_globals::menu_label_mode2_y_table;
constexpr u32 kLabelMode3YTable = game_globals::menu_label_mode3_y_table;
constexpr u32 kLabelMode6XTable = game_globals::menu_label_mode6_x_table;
constexpr u32 kLabelMode6YTable = game_globals::menu_label_mode6_y_table;

// The frame loop's, the question's and the windows' globals of the screen program (disc data,
// but for the three bytes the question and the commands write).
constexpr u32 kSoftResetEnabled = game_globals::menu_soft_reset_enabled;
constexpr u32 kCardPollInterval = game_globals::menu_card_poll_interval;
constexpr u32 kInsideCommand = game_globals::menu_inside_command;
constexpr u32 kCardChanged = game_globals::menu_card_changed;
constexpr u32 kYesNoCancelled = game_globals::menu_yes_no_cancelled;
constexpr u32 kFieldCommandImages = game_globals::menu_field_command_images;
constexpr u32 kTitleLoadCommandImages = game_globals::menu_title_load_command_images;
constexpr u32 kChoiceWindowImages = game_globals::menu_choice_window_images;

// The pilot character of each gear (disc data, but entry 9, which the gear values may set).
constexpr u32 kGearPilots = game_globals::menu_gear_pilots;

// The stat panel's layout (disc data) and the working values its build leaves per row.
constexpr u32 kStatNameXTable = game_globals::menu_stat_name_x_table;
constexpr u32 kStatNameYTable = game_globals::menu_stat_name_y_table;
constexpr u32 kStatBarXOffset = game_globals::menu_stat_bar_x_offset;
constexpr u32 kStatBarYOffset = game_globals::menu_stat_bar_y_offset;
constexpr u32 kStatDigitsXOffset = game_globals::menu_stat_digits_x_offset;
constexpr u32 kStatDigitsYOffset = game_globals::menu_stat_digits_y_offset;
constexpr u32 kStatNameImages = game_globals::menu_stat_name_images;
constexpr u32 kStatBarFrom = game_globals::menu_stat_bar_from;
constexpr u32 kStatBarUnreadTo = game_globals::menu_stat_bar_unread_to;
constexpr u32 kStatBarChange = game_globals::menu_stat_bar_change;
constexpr u32 kStatBarLength = game_globals::menu_stat_bar_length;
constexpr u32 kStatBarChangeLength = game_globals::menu_stat_bar_change_length;
constexpr u32 kStatBarChangeColor = game_globals::menu_stat_bar_change_color;
constexpr u32 kStatBarChangeSignImage = game_globals::menu_stat_bar_change_sign_image;
// The equipment screen's kept block: the shown values from before an item was tried.
constexpr u32 kKeptValues = 640;
// The field-info blocks' tables, the name images' places in video memory, the party's labels
// and member marks, and the detail page's parts (disc data; the translation hooks rewrite the
// letter rows of the part tables).
constexpr u32 kFieldBlockPartImages = game_globals::menu_field_block_part_images;
constexpr u32 kFieldBlockPartXTable = game_globals::menu_field_block_part_x_table;
constexpr u32 kFieldBlockPartYTable = game_globals::menu_field_block_part_y_table;
constexpr u32 kFieldBlockLevelX = game_globals::menu_field_block_level_x;
constexpr u32 kFieldBlockLevel2X = game_globals::menu_field_block_level2_x;
constexpr u32 kFieldBlockHpX = game_globals::menu_field_block_hp_x;
constexpr u32 kFieldBlockMaxHpX = game_globals::menu_field_block_max_hp_x;
constexpr u32 kFieldBlockEpX = game_globals::menu_field_block_ep_x;
constexpr u32 kFieldBlockMaxEpX = game_globals::menu_field_block_max_ep_x;
constexpr u32 kFieldBlockExpNextAX = game_globals::menu_field_block_exp_next_a_x;
constexpr u32 kFieldBlockExpNextBX = game_globals::menu_field_block_exp_next_b_x;
constexpr u32 kFieldBlockNameX = game_globals::menu_field_block_name_x;
constexpr u32 kFieldBlockParts = 20;
constexpr u32 kNoPart = 0xFFFF;
constexpr u32 kDetailPartImages = game_globals::menu_detail_part_images;
constexpr u32 kDetailPartXTable = game_globals::menu_detail_part_x_table;
constexpr u32 kNameImageXTable = game_globals::menu_name_image_vram_x_table;
constexpr u32 kNameImageYTable = game_globals::menu_name_image_vram_y_table;
constexpr u32 kFieldCommandLabelIds = game_globals::menu_field_command_label_ids;
constexpr u32 kPartyLabelIds = game_globals::menu_party_label_ids;
constexpr u32 kPartyLabelXTable = game_globals::menu_party_label_x_table;
constexpr u32 kPartyLabelYTable = game_globals::menu_party_label_y_table;
constexpr u32 kNameLabelXTable = game_globals::menu_name_label_x_table;
constexpr u32 kNameLabelYTable = game_globals::menu_name_label_y_table;
constexpr u32 kMemberMarkXTable = game_globals::menu_member_mark_x_table;
constexpr u32 kMemberMarkYTable = game_globals::menu_member_mark_y_table;
constexpr u8 kEmptySlot = 255;
constexpr u32 kPartySlots = 3;

// The save screens' card state block: the bytes the frame loop and the question touch. The
// question's `card_hold` is the byte of `card_poll_mode`.
namespace card {
constexpr u32 kPortStatus = 20340;  // s32[2], -1 for no card
constexpr u32 kPortListed = 20360;  // u8[2]
constexpr u32 kPollMode = 20454;    // u8: 0 none, 1 polling and listing, 2 the same quietly
constexpr u32 kFileCursor = 20348;  // s32: places the markers that follow it
constexpr s32 kNoCard = -1;
}  // namespace card

// Sprite-sheet cells of the widgets.
constexpr u32 kCellCornerTopLeft = 253, kCellCornerTopRight = 255;
constexpr u32 kCellCornerBottomLeft = 258, kCellCornerBottomRight = 260;
constexpr u32 kCellEdgeTop = 254, kCellEdgeBottom = 259, kCellEdgeLeft = 256, kCellEdgeRight = 257;
constexpr u32 kCellTabEnd = 261, kCellTabMiddle = 262, kCellScrollBar = 263, kCellPointer = 264;
constexpr u32 kCellListCursor = 347;
constexpr u16 kFullSize = 4096, kHalfSize = 2048;

// Widget geometry: the panel slots, the ordering-table entry of nearly everything, and the
// menu screen's centre that vertex rectangles are kept relative to.
constexpr u32 kPanelSlots = 7;
constexpr s32 kWidgetDepth = 4;
constexpr s32 kCentreX = 160, kCentreY = 112;
constexpr s32 kViewDistance = 512;
constexpr s32 kTextLineHeight = 13;

// Menu sound effects, numbered within the menu's effect bank.
constexpr s32 kSoundCursor = 1;
constexpr s32 kSoundConfirm = 2;
constexpr s32 kSoundCancel = 3;
constexpr s32 kSoundRefused = 4;
constexpr s32 kSoundZoomIn = 91;
constexpr s32 kSoundZoomOut = 92;
// The bank number's place in an effect bank record.
constexpr u32 kEffectBankNumber = 20;

// `view_zoom`.
enum ViewZoom : u8 {
  kZoomStill = 0,
  kZoomingIn = 1,
  kZoomingOut = 2,
  kStartZoomIn = 3,
  kStartZoomOut = 4,
};

// The action codes a frame leaves in `input_event`, with the pad bits they come from.
enum Action : u8 {
  kActionRight = 0,
  kActionDown = 1,
  kActionLeft = 2,
  kActionUp = 3,
  kActionCircle = 4,
  kActionCross = 5,
  kActionFourthButton = 6,
  kActionTriangle = 7,
  kActionNone = 8,
  kActionR1 = 9,
  kActionL1 = 10,
  kActionStart = 11,
  kActionSelect = 12,
};
constexpr u16 kPadRight = 0x2000;
constexpr u16 kPadDown = 0x4000;
constexpr u16 kPadLeft = 0x8000;
constexpr u16 kPadUp = 0x1000;
constexpr u16 kPadCircle = 0x20;
constexpr u16 kPadCross = 0x40;
constexpr u16 kPadFourthButton = 0x80;
constexpr u16 kPadTriangle = 0x10;
constexpr u16 kPadR1 = 0x08;
constexpr u16 kPadL1 = 0x04;
constexpr u16 kPadL2 = 0x01;
constexpr u16 kPadStart = 0x800;
constexpr u16 kPadSelect = 0x100;

}  // namespace menu

// One of the menu's two display buffers.
struct MenuDisplayBuffer {
  DRAWENV draw;
  DISPENV disp;
  u32 ot[16];  // cleared in reverse: ot[15] is the head drawn first
  u32 big_ot;  // the gear shop's large ordering table for this buffer
};
static_assert(sizeof(MenuDisplayBuffer) == 180);
static_assert(__builtin_offsetof(MenuDisplayBuffer, disp) == 92);
static_assert(__builtin_offsetof(MenuDisplayBuffer, ot) == 112);
static_assert(__builtin_offsetof(MenuDisplayBuffer, big_ot) == 176);
using MenuDrawBuffer = MenuDisplayBuffer;

// A text label: a quad for each display buffer, the four corners it is projected from, and
// its image. The one layout of every label record of the menu and its screens.
struct MenuLabel {
  POLY_FT4 quads[2];
  SVECTOR verts[4];
  RECT vram_rect;  // the image's rectangle: x and width in 16-bit units
  u32 image;       // the image buffer (the notice labels')
  u8 plane;        // 0 shows through text_plane0_clut, else text_plane1_clut
  u8 buffer;       // the half of `quads` built last
  u8 width;        // of the rendered text, in pixels
  u8 projected;    // 1: drawn from `verts` through the view
};
static_assert(sizeof(MenuLabel) == 128);
static_assert(__builtin_offsetof(MenuLabel, verts) == 80);
static_assert(__builtin_offsetof(MenuLabel, vram_rect) == 112);
static_assert(__builtin_offsetof(MenuLabel, image) == 120);
static_assert(__builtin_offsetof(MenuLabel, plane) == 124);
static_assert(__builtin_offsetof(MenuLabel, projected) == 127);

// A sliding-block mover: a straight line in 8.8 fixed point, one pixel a sub-step along the
// major axis.
struct MenuMover {
  s32 start_x, end_x, start_y, end_y;
  s32 step_x, step_y;      // per sub-step, never negative
  s32 offset_x, offset_y;  // travelled from the start, signed
  u8 x_decreasing, y_decreasing;
  u8 substeps;
  u8 done;  // passed the end on the major axis
};
static_assert(sizeof(MenuMover) == 36);
static_assert(__builtin_offsetof(MenuMover, offset_x) == 24);
static_assert(__builtin_offsetof(MenuMover, x_decreasing) == 32);
static_assert(__builtin_offsetof(MenuMover, done) == 35);

// A window panel's primitives: twelve frame quads cut from the sprite sheet, a side tab, the
// grey fill with its draw mode, and the vertex rectangles they are projected from.
struct MenuPanel {
  POLY_FT4 frame_quads[12][2];  // corners TL, TR, BL, BR; top, bottom, left, right edge halves
  POLY_FT4 tab_quads[3][2];     // middle, top, bottom
  POLY_G4 fill[2];
  DR_MODE fill_mode[2];
  SVECTOR frame_verts[12][4];
  SVECTOR fill_verts[4];
  SVECTOR tab_verts[3][4];  // middle, top, bottom
  s32 prim_cursor;          // frame parts written by the running layout
  s32 in_view;              // 0: drawn under a flat matrix of its own
  s32 depth;                // the ordering-table entry
  u8 buffer;                // the copy the last layout wrote
  u8 has_tab;
  u8 unk71E[2];
};
static_assert(sizeof(MenuPanel) == 1824);
static_assert(__builtin_offsetof(MenuPanel, tab_quads) == 960);
static_assert(__builtin_offsetof(MenuPanel, fill) == 1200);
static_assert(__builtin_offsetof(MenuPanel, fill_mode) == 1272);
static_assert(__builtin_offsetof(MenuPanel, frame_verts) == 1296);
static_assert(__builtin_offsetof(MenuPanel, fill_verts) == 1680);
static_assert(__builtin_offsetof(MenuPanel, tab_verts) == 1712);
static_assert(__builtin_offsetof(MenuPanel, prim_cursor) == 1808);
static_assert(__builtin_offsetof(MenuPanel, buffer) == 1820);
static_assert(__builtin_offsetof(MenuPanel, has_tab) == 1821);

// A panel's growth from its centre to its full rectangle; the 16-bit fields read unsigned.
struct MenuPanelGrow {
  u16 x, y, width, height;
  u16 cur_width, cur_height;
  s32 depth;
  u8 index;
  u8 done;
  u8 in_view;
  u8 has_tab;
  u8 unk14[4];
};
static_assert(sizeof(MenuPanelGrow) == 24);
static_assert(__builtin_offsetof(MenuPanelGrow, index) == 16);

// The highlight block: the highlight sprite, and the bar, outline and fade primitives set up
// with it.
struct MenuHighlight {
  POLY_FT4 sprite_quads[2];
  POLY_G4 bar[2];
  POLY_F4 fade[2];
  LINE_F3 outline_top[2];
  LINE_F3 outline_bottom[2];
  DR_MODE sprite_mode[2];
  DR_MODE fade_mode[2];
  u8 sprite_buffer;
  u8 outline_buffer;  // the copy of `sprite_mode` the highlight drawer adds
  u8 unk15A;
  u8 width;
};
static_assert(sizeof(MenuHighlight) == 348);
static_assert(__builtin_offsetof(MenuHighlight, fade) == 152);
static_assert(__builtin_offsetof(MenuHighlight, outline_top) == 200);
static_assert(__builtin_offsetof(MenuHighlight, outline_bottom) == 248);
static_assert(__builtin_offsetof(MenuHighlight, sprite_mode) == 296);
static_assert(__builtin_offsetof(MenuHighlight, fade_mode) == 320);
static_assert(__builtin_offsetof(MenuHighlight, sprite_buffer) == 344);
static_assert(__builtin_offsetof(MenuHighlight, width) == 347);

// An animated list cursor (cells 347 to 351).
struct MenuListCursor {
  POLY_FT4 quads[2];
  SVECTOR verts[4];
  s32 frame;  // 4 down to 0, then 4 again
  u8 frame_timer;
  u8 buffer;
  u8 unk76[2];
};
static_assert(sizeof(MenuListCursor) == 120);
static_assert(__builtin_offsetof(MenuListCursor, frame) == 112);

// The four cursor markers.
struct MenuMarkers {
  POLY_FT4 marker_quads[4][2];
  u8 marker_shown[4];
  u8 follows_file_cursor[4];  // placed at the file cursor's card slot by the shops' frames
  u8 marker_buffer[4];
};
static_assert(sizeof(MenuMarkers) == 332);
static_assert(__builtin_offsetof(MenuMarkers, marker_shown) == 320);
static_assert(__builtin_offsetof(MenuMarkers, follows_file_cursor) == 324);
static_assert(__builtin_offsetof(MenuMarkers, marker_buffer) == 328);

// The scroll bar beside a long list (cell 263).
struct MenuScrollBar {
  POLY_FT4 quads[2];
  SVECTOR verts[4];
  u8 buffer;
  u8 unk71[3];
};
static_assert(sizeof(MenuScrollBar) == 116);

// A status panel (a target panel of the item and arts screens): quad groups drawn flat, each
// from its `buffer` half.
struct MenuStatusPanel {
  POLY_FT4 head_quads[9][2];
  POLY_FT4 fixed_quads[5][2];
  POLY_FT4 front_quads[2][2];
  POLY_FT4 digit_group0[3][2];
  POLY_FT4 digit_group1[3][2];
  POLY_FT4 digit_group2[5][2];
  POLY_FT4 digit_group3[5][2];
  POLY_FT4 digit_group4[3][2];
  POLY_FT4 digit_group5[3][2];
  u8 digit_counts[6];
  u8 buffer;
  u8 shown;
  u8 head_count;
  u8 unkBE9[3];
};
static_assert(sizeof(MenuStatusPanel) == 3052);
static_assert(__builtin_offsetof(MenuStatusPanel, fixed_quads) == 720);
static_assert(__builtin_offsetof(MenuStatusPanel, front_quads) == 1120);
static_assert(__builtin_offsetof(MenuStatusPanel, digit_group0) == 1280);
static_assert(__builtin_offsetof(MenuStatusPanel, digit_group2) == 1760);
static_assert(__builtin_offsetof(MenuStatusPanel, digit_group5) == 2800);
static_assert(__builtin_offsetof(MenuStatusPanel, digit_counts) == 3040);
static_assert(__builtin_offsetof(MenuStatusPanel, head_count) == 3048);
using TargetPanel = MenuStatusPanel;

// A command of the command window: its cursor-column and label-column cells.
struct MenuCommandImages {
  s32 cursor;  // highlighted, the cell 13 further on
  s32 label;
};
static_assert(sizeof(MenuCommandImages) == 8);

// The command window's two cell lists, and the background rectangle the frame copies.
struct MenuScreenImages {
  POLY_FT4 cursor_quads[28][2];
  POLY_FT4 label_quads[28][2];
  RECT background;  // set by the main menu program
  s32 cursor_count, label_count;
  u8 cursor_buffer, label_buffer;
  u8 dim_request;  // 1 asks the list drawer to dim both lists, 0 to undo it
  u8 dim_state;    // the request last applied
};
static_assert(sizeof(MenuScreenImages) == 4500);
static_assert(__builtin_offsetof(MenuScreenImages, label_quads) == 2240);
static_assert(__builtin_offsetof(MenuScreenImages, background) == 4480);
static_assert(__builtin_offsetof(MenuScreenImages, cursor_count) == 4488);
static_assert(__builtin_offsetof(MenuScreenImages, cursor_buffer) == 4496);
static_assert(__builtin_offsetof(MenuScreenImages, dim_state) == 4499);

// The choice window's two cell lists.
struct MenuSpriteLists {
  POLY_FT4 cursor_quads[16][2];
  POLY_FT4 label_quads[48][2];
  s32 cursor_count, label_count;
  u8 cursor_buffer, label_buffer;
  u8 unk140A[2];
};
static_assert(sizeof(MenuSpriteLists) == 5132);
static_assert(__builtin_offsetof(MenuSpriteLists, label_quads) == 1280);
static_assert(__builtin_offsetof(MenuSpriteLists, cursor_count) == 5120);
static_assert(__builtin_offsetof(MenuSpriteLists, cursor_buffer) == 5128);

// A field-info block of the main menu, one per party slot.
struct MenuFieldBlock {
  POLY_FT4 portrait_quads[2];
  POLY_FT4 name_quads[2];
  POLY_FT4 part_quads[27][2];
  POLY_FT4 level_quads[3][2];
  POLY_FT4 level2_quads[3][2];
  POLY_FT4 hp_quads[3][2];
  POLY_FT4 max_hp_quads[3][2];
  POLY_FT4 ep_quads[2][2];
  POLY_FT4 max_ep_quads[2][2];
  POLY_FT4 exp_next_a_quads[7][2];
  POLY_FT4 exp_next_b_quads[7][2];
  u8 block_buffer;
  // Pairs used: level, level 2, HP, max HP, EP, max EP, experience A and B, parts.
  u8 quad_counts[9];
  u8 unk127A[2];
};
static_assert(sizeof(MenuFieldBlock) == 4732);
static_assert(__builtin_offsetof(MenuFieldBlock, level_quads) == 2320);
static_assert(__builtin_offsetof(MenuFieldBlock, hp_quads) == 2800);
static_assert(__builtin_offsetof(MenuFieldBlock, ep_quads) == 3280);
static_assert(__builtin_offsetof(MenuFieldBlock, exp_next_a_quads) == 3600);
static_assert(__builtin_offsetof(MenuFieldBlock, block_buffer) == 4720);
enum FieldBlockCount : u32 {
  kCountLevel,
  kCountLevel2,
  kCountHp,
  kCountMaxHp,
  kCountEp,
  kCountMaxEp,
  kCountExpNextA,
  kCountExpNextB,
  kCountParts,
};

// The gold window's digits and mark (MenuState `field_menu_block`).
struct MenuGoldBlock {
  POLY_FT4 quads[10][2];  // pair 9 holds the gold mark
  s32 count;
  u8 buffer;
  u8 unk325[3];
};
static_assert(sizeof(MenuGoldBlock) == 808);

// The play-time window's cells (MenuState `field_menu2_block`): seven digits, then the colons
// from pair 7; a colon of two parts reaches pairs 8 and 10.
struct MenuPlayTimeWindow {
  POLY_FT4 quads[11][2];
  u8 buffer;
  u8 unk371[3];
};
static_assert(sizeof(MenuPlayTimeWindow) == 884);

// The party member marks beside the lists.
struct MenuMemberMarks {
  POLY_FT4 mark_quads[4][2];
  SVECTOR mark_verts[4][4];
  u8 mark_buffer;
  u8 unk1C1[3];
};
static_assert(sizeof(MenuMemberMarks) == 452);
static_assert(__builtin_offsetof(MenuMemberMarks, mark_verts) == 320);

// An entry of the data set's weapon table, as the derived values read it.
struct MenuWeaponRecord {
  u16 equip_mask;  // the characters that may equip it, as menu_bit_masks bits
  u8 unk02[4];
  u8 weapon_kind;  // 4 or less for a weapon; ammunition carries its weapon's kind
  u8 unk07;
  u16 entryWord;  // the weapon entry's word
  u8 entryValue;
  u8 entryKind;  // 100: `entryWord` is a status bit word as well
  u8 attackValue;
  u8 unk0D[3];
};
static_assert(sizeof(MenuWeaponRecord) == 16);
static_assert(__builtin_offsetof(MenuWeaponRecord, weapon_kind) == 6);
static_assert(__builtin_offsetof(MenuWeaponRecord, entryWord) == 8);
static_assert(__builtin_offsetof(MenuWeaponRecord, attackValue) == 12);

// An entry of the data set's accessory table.
struct MenuAccessoryRecord {
  u16 equip_mask;  // as MenuWeaponRecord's
  u8 unk02[6];
  u8 defense;
  u8 effectKind;    // 1 to 10, see menu_compute_character_equipment
  u16 effectValue;  // a bit word, or (kinds 8 to 10) a byte to add
  u8 bonus;         // added to every field whose bit `bonusTargets` sets
  u8 bonusTargets;
  u16 accessory_kind;  // group bits: accessories sharing one exclude each other
};
static_assert(sizeof(MenuAccessoryRecord) == 16);
static_assert(__builtin_offsetof(MenuAccessoryRecord, defense) == 8);
static_assert(__builtin_offsetof(MenuAccessoryRecord, effectValue) == 10);
static_assert(__builtin_offsetof(MenuAccessoryRecord, bonusTargets) == 13);
static_assert(__builtin_offsetof(MenuAccessoryRecord, accessory_kind) == 14);

// The menu's table directory (at MenuState `table_directory`): the addresses of the data set's
// tables, then the values the status and equipment pages show, which the derived-value
// routines write.
struct MenuTableDirectory {
  u32 weapon_records;       // MenuWeaponRecord[], by weapon id
  u32 accessory_records;    // MenuAccessoryRecord[], by accessory id
  u32 gear_engine_records;  // 24-byte entries
  u32 gear_field3_records;  // 16-byte entries
  u32 gear_frame_records;   // 20-byte entries
  u32 gear_part_records;    // GearPartEntry[], by part id
  u32 gear_weapon_records;  // GearWeaponRecord[], by gear weapon id
  u32 item_records;
  u32 character_arts[11];
  u32 gear_arts[20];
  // The value block of the last gear computed.
  u32 gear_hp;
  u32 gear_max_hp;
  u16 gear_defense;
  u16 gear_ether_defense;
  u16 gear_value68;
  u16 gear_value6a;
  u16 gear_fuel;
  u16 gear_max_fuel;
  u16 gear_attack;
  u8 gear_hit_bonus;
  u8 gear_speed;
  u8 gear_frame_factor;
  u8 gear_value9d;
  u8 gear_guard;
  u8 unkB7;
  // The seven stat rows' values of the last character or gear computed.
  u16 shown_values[7];
  u8 unkC6[6];
};
#define QEL_DIRECTORY_AT(field, offset) \
  static_assert(__builtin_offsetof(MenuTableDirectory, field) == offset)
static_assert(sizeof(MenuTableDirectory) == 204);
QEL_DIRECTORY_AT(gear_part_records, 20);
QEL_DIRECTORY_AT(gear_weapon_records, 24);
QEL_DIRECTORY_AT(item_records, 28);
QEL_DIRECTORY_AT(character_arts, 32);
QEL_DIRECTORY_AT(gear_arts, 76);
QEL_DIRECTORY_AT(gear_hp, 156);
QEL_DIRECTORY_AT(gear_max_hp, 160);
QEL_DIRECTORY_AT(gear_defense, 164);
QEL_DIRECTORY_AT(gear_ether_defense, 166);
QEL_DIRECTORY_AT(gear_value68, 168);
QEL_DIRECTORY_AT(gear_value6a, 170);
QEL_DIRECTORY_AT(gear_fuel, 172);
QEL_DIRECTORY_AT(gear_max_fuel, 174);
QEL_DIRECTORY_AT(gear_attack, 176);
QEL_DIRECTORY_AT(gear_hit_bonus, 178);
QEL_DIRECTORY_AT(gear_speed, 179);
QEL_DIRECTORY_AT(gear_frame_factor, 180);
QEL_DIRECTORY_AT(gear_value9d, 181);
QEL_DIRECTORY_AT(gear_guard, 182);
QEL_DIRECTORY_AT(shown_values, 184);
#undef QEL_DIRECTORY_AT

// The stat panel of the status page and the equipment screen (at MenuState `equip_block`): per
// row a name image, a gauge bar, the value's digits and, while comparing, a change bar with a
// sign and the change's digits, ready for the frame's equip-block drawing. Each group records
// the copy its last build wrote.
struct MenuEquipPanel {
  POLY_FT4 name_quads[47][2];
  POLY_FT4 digit_quads[7][4][2];
  POLY_FT4 change_quads[7][4][2];  // the sign, then the change's digits
  POLY_G4 bars[7][2];
  POLY_G4 change_bars[7][2];
  SVECTOR name_verts[47][4];
  SVECTOR digit_verts[7][4][4];
  SVECTOR change_verts[7][4][4];
  SVECTOR bar_verts[7][4];
  SVECTOR change_bar_verts[7][4];
  u8 digit_counts[7];
  u8 digit_buffers[7];
  u8 change_counts[7];
  u8 change_buffers[7];
  u8 bar_buffers[7];
  u8 change_bar_buffers[7];
  u8 rows_built[7];
  u8 name_buffer;
  u8 changes_shown;  // the equipment screen clears it
  u8 name_count;
};
#define QEL_PANEL_AT(field, offset) \
  static_assert(__builtin_offsetof(MenuEquipPanel, field) == offset)
static_assert(sizeof(MenuEquipPanel) == 13044);
QEL_PANEL_AT(digit_quads, 3760);
QEL_PANEL_AT(change_quads, 6000);
QEL_PANEL_AT(bars, 8240);
QEL_PANEL_AT(change_bars, 8744);
QEL_PANEL_AT(name_verts, 9248);
QEL_PANEL_AT(digit_verts, 10752);
QEL_PANEL_AT(change_verts, 11648);
QEL_PANEL_AT(bar_verts, 12544);
QEL_PANEL_AT(change_bar_verts, 12768);
QEL_PANEL_AT(digit_counts, 12992);
QEL_PANEL_AT(digit_buffers, 12999);
QEL_PANEL_AT(change_counts, 13006);
QEL_PANEL_AT(change_buffers, 13013);
QEL_PANEL_AT(bar_buffers, 13020);
QEL_PANEL_AT(change_bar_buffers, 13027);
QEL_PANEL_AT(rows_built, 13034);
QEL_PANEL_AT(name_buffer, 13041);
QEL_PANEL_AT(changes_shown, 13042);
QEL_PANEL_AT(name_count, 13043);
#undef QEL_PANEL_AT

// The menu's working state: one heap block, zero-filled at the menu mode's entry, reached
// through `menu_state_current`; the screen that ran frees it. Pointers are console addresses of
// blocks, 0 until allocated and left as they were once freed.
struct MenuState {
  MenuMover movers[3];
  MenuDisplayBuffer draw_buffers[2];
  u32 draw_buffer;  // the MenuDisplayBuffer being filled this frame
  SVECTOR view_angles;
  VECTOR view_offset;  // z is the view distance, 512 at rest
  MATRIX view_matrix;
  u8 unk210[8];
  SVECTOR second_view_rotation;  // the gear shop's
  VECTOR second_view_translation;
  MATRIX second_view_matrix;  // built by the gear shop's frame for its model
  u8 unk250[72];
  MATRIX light_matrix;  // the gear shop's lighting
  MATRIX color_matrix;
  s32 frame_counter;
  u32 sprite_sheet;
  u32 text_resource;
  u32 effect_bank;  // the effect bank record menu sounds play from
  u8 unk2E8[4];
  s32 play_time_digits[7];
  s32 buffer_index;  // 0 or 1: the display buffer and primitive half of this frame
  u8 member_available[16];
  u8 digit_buffer[9];
  u8 input_event;  // menu::Action
  u8 card_poll_timer;
  u8 screen_running;
  u8 unk328;
  u8 view_zoom;  // menu::ViewZoom
  u8 sounds_on;
  u8 party_member_count;
  u32 card_state;
  u32 table_directory;
  u8 card_port_flags[2];
  u8 command_cursor;
  u8 command_cursor_shown;  // 255 forces a redraw
  u8 choice_cursor;
  u8 choice_cursor_shown;
  u8 choice_count;
  u8 gear_member_count;
  u32 flag_block;  // MenuFlagBlock
  u32 field_menu_block;
  u32 field_menu2_block;
  u32 highlight_block;
  u32 file_screen_block;
  u32 screen_images;
  u32 sprite_lists;
  u32 page_block;
  u32 equip_block;
  u32 equip_list_block;
  u32 panel_blocks[7];
  u32 panel_grow_records[7];
  u32 field_blocks[3];
  u32 file_entry_blocks[32];
  u32 marker_block;
  u32 item_label_block;
  u32 arts_label_block;
  u32 equip_label_block;
  u32 deathblow_block;
  u32 scroll_bar_block;
  u32 member_marks_block;
  u32 list_cursor_blocks[2];
  u8 unk44C[4];
  u32 shop_details;
  u32 gear_screen;
  u32 gear_model_files_spare;
  u32 gear_model_files;
  u8 unk460[12];
  s32 sheet_cell_textures[4][6];
  s32 file_anim_step;
  s32 file_anim_frame;
  s32 file_anim_level;
  u8 file_screen_flag;
  u8 file_anim_flag;
  u8 unk4DA[2];
  u8 member_slot;
  u8 unk4DD[3];
  MenuLabel start_labels[4];  // start_labels[0].image is the label renderers' work buffer
  MenuLabel command_labels[8];
  MenuLabel row_labels[6];
  MenuLabel extra_labels[6];  // the name entry screen's
  MenuLabel list_screen_labels[8];
  MenuLabel equip_labels[6];
  MenuLabel deathblow_labels[2];
  MenuLabel gear_command_labels[6];
  MenuLabel sound_mode_labels[4];
  u32 notice_labels[4];
  u32 reserve_status_panels[6];
  u32 target_panels[3];
  u8 member_candidates[11];  // 255 after the last
  u8 unk1E1F;
  u32 name_entry_block;
  u32 name_table;
  u8 name_targets[3];
  u8 unk1E2B;
  u32 stock_table;
  u8 stock_ids[48];
  u8 stock_kinds[48];  // 0 weapon, 1 accessory, 2 item
  u32 gear_stock_table;
  u8 heap_report_shown;
  u8 heap_report_page;
  u8 unk1E96[2];
};
#define QEL_MENU_AT(field, offset) static_assert(__builtin_offsetof(MenuState, field) == offset)
static_assert(sizeof(MenuState) == 7832);
QEL_MENU_AT(draw_buffers, 108);
QEL_MENU_AT(draw_buffers[1], 288);
QEL_MENU_AT(draw_buffers[0].big_ot, 284);
QEL_MENU_AT(draw_buffers[1].big_ot, 464);
QEL_MENU_AT(draw_buffer, 468);
QEL_MENU_AT(view_angles, 472);
QEL_MENU_AT(view_offset, 480);
QEL_MENU_AT(view_offset.vz, 488);
QEL_MENU_AT(view_matrix, 496);
QEL_MENU_AT(second_view_rotation, 536);
QEL_MENU_AT(second_view_translation, 544);
QEL_MENU_AT(second_view_matrix, 560);
QEL_MENU_AT(light_matrix, 664);
QEL_MENU_AT(color_matrix, 696);
QEL_MENU_AT(frame_counter, 728);
QEL_MENU_AT(sprite_sheet, 732);
QEL_MENU_AT(text_resource, 736);
QEL_MENU_AT(effect_bank, 740);
QEL_MENU_AT(play_time_digits, 748);
QEL_MENU_AT(buffer_index, 776);
QEL_MENU_AT(member_available, 780);
QEL_MENU_AT(digit_buffer, 796);
QEL_MENU_AT(digit_buffer[8], 804);
QEL_MENU_AT(input_event, 805);
QEL_MENU_AT(card_poll_timer, 806);
QEL_MENU_AT(screen_running, 807);
QEL_MENU_AT(view_zoom, 809);
QEL_MENU_AT(sounds_on, 810);
QEL_MENU_AT(party_member_count, 811);
QEL_MENU_AT(card_state, 812);
QEL_MENU_AT(table_directory, 816);
QEL_MENU_AT(card_port_flags, 820);
QEL_MENU_AT(command_cursor, 822);
QEL_MENU_AT(command_cursor_shown, 823);
QEL_MENU_AT(choice_cursor, 824);
QEL_MENU_AT(choice_cursor_shown, 825);
QEL_MENU_AT(choice_count, 826);
QEL_MENU_AT(gear_member_count, 827);
QEL_MENU_AT(flag_block, 828);
QEL_MENU_AT(field_menu_block, 832);
QEL_MENU_AT(field_menu2_block, 836);
QEL_MENU_AT(highlight_block, 840);
QEL_MENU_AT(file_screen_block, 844);
QEL_MENU_AT(screen_images, 848);
QEL_MENU_AT(sprite_lists, 852);
QEL_MENU_AT(page_block, 856);
QEL_MENU_AT(equip_block, 860);
QEL_MENU_AT(equip_list_block, 864);
QEL_MENU_AT(panel_blocks, 868);
QEL_MENU_AT(panel_grow_records, 896);
QEL_MENU_AT(field_blocks, 924);
QEL_MENU_AT(file_entry_blocks, 936);
QEL_MENU_AT(marker_block, 1064);
QEL_MENU_AT(item_label_block, 1068);
QEL_MENU_AT(arts_label_block, 1072);
QEL_MENU_AT(equip_label_block, 1076);
QEL_MENU_AT(deathblow_block, 1080);
QEL_MENU_AT(scroll_bar_block, 1084);
QEL_MENU_AT(member_marks_block, 1088);
QEL_MENU_AT(list_cursor_blocks, 1092);
QEL_MENU_AT(shop_details, 1104);
QEL_MENU_AT(gear_screen, 1108);
QEL_MENU_AT(gear_model_files_spare, 1112);
QEL_MENU_AT(gear_model_files, 1116);
QEL_MENU_AT(sheet_cell_textures, 1132);
QEL_MENU_AT(file_anim_step, 1228);
QEL_MENU_AT(file_anim_frame, 1232);
QEL_MENU_AT(file_anim_level, 1236);
QEL_MENU_AT(file_screen_flag, 1240);
QEL_MENU_AT(file_anim_flag, 1241);
QEL_MENU_AT(member_slot, 1244);
QEL_MENU_AT(start_labels, 1248);
QEL_MENU_AT(start_labels[0].image, 1368);
QEL_MENU_AT(command_labels, 1760);
QEL_MENU_AT(row_labels, 2784);
QEL_MENU_AT(extra_labels, 3552);
QEL_MENU_AT(list_screen_labels, 4320);
QEL_MENU_AT(equip_labels, 5344);
QEL_MENU_AT(deathblow_labels, 6112);
QEL_MENU_AT(gear_command_labels, 6368);
QEL_MENU_AT(sound_mode_labels, 7136);
QEL_MENU_AT(notice_labels, 7648);
QEL_MENU_AT(notice_labels[3], 7660);
QEL_MENU_AT(reserve_status_panels, 7664);
QEL_MENU_AT(target_panels, 7688);
QEL_MENU_AT(member_candidates, 7700);
QEL_MENU_AT(name_entry_block, 7712);
QEL_MENU_AT(name_table, 7716);
QEL_MENU_AT(name_targets, 7720);
QEL_MENU_AT(stock_table, 7724);
QEL_MENU_AT(stock_ids, 7728);
QEL_MENU_AT(stock_kinds, 7776);
QEL_MENU_AT(gear_stock_table, 7824);
QEL_MENU_AT(heap_report_shown, 7828);
QEL_MENU_AT(heap_report_page, 7829);
#undef QEL_MENU_AT

// The menu's shown bytes: the frame routines draw an element while its byte is non-zero. Bytes
// not named belong to no routine of the menu.
struct MenuFlagBlock {
  u8 blocks_shown[3];  // the field-info blocks
  u8 highlight_shown;
  u8 highlight_sprite_shown;
  u8 gold_shown;
  u8 play_time_shown;
  u8 detail_page_shown;
  u8 equip_shown;
  u8 command_window_shown;
  u8 choice_window_shown;
  u8 file_screen_shown;
  u8 command_labels_shown[8];
  u8 row_labels_shown[6];
  u8 extra_labels_shown[6];
  u8 panel_shown[7];
  u8 panel_growing[7];
  u8 notice_shown;
  u8 markers_shown;
  u8 party_slot_ids[3];  // the character of each party slot, 255 for none (not a shown byte)
  u8 unk33;
  u8 start_labels_shown[4];  // MenuState start_labels (the screens' command labels)
  u8 list_screen_labels_shown[8];
  u8 equip_slot_labels_shown[6];  // MenuState equip_labels
  u8 target_panels_shown;
  u8 unk47;
  u8 item_labels_shown;
  u8 scroll_bar_shown;
  u8 arts_labels_shown;
  u8 equip_list_shown;
  u8 equip_labels_shown;  // the equipment screen's list rows
  u8 deathblow_shown;
  u8 deathblow_labels_shown[2];
  u8 list_cursor_shown[2];
  u8 unk52;
  u8 member_marks_shown;
  u8 gear_command_labels_shown[6];
  u8 portraits_shown;     // the item shop's
  u8 notice_total_state;  // the item shop's: 2 laid out, 1 drawn, 0 hidden
  u8 sound_mode_labels_shown[4];
  u8 slot_has_gear[3];  // not a shown byte
  u8 gear_model_shown;  // the gear shop's
  u8 unk64[3];
  u8 member_marks_allocated;
  u8 unk68[4];
};
#define QEL_FLAG_AT(field, offset) static_assert(__builtin_offsetof(MenuFlagBlock, field) == offset)
static_assert(sizeof(MenuFlagBlock) == 108);
QEL_FLAG_AT(highlight_shown, 3);
QEL_FLAG_AT(highlight_sprite_shown, 4);
QEL_FLAG_AT(gold_shown, 5);
QEL_FLAG_AT(play_time_shown, 6);
QEL_FLAG_AT(detail_page_shown, 7);
QEL_FLAG_AT(equip_shown, 8);
QEL_FLAG_AT(command_window_shown, 9);
QEL_FLAG_AT(choice_window_shown, 10);
QEL_FLAG_AT(file_screen_shown, 11);
QEL_FLAG_AT(command_labels_shown, 12);
QEL_FLAG_AT(row_labels_shown, 20);
QEL_FLAG_AT(extra_labels_shown, 26);
QEL_FLAG_AT(panel_shown, 32);
QEL_FLAG_AT(panel_growing, 39);
QEL_FLAG_AT(notice_shown, 46);
QEL_FLAG_AT(markers_shown, 47);
QEL_FLAG_AT(party_slot_ids, 48);
QEL_FLAG_AT(start_labels_shown, 52);
QEL_FLAG_AT(list_screen_labels_shown, 56);
QEL_FLAG_AT(equip_slot_labels_shown, 64);
QEL_FLAG_AT(target_panels_shown, 70);
QEL_FLAG_AT(item_labels_shown, 72);
QEL_FLAG_AT(scroll_bar_shown, 73);
QEL_FLAG_AT(arts_labels_shown, 74);
QEL_FLAG_AT(equip_list_shown, 75);
QEL_FLAG_AT(equip_labels_shown, 76);
QEL_FLAG_AT(deathblow_shown, 77);
QEL_FLAG_AT(deathblow_labels_shown, 78);
QEL_FLAG_AT(list_cursor_shown, 80);
QEL_FLAG_AT(member_marks_shown, 83);
QEL_FLAG_AT(gear_command_labels_shown, 84);
QEL_FLAG_AT(portraits_shown, 90);
QEL_FLAG_AT(notice_total_state, 91);
QEL_FLAG_AT(sound_mode_labels_shown, 92);
QEL_FLAG_AT(slot_has_gear, 96);
QEL_FLAG_AT(gear_model_shown, 99);
QEL_FLAG_AT(member_marks_allocated, 103);
#undef QEL_FLAG_AT

namespace menu {
inline MenuState& state() { return folded<MenuState>(at<u32>(kStateCurrent)); }
inline MenuFlagBlock& flags() { return folded<MenuFlagBlock>(state().flag_block); }
// Copy `buffer_index` of a widget's primitive pair: the half this frame's layout writes.
inline u8 layout_copy() { return static_cast<u8>(state().buffer_index); }
// A block of the menu's (placement 0), zero-filled.
inline u32 alloc_zeroed(u32 size) {
  const u32 block = heap_alloc(size, heap::kFirstFit);
  libc_memset(block, static_cast<s32>(size));
  return block;
}
// Entry `index` of a screen-program position table: only the low 16 bits of an entry count.
inline s16 table_entry(u32 table, s32 index) {
  return folded<s16>(table + 4 * static_cast<u32>(index));
}
// A text-line quad: its screen corners, and its texture corners, `width` wide, 13 high.
inline void set_line_corners(POLY_FT4& q, s32 x, s32 y, s32 width) {
  const s16 left = static_cast<s16>(x), right = static_cast<s16>(x + width);
  const s16 top = static_cast<s16>(y), bottom = static_cast<s16>(y + kTextLineHeight);
  q.x0 = left, q.y0 = top, q.x1 = right, q.y1 = top;
  q.x2 = left, q.y2 = bottom, q.x3 = right, q.y3 = bottom;
}
inline void set_line_texture(POLY_FT4& q, s32 u, s32 v, s32 width) {
  const u8 u0 = static_cast<u8>(u), u1 = static_cast<u8>(u + width);
  const u8 v0 = static_cast<u8>(v), v1 = static_cast<u8>(v + kTextLineHeight);
  q.u0 = u0, q.v0 = v0, q.u1 = u1, q.v1 = v0;
  q.u2 = u0, q.v2 = v1, q.u3 = u1, q.v3 = v1;
}
// The frame's ordering-table entry n.
inline u32 ot_entry(s32 n) {
  return state().draw_buffer + __builtin_offsetof(MenuDisplayBuffer, ot) + 4 * static_cast<u32>(n);
}
inline u8& screen() { return at<u8>(kStateScreen); }
inline u8& screen_parameter() { return at<u8>(kStateScreenParameter); }
inline u8& debug_start() { return at<u8>(kStateDebugStart); }

// The debug selection of a mode entry: the tester picks the screen and its parameter on the
// debug console, one frame at a time until a frame confirms them; they land in
// `menu_state_screen` and its parameter.
struct DebugSelection {
  s32 screen;
  s32 parameter;
};
bool run_debug_selection_frame(DebugSelection& selection);
void run_debug_selection();

// frames.cc: every menu frame's buffer swap (the ordering table cleared) and its show.
namespace frames {
void flip();
void show();
}  // namespace frames

// A notice of three given text lines (console addresses of their texts), opened as
// `menu_notice_open` opens one of the text resource's; closed with `menu_notice_close`.
void notice_open_lines(const u32 (&lines)[3]);
// A question of two given lines on a notice whose third line shows the answers, Yes and No, a
// marker at the one chosen as the shops' questions mark theirs: asked with `menu_ask_yes_no`
// (mode 1), the markers as they were and the notice closed after; 1 for yes.
u8 notice_ask_lines(const u32 (&question)[2]);
// Marker k's pointer cell laid out with its point at (x, y), as `menu_markers_layout` lays out
// the table's places.
void place_marker(u32 k, s32 x, s32 y);

// The panels notices and the file screen open on. While the file screen shows, both are drawn
// over the screen's other widgets (the main menu's member blocks among them) by
// `draw_front_panels`, which links them before those widgets and after the screen's lines.
constexpr s32 kNoticePanelSlot = 2, kFileScreenPanelSlot = 3;
void draw_front_panels();

// The resource file's shared entries, for every screen program that opens with them: the save
// icon read into the card state (the unpacked block is returned to be freed), then, once the
// caller has written its save names, the card file's header built from the icon, the TIM list's
// images, and the sprite sheet and label texts the menu keeps.
u32 read_save_icon();
void finish_shared_resources(u32 icon);
// A portrait's TIM uploaded with its palette and pixels moved to the given places in video memory.
void load_portrait(u32 tim, s32 clut_x, s32 clut_y, s32 image_x, s32 image_y);
// The party slots' portraits (resource file entry 4) at their frames' places (sheet cells 331 to
// 333; slot 1's image 12 units further right), for the slots whose character is not 255.
void load_party_portraits(u32 file);
// A debug start's effect bank: file 5 of the menu's second directory, added to the sound driver.
void add_debug_effect_bank();
}  // namespace menu

extern "C" {
// The menu mode: entered as mode 5 or called by the field and the world map.
void mode_run_menu();
void menu_state_init_buffer(u32 buffer);

// Menu sounds, the view's zoom and the screen program's bit tests.
void menu_play_sound(s32 sound);
void menu_view_start_zoom_in();
void menu_view_step_zoom();
s32 menu_test_bit(s32 value, u32 index);
s32 menu_test_bit_msb_first(s32 value, u32 index);
s32 menu_test_bit32(s32 value, u32 index);

// Panels and quads.
void menu_panel_open(s32 index, s32 x, s32 y, s32 width, s32 height, s32 grow, s32 in_view,
                     s32 has_tab);
void menu_panel_layout(s32 index, s32 x, s32 y, s32 width, s32 height, s32 in_view, s32 depth,
                       s32 has_tab);
void menu_panel_grow_opening();
void menu_panel_set_dimmed(s32 index, s32 dimmed);
void menu_quad_init(u32 quad);
void menu_quad_place(u32 quad, s32 x, s32 y, s32 u, s32 v, s32 width);
void menu_quad_set_blending(u32 quad, s32 mode);
void menu_tint_quads(u32 quads, s32 tint, s32 count, s32 copy);

// Labels.
void menu_label_init_quads(u32 label, s32 image, s32 row, s32 mode);
void menu_label_place(s32 count, u32 labels, u32 x_offsets, u32 shown, s32 index, s32 row,
                      s32 mode);
void menu_label_render_pairs(u32 labels, u32 ids, s32 row, s32 count);
void menu_label_render_table(s32 count, u32 labels, u32 ids);
void menu_row_labels_hide();

// Highlight, list cursors, markers and scroll bar.
void menu_highlight_place(s32 row);
void menu_list_cursor_alloc(s32 index);
void menu_list_cursor_place(s32 entry, s32 top, s32 layout, s32 index);
void menu_markers_layout(s32 mode);
void menu_markers_hide();
void menu_scroll_bar_show(s32 x, s32 y, s32 height);

// Movers.
void menu_mover_start(s32 start_x, s32 start_y, s32 end_x, s32 end_y, s32 index);
void menu_mover_step(s32 index);

// The frame loop, the play-time window, notices and the yes/no question.
void menu_run_frame();
void menu_split_play_time(u32 frames);
void menu_play_time_window_layout_digits();
void menu_notice_open(s32 text);
void menu_notice_close();
s32 menu_notice_ask_yes_no(s32 first, s32 second, s32 mode);
u8 menu_ask_yes_no(s32 mode);

// The command and choice windows.
void menu_command_window_open(s32 steps, u32 images);
void menu_command_window_set_cursor(s32 count, s32 cursor, u32 images);
void menu_choice_window_open(s32 kind);
void menu_choice_window_set_cursor(s32 kind);

// The save screens' services the frame loop and the screens reach (their door is save/save.h):
// the file screen's drawing and update, the disc prompt, and the card check and listing.
void menu_draw_file_info();
void menu_file_screen_update();
void menu_file_info_clear();
void menu_cd_ask_for_disc(s32 index);
// The file screen (mode 0 save, 1 load): non-zero once it saved or loaded.
s32 menu_file_screen_run(s32 mode, s32 stays_open);
void menu_card_check_port(s32 port);
s32 menu_card_list_directory(s32 port);

// The derived values of the status and equipment pages: a character's equipment fields and
// shown values, a party slot's gear values (`directory` a MenuTableDirectory), and a gear's
// part sums.
void menu_compute_character_equipment(u32 directory, u32 character);
void menu_compute_character_stats(u32 directory, u32 character);
void menu_compute_slot_gear_stats(s32 slot);
void menu_sum_gear_accessories(u32 directory, u32 gear);
// The stat panel (`place` 0 the status page, else the equipment screen; `compare` shows the
// change from the kept values; `rows` 0 the character's seven, 1 the gear's six, 7 up none).
void menu_equip_panel_build(s32 place, s32 compare, s32 rows);
// The main menu's resources, data sets, field-info blocks, blocks and shut-down, party labels,
// name images and member marks.
void menu_load_resources();
void menu_load_or_release_data_set(s32 set);
void menu_field_block_layout(s32 block, s32 id);
void menu_field_blocks_slide(s32 direction);
void menu_alloc_or_free_field_blocks(s32 allocate);
void menu_alloc_or_free_field_menu_block(s32 allocate);
void menu_alloc_or_free_field_menu2_block(s32 allocate);
void menu_shut_down();
void menu_party_labels_show(s32 show);
void menu_name_image_render(s32 name, s32 slot);
void menu_name_label_layout(u32 label, s32 slot, s32 gear, s32 row);
void menu_member_marks_show(s32 row, s32 gear);
void menu_member_marks_hide();
s32 menu_step_party_slot(s32 slot, s32 direction, s32 gear);

// The frame's drawing of panels, labels, markers and status panels.
void menu_draw_projected_quad(u32 verts, u32 pair, s32 buffer, s32 depth);
void menu_draw_panel(s32 index, s32 has_tab);
void menu_draw_panels();
void menu_draw_label_layers();
void menu_draw_markers();
void menu_draw_status_panel(u32 panel);
}
