// The menu screens test module's doubles: the two screens' programs' routines as far as the main
// routines see them (frames that take their action codes from the script, flip the buffer index,
// open panels after the script's number of frames and, for the name entry, zoom the view; blocks
// allocated as the real ones are; everything else logged). The disc, sound and translation calls
// are menu_screens_file_doubles.cc's.
#include "menu/screens/screens.h"
#include "menu_screens_entries.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "system/clib.h"
#include "tests/shared/module/call_log_append.h"

using namespace menu_screens_test;
using namespace menu;

namespace {

void log_call(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0) {
  const u32 words[kLogWords] = {tag, a, b, c};
  append_call(kLog, kLogCapacity, words);
}

// Frames left until a panel has opened, plus one (0: none opening).
u32 opening[kPanelSlots];

void step_panels() {
  for (u32 p = 0; p < kPanelSlots; p++) {
    if (opening[p] == 0) continue;
    if (--opening[p] == 0) folded<MenuPanelGrow>(state().panel_grow_records[p]).done = 1;
  }
}

// Actions are taken only once the input loop has put up its markers.
u8 next_action() {
  if (flags().markers_shown == 0) return kActionNone;
  const u32 count = at<u32>(kScript), next = at<u32>(kScript + 4);
  if (next >= count || next >= kScriptCapacity) return kActionNone;
  at<u32>(kScript + 4) = next + 1;
  return at<u8>(kScriptActions + next);
}

void frame() {
  const u32 n = at<u32>(kScript + 8) + 1;
  at<u32>(kScript + 8) = n;
  if (n > kFrameLimit) __builtin_trap();
  MenuState& s = state();
  s.buffer_index = 1 - s.buffer_index;
  step_panels();
  s.input_event = next_action();
}

void log_frame() {
  const MenuState& s = state();
  log_call(kTagFrame, s.input_event, static_cast<u32>(s.buffer_index),
           static_cast<u32>(s.view_offset.vz));
}

// The view's zoom: in from 2048 to 512, out from 512 towards 3584.
void zoom_view() {
  MenuState& s = state();
  switch (s.view_zoom) {
    case kStartZoomIn:
      s.view_offset.vz = 2048;
      s.view_zoom = kZoomingIn;
      break;
    case kZoomingIn:
      s.view_angles.vx = static_cast<s16>(s.view_angles.vx + 124);
      s.view_offset.vz -= 48;
      if (s.view_offset.vz <= 511) {
        s.view_offset.vz = 512;
        s.view_zoom = kZoomStill;
      }
      break;
    case kStartZoomOut:
      s.view_offset.vz = 512;
      s.view_zoom = kZoomingOut;
      break;
    case kZoomingOut:
      s.view_angles.vy = static_cast<s16>(s.view_angles.vy - 96);
      s.view_offset.vz += 64;
      if (s.view_offset.vz >= 3584) s.view_zoom = kZoomStill;
      break;
    default:
      break;
  }
}

u32 alloc_block(u32 size) { return alloc_zeroed(size); }

}  // namespace

extern "C" {

void member_change_run_frame() {
  frame();
  log_frame();
}

void name_entry_run_frame() {
  frame();
  zoom_view();
  log_frame();
}

void member_change_alloc_or_free_status_panels(s32 allocate) {
  MenuState& s = state();
  for (u32 k = 0; k < 9; k++) {
    u32& panel = k < 6 ? s.reserve_status_panels[k] : s.target_panels[k - 6];
    if (allocate != 0) {
      panel = alloc_block(menu::screens::kStatusPanelBytes);
    } else {
      heap_free(panel);
    }
  }
}

void name_entry_alloc_or_free_name_entry_block(s32 allocate) {
  MenuState& s = state();
  if (allocate != 0) {
    s.name_entry_block = alloc_block(sizeof(menu::screens::NameEntryBlock));
  } else {
    heap_free(s.name_entry_block);
  }
}

s32 member_change_test_bit(s32 mask, s32 index) {
  if (index < 0 || index >= 16) return 0;
  return mask & folded<u16>(kMemberChangeBitMasks + 2 * static_cast<u32>(index));
}

// The labels get widths of their own so that their layouts can be told apart.
void member_change_label_render_pairs(u32 labels, u32 ids) {
  log_call(kTagLabelPairs, labels, ids);
  for (u32 k = 0; k < 4; k++) folded<MenuLabel>(labels + sizeof(MenuLabel) * k).width = 20 + 4 * k;
}

void member_change_name_image_render(s32 first, s32 place) {
  log_call(kTagNameImage, static_cast<u32>(first), static_cast<u32>(place));
}

void member_change_panel_open(s32 panel, s32 x, s32 y, s32 width, s32 height, s32 flag) {
  MenuState& s = state();
  const u32 p = static_cast<u32>(panel);
  log_call(kTagPanelOpen, p, static_cast<u32>(x), static_cast<u32>(y));
  log_call(kTagPanelSize, static_cast<u32>(width), static_cast<u32>(height),
           static_cast<u32>(flag));
  s.panel_blocks[p] = alloc_block(sizeof(MenuPanel));
  s.panel_grow_records[p] = alloc_block(sizeof(MenuPanelGrow));
  flags().panel_shown[p] = 0;
  flags().panel_growing[p] = 0;
  opening[p] = at<u32>(kScript + 12) + 1;
}

void member_change_status_panel_build(u32 panel, s32 character, s32 row, u32 x_table, u32 y_table,
                                      s32 spacing) {
  log_call(kTagStatusPanel, panel, static_cast<u32>(character), static_cast<u32>(row));
  log_call(kTagStatusPlace, x_table, y_table, static_cast<u32>(spacing));
  folded<menu::screens::MemberChangeStatusPanel>(panel).shown = 1;
}

void member_change_marker_place(s32 side, s32 row, s32 kind) {
  log_call(kTagMarker, static_cast<u32>(side), static_cast<u32>(row), static_cast<u32>(kind));
  folded<MenuMarkers>(state().marker_block).marker_shown[kind & 3] = 1;
  flags().markers_shown = 1;
}

void member_change_play_sound(s32 sound) {
  log_call(kTagSound, static_cast<u32>(sound), 1, state().effect_bank);
}

void name_entry_play_sound(s32 sound) {
  if (state().sounds_on != 0) log_call(kTagSound, static_cast<u32>(sound), 2, state().effect_bank);
}

void member_change_label_init_quads(u32 label, s32 index, s32, s32 mode) {
  log_call(kTagLabelInitQuads, label, static_cast<u32>(index), static_cast<u32>(mode));
}

void name_entry_render_name(u32 text) {
  log_call(kTagRenderName, at<u32>(text), at<u32>(text + 4), at<u32>(text + 8));
}

void name_entry_view_start_zoom_in() {
  log_call(kTagZoomIn);
  state().view_zoom = kStartZoomIn;
  name_entry_play_sound(kSoundZoomIn);
}

s32 name_entry_count_codes(u32 codes) {
  for (u32 k = 0; k < 10; k++) {
    if (folded<u16>(codes + 2 * k) == menu::screens::kCodeEnd) return static_cast<s32>(k);
  }
  return 10;
}

}  // extern "C"
