// The name entry screen and what it shares with the member change screen: the name entry's main
// routine, the set-up and close they share, the member change screen's tables and status panel
// record, the name entry's letter grid with its cursor, and the name being edited with its
// confirmation. The name entry program's own routines (frame, input, sounds, the name-entry
// utilities) are declared here too; the member change screen's are member_change/member_change.h's.
#pragma once

#include "menu/global_addresses.h"
#include "menu/menu.h"
#include "runtime/types.h"
#include "system/gpu.h"

namespace menu::screens {

// Tables of the two screens' programs (disc data; the name entry rewrites the grid's blank
// cells it enters).
constexpr u32 kMemberChangeCommandLabelIds = game_globals::member_change_command_label_ids;
constexpr u32 kPartyPanelXTable = game_globals::member_change_party_panel_x_table;
constexpr u32 kPartyPanelYTable = game_globals::member_change_party_panel_y_table;
constexpr u32 kMemberPanelXTable = game_globals::member_change_member_panel_x_table;
constexpr u32 kMemberPanelYTable = game_globals::member_change_member_panel_y_table;
constexpr u32 kMemberChangeBitMasks = game_globals::member_change_bit_masks;
constexpr u32 kStatusPanelLayoutImages = game_globals::member_change_status_panel_layout_images;
constexpr u32 kMemberNameImageXTable = game_globals::member_change_name_image_vram_x_table;
constexpr u32 kMemberNameImageYTable = game_globals::member_change_name_image_vram_y_table;
constexpr u32 kNameEntryBitMasks = game_globals::name_entry_bit_masks;
constexpr u32 kNameEntryCommandLabelIds = game_globals::name_entry_command_label_ids;
constexpr u32 kGridCodes = game_globals::name_entry_grid_codes;

constexpr u32 kCharacters = 11;  // characters 0 to 10 take part
constexpr u32 kMembers = 16;     // member_available's entries
constexpr u32 kNames = 31;
constexpr u32 kNameBytes = 20;
constexpr u32 kCandidateRows = 6;
constexpr u32 kStatusPanelSlots = 9;
constexpr u32 kMarkerBytes = 332;
constexpr u32 kLabelWorkBytes = 910;
constexpr u32 kCardStateBytes = 20532;

// Flag block bytes without a name in MenuFlagBlock: the name-entry block's primitives shown.
constexpr u32 kFlagNameEntryPrims = 71;

// A member change status panel (MenuState `reserve_status_panels` and `target_panels`): a
// member's labels, portrait, name and numbers, built into copy `buffer` of each pair and drawn
// from it until built again. The block is larger than the record; the rest is never touched.
constexpr u32 kStatusPanelBytes = 3052;
constexpr u32 kStatusLabels = 9;
struct MemberChangeStatusPanel {
  POLY_FT4 label_quads[kStatusLabels][2];
  POLY_FT4 portrait_quads[2];
  POLY_FT4 name_quads[2];
  POLY_FT4 level_quads[3][2];
  POLY_FT4 hp_quads[5][2];
  POLY_FT4 max_hp_quads[5][2];
  POLY_FT4 ep_quads[3][2];
  POLY_FT4 max_ep_quads[3][2];
  u8 level_count, hp_count, max_hp_count, ep_count, max_ep_count;
  u8 buffer;
  u8 shown;
  u8 label_count;
};
#define QEL_STATUS_PANEL_AT(field, offset) \
  static_assert(__builtin_offsetof(MemberChangeStatusPanel, field) == offset)
static_assert(sizeof(MemberChangeStatusPanel) <= kStatusPanelBytes);
QEL_STATUS_PANEL_AT(portrait_quads, 720);
QEL_STATUS_PANEL_AT(name_quads, 800);
QEL_STATUS_PANEL_AT(level_quads, 880);
QEL_STATUS_PANEL_AT(hp_quads, 1120);
QEL_STATUS_PANEL_AT(max_hp_quads, 1520);
QEL_STATUS_PANEL_AT(ep_quads, 1920);
QEL_STATUS_PANEL_AT(max_ep_quads, 2160);
QEL_STATUS_PANEL_AT(level_count, 2400);
QEL_STATUS_PANEL_AT(max_ep_count, 2404);
QEL_STATUS_PANEL_AT(buffer, 2405);
QEL_STATUS_PANEL_AT(shown, 2406);
QEL_STATUS_PANEL_AT(label_count, 2407);
#undef QEL_STATUS_PANEL_AT

// A LINE_F2 primitive: the name's insertion mark.
struct LineF2 {
  u32 tag;
  u8 r0, g0, b0, code;
  s16 x0, y0, x1, y1;
};
static_assert(sizeof(LineF2) == 16);

// The name entry screen's block (MenuState `name_entry_block`): quad pairs, lines and the
// corners they are projected from, each with the buffer byte of its last layout.
struct NameEntryBlock {
  POLY_FT4 sign_quads[2];      // sprite-sheet cell 249
  POLY_FT4 back_quads[2];      // cell 252
  POLY_FT4 arrow_quads[2][2];  // cell 240, at most two parts
  POLY_FT4 portrait_quads[2];  // cell 331, the portrait frame
  POLY_FT4 cell_quads[36][2];  // the grid's cells
  POLY_FT4 name_quads[2];      // the name's image
  LINE_F3 box_top_right[2];    // the cursor box
  LINE_F3 box_left_bottom[2];
  LineF2 insertion_mark[2];
  SVECTOR portrait_verts[4];
  SVECTOR name_verts[4];
  u8 cell_marks_buffer;  // cells 249, 252 and 240
  u8 portrait_buffer;
  u8 cells_buffer;
  u8 name_buffer;
  u8 box_buffer;
  u8 lines_ready;
  u8 grid_shown;
  u8 blink;  // the frame routine's
  u8 insertion_point;
  u8 max_letters;
  u8 arrow_parts;
  u8 unkDEB;
};
#define QEL_NAME_ENTRY_AT(field, offset) \
  static_assert(__builtin_offsetof(NameEntryBlock, field) == offset)
static_assert(sizeof(NameEntryBlock) == 3564);
QEL_NAME_ENTRY_AT(back_quads, 80);
QEL_NAME_ENTRY_AT(arrow_quads, 160);
QEL_NAME_ENTRY_AT(portrait_quads, 320);
QEL_NAME_ENTRY_AT(cell_quads, 400);
QEL_NAME_ENTRY_AT(name_quads, 3280);
QEL_NAME_ENTRY_AT(box_top_right, 3360);
QEL_NAME_ENTRY_AT(box_left_bottom, 3408);
QEL_NAME_ENTRY_AT(insertion_mark, 3456);
QEL_NAME_ENTRY_AT(portrait_verts, 3488);
QEL_NAME_ENTRY_AT(name_verts, 3520);
QEL_NAME_ENTRY_AT(cell_marks_buffer, 3552);
QEL_NAME_ENTRY_AT(cells_buffer, 3554);
QEL_NAME_ENTRY_AT(box_buffer, 3556);
QEL_NAME_ENTRY_AT(grid_shown, 3558);
QEL_NAME_ENTRY_AT(insertion_point, 3560);
QEL_NAME_ENTRY_AT(max_letters, 3561);
QEL_NAME_ENTRY_AT(arrow_parts, 3562);
#undef QEL_NAME_ENTRY_AT

inline NameEntryBlock& name_entry_block() {
  return folded<NameEntryBlock>(state().name_entry_block);
}

// The letter grid: 4 groups of 9 rows of 6 codes; the cursor moves over columns 0 to 23 and
// rows 0 to 4 (down onto a blank of row 4 reaches row 5), and never leaves the drawn rows.
constexpr s32 kGridColumns = 24, kGridRows = 5, kGridRowsDrawn = 9;
constexpr u32 kGridCells = 36;
constexpr u8 kCodeBlank = 15, kCodeBlankToTop = 207, kCodeRowEnd = 255, kCodeEnd = 31;
constexpr u8 kCodeEnteredBlank = 195, kCodeUntyped = 28;
struct GridCursor {
  s32 column, row;
};
inline bool same(GridCursor a, GridCursor b) { return a.column == b.column && a.row == b.row; }
u32 grid_code_address(GridCursor at);
// The cursor after direction `action` (0 to 3); a move that would leave columns 0 to 23 or
// rows 0 to 8 keeps it.
GridCursor grid_move(GridCursor at, u8 action);
void grid_build_cells();
void grid_draw_cursor(GridCursor at);

// The name being edited: its text, its ten codes (31 ends them) and the changed flag.
constexpr u32 kCodes = 10;
struct NameEdit {
  u8 text[24];
  u16 codes[kCodes];
  u8 changed;
  u8 unk21[3];
};
static_assert(sizeof(NameEdit) == 48);
static_assert(__builtin_offsetof(NameEdit, codes) == 24);
static_assert(__builtin_offsetof(NameEdit, changed) == 44);
void name_edit_start(NameEdit& edit, u32 name);
void name_build_quad();
// One command of the input loop but the moves; true when the name was confirmed and stored.
bool name_edit_command(NameEdit& edit, GridCursor at, u8 action);
void name_store(const NameEdit& edit);

// What both screens share: the start values, the present members and working party, the
// resource file's first four entries with the save header, the effect bank of a debug start,
// the labels, and the release of the shared blocks.
void set_start_values();
u16 present_mask();
void set_working_party();
void load_common_resources(bool product_code);
// The command labels: the translation hooks, the buffer index, the text palette and the label
// renderers' work block before the labels are rendered, the label palette, the highlight and
// fade primitives and the sheet's entries after. `begin_labels` is the translation hooks'
// part then the rest, for a screen that translates more between the two.
void translate_menu_texts();
void begin_label_work();
void begin_labels();
void finish_labels();
void set_up_labels(u32 label_ids);
void free_shared_blocks();
// A frame's input code from the queued pad states, after waiting while no controller answers:
// by the screens' table, or the gear shop's (L1 before R1 from the repeated word, no Start,
// Select or L2).
enum class PadCodes : u8 { kScreens, kGearShop };
u8 read_input_code(PadCodes codes);
inline u8& flag_byte(u32 offset) { return folded<u8>(state().flag_block + offset); }

}  // namespace menu::screens

extern "C" {
void name_entry_main();

// The name entry program's routines the screen calls.
void name_entry_alloc_or_free_name_entry_block(s32 allocate);
void name_entry_run_frame();
void name_entry_render_name(u32 text);
void name_entry_view_start_zoom_in();
s32 name_entry_count_codes(u32 codes);
void name_entry_play_sound(s32 sound);
// The pad into `input_code` (waiting while no controller answers), the three label layers with
// the extra and notice labels, and the view's zoom step with its matrix loaded.
void name_entry_read_input();
void name_entry_draw_label_layers();
void name_entry_draw_notice_labels();
void name_entry_view_update();
}
