// The item shop screen module's doubles of the neighbours the shop's routines reach: the pad
// reader plays the script's action codes, one a frame (none once it has run out, and a run
// stops past the test's frame limit); the view's zoom comes to rest two frames after it starts, its
// matrix loaded; sounds and the zoom's start are logged; the notice labels are projected as the
// name entry screen's layer does; the vertical blank is counted; the names are the test's.
#include "gte/gte.h"
#include "item_shop_screen_entries.h"
#include "menu/menu.h"
#include "menu/screens/screens.h"
#include "runtime/memory.h"
#include "system/geometry.h"
#include "system/gpu.h"

using namespace item_shop_screen_test;
using namespace menu;

namespace {

void log_event(u32 tag, u32 value) {
  const u32 n = at<u32>(kLog);
  if (n < kLogCapacity) {
    at<u32>(kLog + 4 + 8 * n) = tag;
    at<u32>(kLog + 8 + 8 * n) = value;
  }
  at<u32>(kLog) = n + 1;
}

u8 next_action() {
  const u32 count = at<u32>(kScript), next = at<u32>(kScript + 4);
  if (next >= count || next >= kScriptCapacity) return kActionNone;
  at<u32>(kScript + 4) = next + 1;
  return at<u8>(kScriptActions + next);
}

}  // namespace

extern "C" {

void name_entry_read_input() {
  const u32 limit = at<u32>(kFrameLimitWord), n = at<u32>(kFramesRun) + 1;
  at<u32>(kFramesRun) = n;
  if (limit != 0 && n > limit) __builtin_trap();
  MenuState& s = state();
  s.input_event = next_action();
  log_event(kTagFrame, s.input_event);
  if (s.marker_block != 0 && flags().markers_shown != 0) {
    const MenuMarkers& m = folded<MenuMarkers>(s.marker_block);
    log_event(kTagMarks, static_cast<u32>(m.marker_shown[2] | m.marker_shown[3] << 1));
  }
}

void name_entry_view_update() {
  MenuState& s = state();
  switch (s.view_zoom) {
    case kStartZoomIn:
      s.view_zoom = kZoomingIn;
      break;
    case kStartZoomOut:
      s.view_zoom = kZoomingOut;
      break;
    default:
      s.view_zoom = kZoomStill;
      break;
  }
  gpu_build_rotation_matrix(address_of(&s.view_angles), address_of(&s.view_matrix));
  TransMatrix(address_of(&s.view_matrix), address_of(&s.view_offset));
  set_rotation(address_of(&s.view_matrix));
  qel_gte_SetTransMatrix(address_of(&s.view_matrix));
}

void name_entry_view_start_zoom_in() {
  state().view_zoom = kStartZoomIn;
  log_event(kTagZoomIn, 0);
}

void name_entry_play_sound(s32 sound) { log_event(kTagSound, static_cast<u32>(sound)); }

void boot_check_soft_reset() {}

void name_entry_draw_notice_labels() {
  if (flags().notice_shown == 0) return;
  for (u32 k = 0; k < 4; k++) {
    MenuLabel& l = folded<MenuLabel>(state().notice_labels[k]);
    if (l.projected == 0) continue;
    const u32 v = address_of(l.verts), q = address_of(&l.quads[l.buffer & 1]);
    s32 interpolation = 0;
    u32 flag = 0;
    RotTransPers4(v, v + 8, v + 16, v + 24, q + 8, q + 16, q + 24, q + 32,
                  address_of(&interpolation), address_of(&flag));
    AddPrim(ot_entry(kWidgetDepth), q);
  }
}

s32 VSync(s32) {
  log_event(kTagVsync, 0);
  return 0;
}

u32 text_get_weapon_name(u32 n) { return kNames + (n & 0xFF); }
u32 text_get_accessory_name(u32 n) { return kNames + (n & 0xFF); }
u32 text_get_item_name(u32 n) { return kNames + (n & 0xFF); }

}  // extern "C"
