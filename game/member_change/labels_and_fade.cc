// The screens' command labels, and the highlight block's primitives: the highlight bar and
// outlines, the full-screen fade with its subtracting draw mode, and their hiding and drawing.
#include "member_change/member_change.h"
#include "menu/menu.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

namespace {

using namespace menu;

constexpr s32 kFadeEntry = 8;
constexpr s16 kScreenWidth = 320, kScreenHeight = 224;

void colour(u8& r, u8& g, u8& b, u8 rr, u8 gg, u8 bb) { r = rr, g = gg, b = bb; }

// Sets colours and blending but no corner positions. Yellow at the first two corners runs to black
// at the last two.
void init_bar(POLY_G4& bar) {
  const u32 p = address_of(&bar);
  SetPolyG4(p);
  colour(bar.r0, bar.g0, bar.b0, 128, 128, 0);
  colour(bar.r1, bar.g1, bar.b1, 128, 128, 0);
  colour(bar.r2, bar.g2, bar.b2, 0, 0, 0);
  colour(bar.r3, bar.g3, bar.b3, 0, 0, 0);
  SetSemiTrans(p, 1);
}

void init_line(LINE_F3& line) {
  SetLineF3(address_of(&line));
  colour(line.r0, line.g0, line.b0, 0, 64, 0);
}

// Corners go in the GPU's Z order: top left, top right, bottom left, bottom right. Under the
// subtracting mode the starting grey of 128 takes a channel of 200 to about 72 and one of 100 to
// 0.
void init_fade(POLY_F4& fade) {
  const u32 p = address_of(&fade);
  SetPolyF4(p);
  fade.x0 = 0, fade.y0 = 0;
  fade.x1 = kScreenWidth, fade.y1 = 0;
  fade.x2 = 0, fade.y2 = kScreenHeight;
  fade.x3 = kScreenWidth, fade.y3 = kScreenHeight;
  colour(fade.r0, fade.g0, fade.b0, 128, 128, 128);
  SetSemiTrans(p, 1);
}

// Drawing to the display area off, dithering off, the whole page as texture window.
void init_mode(DR_MODE& mode, u16 tpage) {
  RECT window = {0, 0, 256, 256};
  SetDrawMode(address_of(&mode), 0, 0, tpage, address_of(&window));
}

}  // namespace

extern "C" {

void member_change_draw_command_labels() {
  MenuState& s = state();
  const MenuFlagBlock& f = flags();
  for (u32 k = 0; k < 4; k++) {
    const MenuLabel& label = s.start_labels[k];
    if (f.start_labels_shown[k] != 0) {
      AddPrim(ot_entry(kWidgetDepth), address_of(&label.quads[label.buffer]));
    }
    qel_loop_poll();
  }
}

void member_change_highlight_hide() {
  MenuFlagBlock& f = flags();
  f.highlight_sprite_shown = 0;
  f.highlight_shown = 0;
}

// Needs the flag block and the highlight block allocated first. Each primitive exists twice, one
// per frame buffer, so one set can be changed while the GPU still reads the other.
void member_change_init_highlight_and_fade_prims() {
  member_change_highlight_hide();
  MenuHighlight& h = folded<MenuHighlight>(state().highlight_block);
  for (u32 b = 0; b < 2; b++) {
    init_bar(h.bar[b]);
    init_line(h.outline_top[b]);
    init_line(h.outline_bottom[b]);
    init_fade(h.fade[b]);
    init_mode(h.sprite_mode[b], GetTPage(0, 0, 320, 128));
    // The second argument of GetTPage is the blend rate, and 2 means background minus foreground.
    // A flat polygon carries no texture page of its own, so the rate has to come from this mode
    // primitive.
    init_mode(h.fade_mode[b], GetTPage(0, 2, 384, 0));
  }
}

void member_change_draw_fade() {
  MenuHighlight& h = folded<MenuHighlight>(state().highlight_block);
  const u32 b = layout_copy();
  AddPrim(ot_entry(kFadeEntry), address_of(&h.fade[b]));
  // AddPrim links at the front of the entry, so the mode added last is drawn first. Swapped, the
  // fade would blend with whatever mode was set before it.
  AddPrim(ot_entry(kFadeEntry), address_of(&h.fade_mode[b]));
}

}  // extern "C"
