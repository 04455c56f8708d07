// Menu labels: one line of the menu's text resource rendered into one plane of a shared 4-bit
// image, uploaded, and shown as a textured quad whose palette picks its plane; placed by one of
// seven layout modes from the screen program's position tables.
#include "dialogue/dialogue.h"
#include "gear_shop/gear_shop.h"
#include "hooks/hooks.h"
#include "member_change/member_change.h"
#include "menu/menu.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

namespace {

using namespace menu;

constexpr s32 kLabelImageColumns = 128;  // pixels of a label column on the page at (320, 0)
constexpr s32 kSecondAreaColumns = 96;   // on the page at (384, 128)
constexpr u8 kFaintBrightness = 32;
constexpr u16 kAddingPage = 0x20;
constexpr s32 kOpaqueMode = 0x80;
constexpr s16 kLabelPageX = 320;
constexpr s16 kImageWidthUnits = 28;
constexpr s16 kRenderWidth = 24;
constexpr s32 kHighlightGap = 22, kHighlightRise = 34;
constexpr s32 kTitleX = 76, kTitleY = 18;
constexpr s32 kListX = 24;

MenuLabel& label_at(u32 labels, s32 index) {
  return folded<MenuLabel>(labels + sizeof(MenuLabel) * static_cast<u32>(index));
}
// Mode 0 uses the label page at x 320. In any other mode the low seven bits are the plane plus one
// and kOpaqueMode turns off the faint look: 0x81 is plane 0 opaque, 2 is plane 1 faint.
void init_quad(MenuLabel& l, u32 copy, s32 image, s32 row, s32 mode) {
  const u32 quad = address_of(&l.quads[copy]);
  menu_quad_init(quad);
  POLY_FT4& q = l.quads[copy];
  s32 u, v;
  u16 tpage;
  if (mode == 0) {
    l.plane = static_cast<u8>(image & 1);
    // The cut to a byte leaves 0 or 128: images 0 and 1 give 0, 2 and 3 give 128, and 4 gives 256,
    // which becomes 0 again.
    u = static_cast<u8>(image / 2 * kLabelImageColumns);
    // Row counts labels, four to a text line, so image 0 with row 4 lands on the second line.
    v = (image + row) / 4 * kTextLineHeight;
    tpage = GetTPage(0, 0, kLabelPageX, 0);
  } else {
    const bool faint = (mode & kOpaqueMode) == 0;
    if (faint) {
      SetSemiTrans(quad, 1);
      // A textured quad keeps its own colours at 128, so 32 shows them at a quarter of their
      // brightness.
      q.r0 = q.g0 = q.b0 = kFaintBrightness;
    }
    l.plane = static_cast<u8>((mode & 0x7F) - 1);
    u = kSecondAreaColumns * (image & 1);
    v = row + kTextLineHeight * (image / 2);
    tpage = static_cast<u16>(GetTPage(0, 0, 384, 128) | (faint ? kAddingPage : 0));
  }
  q.tpage = tpage;
  // Reads l.width, so the label must be rendered and its width stored before its quads are set up.
  set_line_texture(q, u, v, l.width);
  // Images 0 and 1 share the same texels, one in each plane; only the palette decides which of the
  // two words is seen.
  q.clut = at<u16>(l.plane != 0 ? text::kPlane1Clut : text::kPlane0Clut);
}

// Writes the current layout copy only. The other copy keeps its old corners, so l.buffer must be
// set to the same copy afterwards.
void place_screen_quad(MenuLabel& l, s32 x, s32 y, s32 width) {
  set_line_corners(l.quads[layout_copy()], x, y, width);
}

void place_verts(MenuLabel& l, s32 x, s32 y) {
  member_change_set_rect_verts(address_of(l.verts), x, y, l.width, kTextLineHeight);
}

// Whichever label is rendered, the pixels go to the image held by start_labels[0], which must be
// allocated first. The result becomes the label's width.
s32 render_label(u32 ids, s32 n, u32 plane) {
  const u32 entry =
      text_get_resource_entry(state().text_resource, folded<u8>(ids + static_cast<u32>(n)));
  return window_render_text_line(entry, state().start_labels[0].image, kRenderWidth, plane);
}

}  // namespace

