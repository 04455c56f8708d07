// The frame's drawing of the shown labels (group by group, projected or flat as each group
// draws), of the shown cursor markers and of a status panel, all at ordering-table entry 4.
#include "item_shop/item_shop.h"
#include "member_change/member_change.h"
#include "menu/menu.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

namespace {

using namespace menu;

// The copy drawn is l.buffer, which menu_label_place stored when it last placed the label; the
// corners come from l.verts and not from the quad.
void draw_projected(const MenuLabel& l) {
  item_shop_draw_projected_quads(1, address_of(l.verts), address_of(l.quads), l.buffer);
}
void draw_flat(const MenuLabel& l) {
  AddPrim(ot_entry(kWidgetDepth), address_of(&l.quads[l.buffer]));
}

// How a group's shown labels are drawn.
enum class Form { kProjectedOnly, kFlat, kProjected, kAsMarked };

void draw_group(const MenuLabel* labels, const u8* shown, u32 count, Form form) {
  for (u32 k = 0; k < count; k++) {
    const MenuLabel& l = labels[k];
    if (shown[k] != 0) {
      switch (form) {
        case Form::kProjectedOnly:
          // A shown label with projected at 0 draws nothing in this form. menu_label_init_quads
          // leaves the field at 0, so it has to be set after that call.
          if (l.projected != 0) draw_projected(l);
          break;
        case Form::kFlat:
          draw_flat(l);
          break;
        case Form::kProjected:
          draw_projected(l);
          break;
        case Form::kAsMarked:
          if (l.projected != 0) {
            draw_projected(l);
          } else {
            draw_flat(l);
          }
          break;
      }
    }
    qel_loop_poll();
  }
}

// These labels are held by address and have no shown bytes of their own: notice_shown gates all
// three together.
void draw_notice_labels() {
  const MenuState& s = state();
  for (u32 k = 0; k < 3; k++) {
    const MenuLabel& l = folded<MenuLabel>(s.notice_labels[k]);
    if (l.projected != 0) {
      draw_projected(l);
    } else {
      draw_flat(l);
    }
    qel_loop_poll();
  }
}

}  // namespace

extern "C" {

void menu_draw_label_layers() {
  const MenuState& s = state();
  const MenuFlagBlock& f = flags();
  member_change_draw_command_labels();
  draw_group(s.row_labels, f.row_labels_shown, 6, Form::kProjectedOnly);
  item_shop_draw_extra_labels_empty();
  draw_group(s.gear_command_labels, f.gear_command_labels_shown, 6, Form::kProjectedOnly);
  draw_group(s.sound_mode_labels, f.sound_mode_labels_shown, 4, Form::kFlat);
  draw_group(s.list_screen_labels, f.list_screen_labels_shown, 8, Form::kProjected);
  draw_group(s.equip_labels, f.equip_slot_labels_shown, 6, Form::kProjected);
  draw_group(s.deathblow_labels, f.deathblow_labels_shown, 1, Form::kFlat);
  if (f.notice_shown != 0) draw_notice_labels();
}

void menu_draw_markers() {
  // Tested before the marker block's address is used.
  if (flags().markers_shown == 0) return;
  const MenuMarkers& m = folded<MenuMarkers>(state().marker_block);
  for (u32 k = 0; k < 4; k++) {
    if (m.marker_shown[k] != 0) {
      // Each marker keeps its own buffer index, so the four may be drawn from different copies.
      AddPrim(ot_entry(kWidgetDepth), address_of(&m.marker_quads[k][m.marker_buffer[k]]));
    }
    qel_loop_poll();
  }
}

void menu_draw_status_panel(u32 panel) {
  const MenuStatusPanel& p = folded<MenuStatusPanel>(panel);
  if (p.shown == 0) return;
  const s32 b = p.buffer;
  // AddPrim puts a new primitive ahead of those already in the entry, so quad 1, linked second, is
  // drawn first and quad 0 covers it where they overlap.
  AddPrim(ot_entry(kWidgetDepth), address_of(&p.front_quads[0][b]));
  AddPrim(ot_entry(kWidgetDepth), address_of(&p.front_quads[1][b]));
  item_shop_draw_quads(p.head_count, address_of(p.head_quads), b);
  // The order must match digit_counts: group g is drawn with count g.
  const u32 groups[6] = {address_of(p.digit_group0), address_of(p.digit_group1),
                         address_of(p.digit_group2), address_of(p.digit_group3),
                         address_of(p.digit_group4), address_of(p.digit_group5)};
  for (u32 g = 0; g < 6; g++) item_shop_draw_quads(p.digit_counts[g], groups[g], b);
  item_shop_draw_quads(5, address_of(p.fixed_quads), b);
}

}  // extern "C"
