// The gear shop's set-up: its blocks and fixed values, the members that own a gear and the party
// slots, the resource file's entries with the stock table, the labels and letter rows, the five
// stock lists, the portrait frames and title strip, the animator with the light and colour
// matrices, the first member's gear and its member-switch marks, and the command strip's opening.
#include "dialogue/dialogue.h"
#include "gear_model/gear_model.h"
#include "gear_shop/gear_shop.h"
#include "gte/gte.h"
#include "hooks/hooks.h"
#include "item_shop/item_shop.h"
#include "member_change/member_change.h"
#include "menu/screens/gear_shop.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/gpu.h"

namespace menu::screens {
namespace {

constexpr u32 kGearStockWord = 8;  // resource file entry 7
constexpr u32 kGearStockRecordBytes = 100, kGearStockListPlaces = 20, kGearStockLists = 5;
constexpr u16 kGearMemberMask = 0x77F;  // as the other screens' 0x7FF, but for bit 0x80
constexpr u32 kCountedMembers = 11;     // the member count takes characters 0 to 10
constexpr s32 kTweenEntries = 64;
constexpr s16 kLightRow[3] = {1350, -3641, 1350};
constexpr s16 kColorDiagonal = 1536;
constexpr s32 kBackColor = 60;
constexpr u32 kModelFilesBytes = 20;
constexpr u8 kFirstCommand = 2;
constexpr u8 kCameraFrames = 16;
constexpr s32 kSecondViewTurn = 1024, kSecondViewDistance = 1024;
// The title strip: its cell, and its quads over the label page's row at v 72.
constexpr u32 kTitleCell = 358;
constexpr s32 kTitleCellX = 264, kTitleCellY = 24;
constexpr s16 kTitleLeft = 16, kTitleRight = 112, kTitleTop = 32, kTitleBottom = 45;
constexpr u8 kTitleU0 = 0, kTitleU1 = 96, kTitleV0 = 72, kTitleV1 = 85;
constexpr s32 kLabelPageX = 384;
constexpr u8 kTitleGrey = 128;
// The member-switch marks: cells 356 and 357 at the table's x places, y 100.
constexpr u32 kMarkCells[2] = {356, 357};
constexpr s32 kMarkY = 100;
constexpr u32 kMarkPairs = 2;  // each cell's room in the marks block

GameData& game_data() { return at<GameData>(mode::kGameData); }

void set_fixed_values() {
  MenuState& s = state();
  set_start_values();
  s.view_offset.vz = kViewDistance;
  s.view_angles.vx = s.view_angles.vy = s.view_angles.vz = 0;
  s.second_view_translation.vz = kSecondViewDistance;
  s.second_view_rotation.vx = 0;
  s.second_view_rotation.vy = static_cast<s16>(kSecondViewTurn);
  s.second_view_rotation.vz = 0;
  s.view_zoom = kZoomStill;
  GearShopCameraMove& m = camera_move();
  for (u32 i = 0; i < 3; i++) m.from[i] = m.to[i] = kHomeView[i];
  m.frames = kCameraFrames;
}

// A member the shop shows: present in the party's bit sets and owning one of the gear records.
void set_members_with_gears() {
  MenuState& s = state();
  const GameData& g = game_data();
  const u16 mask = static_cast<u16>(g.joined & g.available & kGearMemberMask);
  for (u32 i = 0; i < kMembers; i++) {
    const u16 bit = folded<u16>(kGearBitMasks + 2 * i);
    s.member_available[i] = (mask & bit) != 0 && character(i).gearId < kGears ? 1 : 0;
  }
}

// Copies of the shop's record in the order the lists read them, each list with its count of
// ids. A shop past the table's records has empty lists.
void build_stock_lists(u32 table_bytes) {
  constexpr u32 kSourceList[kGearStockLists] = {1, 0, 2, 4, 3};
  MenuState& s = state();
  GearShopDetails& d = gear_details();
  const u32 shop = screen_parameter();
  const bool listed = shop < table_bytes / kGearStockRecordBytes;
  const u32 record = s.gear_stock_table + kGearStockRecordBytes * shop;
  for (u32 j = 0; j < kGearStockLists; j++) {
    s32& count = at<s32>(kGearStockListCounts + 4 * j);
    count = 0;
    for (u32 n = 0; n < kGearStockListPlaces; n++) {
      const u8 id = listed ? folded<u8>(record + kGearStockListPlaces * kSourceList[j] + n) : 0;
      d.stock_lists[j][n] = id;
      if (id != 0) count++;
    }
  }
  heap_free(s.gear_stock_table);
}

void set_up_title_strip() {
  GearScreen& g = gear_screen();
  draw_sheet_cell(kTitleCell, address_of(g.heading), 1, kTitleCellX, kTitleCellY);
  g.heading_buffer = layout_copy();
  const u16 clut = at<u16>(text::kPlane0Clut);
  for (POLY_FT4& q : g.name_plate) {
    SetPolyFT4(address_of(&q));
    SetSemiTrans(address_of(&q), 0);
    SetShadeTex(address_of(&q), 0);
    q.r0 = q.g0 = q.b0 = kTitleGrey;
    q.tpage = GetTPage(0, 0, kLabelPageX, 0);
    q.clut = clut;
    q.x0 = kTitleLeft, q.y0 = kTitleTop, q.x1 = kTitleRight, q.y1 = kTitleTop;
    q.x2 = kTitleLeft, q.y2 = kTitleBottom, q.x3 = kTitleRight, q.y3 = kTitleBottom;
    q.u0 = kTitleU0, q.v0 = kTitleV0, q.u1 = kTitleU1, q.v1 = kTitleV0;
    q.u2 = kTitleU0, q.v2 = kTitleV1, q.u3 = kTitleU1, q.v3 = kTitleV1;
  }
}

void set_up_model_and_lighting() {
  MenuState& s = state();
  gear_model_init(kTweenEntries);
  s.light_matrix = {};
  for (u32 i = 0; i < 3; i++) s.light_matrix.m[0][i] = kLightRow[i];
  s.color_matrix = {};
  for (u32 i = 0; i < 3; i++) s.color_matrix.m[i][i] = kColorDiagonal;
  at<u32>(gear_model::kColorMatrix) = address_of(&s.color_matrix);
  qel_gte_SetBackColor(kBackColor, kBackColor, kBackColor);
  s.draw_buffers[0].big_ot = at<u32>(kStateBigOts);
  s.draw_buffers[1].big_ot = at<u32>(kStateBigOts + 4);
  s.gear_model_files_spare = alloc_zeroed(kModelFilesBytes);
  s.gear_model_files = alloc_zeroed(kModelFilesBytes);
}

// The first member who owns a gear, or 255 when none does.
u8 first_member() {
  const MenuState& s = state();
  for (u32 i = 0; i < kMembers; i++) {
    if (s.member_available[i] != 0) return static_cast<u8>(i);
  }
  return kEmptySlot;
}

// The count is not cleared: it goes on from the program image's value.
void count_members() {
  const MenuState& s = state();
  s32& count = at<s32>(kGearMemberCount);
  for (u32 i = 0; i < kCountedMembers; i++) {
    if (s.member_available[i] != 0) count++;
  }
}

// The two mark cells into the current copy, and the corner sets the frame projects them from.
void set_up_member_marks() {
  MenuState& s = state();
  s.member_marks_block = alloc_zeroed(sizeof(MenuMemberMarks));
  MenuMemberMarks& m = folded<MenuMemberMarks>(s.member_marks_block);
  for (u32 k = 0; k < 2; k++) {
    draw_sheet_cell(kMarkCells[k], address_of(m.mark_quads[kMarkPairs * k]), kMarkPairs,
                    table_entry(kGearMemberMarkXTable, static_cast<s32>(k)), kMarkY);
  }
  const u32 b = static_cast<u32>(s.buffer_index) & 1;
  for (u32 j = 0; j < 4; j++) {
    const POLY_FT4& q = m.mark_quads[j][b];
    item_shop_set_rect_verts(address_of(m.mark_verts[j]), q.x0, q.y0, q.x1 - q.x0, q.y3 - q.y0);
  }
  m.mark_buffer = layout_copy();
}

}  // namespace

void set_up_gear_shop() {
  MenuState& s = state();
  allocate_shop_blocks();
  gear_shop_alloc_or_free_gear_screen(1);
  set_fixed_values();
  set_members_with_gears();
  set_working_party();
  const u32 stock_bytes = load_shop_resources(kGearStockWord, heap::kFromTop, s.gear_stock_table);
  translate_menu_texts();
  qel_locale_letter_row(kGearValuesFrameImages, kGearValuesFrameXTable, 2, 3, 4);
  qel_locale_letter_row(kGearValuesFrameImages, kGearValuesFrameXTable, 2, 8, 6);
  begin_label_work();
  item_shop_label_render_pairs(address_of(s.start_labels), kGearCommandLabelIds, 0, kLabelEntries);
  finish_labels();
  build_stock_lists(stock_bytes);
  gear_shop_load_or_release_data_set(0);
  GearShopDetails& d = gear_details();
  set_up_portrait_frames(kGearPortraitXTable, d.frame_upper, d.frame_lower, d.frame_shown);
  set_up_title_strip();
  set_up_model_and_lighting();
  // With no member owning a gear there is no model to show, and nothing is read.
  const u8 member = first_member();
  if (member != kEmptySlot) {
    edited_gear() = character(member).gearId;
    gear_shop_model_read_files(edited_gear());
  }
  count_members();
  set_up_member_marks();
  s.screen_running = 1;
  s.sounds_on = 1;
  if (member != kEmptySlot) {
    gear_shop_model_load_gear(edited_gear());
    flags().gear_model_shown = 1;
  }
  s.command_cursor = kFirstCommand;
  MenuScreenImages& w = command_lists();
  w.dim_request = 0;
  w.dim_state = 0;
  flags().command_window_shown = 1;
  open_command_strip(kGearCommandImages, kGearCommands, [] {
    gear_frame_and_poll();
    gear_frame_and_poll();
    qel_loop_poll();
  });
  gear_shop_label_render_table(kLabelEntries, window_labels(), kGearTopLabelIds);
  if (member_count() > 1) flags().member_marks_shown = 1;
}

}  // namespace menu::screens
