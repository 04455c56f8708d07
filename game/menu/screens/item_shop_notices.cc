// The item shop's transient elements: the highlight (pointer, bar and its two frame lines) at a
// highlight position; the four half-size selection markers, opened hidden and closed after one
// frame without them; the notice, panel 4 grown open with four labels of the label texts in two
// shared images at video-memory lines 78 and 91, closed with its labels freed; and the hiding of
// the details when the shop leaves a list.
#include "dialogue/dialogue.h"
#include "hooks/hooks.h"
#include "item_shop/item_shop.h"
#include "member_change/member_change.h"
#include "menu/screens/shop.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

namespace menu::screens {
namespace {

// The elements here live in blocks reached through the menu state, and drawing is steered by
// flags. A routine writes the geometry for the current layout copy, records that copy as the one
// to draw and raises a shown flag; the closing routines lower the flag before they free what it
// guards. Opens and closes therefore have to be paired. The notice also passes through video
// memory: its text is rendered into heap buffers that live only until the upload has finished,
// while the label records stay until the notice closes.
constexpr s32 kBarLeft = 20, kBarTop = 36, kBarBottom = 20;
constexpr u32 kMarkers = 4;
constexpr u32 kFirstFollowingMarkers = 2;  // markers 0 and 1 follow the file cursor
constexpr s32 kNoticePanel = 4;
constexpr s32 kNoticeX = 66, kNoticeY = 70, kNoticeWidth = 188, kNoticeHeight = 64;
constexpr u32 kNoticeLabels = 4;
constexpr s16 kImageX = 320, kImageY = 78, kImageUnits = 58;
// The renderer writes (54 | 1) + 3 = 58 units a line: the buffer holds all 13 lines of them.
constexpr u32 kImageBytes = kImageUnits * kTextLineHeight * 2;
constexpr s16 kRenderWidth = 54;
constexpr s32 kLineX = 80, kLineY = 80, kLineGap = 16;
constexpr u32 kOpenFrames = 2;

MenuLabel& notice_label(u32 k) { return folded<MenuLabel>(state().notice_labels[k]); }

// Labels 0 and 2 own the pixel buffers and images; 1 and 3 share them in plane 1.
void alloc_notice_labels() {
  MenuState& s = state();
  for (u32 d = 0; d < kNoticeLabels; d++) {
    s.notice_labels[d] = alloc_zeroed(sizeof(MenuLabel));
    MenuLabel& l = notice_label(d);
    if (d % 2 == 0) {
      l.image = heap_alloc(kImageBytes, heap::kFirstFit);
      l.vram_rect = {kImageX, static_cast<s16>(kImageY + kTextLineHeight * (d / 2)), kImageUnits,
                     kTextLineHeight};
    } else {
      // Ascending order matters: label d - 1 is even and already has its buffer. Four labels thus
      // hold two buffers, and freeing through an odd label as well would free one twice.
      l.image = notice_label(d - 1).image;
    }
    qel_loop_poll();
  }
}

void lay_out_notice_label(s32 first_label, u32 b) {
  MenuState& s = state();
  MenuLabel& l = notice_label(b);
  const u32 entry = text_get_resource_entry(s.text_resource, static_cast<u32>(first_label) + b);
  l.width = static_cast<u8>(window_render_text_line(entry, l.image, kRenderWidth, b & 1));
  member_change_label_init_quads(address_of(&l), static_cast<s32>(b), 0, 0);
  const s32 y = kLineY + kLineGap * static_cast<s32>(b);
  item_shop_set_rect_verts(address_of(l.verts), kLineX, y, l.width, kTextLineHeight);
  set_line_texture(l.quads[layout_copy()], 0, kImageY + kTextLineHeight * static_cast<s32>(b / 2),
                   l.width);
  l.buffer = layout_copy();
  // While this is nonzero, name_entry_draw_notice_labels projects the vertices into the quad
  // chosen by l.buffer before adding it.
  l.projected = 1;
}

}  // namespace
}  // namespace menu::screens

