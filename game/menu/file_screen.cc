// The save screens' per-frame parts and the disc prompt: the file screen's view (three lines on
// panel 3) laid out by the frame's update when its rows change and drawn with the frame's
// labels, its images cleared from video memory after it, and the disc prompt, a notice asking
// for the disc wanted until the drive holds it.
#include "hooks/hooks.h"
#include "member_change/member_change.h"
#include "menu/menu.h"
#include "menu/save/save.h"
#include "runtime/imports.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/gpu.h"

namespace {

using namespace menu;
using namespace menu::save;

constexpr s32 kFirstDiscNotice = 131;
constexpr s32 kNoticesPerDisc = 3;
// The view's images share the notice's place in video memory: the two are never shown at once.
constexpr s16 kImageX = 320, kImageY = 78, kImageUnits = 58;
constexpr s16 kRenderWidth = 54;
constexpr s32 kLineX = 52, kLineY = 48, kLineGap = 16;

bool disc_in(s32 index) { return cd_get_disc_number() == index + 1; }

FileScreen* view() {
  const MenuState& s = state();
  if (s.file_screen_block == 0 || flags().file_screen_shown == 0) return nullptr;
  return &folded<FileScreen>(s.file_screen_block);
}

RECT image_rect(u32 k) {
  return {kImageX, static_cast<s16>(kImageY + kTextLineHeight * k), kImageUnits, kTextLineHeight};
}

void lay_out(FileScreen& w) {
  for (auto& image : w.images)
    for (u8& b : image) b = 0;
  for (u32 c = 0; c < kViewLines; c++) {
    MenuLabel& l = w.lines[c];
    const u32 image = address_of(w.images[c / 2]);
    l.width = static_cast<u8>(
        window_render_text_line(address_of(w.texts[c]), image, kRenderWidth, c & 1));
    menu_label_init_quads(address_of(&l), static_cast<s32>(c), 0, 0);
    const s32 y = kLineY + kLineGap * static_cast<s32>(c);
    menu_quad_place(address_of(&l.quads[layout_copy()]), kLineX, y, 0,
                    kImageY + kTextLineHeight * static_cast<s32>(c / 2), l.width);
    l.buffer = layout_copy();
    l.projected = 0;
    qel_loop_poll();
  }
  for (u32 k = 0; k < 2; k++) {
    RECT r = image_rect(k);
    LoadImage(address_of(&r), address_of(w.images[k]));
  }
}

}  // namespace

extern "C" {

void menu_draw_file_info() {
  const FileScreen* w = view();
  if (w == nullptr || w->shown == 0 || w->pending != 0) return;
  for (const MenuLabel& l : w->lines)
    AddPrim(ot_entry(kWidgetDepth), address_of(&l.quads[l.buffer]));
}

void menu_file_screen_update() {
  FileScreen* w = view();
  if (w == nullptr || w->shown == 0 || w->pending == 0) return;
  lay_out(*w);
  w->pending = 0;
}

void menu_file_info_clear() {
  RECT r = {kImageX, kImageY, kImageUnits, 2 * kTextLineHeight};
  ClearImage(address_of(&r), 0, 0, 0);
}

// The drive is checked once a frame; the host is told which disc to offer.
void menu_cd_ask_for_disc(s32 index) {
  if (disc_in(index)) return;
  menu_view_start_zoom_in();
  menu_markers_layout(0);
  menu_notice_open(kFirstDiscNotice + kNoticesPerDisc * index);
  qel_cd_wanted(static_cast<u32>(index + 1), 0);
  while (!disc_in(index)) {
    menu_run_frame();
    qel_loop_poll();
  }
  menu_notice_close();
}

}  // extern "C"
