// One frame of the menu: the pad turned into one input event, the soft reset, the buffer swap,
// the view's zoom and matrix, the play time, every shown widget of the screen drawn into entry 4
// in the screen's order, the fade, the vertical blank and show, and the card polling.
#include "gte/gte.h"
#include "item_shop/item_shop.h"
#include "member_change/member_change.h"
#include "menu/menu.h"
#include "mode/mode.h"
#include "runtime/imports.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/boot.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/pad.h"

namespace {

using namespace menu;

constexpr u32 kDebugStop = 0x400;
constexpr u32 kG4PairBytes = 2 * sizeof(POLY_G4);
constexpr u32 kRectBytes = 4 * sizeof(SVECTOR);
constexpr s32 kNoSound = 0;

// ---- Input ----

struct Event {
  u8 code;
  s32 sound;
};

constexpr u8 kNoMatch = 0xFF;

// The event table, first match in its order; the directions come from the repeated word.
Event match_event(u16 repeated, u16 pressed) {
  if (repeated & kPadRight) return {kActionRight, kSoundCursor};
  if (repeated & kPadDown) return {kActionDown, kSoundCursor};
  if (repeated & kPadLeft) return {kActionLeft, kSoundCursor};
  if (repeated & kPadUp) return {kActionUp, kSoundCursor};
  if (pressed & kPadCircle) return {kActionCircle, kSoundConfirm};
  if (pressed & kPadCross) return {kActionCross, kSoundCancel};
  if (pressed & kPadFourthButton) return {kActionFourthButton, kNoSound};
  if (pressed & kPadTriangle) return {kActionTriangle, kNoSound};
  if (repeated & kPadL1) return {kActionL1, kSoundCursor};
  if (repeated & kPadR1) return {kActionR1, kSoundCursor};
  if (pressed & kPadSelect) return {kActionSelect, kNoSound};
  return {kNoMatch, kNoSound};
}

// States that match nothing are dropped; the first that matches ends the reading, so the
// states behind it wait for the next frame.
u8 read_event() {
  qel_loop_poll();
  if (at<s32>(pad::kQueueOverflowed) != 0) {
    pad_clear_queue();
    return kActionNone;
  }
  while (pad_dequeue_state() != 0) {
    const Event e = match_event(at<u16>(pad::kPort0Repeated), at<u16>(pad::kPort0Pressed));
    if (e.code != kNoMatch) {
      if (e.sound != kNoSound) menu_play_sound(e.sound);
      return e.code;
    }
    qel_loop_poll();
  }
  return kActionNone;
}

// Time without a controller is not play time: the count is put back once one answers.
void wait_for_controller() {
  if (pad_get_controller_kind(0) != 0) return;
  sound_silence_voices();
  const s32 kept = at<s32>(pad::kVblankCount);
  qel_loop_poll();
  while (pad_get_controller_kind(0) == 0) qel_loop_poll();
  sound_restore_voices();
  at<s32>(pad::kVblankCount) = kept;
}

// ---- View ----

void load_view() {
  MenuState& s = state();
  gpu_build_rotation_matrix(address_of(&s.view_angles), address_of(&s.view_matrix));
  TransMatrix(address_of(&s.view_matrix), address_of(&s.view_offset));
  set_rotation(address_of(&s.view_matrix));
  qel_gte_SetTransMatrix(address_of(&s.view_matrix));
}

// ---- Drawing helpers ----

u8 byte_at(u32 block, u32 offset) { return folded<u8>(block + offset); }

void add(u32 prim) { AddPrim(ot_entry(kWidgetDepth), prim); }

void quads(s32 count, u32 pairs, s32 copy) { item_shop_draw_quads(count, pairs, copy); }
void projected(s32 count, u32 verts, u32 pairs, s32 copy) {
  item_shop_draw_projected_quads(count, verts, pairs, copy);
}
// A label record drawn through its vertex rectangle from its recorded copy.
void projected_label(u32 label) {
  projected(1, label + __builtin_offsetof(MenuLabel, verts), label,
            folded<MenuLabel>(label).buffer);
}
// A pair of labels k of two parallel runs.
void projected_label_pair(u32 first, u32 second, u32 k) {
  projected_label(first + sizeof(MenuLabel) * k);
  projected_label(second + sizeof(MenuLabel) * k);
}

// Copy `copy` of a POLY_G4 pair given its screen corners from a vertex rectangle.
void projected_g4(u32 verts, u32 pair, u32 copy) {
  const u32 g = pair + sizeof(POLY_G4) * copy;
  s32 depth = 0;
  u32 flag = 0;
  RotTransPers4(verts, verts + 8, verts + 16, verts + 24, g + 8, g + 16, g + 24, g + 32,
                address_of(&depth), address_of(&flag));
  add(g);
}

// ---- The main list's blocks, at their owners' offsets ----

void draw_field_block(u32 block) {
  const MenuFieldBlock& b = folded<MenuFieldBlock>(block);
  const s32 c = b.block_buffer;
  const u8* n = b.quad_counts;
  add(address_of(&b.portrait_quads[c]));
  add(address_of(&b.name_quads[c]));
  quads(n[kCountParts], address_of(b.part_quads), c);
  quads(n[kCountHp], address_of(b.hp_quads), c);
  quads(n[kCountMaxHp], address_of(b.max_hp_quads), c);
  quads(n[kCountEp], address_of(b.ep_quads), c);
  quads(n[kCountMaxEp], address_of(b.max_ep_quads), c);
  quads(n[kCountExpNextA], address_of(b.exp_next_a_quads), c);
  quads(n[kCountLevel], address_of(b.level_quads), c);
}

// The detail page's areas: count byte, vertex rectangles, quad pairs.
namespace detail_page {
constexpr u32 kBuffer = 10976, kTabBuffer = 10990;
constexpr u32 kPortraitVerts = 7840, kNameVerts = 7872, kNamePairs = 80;
}  // namespace detail_page

void draw_page_area(u32 page, u32 count, u32 verts, u32 pairs, s32 copy) {
  projected(byte_at(page, count), page + verts, page + pairs, copy);
}

// Level 2 and the experience B areas are laid out but not drawn.
void draw_detail_page(u32 page) {
  using namespace detail_page;
  const s32 c = byte_at(page, kBuffer);
  projected(1, page + kPortraitVerts, page, c);
  projected(1, page + kNameVerts, page + kNamePairs, c);
  // The tabs are rebuilt on their own (boarding and leaving) into the copy of that frame.
  draw_page_area(page, 10989, 10912, 7680, byte_at(page, kTabBuffer));
  draw_page_area(page, 10988, 7904, 160, c);    // parts
  draw_page_area(page, 10983, 10112, 5680, c);  // HP
  draw_page_area(page, 10984, 10272, 6080, c);  // max HP
  draw_page_area(page, 10985, 10432, 6480, c);  // EP
  draw_page_area(page, 10986, 10592, 6880, c);  // max EP
  draw_page_area(page, 10977, 8960, 2800, c);   // level
  draw_page_area(page, 10979, 9152, 3280, c);   // experience total A
  draw_page_area(page, 10981, 9664, 4560, c);   // experience next A
  draw_page_area(page, 10987, 10752, 7280, c);  // extra
}

namespace equip_block {
constexpr u32 kCount = 13043, kCopy = 13041, kVerts = 9248, kUpperRows = 13042;
constexpr u32 kRows = 7, kRowShown = 13034;
constexpr u32 kUpperG4 = 8744, kUpperG4Copy = 13027, kUpperG4Verts = 12768;
constexpr u32 kUpperPairs = 6000, kUpperCount = 13006, kUpperVerts = 11648, kUpperCopy = 13013;
constexpr u32 kLowerG4 = 8240, kLowerG4Copy = 13020, kLowerG4Verts = 12544;
constexpr u32 kLowerPairs = 3760, kLowerCount = 12992, kLowerVerts = 10752, kLowerCopy = 12999;
constexpr u32 kRowPairs = 320, kRowVerts = 128;
}  // namespace equip_block

void draw_equip_block(u32 e) {
  using namespace equip_block;
  projected(byte_at(e, kCount), e + kVerts, e, byte_at(e, kCopy));
  for (u32 j = 0; j < kRows; j++) {
    if (byte_at(e, kRowShown + j) != 0) {
      if (byte_at(e, kUpperRows) != 0) {
        projected_g4(e + kUpperG4Verts + kRectBytes * j, e + kUpperG4 + kG4PairBytes * j,
                     byte_at(e, kUpperG4Copy + j));
        projected(byte_at(e, kUpperCount + j), e + kUpperVerts + kRowVerts * j,
                  e + kUpperPairs + kRowPairs * j, byte_at(e, kUpperCopy + j));
      }
      projected_g4(e + kLowerG4Verts + kRectBytes * j, e + kLowerG4 + kG4PairBytes * j,
                   byte_at(e, kLowerG4Copy + j));
      projected(byte_at(e, kLowerCount + j), e + kLowerVerts + kRowVerts * j,
                e + kLowerPairs + kRowPairs * j, byte_at(e, kLowerCopy + j));
    }
    qel_loop_poll();
  }
}

namespace equip_list {
constexpr u32 kEntries = 5, kShown = 660, kCopy = 665;
}

void draw_equip_list(u32 block) {
  using namespace equip_list;
  for (u32 k = 0; k < kEntries; k++) {
    const u32 entry = block + sizeof(MenuLabel) * k;
    if (byte_at(block, kShown + k) != 0) {
      projected(1, entry + __builtin_offsetof(MenuLabel, verts), entry, byte_at(block, kCopy));
    }
    qel_loop_poll();
  }
}

void draw_gold(u32 block) {
  const MenuGoldBlock& g = folded<MenuGoldBlock>(block);
  quads(g.count, address_of(g.quads), g.buffer);
  add(address_of(&g.quads[9][g.buffer]));
}

constexpr u32 kPlayTimeDigits = 7, kPlayTimeColonPairs = 4, kFirstColonPair = 7;
void draw_play_time(u32 block) {
  const MenuPlayTimeWindow& w = folded<MenuPlayTimeWindow>(block);
  quads(kPlayTimeDigits, address_of(w.quads), w.buffer);
  quads(kPlayTimeColonPairs, address_of(w.quads[kFirstColonPair]), w.buffer);
}

// A label block of rows of label pairs under shown bytes, then its extra labels under one more.
struct LabelRows {
  u32 rows, shown, second_run;
  u32 extra_shown, first_extra, extras;
};

void draw_label_rows(u32 block, const LabelRows& r) {
  for (u32 k = 0; k < r.rows; k++) {
    if (byte_at(block, r.shown + k) != 0) projected_label_pair(block, block + r.second_run, k);
    qel_loop_poll();
  }
  if (byte_at(block, r.extra_shown) == 0) return;
  for (u32 k = 0; k < r.extras; k++) {
    projected_label(block + r.first_extra + sizeof(MenuLabel) * k);
  }
}

void draw_item_labels(u32 block) { draw_label_rows(block, {16, 4484, 2048, 4500, 4096, 3}); }

void draw_arts_labels(u32 block) {
  for (u32 k = 0; k < 14; k++) {
    if (byte_at(block, 4228 + k) != 0) projected_label_pair(block, block + 1792, k);
    qel_loop_poll();
  }
  if (byte_at(block, 4242) != 0) {
    projected_label(block + 3584);
    projected_label(block + 3712);
    projected_label(block + 3840);
    qel_loop_poll();
    projected_label(block + 3968);
    qel_loop_poll();
  }
  projected_label(block + 4096);
}

void draw_equip_labels(u32 block) {
  for (u32 k = 0; k < 8; k++) {
    if (byte_at(block, 2576 + k) != 0) projected_label_pair(block, block + 1024, k);
    qel_loop_poll();
  }
  projected_label(block + 2048);
  if (byte_at(block, 2584) == 0) return;
  for (u32 k = 0; k < 3; k++) {
    projected_label(block + 2176 + sizeof(MenuLabel) * k);
    qel_loop_poll();
  }
}

namespace deathblow {
constexpr u32 kRows = 13, kShown = 9622, kSecondRun = 1664, kTitle = 3328;
constexpr u32 kBarPairs = 3456, kBarRow = 400, kBarCount = 9596, kBarCopy = 9609;
constexpr u32 kGaugeShown = 9635, kGaugeCopy = 9648, kGauges = 8656;
}  // namespace deathblow

// The rows' labels are flat, both in the first label's copy.
void draw_deathblow(u32 block) {
  using namespace deathblow;
  for (u32 k = 0; k < kRows; k++) {
    if (byte_at(block, kShown + k) != 0) {
      const u32 first = block + sizeof(MenuLabel) * k;
      const u32 copy = folded<MenuLabel>(first).buffer;
      add(first + sizeof(POLY_FT4) * copy);
      add(first + kSecondRun + sizeof(POLY_FT4) * copy);
    }
    qel_loop_poll();
  }
  projected_label(block + kTitle);
  for (u32 k = 0; k < kRows; k++) {
    quads(byte_at(block, kBarCount + k), block + kBarPairs + kBarRow * k,
          byte_at(block, kBarCopy + k));
    if (byte_at(block, kGaugeShown + k) != 0) {
      add(block + kGauges + kG4PairBytes * k + sizeof(POLY_G4) * byte_at(block, kGaugeCopy + k));
    }
    qel_loop_poll();
  }
}

void draw_member_marks(u32 block) {
  const MenuMemberMarks& m = folded<MenuMemberMarks>(block);
  projected(4, address_of(m.mark_verts), address_of(m.mark_quads), m.mark_buffer);
}

// ---- The screens' lists ----

// What every screen draws after its labels and markers: the highlight, the file screen's lines,
// then its panel and the notice's, in front of what the screen draws after them.
void draw_highlight_and_file_screen() {
  item_shop_draw_highlight_sprite();
  menu_draw_file_info();
  draw_front_panels();
  menu_file_screen_update();
}

// Steps 2 to 15 each stand on their own byte.
void draw_main_menu() {
  const MenuState& s = state();
  const MenuFlagBlock& f = flags();
  menu_panel_grow_opening();
  menu_draw_label_layers();
  menu_draw_markers();
  draw_highlight_and_file_screen();
  for (u32 k = 0; k < 3; k++) {
    if (f.blocks_shown[k] != 0) draw_field_block(s.field_blocks[k]);
    qel_loop_poll();
  }
  if (f.detail_page_shown != 0) draw_detail_page(s.page_block);
  if (f.equip_shown != 0) draw_equip_block(s.equip_block);
  if (f.equip_list_shown != 0) draw_equip_list(s.equip_list_block);
  if (f.gold_shown != 0) draw_gold(s.field_menu_block);
  if (f.play_time_shown != 0) draw_play_time(s.field_menu2_block);
  if (f.target_panels_shown != 0) {
    for (u32 k = 0; k < 3; k++) {
      menu_draw_status_panel(s.target_panels[k]);
      qel_loop_poll();
    }
  }
  item_shop_draw_list_cursors();
  if (f.item_labels_shown != 0) draw_item_labels(s.item_label_block);
  if (f.arts_labels_shown != 0) draw_arts_labels(s.arts_label_block);
  if (f.equip_labels_shown != 0) draw_equip_labels(s.equip_label_block);
  if (f.deathblow_shown != 0) draw_deathblow(s.deathblow_block);
  item_shop_draw_scroll_bar();
  if (f.member_marks_shown != 0) draw_member_marks(s.member_marks_block);
  menu_draw_panels();
  item_shop_draw_screen_images();
  item_shop_draw_sprite_lists();
}

void draw_title_load_menu() {
  menu_panel_grow_opening();
  menu_draw_label_layers();
  menu_draw_markers();
  draw_highlight_and_file_screen();
  item_shop_draw_screen_images();
  item_shop_draw_sprite_lists();
  menu_draw_panels();
}

void draw_save_prompt() {
  menu_panel_grow_opening();
  menu_draw_markers();
  menu_draw_label_layers();
  draw_highlight_and_file_screen();
  menu_draw_panels();
  item_shop_draw_sprite_lists();
}

// The other screens draw with frame routines of their own.
void draw_screen() {
  switch (screen()) {
    case kMainMenu:
      draw_main_menu();
      return;
    case kMainMenuToField:
      draw_title_load_menu();
      return;
    case kMainMenuDisc:
      draw_save_prompt();
      return;
    default:
      return;
  }
}

// ---- Cards ----

u8& poll_mode(u32 c) { return folded<u8>(c + card::kPollMode); }
s32 port_status(u32 c, u32 port) { return folded<s32>(c + card::kPortStatus + 4 * port); }
u8& port_listed(u32 c, u32 port) { return folded<u8>(c + card::kPortListed + port); }

void poll_cards() {
  MenuState& s = state();
  const u32 c = s.card_state;
  if (poll_mode(c) == 0) return;
  s.card_poll_timer = static_cast<u8>(s.card_poll_timer + 1);
  if (s.card_poll_timer <= at<u8>(kCardPollInterval)) return;
  menu_card_check_port(0);
  menu_card_check_port(1);
  if (port_status(c, 0) == card::kNoCard && port_status(c, 1) == card::kNoCard) {
    s.card_port_flags[0] = 0;
  }
  s.card_poll_timer = 0;
}

// Mode 1 notes in `card_port_flags` that a card holds files; mode 2 lists quietly.
void list_cards() {
  MenuState& s = state();
  const u32 c = s.card_state;
  const u8 mode = poll_mode(c);
  if (mode != 1 && mode != 2) return;
  for (u32 port = 0; port < 2; port++) {
    if (port_listed(c, port) == 0) {
      const s32 files = menu_card_list_directory(static_cast<s32>(port));
      if (mode == 1 && files != 0) s.card_port_flags[0] = 1;
    }
    port_listed(c, port) = 1;
  }
}

}  // namespace

extern "C" {

void menu_run_frame() {
  MenuState& s = state();
  if (folded<s32>(at<u32>(mode::kDiscModePointer)) != -1) qel_debug_break(kDebugStop);
  wait_for_controller();
  s.input_event = read_event();
  if (at<u8>(kSoftResetEnabled) != 0) boot_check_soft_reset();
  frames::flip();
  mode_get_random_byte_in_range(0, 255);
  menu_view_step_zoom();
  load_view();
  s.frame_counter += 1;
  menu_split_play_time(static_cast<u32>(at<s32>(pad::kVblankCount)));
  if (flags().play_time_shown != 0) menu_play_time_window_layout_digits();
  if (s.screen_running != 0) draw_screen();
  member_change_draw_fade();
  frames::show();
  poll_cards();
  list_cards();
}

}  // extern "C"
