// The battle HUD: its two shared records with every field at its offset, the seven window slots
// with their blocks and rectangles, and the quad and glyph builders every battle screen uses.
//
// The files:
// - The seven window slots: open (at once or growing out of the centre), close after one battle
//   frame, the placement for the drawing buffer being built, the growth step of every opening slot
//   and the primitives' fixed attributes (`windows.cc`).
// - The draw pass of every battle frame: the HUD's draw modes, the gauge bars and the shown windows
//   linked into the HUD entry, each from the copy its placement wrote, and window 0's run of
//   primitives reported to the host in mode 2, the walk bounded to 256 links (`draw.cc`).
// - The message lines: eight entries in four pairs sharing a text image (one plane each), the name
//   line and the message lines drawn per frame, the pending message rendered, uploaded and shown
//   until a key or 59 frames, and the quad pairs of the menus' text images (`messages.cc`).
// - The quad initialisers and placements, the glyph-sheet cells built into part pairs at full and
//   half scale, and the list page's bracket (`quads.cc`).
// - The list menus' page (`ListPageBlock`): its block of eighteen text quad pairs on their pages
//   and planes, released after one more battle frame; the image, text, icon and glyph links the
//   battle frame makes of it, each from the copy its group's buffer byte names, with the cursor run
//   reported to the host in frame mode 2; and the cursor glyph stepped through cells 228 to 224
//   (`list_page.cc`).
// - The command-name strip: twenty-two battle messages two to an image (one per plane) and the ten
//   digits uploaded into video memory beside each other, the cell table `battle_icon_cells` saying
//   where each text lies, and the upload that waits for the drawing queue (`command_names.cc`).
// - The direction arrows (`DirectionArrows`) built for both buffers, shown unlit and hidden
//   (`direction_arrows.cc`).
// - The slot highlights: a ring task over every slot of a mask, kept while its bit stays so its
//   throb runs on, the acting member's colour pulse kept, replaced or ended, and the two tasks' own
//   update, draw and destroy routines; the ring draws its model in view space, scaled by its depth
//   to one size on screen (`slot_rings.cc`).
// - The command menus' page hiding, and the open menu's acting slot with its previous member's own
//   animation started again (`menu_hiding.cc`).
// - The art menu: four windows, the sixteen arts' names and costs in the list texture, six rows of
//   two with a scroll that glides a pixel a frame (a backward one a pixel past its row), the
//   selection with character 1's figure, icons and description, the EP page, the EP check and the
//   target choice (`art_menu.cc`).
// - The item menu: forty-eight slots in half the list texture, two names a cell (one per text
//   plane), whole-row scrolls that switch to plane 1 from line 104, the selection with its count,
//   description and icons, the chosen row and column, and the page's hiding (`item_menu.cc`).
// - The attack page: the remembered or first target, each frame's framing, highlight and lit
//   arrows, the confirm that queues the attack through the turn's event writer, the opening with
//   the approach and the turn's battle menu, the AP glyphs, and character 4's ammunition window
//   with its two weapons' rounds; with no candidate the frame marks nothing and the confirm queues
//   nothing (`attack_page.cc`).
// - The combo page: eight cells of combo names and AP costs (cell 7 the fixed entry), the meter's
//   two quads made ready, the glyphs of sixteen positions (8 to 15 going with the names of 0 to 7),
//   and its hiding (`combo_page.cc`). The helpers these four share: text images, uploads, digits,
//   the page's quads and icon cells (`menu_pages.h`).
// - The HUD primitive lists of a turn (`ListPrims`): a fresh cleared block from the battle heap,
//   and its two groups linked into the HUD entry every frame with the warnings' blink (`lists.cc`).
// - The party panels' base glyphs and the turn marker's flight to the lower left corner, the
//   panels' refresh flags in two stages, the HP glyphs' warning tint and the condition code that
//   picks an idle pose (`panels.cc`).
// - The two number formats: a counted string of a sign and digits, and nine places with the leading
//   zeros blanked (`decimal.cc`).
// - The gear HUD (`GearHud`): the turn's values, the booster, the command numbers' digit texts, the
//   emblem, warnings, heat, level, value column and fuel line (`gear_hud.cc`).
// - The stepped-line marker that wanders over the screen in straight lines while the turn's lists
//   are shown, with its flickering digit rows (`stepped_line.cc`).
// - The party status panel of every turn frame: a dirty slot's figure and hit points rebuilt as
//   glyphs with their blanks and warning tint, the gauge bars, the turn gauges or the charge bar,
//   then the status glyphs (`status_panel.cc`).
// - The turn HUD's links in their order, with the darkening overlay, the open list page by its kind
//   and the direction arrows' pulse; and the late HUD of event scripts, whose message window's
//   links go to the host as a window record, the walk bounded to 4,096 links (`turn_hud.cc`).
// - The damage popups (`DamagePopup`): one a combatant, their kinds with leading glyphs, tints and
//   codes, the drift, hold and fade phases, the draw through the camera's point, and the glyph
//   drawer the popups share, which marks its projections with the host's kind 5; no popup writes
//   more glyph parts than its room, a cell that does not fit being dropped whole
//   (`damage_popups.cc`).
// - The total popup (`TotalPopup`, one static record) over its background cell, refreshed when the
//   running total changes, and the number popups each change spawns, a trail of six shrinking,
//   turning copies (`total_popup.cc`).
//
// Uses the battle heap and frame (`battle/battle.h`), the battle menu and sprite slots, the target
// candidates, the direction search, the target choice and the turn's battle menu
// (`battle/turn/turn.h`), the turn's event writer (`battle/resolve/resolve.h`), the approach route
// (`battle/sprites/sprites.h`), the camera move (`battle/scene/scene.h`), the task lists
// (`system/task.h`), the default two-node destroy (`battle/sprites/sprites.h`), the sprite sheets
// (`sprite/sprite.h`, the rotated draw through its adapter), the game data's flags and random byte
// (`mode/mode.h`), the graphics library's primitive setters and the window colour and blend setting
// and text palettes (`dialogue/dialogue.h`), the translated text lookup and line renderer
// (`hooks/hooks.h`) and the host's `present`.
//
// Never: write the copy of a primitive the other drawing buffer holds; a routine writes only the
// copy of the buffer being built.
#pragma once