extern "C" {

void menu_label_init_quads(u32 label, s32 image, s32 row, s32 mode) {
  MenuLabel& l = folded<MenuLabel>(label);
  for (u32 copy = 0; copy < 2; copy++) {
    init_quad(l, copy, image, row, mode);
    qel_loop_poll();
  }
  l.projected = 0;
}

void menu_label_place(s32 count, u32 labels, u32 x_offsets, u32 shown, s32 index, s32 row,
                      s32 mode) {
  MenuLabel& l = label_at(labels, index);
  switch (mode) {
    case 0:
      // Only mode 0 hides the group first and uses count; with the store at the end, just the
      // chosen label stays shown.
      gear_shop_label_clear_shown(count, shown);
      place_screen_quad(l,
                        folded<s32>(x_offsets + 4 * static_cast<u32>(index)) +
                            table_entry(kHighlightXTable, index + row) + kHighlightGap,
                        table_entry(kHighlightYTable, index + row) - kHighlightRise, l.width);
      break;
    case 1:
      place_verts(l, table_entry(kLabelMode1XTable, index), at<s16>(kLabelMode1Y));
      break;
    case 2:
      place_verts(l, table_entry(kLabelMode2XTable, index), table_entry(kLabelMode2YTable, row));
      break;
    case 3:
      place_verts(l, kListX, table_entry(kLabelMode3YTable, row));
      break;
    case 4:
      // The width comes from label 0, whichever label is being placed.
      place_screen_quad(l, kTitleX, kTitleY, label_at(labels, 0).width);
      break;
    case 5:
      // Same tables as mode 2, with the x positions taken eight entries further on.
      place_verts(l, table_entry(kLabelMode2XTable, index + 8),
                  table_entry(kLabelMode2YTable, row));
      break;
    case 6:
      // The x table holds two entries; larger indices read on into the y table.
      place_verts(l, table_entry(kLabelMode6XTable, index), table_entry(kLabelMode6YTable, index));
      break;
  }
  l.buffer = layout_copy();
  folded<u8>(shown + static_cast<u32>(index)) = 1;
}

// Works in whole pairs, so an odd count is rounded up: a count of 3 also renders label 3 and needs
// an id for it.
void menu_label_render_pairs(u32 labels, u32 ids, s32 row, s32 count) {
  for (s32 p = 0; 2 * p < count; p++) {
    MenuLabel& a = label_at(labels, 2 * p);
    MenuLabel& b = label_at(labels, 2 * p + 1);
    a.width = static_cast<u8>(render_label(ids, 2 * p, 0));
    b.width = static_cast<u8>(render_label(ids, 2 * p + 1, 1));
    // The x offset alternates between 0 and 32 as p grows. At four bits a pixel, 32 VRAM units are
    // 128 texels, which matches the u step in init_quad.
    a.vram_rect = {static_cast<s16>(kLabelPageX + ((2 * p * 16) & 32)),
                   static_cast<s16>((2 * p + row) / 4 * kTextLineHeight), kImageWidthUnits,
                   kTextLineHeight};
    b.vram_rect = a.vram_rect;
    menu_label_init_quads(address_of(&a), 2 * p, row, 0);
    menu_label_init_quads(address_of(&b), 2 * p + 1, row, 0);
    LoadImage(address_of(&a.vram_rect), state().start_labels[0].image);
    // LoadImage only queues the transfer, and the next pair is rendered into the same image, so
    // the wait has to stay between them.
    _sync();
    qel_loop_poll();
  }
}

// Row 4 starts one text line below the start labels, which are rendered with row 0 and would
// otherwise be overwritten.
void menu_label_render_table(s32 count, u32 labels, u32 ids) {
  menu_label_render_pairs(labels, ids, 4, count);
}

void menu_row_labels_hide() {
  MenuFlagBlock& f = flags();
  for (u32 k = 0; k < 6; k++) {
    f.row_labels_shown[k] = 0;
    qel_loop_poll();
  }
}

}  // extern "C"
