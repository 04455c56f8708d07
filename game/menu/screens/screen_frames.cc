// The name entry screen's frame: the pad read into the input code, the soft reset, the buffer
// flip, the view's step, the screen's drawing while it is up, the fade, and the show (the flip
// and the show are every menu frame's, menu/frames.cc).
#include "member_change/member_change.h"
#include "menu/screens/screens.h"
#include "mode/mode.h"
#include "runtime/imports.h"
#include "runtime/runtime.h"
#include "system/boot.h"
#include "system/geometry.h"
#include "system/gpu.h"

namespace menu::screens {
namespace {

constexpr u32 kDebugStop = 1024;
constexpr s32 kUnderlineY = 198, kUnderlineX = 80;
constexpr u8 kBlinkPeriod = 60, kBlinkShownUpTo = 29;

void add(u32 prim) { AddPrim(ot_entry(kWidgetDepth), prim); }

void project_and_add(u32 verts, POLY_FT4& quad) {
  s32 depth = 0;
  u32 flag = 0;
  const u32 q = address_of(&quad);
  RotTransPers4(verts, verts + 8, verts + 16, verts + 24, q + 8, q + 16, q + 24, q + 32,
                address_of(&depth), address_of(&flag));
  add(q);
}

// Visible 30 frames of every 61, under the place the next letter goes.
void draw_underline(NameEntryBlock& b) {
  b.blink = static_cast<u8>(b.blink + 1);
  if (b.blink > kBlinkPeriod) b.blink = 0;
  if (b.blink > kBlinkShownUpTo) return;
  LineF2& line = b.insertion_mark[layout_copy()];
  const s32 x = kUnderlineX + 8 * b.insertion_point;
  line.x0 = static_cast<s16>(x), line.x1 = static_cast<s16>(x + 8);
  line.y0 = line.y1 = kUnderlineY;
  add(address_of(&line));
}

void draw_grid(NameEntryBlock& b) {
  add(address_of(&b.sign_quads[b.cell_marks_buffer]));
  add(address_of(&b.back_quads[b.cell_marks_buffer]));
  for (u32 k = 0; k < b.arrow_parts && k < 2; k++) {
    add(address_of(&b.arrow_quads[k][b.cell_marks_buffer]));
  }
  add(address_of(&b.box_top_right[b.box_buffer]));
  add(address_of(&b.box_left_bottom[b.box_buffer]));
  draw_underline(b);
  for (u32 j = 0; j < kGridCells; j++) add(address_of(&b.cell_quads[j][b.cells_buffer]));
}

void draw_name_entry() {
  member_change_panel_grow_opening();
  menu_draw_markers();
  name_entry_draw_label_layers();
  if (flag_byte(kFlagNameEntryPrims) != 0) {
    NameEntryBlock& b = name_entry_block();
    if (b.lines_ready != 0) {
      project_and_add(address_of(b.portrait_verts), b.portrait_quads[b.portrait_buffer]);
      project_and_add(address_of(b.name_verts), b.name_quads[b.name_buffer]);
    }
    if (b.grid_shown != 0) draw_grid(b);
  }
  member_change_draw_panels();
}

}  // namespace
}  // namespace menu::screens

using namespace menu;
using namespace menu::screens;

extern "C" {

void name_entry_run_frame() {
  if (folded<s32>(at<u32>(mode::kDiscModePointer)) != -1) qel_debug_break(kDebugStop);
  name_entry_read_input();
  boot_check_soft_reset();
  frames::flip();
  name_entry_view_update();
  if (state().screen_running != 0) draw_name_entry();
  member_change_draw_fade();
  frames::show();
}

}  // extern "C"