#include "battle/battle.h"
#include "runtime/types.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/task.h"

// One HUD image in video memory: the part count of its glyph cell, its texture mode, CLUT and
// position.
struct HudImage {
  s32 part_count;
  s32 texture_mode;
  s32 clut_x, clut_y;
  s32 x, y;
};
static_assert(sizeof(HudImage) == 24);

// The battle HUD's flags. Bytes named `otherNNN` belong to the battle mode, its set-up, the turn
// routine, the event scripts and the battle effects.
struct BattleUi {
  RECT texture_window;
  RECT gauge_texture_window;
  RECT edge_texture_windows[4];
  u8 other48[4];
  s32 marker_start_x;
  u8 other56[4];
  s32 marker_target_x;
  u8 other64[4];
  s32 marker_start_y;
  u8 other72[4];
  s32 marker_target_y;
  u8 other80[4];
  s32 marker_step_x;
  u8 other88[4];
  s32 marker_step_y;
  u8 other96[4];
  s32 marker_offset_x;
  u8 other104[4];
  s32 marker_offset_y;
  u8 other112[4];
  u8 panel_part_count[3];
  u8 marker_part_count;
  u8 other120[3];
  u8 ap_glyph_count;
  u8 panel_refresh[3];  // also panelNumbersDirty: while set, the panel's numbers are rebuilt
  // Also the turn gauges' rebuilt flags (127 to 129) and the charge bar's drawn flag (130).
  u8 gauge_shown[4];
  u8 other131;
  u8 gauge_buffer[4];  // also the status glyph groups' buffer marks
  u8 other136[6];
  u8 ammo_window_open;
  u8 other143;
  u8 marker_state[3];  // also the charge bar's select: non-zero draws it for the slot
  u8 other147[9];
  u8 page_glyphs_shown;
  u8 list_glyphs_shown;
  u8 cursor_glyphs_shown;
  u8 other159[5];
  u8 ap_glyphs_buffer;
  u8 page_glyphs_buffer;
  u8 list_glyphs_buffer;
  u8 cursor_glyphs_buffer;
  u8 other168;
  u8 marker_move_steps;
  u8 other170;
  u8 marker_spin_steps;
  u8 other172;
  u8 turn_lists_shown;
  u8 other174;
  u8 ap_glyphs_shown;
  u8 window_shown[7];
  u8 page_kind;
  u8 window_growing[7];
  u8 window_grow_done[7];
  u8 arrows_shown;
  u8 fuel_lists_shown;
  u8 other200[3];
  u8 command_glyphs_shown;
  u8 marker_at_panel[3];
  u8 other207[41];
  s32 page_glyph_count;
  s32 list_glyph_count;
  s32 cursor_glyph_count;
  s16 marker_scale;
  s16 marker_angle;
  u8 other264[4];
};

// The battle HUD's primitive areas; each area runs to the next field.
struct BattleGraphics {
  u8 other0[1440];
  POLY_GT4 gauge_quads[8];
  u8 other1856[648];
  u8 ap_glyphs[2984 - 2504];
  u8 page_glyphs[7784 - 2984];
  u8 list_glyphs[10184 - 7784];
  u8 cursor_glyphs[11784 - 10184];
  u8 panel_glyphs[14184 - 11784];
  u8 marker_glyphs[35080 - 14184];
  DR_MODE gauge_draw_mode[2];
  DR_MODE hud_draw_mode[2];
  u8 other35128[41520 - 35128];
  u32 list_page;  // ListPageBlock*
  HudImage images[5];
  u8 other41644[8];
};

