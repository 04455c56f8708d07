// The name entry screen's routines that the shops share too: the pad read into one input code
// with its sound, the menu sound behind the sound switch, a name's code count, the name image,
// the label layers and the notice labels, the zoom of the view, and the screen's block.
#include "gte/gte.h"
#include "hooks/hooks.h"
#include "member_change/member_change.h"
#include "menu/screens/screens.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/pad.h"
#include "system/system.h"

namespace menu::screens {
namespace {

constexpr s32 kNoSound = 0;
constexpr u32 kNameCodes = 10;
constexpr u16 kNameEnd = 31;  // code 31 with a high byte of 0
constexpr s16 kNameImageUnits = 40;
constexpr s16 kNameImageX = 384, kNameImageY = 234;
constexpr s32 kNameRenderWidth = 36;
constexpr u32 kNameImageBytes = 2 * kNameImageUnits * kTextLineHeight;
constexpr u32 kExtraLabels = 6;
constexpr u32 kNoticeLabelsDrawn = 3;  // the fourth is rendered but never drawn

struct Event {
  u8 code;
  s32 sound;
};
constexpr u8 kNoMatch = 0xFF;

// The first bit of the table that the state holds decides; directions from the repeated word.
// The gear shop's table takes L1 before R1 from the repeated word and knows no Start, Select or
// L2.
Event match(u16 repeated, u16 pressed, PadCodes codes) {
  if (repeated & kPadRight) return {kActionRight, kSoundCursor};
  if (repeated & kPadDown) return {kActionDown, kSoundCursor};
  if (repeated & kPadLeft) return {kActionLeft, kSoundCursor};
  if (repeated & kPadUp) return {kActionUp, kSoundCursor};
  if (pressed & kPadCircle) return {kActionCircle, kNoSound};
  if (pressed & kPadCross) return {kActionCross, kSoundCancel};
  if (pressed & kPadFourthButton) return {kActionFourthButton, kNoSound};
  if (pressed & kPadTriangle) return {kActionTriangle, kNoSound};
  if (codes == PadCodes::kGearShop) {
    if (repeated & kPadL1) return {kActionL1, kNoSound};
    if (repeated & kPadR1) return {kActionR1, kNoSound};
    return {kNoMatch, kNoSound};
  }
  if (pressed & kPadL1) return {kActionL1, kNoSound};
  if (pressed & kPadR1) return {kActionR1, kNoSound};
  if (pressed & kPadStart) return {kActionStart, kNoSound};
  if (pressed & kPadSelect) {
    u8& select_toggle = state().heap_report_shown;
    select_toggle = select_toggle == 0 ? 1 : 0;
    return {kActionSelect, kNoSound};
  }
  if (pressed & kPadL2) {
    u8& l2_counter = state().heap_report_page;
    l2_counter = static_cast<u8>(l2_counter + 1);
    return {kActionNone, kNoSound};
  }
  return {kNoMatch, kNoSound};
}

// Time without a controller is not play time: the count is put back once one answers.
void wait_for_controller() {
  if (pad_get_controller_kind(0) != 0) return;
  sound_silence_voices();
  const s32 kept = at<s32>(pad::kVblankCount);
  while (pad_get_controller_kind(0) == 0) qel_loop_spin_settled();
  sound_restore_voices();
  at<s32>(pad::kVblankCount) = kept;
}

// States without a tested bit are dropped; the queue holds at most 16.
u8 read_code(PadCodes codes) {
  if (at<s32>(pad::kQueueOverflowed) != 0) {
    pad_clear_queue();
    return kActionNone;
  }
  while (pad_dequeue_state() != 0) {
    const Event e = match(at<u16>(pad::kPort0Repeated), at<u16>(pad::kPort0Pressed), codes);
    if (e.code != kNoMatch) {
      if (e.sound != kNoSound) name_entry_play_sound(e.sound);
      return e.code;
    }
    qel_loop_poll();
  }
  return kActionNone;
}

void project(MenuLabel& l) {
  s32 interpolation = 0;
  u32 flag = 0;
  const u32 v = address_of(l.verts), q = address_of(&l.quads[l.buffer]);
  RotTransPers4(v, v + 8, v + 16, v + 24, q + 8, q + 16, q + 24, q + 32, address_of(&interpolation),
                address_of(&flag));
}

void add_label(const MenuLabel& l) {
  AddPrim(ot_entry(kWidgetDepth), address_of(&l.quads[l.buffer]));
}

}  // namespace

u8 read_input_code(PadCodes codes) {
  wait_for_controller();
  return read_code(codes);
}

}  // namespace menu::screens

using namespace menu;
using namespace menu::screens;

extern "C" {

void name_entry_read_input() { state().input_event = read_input_code(PadCodes::kScreens); }

void name_entry_play_sound(s32 effect) {
  const MenuState& s = state();
  if (s.sounds_on == 0) return;
  const u32 bank = folded<u16>(s.effect_bank + kEffectBankNumber);
  sound_play_effect_on_last_channels(
      static_cast<s32>(bank << 16 | (static_cast<u32>(effect) & 0xFFFF)));
}

s32 name_entry_count_codes(u32 codes) {
  for (u32 k = 0; k < kNameCodes; k++) {
    if (folded<u16>(codes + 2 * k) == kNameEnd) return static_cast<s32>(k);
  }
  return static_cast<s32>(kNameCodes);
}

void name_entry_render_name(u32 text) {
  const u32 image = heap_alloc(kNameImageBytes, heap::kFirstFit);
  libc_memset(image, kNameImageBytes);
  window_render_text_line(text, image, kNameRenderWidth, 0);
  RECT rect = {kNameImageX, kNameImageY, kNameImageUnits, kTextLineHeight};
  LoadImage(address_of(&rect), image);
  _sync();
  heap_free(image);
}

void name_entry_draw_label_layers() {
  MenuState& s = state();
  member_change_draw_command_labels();
  member_change_draw_list_labels();
  member_change_draw_row_labels();
  const MenuFlagBlock& f = flags();
  for (u32 j = 0; j < kExtraLabels; j++) {
    if (f.extra_labels_shown[j] != 0) add_label(s.extra_labels[j]);
    qel_loop_poll();
  }
  name_entry_draw_notice_labels();
}

void name_entry_draw_notice_labels() {
  if (flags().notice_shown == 0) return;
  const MenuState& s = state();
  for (u32 k = 0; k < kNoticeLabelsDrawn; k++) {
    MenuLabel& l = folded<MenuLabel>(s.notice_labels[k]);
    if (l.projected != 0) project(l);
    add_label(l);
    qel_loop_poll();
  }
}

void name_entry_view_start_zoom_in() {
  state().view_zoom = kStartZoomIn;
  name_entry_play_sound(kSoundZoomIn);
}

void name_entry_view_update() {
  MenuState& s = state();
  menu_view_step_zoom();  // the menu's own zoom, one body for both
  gpu_build_rotation_matrix(address_of(&s.view_angles), address_of(&s.view_matrix));
  TransMatrix(address_of(&s.view_matrix), address_of(&s.view_offset));
  set_rotation(address_of(&s.view_matrix));
  qel_gte_SetTransMatrix(address_of(&s.view_matrix));
}

void name_entry_alloc_or_free_name_entry_block(s32 allocate) {
  MenuState& s = state();
  if (allocate != 0) {
    s.name_entry_block = alloc_zeroed(sizeof(NameEntryBlock));
  } else {
    heap_free(s.name_entry_block);
  }
}

}  // extern "C"
