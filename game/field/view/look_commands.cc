// The script commands that set the screen's look: the coloured fade of channel 1 and the plain
// fade in and out of channel 0, the clear colour, the clip, fog and the depth-cue switch, the
// saved video-memory column, and the drift of the screen pieces.
#include "dispatch/routines.h"
#include "field/draw.h"
#include "field/map_load.h"
#include "field/script/script.h"
#include "field/view/screen.h"
#include "runtime/runtime.h"

using field_script::advance;
using field_script::operand_byte;

namespace {

constexpr u32 kColouredChannel = 1;
constexpr u8 kDriftSet = 0x80;
constexpr s32 kDriftModeBias = 128;

s32 value(u32 offset) { return field_event_read_imm_or_var(offset); }
u8 low_byte(u32 offset) { return static_cast<u8>(value(offset)); }

}  // namespace

extern "C" {

// A frame count of 0 is kept: the division gives its zero-divisor result.
void field_event_fade() {
  FadeChannel& f = field::fade_channel(kColouredChannel);
  const s32 frames = value(9);
  for (u32 k = 0; k < 3; ++k) {
    const s32 colour = value(3 + 2 * k);
    f.step[k] = qel_mips_div(colour * 256 - f.level[k], frames);
  }
  f.steps = static_cast<s16>(frames);
  f.active = 1;
  f.abr = static_cast<u16>(value(1));
  advance(11);
}

void field_event_fade_in() {
  field_fade_init_channel(0);
  field_fade_in(value(1));
  advance(3);
}

void field_event_fade_out() {
  field_fade_out(value(1));
  advance(3);
}

void field_event_set_clear_color() {
  u8* c = field::work().clear_color;
  for (u32 k = 0; k < 3; ++k) c[k] = low_byte(1 + 2 * k);
  advance(7);
}

void field_event_set_clip() {
  field_draw_set_clip_areas(static_cast<s16>(value(1)), static_cast<s16>(value(3)),
                            static_cast<s16>(value(5)), static_cast<s16>(value(7)));
  advance(9);
}

void field_event_set_fog() {
  FieldWork& w = field::work();
  for (u32 k = 0; k < 3; ++k) {
    w.fog_color[k] = low_byte(1 + 2 * k);
    w.far_color[k] = low_byte(7 + 2 * k);
  }
  w.fog_range[0] = static_cast<s16>(value(13));
  w.fog_range[1] = static_cast<s16>(value(15));
  w.sprite_gate = 1;
  field_instance_refresh_bounds_modes();
  advance(17);
}

void field_event_set_depth_cue_off() {
  field::work().depth_cue_off = operand_byte(1);
  advance(2);
}

void field_event_save_vram_column() {
  if (operand_byte(1) == 0) {
    field_vram_column_save();
  } else {
    field_vram_column_restore();
  }
  advance(2);
}

void field_event_set_piece_drift() {
  const u32 flags = operand_byte(7);
  FieldWork& w = field::work();
  w.piece_drift[0] = static_cast<s16>(field_event_read_selected_operand_80(1, flags));
  w.piece_drift[1] = static_cast<s16>(field_event_read_selected_operand_40(3, flags));
  w.piece_drift[2] = static_cast<s16>(field_event_read_selected_operand_20(5, flags));
  w.piece_drift_mode |= kDriftSet;
  advance(8);
}

void field_event_set_piece_drift_mode() {
  field::work().piece_drift_mode = static_cast<u8>(value(1) - kDriftModeBias);
  advance(3);
}

}  // extern "C"