// A window slot's primitives, each once per drawing buffer (the copy for buffer b one primitive
// size after the first).
struct WindowBlock {
  POLY_FT4 corner_quads[4][2];  // top-left, top-right, bottom-left, bottom-right
  POLY_FT4 top_edge[2][2];      // left half, right half
  POLY_FT4 bottom_edge[2][2];
  POLY_FT4 left_edge[2][2];  // upper half, lower half
  POLY_FT4 right_edge[2][2];
  POLY_G4 background[2];
  DR_MODE draw_mode[2];
  u8 unused1056[384];
  s32 corner_part_count;
  u8 placed_buffer;
  u8 pad1445[3];
};

// A window's full rectangle and the size its growth has reached.
struct WindowRect {
  s16 x, y, width, height;
  s16 current_width, current_height;
  u8 slot;
  u8 pad13;
};

// One battle message line: its quad per drawing buffer and its text image, shared by a pair of
// entries, one showing text plane 0 and the other plane 1.
struct BattleMessage {
  POLY_FT4 prims[2];
  RECT rect;   // in video memory, 16-bit units
  u32 pixels;  // the text image in main memory
  u8 alternate;
  u8 shown;
  u8 width;  // of the rendered text, in pixels
  u8 unk5F;
};

// The list menus' shared page: eighteen text quad pairs (the copy for buffer b 40 bytes after the
// first), a glyph, the combo meter, and the drawing buffer and shown flag of each quad group.
struct ListPageBlock {
  POLY_FT4 quads[18][2];
  POLY_FT4 glyph[2];
  POLY_G4 meter_fill[2];
  POLY_F4 meter_rest[2];
  u8 image_buffer;  // quads 0 to 3
  u8 image_shown;
  u8 detail_buffer;  // quads 4 to 11
  u8 selection_shown;
  u8 extra_buffer;  // quads 12 to 17, the glyph and the meter
  u8 detail_shown;
  u8 selection_digit_count;
  u8 meter_shown;
};

// The direction arrows: arrow d for drawing buffer b at 2d + b, the tips' red level and its
// direction, the buffer they were built in and which of right, down, left and up are drawn.
struct DirectionArrows {
  POLY_G3 arrows[8];
  s32 pulse;
  u8 buffer;
  u8 pulse_falling;
  u8 lit[4];
  u8 unused234[2];
};

// The acting member's colour pulse: a main-list task with its sprite, the frames since it was
// made and the slot it marks.
struct SlotPulse {
  Task task;
  u32 sprite;  // Sprite*
  s32 timer;
  s32 slot;
};

// A slot's ring: a main and a draw node in one block, the ring's centre, its rotation, the
// sprite's height when made, the throb's frame count and the model's packets per buffer.
struct SlotRing {
  Task main;
  Task draw;
  u32 sprite;  // Sprite*
  s32 position[3];
  u8 unused72[4];
  SVECTOR angles;
  s32 lift;
  s32 timer;
  u32 packets[2];
  u32 object;
};

// One text of the command-name strip: its width in texels, its plane and where it lies in the
// texture page at (960, 256).
struct IconCell {
  u8 w;
  u8 alternate;
  u8 u, v;
};

