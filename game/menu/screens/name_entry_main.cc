// The name entry screen: one name of the game data (a character's or a gear's) edited over the
// letter grid; the set-up with the portraits, the notice and its labels, the grid's cells and the
// lines, the zoom-in, the grid panel, the input loop until a name is confirmed, and the close
// with its zoom-out.
#include "dialogue/dialogue.h"
#include "hooks/hooks.h"
#include "member_change/member_change.h"
#include "menu/screens/screens.h"
#include "menu/sheet_cells.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "sprite/sprite.h"
#include "system/clib.h"
#include "system/gpu.h"

namespace menu::screens {
namespace {

// The screen runs as four phases in a fixed order: set-up, opening the grid, the input loop and
// the close. They share the menu state with the blocks hanging from it, and one edit record that
// holds the name being typed. Waiting is done by running frames until a state field reaches its
// goal, so animation and input go on meanwhile. Set-up allocates the blocks before anything writes
// through them, and the close hides each element before freeing its memory and frees the state
// itself last.
constexpr u32 kPortraitsEntry = 5, kNameTableEntry = 6;  // offset-table words
constexpr u32 kPortraitBytes = 2848;
constexpr u32 kPortraitFrameCell = 331;
constexpr s32 kSlot1ImageShift = 12;
constexpr u32 kLastCharacterName = 10;
constexpr u32 kGearWithSecondPilot = 20;  // gear 9, whose portrait follows bit 10 of `joined`
constexpr u8 kSecondPilot = 10;
constexpr u16 kSecondPilotJoined = 1u << 10;
constexpr u32 kNameTableTargets = 32;
constexpr u8 kNoNameByte = 255;
constexpr s32 kNoticePanel = 3, kGridPanel = 2;
constexpr u32 kNoticeRecords = 4, kNoticeLines = 3;
constexpr s16 kNoticeUnits = 58;
constexpr u32 kNoticeImageBytes = 2 * kNoticeUnits * kTextLineHeight;
constexpr s32 kNoticeRenderWidth = 54;
constexpr u32 kNoticeFirstText = 29;
constexpr s32 kOpenedZ = 1536;
constexpr u32 kCellSign = 249, kCellBack = 252, kCellArrow = 240;

GameData& game_data() { return at<GameData>(mode::kGameData); }
// The word is used as an address just as it stands; no base is added to it.
u32 entry(u32 file, u32 k) { return folded<u32>(file + 4 * k); }

void frame() {
  name_entry_run_frame();
  qel_loop_poll();
}
void frames(u32 n) {
  for (u32 i = 0; i < n; i++) frame();
}

// Where a portrait frame's cell takes its palette and its image in video memory.
struct Placement {
  s32 parts, mode, clut_x, clut_y, image_x, image_y;
};

// Turns the mask of present members into one byte each, 1 or 0, using a table of 16-bit masks
// indexed by member.
void set_present_members() {
  const u16 mask = present_mask();
  for (u32 i = 0; i < kMembers; i++) {
    state().member_available[i] = (mask & folded<u16>(kNameEntryBitMasks + 2 * i)) != 0 ? 1 : 0;
  }
}

// Slot k takes its palette and image position from cell 331 + k of the sprite sheet, so the sheet
// must already be in the state.
void read_portrait_places(Placement (&places)[kPartySlots]) {
  const u32 sheet = state().sprite_sheet;
  for (u32 k = 0; k < kPartySlots; k++) {
    Placement& p = places[k];
    sprite_sheet_get_texture(sheet, kPortraitFrameCell + k, address_of(&p.parts),
                             address_of(&p.mode), address_of(&p.clut_x), address_of(&p.clut_y),
                             address_of(&p.image_x), address_of(&p.image_y));
  }
}

// The name's letters and targets, and the portrait of slot 0: the named character, or the
// gear's portrait character of the name table.
// Byte k of the unpacked name table, or 255 (no character, no name) past the bytes unpacked: the
// table is disc data, and a parameter past the last name number reaches beyond it.
u8 name_table_byte(u32 table, u32 size, u32 k) {
  return table != 0 && k < size ? folded<u8>(table + k) : kNoNameByte;
}

// Parameters 0 to 10 name characters, who are their own portrait and get 9 letters; from 11 on
// they name gears, with 10 letters and a portrait from byte p - 11. Parameter 20 reads byte 9,
// unless bit 10 of `joined` is set, in which case the portrait is 10.
void read_name_table(u32 file) {
  MenuState& s = state();
  NameEntryBlock& b = name_entry_block();
  const u32 source = entry(file, kNameTableEntry);
  s.name_table = text_unpack_lzss_alloc(source, heap::kFromTop);
  // The first word of the packed data is the unpacked size, the bound that name_table_byte checks
  // against.
  const u32 size = folded<u32>(source);
  const u32 p = screen_parameter();
  u8 portrait = static_cast<u8>(p);
  if (p > kLastCharacterName) {
    b.max_letters = 10;
    const bool second_pilot =
        p == kGearWithSecondPilot && (game_data().joined & kSecondPilotJoined) != 0;
    portrait = second_pilot ? kSecondPilot : name_table_byte(s.name_table, size, p - 11);
  } else {
    b.max_letters = 9;
  }
  flags().party_slot_ids[0] = portrait;
  for (u32 k = 0; k < kPartySlots; k++) {
    // The targets follow in groups of three: parameter 12 starts at byte 32 + 36 = 68. Bytes past
    // the table become 255.
    s.name_targets[k] = name_table_byte(s.name_table, size, kNameTableTargets + 3 * p + k);
  }
  // The portrait and the targets have been copied out by now; s.name_table keeps the freed address
  // and must not be read afterwards.
  heap_free(s.name_table);
}

// Copies each slot's portrait to its place in video memory. Portraits lie 2848 bytes apart, so
// character 2 starts at 5696; an id of 255, meaning no character, fails the range test and leaves
// the slot as it was.
void load_portraits(u32 file, const Placement (&places)[kPartySlots]) {
  const u32 portraits = text_unpack_lzss_alloc(entry(file, kPortraitsEntry), heap::kFromTop);
  const u8* party = flags().party_slot_ids;
  for (u32 slot = 0; slot < kPartySlots; slot++) {
    const u8 c = party[slot];
    // Only the characters' portraits lie in the entry.
    if (c < kCharacters) {
      const Placement& at_slot = places[slot];
      load_portrait(portraits + kPortraitBytes * c, at_slot.clut_x, at_slot.clut_y, at_slot.image_x,
                    at_slot.image_y);
    }
    qel_loop_poll();
  }
  // The uploads read from the unpacked block, so they have to end before it is freed.
  _sync();
  heap_free(portraits);
}

void set_texture_line(POLY_FT4& q, s32 width, s32 v) {
  q.u0 = q.u2 = 0;
  q.u1 = q.u3 = static_cast<u8>(width);
  q.v0 = q.v1 = static_cast<u8>(v);
  q.v2 = q.v3 = static_cast<u8>(v + kTextLineHeight);
}

// The notice's three lines on two shared images; a fourth record is kept and never drawn.
void set_up_notice_labels() {
  MenuState& s = state();
  for (u32 k = 0; k < kNoticeRecords; k++) {
    s.notice_labels[k] = alloc_zeroed(sizeof(MenuLabel));
    MenuLabel& l = folded<MenuLabel>(s.notice_labels[k]);
    if (k % 2 == 0) {
      l.image = alloc_zeroed(kNoticeImageBytes);
      l.vram_rect = {320, static_cast<s16>(78 + kTextLineHeight * static_cast<s32>(k / 2)),
                     kNoticeUnits, kTextLineHeight};
    } else {
      // Odd records borrow the buffer of the record before them, so only records 0 and 2 may free
      // one.
      l.image = folded<MenuLabel>(s.notice_labels[k - 1]).image;
    }
    qel_loop_poll();
  }
  const u32 copy = layout_copy();
  for (u32 k = 0; k < kNoticeLines; k++) {
    const u32 record = s.notice_labels[k];
    MenuLabel& l = folded<MenuLabel>(record);
    const u32 text = text_get_resource_entry(s.text_resource, kNoticeFirstText + k);
    // Texts 29 and 30 go into planes 0 and 1 of the first image, and text 31 into plane 0 of the
    // second.
    l.width = static_cast<u8>(window_render_text_line(text, l.image, kNoticeRenderWidth, k & 1));
    member_change_label_init_quads(record, static_cast<s32>(k), 0, 0);
    member_change_set_rect_verts(address_of(l.verts), 72, 160 + 16 * static_cast<s32>(k), l.width,
                                 kTextLineHeight);
    // The lines sample from 78, 78 and 91: the first two share a texture area, and the plane
    // separates them.
    set_texture_line(l.quads[copy], l.width, 78 + kTextLineHeight * static_cast<s32>(k / 2));
    l.buffer = static_cast<u8>(copy);
    l.projected = 1;
    qel_loop_poll();
  }
  const MenuLabel& first = folded<MenuLabel>(s.notice_labels[0]);
  const MenuLabel& third = folded<MenuLabel>(s.notice_labels[2]);
  LoadImage(address_of(&first.vram_rect), first.image);
  LoadImage(address_of(&third.vram_rect), third.image);
  // The buffers below may be freed only once both transfers are over; after that the text is drawn
  // from video memory alone.
  _sync();
  flags().notice_shown = 1;
  heap_free(first.image);
  heap_free(third.image);
}

// A cell into a group of `N` pairs, left out when its parts do not fit; the pairs written.
template <u32 N>
u32 draw_cell(u32 cell, POLY_FT4 (&pairs)[N], s32 x, s32 y) {
  // A flat array holds two quads for each part, so an array of 2 has room for a cell of one part.
  return draw_sheet_cell(cell, address_of(pairs), N / 2, x, y);
}
template <u32 N>
u32 draw_cell(u32 cell, POLY_FT4 (&pairs)[N][2], s32 x, s32 y) {
  // Here the array is already grouped in pairs, so N itself is the number of parts that fit.
  return draw_sheet_cell(cell, address_of(pairs), N, x, y);
}

void lay_out_frame_and_marks() {
  NameEntryBlock& b = name_entry_block();
  const u32 copy = layout_copy();
  draw_cell(kPortraitFrameCell, b.portrait_quads, 0, 0);
  const POLY_FT4& frame_quad = b.portrait_quads[copy];
  // The vertices are measured from the quad the call above has just filled, so the cell must be
  // drawn first. It is laid out at the origin and then moved by 24 and 158, keeping the cell's own
  // size.
  member_change_set_rect_verts(address_of(b.portrait_verts), frame_quad.x0 + 24,
                               frame_quad.y0 + 158, frame_quad.x1 - frame_quad.x0,
                               frame_quad.y3 - frame_quad.y0);
  b.portrait_buffer = static_cast<u8>(copy);
  draw_cell(kCellSign, b.sign_quads, 232, 182);
  draw_cell(kCellBack, b.back_quads, 224, 198);
  // The number of parts written is kept, since it depends on the cell and not on the array's size.
  b.arrow_parts = static_cast<u8>(draw_cell(kCellArrow, b.arrow_quads, 244, 110));
  b.cell_marks_buffer = static_cast<u8>(copy);
}

// Places command labels 0 and 3 beside the two marks, 16 pixels to their right: 248 against 232
// and 240 against 224. Their widths are read here, so set_up_labels has to come first.
void lay_out_command_labels() {
  MenuState& s = state();
  const u32 copy = layout_copy();
  MenuLabel& first = s.start_labels[0];
  MenuLabel& second = s.start_labels[3];
  set_line_corners(first.quads[copy], 248, 182, first.width);
  set_line_corners(second.quads[copy], 240, 198, second.width);
  second.buffer = static_cast<u8>(copy);
}

void set_up_lines() {
  NameEntryBlock& b = name_entry_block();
  for (u32 half = 0; half < 2; half++) {
    SetLineF3(address_of(&b.box_top_right[half]));
    SetLineF3(address_of(&b.box_left_bottom[half]));
    SetLineF2(address_of(&b.insertion_mark[half]));
    LINE_F3* box[2] = {&b.box_top_right[half], &b.box_left_bottom[half]};
    for (LINE_F3* line : box) line->r0 = 0, line->g0 = 255, line->b0 = 0;
    LineF2& mark = b.insertion_mark[half];
    mark.r0 = 0, mark.g0 = 128, mark.b0 = 0;
  }
  // Raised only when both halves are initialised and coloured, so the flags never announce
  // half-built lines.
  b.lines_ready = 1;
  flag_byte(kFlagNameEntryPrims) = 1;
}

// The order carries dependencies: the flag and name entry blocks are written by the steps that
// follow, and the resource file must stay until the name table and the portraits have been read
// from it.
void set_up(NameEdit& edit) {
  MenuState& s = state();
  member_change_alloc_or_free_card_state(1);
  member_change_alloc_or_free_flags(1);
  member_change_alloc_or_free_screen_images(1);
  member_change_alloc_or_free_sprite_lists(1);
  member_change_alloc_or_free_table_directory(1);
  member_change_alloc_or_free_prims(1);
  name_entry_alloc_or_free_name_entry_block(1);
  set_start_values();
  set_present_members();
  set_working_party();
  const u32 file = at<u32>(kStateResourceFile);
  load_common_resources(true);
  Placement places[kPartySlots] = {};
  read_portrait_places(places);
  read_name_table(file);
  // Moves slot 1's image by 12 units; it has to happen before load_portraits, which uploads to
  // these places.
  places[1].image_x += kSlot1ImageShift;
  load_portraits(file, places);
  if (debug_start() != 0) add_debug_effect_bank();
  // name_entry_play_sound needs both this bank and sounds_on, so both are set before open_grid
  // plays the zoom-in sound.
  s.effect_bank = at<u32>(field_audio::kSoundEffectBank);
  heap_free(file);
  set_up_labels(kNameEntryCommandLabelIds);
  s.screen_running = 1;
  s.sounds_on = 1;
  name_edit_start(edit, screen_parameter());
  member_change_panel_open(kNoticePanel, 16, 154, 192, 60, 1);
  set_up_notice_labels();
  frames(2);
  lay_out_frame_and_marks();
  lay_out_command_labels();
  // This also prepares the name's pair of quads, through init_quads, and therefore precedes
  // name_build_quad.
  grid_build_cells();
  name_build_quad();
  set_up_lines();
  // Uploads the starting name, so that it is in video memory before the grid opens.
  name_entry_render_name(address_of(edit.text));
}

bool opened(s32 panel) {
  return folded<MenuPanelGrow>(state().panel_grow_records[panel]).done != 0;
}

// Runs the zoom and then the panel's growth, each to its end, before the grid and the command
// labels are flagged as shown.
void open_grid() {
  MenuState& s = state();
  name_entry_view_start_zoom_in();
  while (s.view_zoom != kZoomStill) frame();
  member_change_panel_open(kGridPanel, 56, 38, 208, 96, 0);
  while (!opened(kGridPanel)) frame();
  name_entry_block().grid_shown = 1;
  MenuFlagBlock& f = flags();
  f.start_labels_shown[0] = 1;
  f.start_labels_shown[3] = 1;
  // The block has to exist before the flag goes up and before the input loop, because
  // grid_draw_cursor writes into it.
  s.marker_block = alloc_zeroed(kMarkerBytes);
  f.markers_shown = 1;
}

void run_input_loop(NameEdit& edit) {
  GridCursor cursor = {22, 4};
  // Differs from the starting cursor, so the first pass draws the cursor without a special case.
  GridCursor previous = {255, 255};
  for (;;) {
    if (!same(cursor, previous)) {
      grid_draw_cursor(cursor);
      previous = cursor;
    }
    // The name is rendered again only while the edit is marked as changed, as each rendering costs
    // a heap buffer and an upload.
    if (edit.changed != 0) name_entry_render_name(address_of(edit.text));
    frame();
    const u8 action = state().input_event;
    // Relies on the four directions being the codes up to kActionUp. A move clears `changed`,
    // because it leaves the text alone; other codes go to the edit, whose true result ends the
    // loop.
    if (action <= kActionUp) {
      cursor = grid_move(cursor, action);
      edit.changed = 0;
    } else if (name_edit_command(edit, cursor, action)) {
      return;
    }
  }
}

// Undoes the screen from the top layer down: cursor and labels, grid, zoom, notice, then the
// shared memory.
void close() {
  MenuState& s = state();
  MenuFlagBlock& f = flags();
  f.start_labels_shown[0] = 0;
  f.start_labels_shown[3] = 0;
  f.markers_shown = 0;
  // One frame runs with the markers hidden before their quads are freed with the block.
  frame();
  heap_free(s.marker_block);
  name_entry_block().grid_shown = 0;
  member_change_panel_close(kGridPanel);
  s.view_zoom = kStartZoomOut;
  name_entry_play_sound(kSoundZoomOut);
  while (s.view_offset.vz < kOpenedZ) frame();
  flag_byte(kFlagNameEntryPrims) = 0;
  f.notice_shown = 0;
  // All four records go, including the one never drawn. Their images were already freed in
  // set_up_notice_labels.
  for (u32 k = 0; k < kNoticeRecords; k++) heap_free(s.notice_labels[k]);
  frame();
  member_change_panel_close(kNoticePanel);
  frames(2);
  s.screen_running = 0;
  frame();
  while (s.buffer_index != 0) frame();
  free_shared_blocks();
  // The condition matches the one in set_up under which the bank was added. Its effects are
  // stopped first, and a frame runs after each step before the memory is freed.
  if (debug_start() != 0) {
    sound_stop_bank_effects(s.effect_bank);
    frame();
    sound_remove_effect_bank(s.effect_bank);
    frame();
    heap_free(s.effect_bank);
  }
  name_entry_alloc_or_free_name_entry_block(0);
  // The state goes last: the call above still finds the name entry block through it, and `s`
  // refers into it until here.
  heap_free(at<u32>(kStateCurrent));
}

}  // namespace
}  // namespace menu::screens

extern "C" void name_entry_main() {
  using namespace menu::screens;
  // The record lives on this function's stack for the whole screen; set_up fills it through
  // name_edit_start before the loop reads it.
  NameEdit edit;
  set_up(edit);
  open_grid();
  run_input_loop(edit);
  close();
}
