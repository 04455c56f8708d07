// The item menu of a member's turn: forty-eight item slots with names and counts in half the
// list texture (two names a cell, one per text plane), eight rows of two shown at a time and
// scrolled a whole row at once, the highlighted item's name, count, description and icons, and
// the target choice; and the hiding of its page.
#include "battle/hud/menu_pages.h"
#include "battle/scene/scene.h"
#include "battle/setup/setup.h"
#include "battle/turn/turn.h"
#include "hooks/hooks.h"
#include "runtime/runtime.h"

namespace {

using namespace battle;
using namespace battle::hud;
using namespace battle::hud::pages;

// Runs the choice of an item as one blocking loop: open_menu builds the names and counts up front,
// then battle_item_menu_run rebuilds only what has changed, waits a frame, reads a key and hands
// it to confirm or move. Menu holds the place in the list, while the scroll line is a global that
// move writes and draw_list follows. Quads are built in the buffer being drawn and the page block
// records which one, so that copy stays in use until the next change. leave takes the page, arrows
// and windows down on either exit.
constexpr u32 kItemSlots = 48, kCells = 32, kPlaneSlots = 16;
constexpr u32 kItemEffectBytes = 16, kItemEffectEntries = 48, kTargetingWord = 4;
constexpr s32 kRowLines = 13, kPlaneLines = 104;
constexpr u32 kScrollMarkerCell = 102;
constexpr u8 kRefusal = 79;
constexpr u8 kItemPage = 2;
constexpr s32 kNotDrawn = -1000;
// The range icon by the low bits of the targeting word; past the table the empty cell 0.
constexpr u32 kRangeIcons[3] = {12, 13, 21};

// The highlighted slot is 2 * top + position, with top the first row shown (0 to 16) and position
// the place in the window (0 to 15): top 3 and position 5 mean slot 11. kNotDrawn lies outside the
// real values, so the first pass builds everything.
struct Menu {
  u8 slot;
  s32 top = 0, position = 0;
  s32 frame = 4;
  u8 tick = 0;
  s32 drawn_top = kNotDrawn, drawn_position = kNotDrawn, drawn_scroll = kNotDrawn;
};

s32& scroll() { return at<s32>(kListPageScroll); }
u8 item_id(u32 i) { return at<u8>(setup::kItemIds + i); }
// Ids past the effect table have no targeting of their own.
u16 targeting(u8 id) {
  return id < kItemEffectEntries
             ? at<u16>(setup::kItemEffects + kItemEffectBytes * id + kTargetingWord)
             : 0;
}

// Cell j carries slot j in plane 0 and slot j + 16 in plane 1, so slots 16 to 31 are stored twice.
// The overlap lets eight neighbouring rows come from a single plane: rows 7 to 14 from plane 0,
// rows 8 to 15 from plane 1.
void build_list() {
  u8 ids[kItemSlots], counts[kItemSlots];
  for (u32 i = 0; i < kItemSlots; ++i) {
    ids[i] = item_id(i);
    counts[i] = at<u8>(setup::kItemCounts + i);
  }
  const u32 blank = cleared_text_image(kDescriptionColumns);
  at<u32>(kBlankTextImage) = blank;
  upload(960, 0, 60, kTextRows, blank);
  u32 names[kCells];
  for (u32 j = 0; j < kCells; ++j) {
    const s16 c = static_cast<s16>(j % 2), y = static_cast<s16>(256 + kRowLines * (j / 2));
    names[j] = cleared_text_image(kNameColumns);
    for (u32 plane = 0; plane < 2; ++plane) {
      const u8 id = ids[j + kPlaneSlots * plane];
      if (id != 0) window_render_text_line(text_get_item_name(id), names[j], kNameColumns, plane);
    }
    upload(static_cast<s16>(896 + 30 * c), y, 30, kTextRows, names[j]);
    for (u32 plane = 0; plane < 2; ++plane) {
      const u32 k = j + kPlaneSlots * plane;
      const s16 x = static_cast<s16>(960 + 16 * c + 4 * plane);
      // Each upload is 6 units wide but the next starts only 2 further right and overwrites the
      // tail, so tens, ones and then plane 1 must keep this order. A count of 7 gets a blank tens
      // place, 42 gets 4 and 2.
      upload(x, y, 6, kTextRows, counts[k] > 9 ? digit_image(counts[k] / 10u) : blank);
      upload(static_cast<s16>(x + 2), y, 6, kTextRows,
             ids[k] != 0 ? digit_image(counts[k] % 10u) : blank);
    }
  }
  for (const u32 image : names) heap_free(image);
  heap_free(blank);
}

void open_menu() {
  scroll() = 0;
  at<u8>(kListPageScrollRequest) = 0;
  ui().command_glyphs_shown = 0;
  battle_window_open(0, 32, 88, 280, 120, 0, 1);
  battle_window_open(1, 16, 44, 296, 40, 0, 1);
  battle_show_direction_arrows();
  battle_alloc_list_page_block();
  battle_upload_command_name_images();
  battle_build_message_frame(92, 204, 96, 14);
  build_list();
  battle_wait_frame();
  // The block starts out zeroed, so battle_draw_list_page_image skips it until now; the loop
  // places the quads before its first wait.
  page().image_shown = 1;
  ui().page_kind = kItemPage;
}

void draw_selection(const Menu& m) {
  const u32 i = static_cast<u32>(2 * m.top + m.position);
  // Slot 16 is still read from plane 0, in cell 16. Slot 21 gives k = 5 in plane 1, so its name
  // lies at u 120, v 26.
  const bool second_plane = i > kPlaneSlots;
  const u32 k = second_plane ? i - kPlaneSlots : i;
  ListPageBlock& p = page();
  p.detail_shown = 0;
  battle_quad_place(quad(4), 24, 51, static_cast<s32>(120 * (i % 2)),
                    static_cast<s32>(kRowLines * (k / 2)), 96, 13);
  set_clut(4, second_plane ? 1 : 0);
  battle_quad_place(quad(5), 132, 51, static_cast<s32>(64 * (i % 2) + (second_plane ? 16 : 0)),
                    static_cast<s32>(kRowLines * (k / 2)), 16, 13);
  const u8 id = item_id(i);
  if (id != 0) {
    const u32 image = cleared_text_image(kDescriptionColumns);
    const s32 width = window_render_text_line(
        text_get_resource_entry(at<u32>(setup::kItemNameTable), id), image, kDescriptionColumns, 0);
    upload(960, 0, 60, kTextRows, image);
    battle_quad_place_text_row(quad(8), 48, 66, 0, 0, width & 0xFF);
    heap_free(image);
    const u16 w = targeting(id);
    place_icon(10, 168, 51, side_icon(w));
    const u32 range = w & kTargetHighlightMode;
    place_icon(11, 208, 51, range < 3 ? kRangeIcons[range] : 0);
    p.detail_shown = 1;
  }
  p.detail_buffer = static_cast<u8>(drawing_buffer());
  p.selection_shown = 1;
}

// From line 104 on the list reads plane 1 from its top again, the count columns 16 texels on.
void draw_list(s32 s) {
  BattleUi& u = ui();
  u.page_glyph_count = 0;
  // Nine cells 8 lines apart form one bar, its top moving from y 100 to 132 as top goes from 0 to
  // 16. The running part count also places the next cell in the glyph list.
  for (s32 k = 0; k < 9; ++k) {
    u.page_glyph_count += battle_build_glyph(
        kScrollMarkerCell, address_of(graphics().page_glyphs) + kPartPairBytes * u.page_glyph_count,
        32, 100 + 2 * (s / kRowLines) + 8 * k);
  }
  u.page_glyphs_buffer = static_cast<u8>(drawing_buffer());
  u.page_glyphs_shown = 1;
  const bool second_plane = s >= kPlaneLines;
  const s32 v = second_plane ? s - kPlaneLines : s;
  set_clut(0, second_plane ? 1 : 0);
  set_clut(1, second_plane ? 1 : 0);
  battle_quad_place(quad(0), 48, 96, 0, v, 96, 104);
  battle_quad_place(quad(1), 180, 96, 120, v, 96, 104);
  battle_quad_place(quad(2), 152, 96, second_plane ? 16 : 0, v, 16, 104);
  battle_quad_place(quad(3), 284, 96, second_plane ? 80 : 64, v, 16, 104);
  page().image_buffer = static_cast<u8>(drawing_buffer());
}

// Keys 0 and 2 step one slot forward or back, 1 and 3 one row down or up, and nothing moves past
// either end. A step out of the window changes top instead, which keeps position within 0 to 15.
void move(Menu& m, u8 key) {
  const s32 i = 2 * m.top + m.position;
  switch (key) {
    case 0:
      if (i == 47) break;
      // From slot 15 with top 0 this gives top 1 and position 14, which is slot 16 at the left of
      // the bottom row.
      if (m.position == 15) {
        ++m.top;
        m.position = 14;
      } else {
        ++m.position;
      }
      break;
    case 1:
      if (i > 45) break;
      if (m.position > 13)
        ++m.top;
      else
        m.position += 2;
      break;
    case 2:
      if (m.top == 0 && m.position == 0) break;
      if (m.position == 0) {
        --m.top;
        m.position = 1;
      } else {
        --m.position;
      }
      break;
    case 3:
      if (i < 2) break;
      if (m.position < 2)
        --m.top;
      else
        m.position -= 2;
      break;
    default:
      return;
  }
  scroll() = kRowLines * m.top;
}

// 1 once the item and its target are chosen, 0 to go on browsing.
bool confirm(const Menu& m) {
  const u8 id = item_id(static_cast<u32>(2 * m.top + m.position));
  if (id == 0) {
    battle_play_menu_sound(kRefusal);
    return false;
  }
  // Only flags are cleared here and the page block stays allocated, so backing out of the target
  // choice just sets them again without a rebuild.
  battle_item_menu_hide_windows(1);
  BattleUi& u = ui();
  u.arrows_shown = 1;
  if (battle_choose_target(targeting(id), m.slot, 0) != 0) {
    turn_state().chosenArt = id;
    at<u8>(kItemMenuChosenColumn) = static_cast<u8>(m.position);
    at<u8>(kItemMenuChosenRow) = static_cast<u8>(m.top);
    return true;
  }
  u.arrows_shown = 0;
  u.cursor_glyphs_shown = u.list_glyphs_shown = u.page_glyphs_shown = 1;
  u.window_shown[1] = u.window_shown[0] = 1;
  u.page_kind = kItemPage;
  const u32 target = turn_state().slots[m.slot].targetSlot;
  battle_camera_start_move(static_cast<s32>(slot_bit(m.slot) | slot_bit(target)));
  battle_highlight_slots(static_cast<u16>(slot_bit(target)));
  return false;
}

// The result doubles as the hide flag: 0 brings the command glyphs back, 1 leaves them off. Hiding
// comes first because the release waits a frame before freeing the block, so the flags are already
// off by then.
u32 leave(u32 result) {
  battle_item_menu_hide_windows(result);
  battle_release_list_page_block();
  battle_hide_direction_arrows();
  battle_window_close(0);
  battle_window_close(1);
  return result;
}

}  // namespace