#define QEL_HUD_AT(record, field, offset) \
  static_assert(__builtin_offsetof(record, field) == (offset), #record "." #field)
static_assert(sizeof(BattleUi) == 268);
QEL_HUD_AT(BattleUi, gauge_texture_window, 8);
QEL_HUD_AT(BattleUi, edge_texture_windows, 16);
QEL_HUD_AT(BattleUi, marker_start_x, 52);
QEL_HUD_AT(BattleUi, marker_target_x, 60);
QEL_HUD_AT(BattleUi, marker_start_y, 68);
QEL_HUD_AT(BattleUi, marker_target_y, 76);
QEL_HUD_AT(BattleUi, marker_step_x, 84);
QEL_HUD_AT(BattleUi, marker_step_y, 92);
QEL_HUD_AT(BattleUi, marker_offset_x, 100);
QEL_HUD_AT(BattleUi, marker_offset_y, 108);
QEL_HUD_AT(BattleUi, panel_part_count, 116);
QEL_HUD_AT(BattleUi, marker_part_count, 119);
QEL_HUD_AT(BattleUi, ap_glyph_count, 123);
QEL_HUD_AT(BattleUi, panel_refresh, 124);
QEL_HUD_AT(BattleUi, gauge_shown, 127);
QEL_HUD_AT(BattleUi, gauge_buffer, 132);
QEL_HUD_AT(BattleUi, ammo_window_open, 142);
QEL_HUD_AT(BattleUi, marker_state, 144);
QEL_HUD_AT(BattleUi, page_glyphs_shown, 156);
QEL_HUD_AT(BattleUi, list_glyphs_shown, 157);
QEL_HUD_AT(BattleUi, cursor_glyphs_shown, 158);
QEL_HUD_AT(BattleUi, ap_glyphs_buffer, 164);
QEL_HUD_AT(BattleUi, page_glyphs_buffer, 165);
QEL_HUD_AT(BattleUi, list_glyphs_buffer, 166);
QEL_HUD_AT(BattleUi, cursor_glyphs_buffer, 167);
QEL_HUD_AT(BattleUi, marker_move_steps, 169);
QEL_HUD_AT(BattleUi, marker_spin_steps, 171);
QEL_HUD_AT(BattleUi, turn_lists_shown, 173);
QEL_HUD_AT(BattleUi, ap_glyphs_shown, 175);
QEL_HUD_AT(BattleUi, window_shown, 176);
QEL_HUD_AT(BattleUi, page_kind, 183);
QEL_HUD_AT(BattleUi, window_growing, 184);
QEL_HUD_AT(BattleUi, window_grow_done, 191);
QEL_HUD_AT(BattleUi, arrows_shown, 198);
QEL_HUD_AT(BattleUi, fuel_lists_shown, 199);
QEL_HUD_AT(BattleUi, command_glyphs_shown, 203);
QEL_HUD_AT(BattleUi, marker_at_panel, 204);
QEL_HUD_AT(BattleUi, page_glyph_count, 248);
QEL_HUD_AT(BattleUi, list_glyph_count, 252);
QEL_HUD_AT(BattleUi, cursor_glyph_count, 256);
QEL_HUD_AT(BattleUi, marker_scale, 260);
QEL_HUD_AT(BattleUi, marker_angle, 262);
static_assert(sizeof(BattleGraphics) == 41652);
QEL_HUD_AT(BattleGraphics, gauge_quads, 1440);
QEL_HUD_AT(BattleGraphics, ap_glyphs, 2504);
QEL_HUD_AT(BattleGraphics, page_glyphs, 2984);
QEL_HUD_AT(BattleGraphics, list_glyphs, 7784);
QEL_HUD_AT(BattleGraphics, cursor_glyphs, 10184);
QEL_HUD_AT(BattleGraphics, panel_glyphs, 11784);
QEL_HUD_AT(BattleGraphics, marker_glyphs, 14184);
QEL_HUD_AT(BattleGraphics, gauge_draw_mode, 35080);
QEL_HUD_AT(BattleGraphics, hud_draw_mode, 35104);
QEL_HUD_AT(BattleGraphics, list_page, 41520);
QEL_HUD_AT(BattleGraphics, images, 41524);
static_assert(sizeof(WindowBlock) == 1448);
QEL_HUD_AT(WindowBlock, top_edge, 320);
QEL_HUD_AT(WindowBlock, bottom_edge, 480);
QEL_HUD_AT(WindowBlock, left_edge, 640);
QEL_HUD_AT(WindowBlock, right_edge, 800);
QEL_HUD_AT(WindowBlock, background, 960);
QEL_HUD_AT(WindowBlock, draw_mode, 1032);
QEL_HUD_AT(WindowBlock, corner_part_count, 1440);
QEL_HUD_AT(WindowBlock, placed_buffer, 1444);
static_assert(sizeof(BattleMessage) == 96);
QEL_HUD_AT(BattleMessage, rect, 80);
QEL_HUD_AT(BattleMessage, pixels, 88);
QEL_HUD_AT(BattleMessage, alternate, 92);
QEL_HUD_AT(BattleMessage, width, 94);
static_assert(sizeof(ListPageBlock) == 1648);
QEL_HUD_AT(ListPageBlock, glyph, 1440);
QEL_HUD_AT(ListPageBlock, meter_fill, 1520);
QEL_HUD_AT(ListPageBlock, meter_rest, 1592);
QEL_HUD_AT(ListPageBlock, image_buffer, 1640);
QEL_HUD_AT(ListPageBlock, meter_shown, 1647);
static_assert(sizeof(IconCell) == 4);
static_assert(sizeof(SlotPulse) == 40);
QEL_HUD_AT(SlotPulse, slot, 36);
static_assert(sizeof(SlotRing) == 104);
QEL_HUD_AT(SlotRing, sprite, 56);
QEL_HUD_AT(SlotRing, angles, 76);
QEL_HUD_AT(SlotRing, lift, 84);
QEL_HUD_AT(SlotRing, timer, 88);
QEL_HUD_AT(SlotRing, packets, 92);
QEL_HUD_AT(SlotRing, object, 100);
static_assert(sizeof(DirectionArrows) == 236);
QEL_HUD_AT(DirectionArrows, pulse, 224);
QEL_HUD_AT(DirectionArrows, buffer, 228);
QEL_HUD_AT(DirectionArrows, pulse_falling, 229);
QEL_HUD_AT(DirectionArrows, lit, 230);
static_assert(sizeof(WindowRect) == 14);
QEL_HUD_AT(WindowRect, current_width, 8);
QEL_HUD_AT(WindowRect, slot, 12);
#undef QEL_HUD_AT

namespace battle::hud {

constexpr u32 kWindowSlots = 7;
constexpr u32 kWindowBlocks = game_globals::battle_window_blocks;      // WindowBlock*[7]
constexpr u32 kWindowRects = game_globals::battle_window_rects;        // WindowRect*[7]
constexpr u32 kMessageEntries = game_globals::battle_message_entries;  // BattleMessage[8]
constexpr u32 kMessageEntryCount = 8;
constexpr u32 kIconCells = game_globals::battle_icon_cells;                 // IconCell[22]
constexpr u32 kCurrentSlotPulse = game_globals::battle_current_slot_pulse;  // SlotPulse*
constexpr u32 kIconCellCount = 22;
// A glyph part: one POLY_FT4 per drawing buffer side by side.
constexpr u32 kPartPairBytes = 2 * sizeof(POLY_FT4);

inline BattleUi& ui() { return at<BattleUi>(at<u32>(kUi)); }
inline BattleGraphics& graphics() { return at<BattleGraphics>(at<u32>(kGraphics)); }
// The drawing buffer being built, 0 or 1 (a 32-bit word; only its lowest bit picks a copy).
inline u32 drawing_buffer() { return at<u32>(kDrawingBufferByte) & 1; }

}  // namespace battle::hud

extern "C" {
// Window slots 0 to 6: open or move, close (after one battle frame), the placement for the
// current drawing buffer, one growth step of every opening slot, the attributes that never change.
void battle_window_open(u8 slot, u16 x, u16 y, u16 width, u16 height, u8 grow, u8 wait);
void battle_window_close(u8 slot);
void battle_window_place(s32 slot, s32 x, s32 y, s32 width, s32 height);
void battle_window_grow_opening();
void battle_window_init_prims(u8 slot);
void battle_window_init_edge_quads(u32 first_quad, s32 image);

// The HUD's draw pass of every battle frame: draw modes, gauge bars and shown windows into the
// HUD entry, and window 0's primitives reported while the HUD is in mode 2.
void battle_draw_gauge_bars_and_windows();

// The message lines: an entry's quads, the show and hide switches with the message window's
// frame, the pending message's render (three frames) and show (until a key or 59 frames), the
// per-frame draw, and the quad pair of a text image on one of four pages.
void battle_message_init_quads(u32 message, s32 number);
void battle_show_message_window(s32 number);
void battle_hide_message_window(s32 number);
void battle_hide_messages();
void battle_render_pending_message();
void battle_show_pending_message();
void battle_draw_messages();
void battle_init_text_quad_pair(u32 quads, u8 plane, u8 page);

// Textured quads: blend and brightness initialisers, placement of any height or one text row.
void battle_quad_init_full_additive(u32 quad);
void battle_quad_init_full_subtractive(u32 quad);
void battle_quad_init_full_window_blend(u32 quad);
void battle_quad_init_half_subtractive(u32 quad);
void battle_quad_init_semi_transparent(u32 primitive);
void battle_quad_place(u32 quad, s32 x, s32 y, s32 u, s32 v, s32 width, s32 height);
void battle_quad_place_text_row(u32 quad, s32 x, s32 y, s32 u, s32 v, s32 width);
// A glyph-sheet cell into the current buffer's quads of consecutive part pairs (the parts built).
s32 battle_build_glyph(u32 cell, u32 destination, s32 x, s32 y);
s32 battle_build_glyph_half_scale(u32 cell, u32 destination, s32 x, s32 y);
// The list page's bracket at x = 32: two caps around `middle_count` middle pieces.
void battle_build_message_frame(s32 top_y, s32 bottom_y, s32 first_middle_y, s32 middle_count);
}

extern "C" {
// The list menus' page: its block made and freed (after one more battle frame), the image, text,
// icon and glyph links the battle frame makes of it (the cursor run reported to the host in mode
// 2), and the cursor glyph stepped through its cells (its frame and tick by address).
void battle_alloc_list_page_block();
void battle_release_list_page_block();
void battle_draw_list_page_image();
void battle_draw_list_page_text();
void battle_draw_list_page_icons();
void battle_draw_list_page_glyphs();
void battle_animate_cursor_glyph(s32 x, s32 y, u32 frame, u32 tick);

// The command-name strip of video memory with its cell table and digits, and the upload every
// page builder waits for.
void battle_upload_command_name_images();
void battle_upload_image_and_wait(u32 rect, u32 image);

// The menu pages hidden with their glyph runs (stay 0 brings the command menu's glyphs back),
// and the open menu's acting slot (its sprite back).
void battle_hide_command_windows(u32 stay);
void battle_gear_menu_hide_windows(u32 stay);
u32 qel_adapt_battle_menu_set_acting_slot(u32 slot);

// The slot highlights' own routines (`battle_highlight_slots` is declared with the turn
// layer's), which run from the task lists.
void battle_slot_pulse_update(u32 task);
void battle_slot_pulse_destroy();
void battle_slot_ring_update(u32 task);
void battle_slot_ring_draw(u32 node);
void battle_slot_ring_destroy(u32 task);

// The direction arrows built for both buffers and shown (none lit), and hidden.
void battle_show_direction_arrows();
void battle_hide_direction_arrows();
}

// The HUD primitive lists of a turn: glyph lists of 80-byte part pairs for the gear HUD and the
// stepped line, each with its part count and the drawing buffer it was built for.
struct ListPrims {
  u8 gear_base[12 * 80];
  u8 line_list_0[30 * 80];
  u8 line_list_1[8 * 80];
  u8 line_list_2[24 * 80];
  u8 gear_emblem_front[45 * 80];
  u8 gear_emblem_back[43 * 80];
  u8 line_list_3[26 * 80];
  u8 gear_heat[11 * 80];
  u8 unused15920[80];
  u8 gear_level[17 * 80];
  u8 gear_level_back[9 * 80];
  u8 line_quads[20 * 80];
  u8 gear_warnings[5 * 80];
  u8 gear_attack_digits[4 * 80];
  u8 gear_boost_digits[3 * 80];
  u8 gear_defense_digits[4 * 80];
  u8 gear_speed_digits[2 * 80];
  u8 gear_fuel_digits[4 * 80];
  u8 gear_max_fuel_digits[31 * 80];
  u8 gear_base_count;
  u8 line_list_0_count, line_list_1_count, line_list_2_count;
  u8 gear_emblem_front_count;
  u8 gear_heat_count;
  u8 unused_count;
  u8 gear_level_count;
  u8 gear_attack_digits_count, gear_boost_digits_count, gear_defense_digits_count;
  u8 gear_speed_digits_count, gear_fuel_digits_count, gear_max_fuel_digits_count;
  u8 gear_emblem_back_count;
  u8 gear_level_back_count;
  u8 combo_counts[3];  // the turn code's combo chain display
  u8 gear_emblem_front_buffer;
  u8 gear_heat_buffer;
  u8 unused_buffer;
  u8 gear_level_buffer;
  u8 gear_attack_digits_buffer, gear_boost_digits_buffer, gear_defense_digits_buffer;
  u8 gear_speed_digits_buffer, gear_fuel_digits_buffer, gear_max_fuel_digits_buffer;
  u8 gear_emblem_back_buffer;
  u8 gear_level_back_buffer;
  u8 combo_buffers[3];
  u8 gear_base_buffer;
  u8 line_list_0_buffer, line_list_1_buffer, line_list_2_buffer;
  u8 line_list_3_count, line_list_3_buffer;
  u8 line_quads_buffer;
  u8 pad23961[3];
  s16 marker_x, marker_y;  // the stepped line's marker, screen pixels
  u8 gear_warnings_buffer;
  u8 gear_warnings_count;
  s16 warning_blink;
};

// The gear HUD's turn values, inside the combat work area.
struct GearHud {
  u16 commands[15];  // the hudState word of the slot's first 15 gear commands
  s16 attack;
  u8 pad20[4];
  u16 status;  // warning bits
  u16 charge;
  u8 level;    // attack level 0 to 4
  u8 field29;  // speed shown
  u8 defense;
  u8 pad2B;
  u8 overheat;
  u8 pad2D;
  u16 boostChance;  // percent, 0 to 99
};

#define QEL_HUD_AT(record, field, offset) \
  static_assert(__builtin_offsetof(record, field) == (offset), #record "." #field)
static_assert(sizeof(ListPrims) == 23972);
QEL_HUD_AT(ListPrims, line_list_0, 960);
QEL_HUD_AT(ListPrims, line_list_1, 3360);
QEL_HUD_AT(ListPrims, line_list_2, 4000);
QEL_HUD_AT(ListPrims, gear_emblem_front, 5920);
QEL_HUD_AT(ListPrims, gear_emblem_back, 9520);
QEL_HUD_AT(ListPrims, line_list_3, 12960);
QEL_HUD_AT(ListPrims, gear_heat, 15040);
QEL_HUD_AT(ListPrims, gear_level, 16000);
QEL_HUD_AT(ListPrims, gear_level_back, 17360);
QEL_HUD_AT(ListPrims, line_quads, 18080);
QEL_HUD_AT(ListPrims, gear_warnings, 19680);
QEL_HUD_AT(ListPrims, gear_attack_digits, 20080);
QEL_HUD_AT(ListPrims, gear_boost_digits, 20400);
QEL_HUD_AT(ListPrims, gear_defense_digits, 20640);
QEL_HUD_AT(ListPrims, gear_speed_digits, 20960);
QEL_HUD_AT(ListPrims, gear_fuel_digits, 21120);
QEL_HUD_AT(ListPrims, gear_max_fuel_digits, 21440);
QEL_HUD_AT(ListPrims, gear_base_count, 23920);
QEL_HUD_AT(ListPrims, gear_emblem_front_count, 23924);
QEL_HUD_AT(ListPrims, gear_max_fuel_digits_count, 23933);
QEL_HUD_AT(ListPrims, gear_emblem_back_count, 23934);
QEL_HUD_AT(ListPrims, combo_counts, 23936);
QEL_HUD_AT(ListPrims, gear_emblem_front_buffer, 23939);
QEL_HUD_AT(ListPrims, gear_max_fuel_digits_buffer, 23948);
QEL_HUD_AT(ListPrims, gear_level_back_buffer, 23950);
QEL_HUD_AT(ListPrims, combo_buffers, 23951);
QEL_HUD_AT(ListPrims, gear_base_buffer, 23954);
QEL_HUD_AT(ListPrims, line_list_2_buffer, 23957);
QEL_HUD_AT(ListPrims, line_list_3_count, 23958);
QEL_HUD_AT(ListPrims, line_quads_buffer, 23960);
QEL_HUD_AT(ListPrims, marker_x, 23964);
QEL_HUD_AT(ListPrims, marker_y, 23966);
QEL_HUD_AT(ListPrims, gear_warnings_buffer, 23968);
QEL_HUD_AT(ListPrims, gear_warnings_count, 23969);
QEL_HUD_AT(ListPrims, warning_blink, 23970);
static_assert(sizeof(GearHud) == 48);
QEL_HUD_AT(GearHud, attack, 30);
QEL_HUD_AT(GearHud, status, 36);
QEL_HUD_AT(GearHud, charge, 38);
QEL_HUD_AT(GearHud, level, 40);
QEL_HUD_AT(GearHud, field29, 41);
QEL_HUD_AT(GearHud, defense, 42);
QEL_HUD_AT(GearHud, overheat, 44);
QEL_HUD_AT(GearHud, boostChance, 46);
#undef QEL_HUD_AT

namespace battle::hud {

constexpr u32 kHudPrimitiveLists = game_globals::battle_hud_primitive_lists;  // ListPrims*
constexpr u32 kGearHud = game_globals::battle_gear_hud;
static_assert(kGearHud == battle::kWork + __builtin_offsetof(BattleWork, gearHud));
static_assert(game_globals::battle_gear_hud_attack_level ==
              kGearHud + __builtin_offsetof(GearHud, level));
constexpr u32 kDecimalDigits = game_globals::battle_decimal_digits;  // u8[9], 255 blank
constexpr u32 kDecimalPlaces = 9;
constexpr u8 kBlankPlace = 255;

inline ListPrims& lists() { return at<ListPrims>(at<u32>(kHudPrimitiveLists)); }
inline GearHud& gear_hud() { return at<GearHud>(kGearHud); }

}  // namespace battle::hud

extern "C" {
// The HUD primitive lists: a fresh cleared block for a turn, and the shown lists linked into the
// HUD entry once per battle frame with the warnings' blink.
void battle_alloc_hud_lists();
void battle_draw_hud_lists();

// The party panels' fixed glyphs and the turn marker's flight, the two stages of the panels'
// refresh flags, the HP glyphs' warning tint and the condition that picks an idle pose.
void battle_panel_build_status_glyphs();
void battle_clear_panel_refresh_flags();
void battle_publish_panel_refresh_flags();
void battle_panel_tint_hp_warning(u32 list, s32 first, s32 end, s32 mode);
u32 battle_status_get_shown_condition(u8 slot);

// The battle's number formats: a signed value as a counted string (minus sign, digits without
// leading zeros), and an unsigned value in nine places with the leading zeros blanked.
void battle_format_decimal(s32 value, u32 buffer);
void battle_split_decimal_digits(u32 value);

// The gear HUD of a gear's turn: its values, the booster, every glyph list and the fuel line.
void battle_gear_hud_show(s32 slot);
void battle_gear_hud_build_fuel_glyphs(s32 slot);

// The stepped-line marker that wanders over the screen while the turn's lists are shown.
void battle_stepped_line_draw();
}

extern "C" {
// The turn HUD of every battle frame: the party status panel (numbers rebuilt when dirty, gauge
// bars, turn gauges or the charge bar), then its primitives linked into the HUD entry.
void battle_update_party_panel();
void battle_draw_hud_prims();
// The HUD while event scripts run the battle: a shorter run, with the message window's links
// reported to the host.
void battle_draw_late_hud();
}

// A number (or one glyph) popping out of a combatant: a two-node task whose main node runs the
// current phase and whose draw node projects the glyphs over the combatant.
struct DamagePopup {
  Task task;
  Task draw;
  u32 next;  // DamagePopup*, the live list newest first
  u8 pad3c[4];
  SVECTOR angles;
  s32 x, y, z;  // 16.16
  u8 pad54[4];
  VECTOR scale;
  u8 pad68[16];
  u32 sprite;  // Sprite*
  u8 right;    // 1: x grows while drifting
  u8 pad7d[3];
  u8 colour[4];  // red, green, blue, the glyph quads' code
  u8 pad84[4];
  s32 timer;
  s32 glyph_count;
  SpritePart glyphs[12];
};
static_assert(sizeof(DamagePopup) == 432);
static_assert(__builtin_offsetof(DamagePopup, sprite) == 120);
static_assert(__builtin_offsetof(DamagePopup, colour) == 128);
static_assert(__builtin_offsetof(DamagePopup, glyphs) == 144);

// The running total near the top of the screen; one static record whose parts run on into the
// unused block behind it (12 in all).
struct TotalPopup {
  Task task;
  Task draw;
  SVECTOR angles;
  VECTOR scale;
  s16 x, y;  // the background's screen position
  u8 pad54[12];
  u8 colour[4];
  s32 glyph_count;
  SpritePart glyphs[1];
};
static_assert(sizeof(TotalPopup) == 128);
static_assert(__builtin_offsetof(TotalPopup, colour) == 96);

// A copy of a new total that grows, turns and fades, drawn as a trail of six copies.
struct NumberPopup {
  Task task;
  Task draw;
  SVECTOR angles;
  VECTOR scale;
  u8 unused80[16];
  s32 timer;
  s32 spin;  // its low 16 bits turn the angles each frame
  u8 colour[4];
  s32 glyph_count;
  SpritePart glyphs[8];
};
static_assert(sizeof(NumberPopup) == 304);
static_assert(__builtin_offsetof(NumberPopup, glyphs) == 112);

namespace battle::hud {
constexpr u32 kDamagePopups = game_globals::battle_damage_popups;                  // DamagePopup*
constexpr u32 kPopupFirstGlyphX = game_globals::battle_popup_first_glyph_x_table;  // s16[5]
constexpr u32 kPopupViewMatrix = game_globals::battle_popup_view_matrix;
constexpr u32 kTotalPopup = game_globals::battle_total_popup;
constexpr u32 kCurrentTotalPopup = game_globals::battle_current_total_popup;  // TotalPopup*
constexpr u32 kTotalShownValue = game_globals::battle_total_popup_shown_value;
constexpr u32 kRunningTotal = game_globals::battle_running_total;
constexpr u32 kPopupColourKind = game_globals::battle_popup_color_kind;
constexpr u32 kTotalSuppressed = game_globals::battle_total_popup_suppressed;  // u8
constexpr u32 kDamagePopupGlyphs = 12, kTotalPopupGlyphs = 12, kNumberPopupGlyphs = 8;

// The popups' shared steps. A glyph-sheet cell's parts appended at (x, y) behind `count` parts,
// dropped whole when they do not fit the room; the new count.
s32 popup_append_cell(u32 parts, s32 count, u32 room, u32 cell, s32 x, s32 y);
// A value's characters from the x table's entry for their count (plus shift), 10 apart.
s32 popup_append_number(u32 parts, s32 count, u32 room, s32 value, s32 shift, s32 y);
// The popups' screen matrix: the view matrix composed with the angles and translation
// (tx, ty, H), scaled, then loaded.
void popup_load_matrix(const SVECTOR& angles, const VECTOR& scale, s32 tx, s32 ty);
// At most `room` parts drawn with the colour word.
void popup_draw_glyphs(u32 parts, s32 count, u32 room, u32 colour);
}  // namespace battle::hud

extern "C" {
// Shows a popup of the value over the sprite (kind 4: one glyph, no number).
void battle_damage_popup_show(u32 sprite, u32 value, u32 kind);
void battle_damage_popup_drift(u32 popup);
void battle_damage_popup_hold(u32 popup);
void battle_damage_popup_fade_out(u32 popup);
void battle_damage_popup_fade(u32 popup);
void battle_damage_popup_draw(u32 node);
void battle_damage_popup_destroy(u32 popup);
// One glyph part as a textured quad through the loaded geometry matrix.
void battle_popup_draw_glyph(u32 part, u32 colour);
// The total popup: started by the first damage popup, refreshed by every phase step.
void battle_total_popup_start();
void battle_total_popup_refresh();
void battle_total_popup_draw(u32 node);
void battle_total_popup_destroy(u32 popup);
void battle_total_popup_hide();
u32 battle_is_total_popup_shown();
void battle_number_popup_update(u32 popup);
void battle_number_popup_draw(u32 node);
}

extern "C" {
// The turn's list menus (1 once a choice and its target are confirmed, 0 on cancel; the art
// index or item id in the turn state's choice) and the item menu's page hidden (flag 0 brings
// the command menu's glyphs back).
u32 battle_art_menu_run(u8 slot);
u32 battle_item_menu_run(u8 slot);
void battle_item_menu_hide_windows(u32 flag);
// The attack page: its first target, one frame of the choice, the confirm that queues the
// attack, the opening with the approach and the turn's battle menu, the action-point glyphs, and
// character 4's ammunition window hidden (release non-zero also takes it down) or taken down.
void battle_attack_page_init_target(u8 slot);
void battle_attack_page_frame_target(u8 slot);
void battle_attack_page_confirm_target(u8 slot);
void battle_attack_page_enter(u8 slot);
void battle_attack_page_build_ap_glyphs();
void battle_ammo_window_hide(u8 slot, u32 release);
void battle_ammo_window_release(u8 slot);
// The combo page built from eight combo numbers and costs (by address), and hidden (close 0) or
// taken down.
void battle_combo_menu_build_page(u8 slot, u32 names, u32 costs);
void battle_combo_menu_hide_windows(u32 close);
}