extern "C" {

using namespace menu;
using namespace menu::screens;

// Moves the highlight to a table position; index must lie within both position tables, as nothing
// checks it here. h.width is read and not set, so it has to be in place before the call.
void item_shop_highlight_place(s32 index) {
  MenuHighlight& h = highlight();
  const u8 b = layout_copy();
  const s32 x = table_entry(kShopHighlightXTable, index) + kBarLeft;
  const s32 y = table_entry(kShopHighlightYTable, index);
  draw_sheet_cell(kCellPointer, address_of(h.sprite_quads), 1,
                  table_entry(kShopHighlightXTable, index), y);
  h.sprite_buffer = b;
  const s16 left = static_cast<s16>(x), right = static_cast<s16>(x + h.width);
  // Both offsets go upwards from the table's y: a y of 100 gives a bar from 64 to 80, 16 lines
  // high.
  const s16 top = static_cast<s16>(y - kBarTop), bottom = static_cast<s16>(y - kBarBottom);
  POLY_G4& bar = h.bar[b];
  bar.x0 = left, bar.y0 = top, bar.x1 = right, bar.y1 = top;
  bar.x2 = left, bar.y2 = bottom, bar.x3 = right, bar.y3 = bottom;
  // The two open lines close the frame between them: this one runs along the top and down the
  // right side, the other down the left side and along the bottom.
  LINE_F3& upper = h.outline_top[b];
  upper.x0 = left, upper.y0 = top, upper.x1 = right, upper.y1 = top;
  upper.x2 = right, upper.y2 = bottom;
  LINE_F3& lower = h.outline_bottom[b];
  lower.x0 = left, lower.y0 = top, lower.x1 = left, lower.y1 = bottom;
  lower.x2 = right, lower.y2 = bottom;
  h.outline_buffer = b;
  flags().highlight_shown = 1;
}

void item_shop_markers_open() {
  MenuState& s = state();
  // The block comes zeroed, so marker_shown starts at 0 for the markers. A second open without a
  // close would overwrite this address, and the first block could no longer be freed.
  s.marker_block = alloc_zeroed(sizeof(MenuMarkers));
  MenuMarkers& m = folded<MenuMarkers>(s.marker_block);
  flags().markers_shown = 1;
  for (u32 k = 0; k < kFirstFollowingMarkers; k++) m.follows_file_cursor[k] = 1;
  for (u32 k = 0; k < kMarkers; k++) {
    draw_sheet_cell(kCellPointer, address_of(m.marker_quads[k]), 1,
                    table_entry(kShopMarkerXTable, static_cast<s32>(k)),
                    table_entry(kShopMarkerYTable, static_cast<s32>(k)), kHalfSize);
    m.marker_buffer[k] = layout_copy();
    qel_loop_poll();
  }
}

void item_shop_markers_close() {
  flags().markers_shown = 0;
  // The marker quads lie inside the block, so a frame has to run with the flag down before the
  // block is freed.
  item_shop_run_frame();
  heap_free(state().marker_block);
}

// Blocks until the notice is up: it runs frames while the panel grows, then builds, uploads and
// shows the labels.
void item_shop_notice_open(s32 first_label) {
  item_shop_panel_open(kNoticePanel, kNoticeX, kNoticeY, kNoticeWidth, kNoticeHeight, 1, 0);
  while (folded<MenuPanelGrow>(state().panel_grow_records[kNoticePanel]).done == 0) {
    item_shop_run_frame();
    qel_loop_poll();
  }
  alloc_notice_labels();
  for (u32 b = 0; b < kNoticeLabels; b++) {
    lay_out_notice_label(first_label, b);
    qel_loop_poll();
  }
  MenuLabel& first = notice_label(0);
  MenuLabel& third = notice_label(2);
  LoadImage(address_of(&first.vram_rect), first.image);
  LoadImage(address_of(&third.vram_rect), third.image);
  // LoadImage can return before the pixels have been read, so the wait has to stand between the
  // uploads and the two heap_free calls.
  _sync();
  MenuFlagBlock& f = flags();
  f.notice_shown = 1;
  // From here the text exists only in video memory. The four image fields keep their old addresses
  // and must not be used or freed again.
  heap_free(first.image);
  heap_free(third.image);
  // Only a total that has been laid out becomes visible; in the other states the value is left as
  // it is.
  if (f.notice_total_state == kNoticeTotalLaidOut) f.notice_total_state = kNoticeTotalShown;
  for (u32 k = 0; k < kOpenFrames; k++) item_shop_run_frame();
}

void item_shop_notice_close() {
  MenuFlagBlock& f = flags();
  // Without an open panel the labels are not touched, so a close with no notice up only resets the
  // total's state and runs one frame.
  if (f.panel_shown[kNoticePanel] != 0) {
    member_change_panel_close(kNoticePanel);
    // Lowered before the records go, because name_entry_draw_notice_labels reads them whenever
    // this flag is set.
    f.notice_shown = 0;
    for (u32 k = 0; k < kNoticeLabels; k++) {
      heap_free(state().notice_labels[k]);
      qel_loop_poll();
    }
  }
  f.notice_total_state = kNoticeTotalHidden;
  item_shop_run_frame();
}

// With close_panels at 0 only the flags and counts are cleared and close_side_panel is ignored;
// otherwise panels 2 and 3 close, and panel 5 only on request.
void item_shop_hide_details(s32 close_panels, s32 close_side_panel) {
  MenuFlagBlock& f = flags();
  ShopDetails& d = shop_details();
  f.portraits_shown = 0;
  d.description_shown = 0;
  d.sell_label_shown = 0;
  d.underline_shown = 0;
  d.heading_count = 0;
  d.holder_count = 0;
  d.portrait_count = 0;
  for (u32 s = 0; s < kPortraitSlots; s++) {
    d.frame_shown[s] = 0;
    d.attack_counts[s] = 0;
    d.defense_counts[s] = 0;
    qel_loop_poll();
  }
  for (u32 r = 0; r < kShopRows; r++) {
    d.row_shown[r] = 0;
    d.cart_digit_counts[r] = 0;
    qel_loop_poll();
  }
  if (close_panels == 0) return;
  member_change_panel_close(2);
  member_change_panel_close(3);
  if (close_side_panel != 0) member_change_panel_close(5);
  item_shop_scroll_bar_hide();
  item_shop_list_cursor_free(0);
}

}  // extern "C"