extern "C" {

void battle_item_menu_hide_windows(u32 flag) {
  BattleUi& u = ui();
  u.page_glyphs_shown = u.list_glyphs_shown = u.cursor_glyphs_shown = 0;
  u.window_shown[0] = u.window_shown[1] = 0;
  u.page_kind = 0;
  if ((flag & 0xFF) == 0) u.command_glyphs_shown = 1;
}

u32 battle_item_menu_run(u8 slot) {
  if (slot >= kPartySlotCount) return 0;
  Menu m{};
  m.slot = slot;
  open_menu();
  for (;;) {
    if (m.top != m.drawn_top || m.position != m.drawn_position) {
      draw_selection(m);
      m.drawn_top = m.top;
      m.drawn_position = m.position;
    }
    if (scroll() != m.drawn_scroll) {
      draw_list(scroll());
      m.drawn_scroll = scroll();
    }
    battle_animate_cursor_glyph(m.position % 2 == 0 ? 42 : 172, 99 + kRowLines * (m.position / 2),
                                address_of(&m.frame), address_of(&m.tick));
    battle_wait_frame();
    const u8 key = pressed_key();
    if (key == 5) return leave(0);
    // After a refused or abandoned choice, key 4 goes on to move, which ignores it.
    if (key == 4 && confirm(m)) return leave(1);
    move(m, key);
    qel_loop_poll();
  }
}

}  // extern "C"
