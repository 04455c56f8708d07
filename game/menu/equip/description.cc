// The equipment screen's description panel: three lines of the item under the list cursor or
// in the slot, from the description table of the mode and slot (three entries an id), each
// rendered into its own image slot of the label area and shown by one label.
#include "hooks/hooks.h"
#include "member_change/member_change.h"
#include "menu/equip/equip.h"
#include "runtime/runtime.h"

namespace {

using namespace menu;
using namespace menu::equip;

constexpr s16 kImageX = 384, kImageXOdd = 408, kImageY = 180;
constexpr s32 kFirstImage = 8, kImageRow = 128, kLineMode = 129;
constexpr s32 kLineX = 16, kFirstLineY = 150, kLineStep = 16;

}  // namespace

extern "C" {

void menu_equip_screen_show_description(s32 part, s32 list_row, s32 scroll, s32 part_page,
                                        s32 gear_mode, s32 which, s32 member) {
  MenuEquipWork& w = work();
  const u8 id = which == 0 ? candidate_under(scroll, list_row)
                           : slot_field(member, gear_mode, part_page, part);
  if (id == 0) {
    w.description_shown = 0;
    return;
  }
  const u32 t = 2 * (gear_mode != 0 ? 1u : 0u) + (part_page == 0 && part >= 1 ? 1u : 0u);
  const u32 table = w.description_tables[t];
  const u32 image = alloc_zeroed(kImageBytes);
  for (u32 k = 0; k < kDescriptionLines; k++) {
    MenuLabel& l = w.description_labels[k];
    const u32 text = text_get_resource_entry(table, 3 * static_cast<u32>(id) + k);
    const s32 width = window_render_text_line(text, image, kRenderWidth, 0);
    l.width = static_cast<u8>(width);
    RECT rect = {k % 2 == 0 ? kImageX : kImageXOdd,
                 static_cast<s16>(kImageY + kTextLineHeight * static_cast<s32>(k / 2)), kImageUnits,
                 kImageRows};
    LoadImage(address_of(&rect), image);
    _sync();
    menu_label_init_quads(address_of(&l), kFirstImage + static_cast<s32>(k), kImageRow, kLineMode);
    member_change_set_rect_verts(address_of(l.verts), kLineX,
                                 kFirstLineY + kLineStep * static_cast<s32>(k), width,
                                 kTextLineHeight);
    l.buffer = layout_copy();
    qel_loop_poll();
  }
  w.description_shown = 1;
  heap_free(image);
}

}  // extern "C"
