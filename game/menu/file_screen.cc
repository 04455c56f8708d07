// The least of the save screens that the menu reaches before they exist: the file screen's
// per-frame drawing, which has nothing to draw yet, and the disc prompt, a notice asking for the
// disc wanted until the drive holds it.
#include "menu/menu.h"
#include "runtime/imports.h"
#include "runtime/runtime.h"
#include "system/cd.h"

namespace {

constexpr s32 kFirstDiscNotice = 131;
constexpr s32 kNoticesPerDisc = 3;

bool disc_in(s32 index) { return cd_get_disc_number() == index + 1; }

}  // namespace

extern "C" {

void menu_draw_file_info() {}

void menu_file_screen_update() {}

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
