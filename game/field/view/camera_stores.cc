// The camera's script commands that read it into variables, shake it, turn it by octants and
// wait on it. Positions go to variables as their whole parts, in the order x, z, y. A command
// that waits yields with pc on itself, to run again next frame.
#include "dispatch/routines.h"
#include "field/script/script.h"
#include "field/view/view.h"
#include "runtime/runtime.h"

using namespace field_view;
using field_script::advance;
using field_script::batch_limit;
using field_script::operand_byte;
using field_script::yield_requested;

namespace {

void store(u32 offset, s32 value) {
  field_event_write_variable(field_event_read_u16(offset), value);
}

// x, z and y of a position into the variables named at first, first + 2 and first + 4.
void store_position(const VECTOR& p, u32 first) {
  store(first, p.vx >> 16);
  store(first + 2, p.vz >> 16);
  store(first + 4, p.vy >> 16);
}

void store_free(const VECTOR& p) {
  store_position(p, 1);
  batch_limit() += 1;
  advance(7);
}

// The step a frame that takes a shake's amplitude to `target` (whole units) in `frames` frames.
s32 per_frame_step(s32 target, s32 amplitude, s32 frames) {
  return qel_mips_div(static_cast<s32>(static_cast<u32>(target) << 16) - amplitude, frames);
}

}  // namespace

extern "C" {

void field_event_store_camera_eye() { store_free(view().eye); }
void field_event_store_camera_target() { store_free(view().target); }
void field_event_store_eye_goal() { store_free(view().eye_goal); }
void field_event_store_target_goal() { store_free(view().target_goal); }

// A point number above 3 stores zeros.
void field_event_store_camera_point() {
  const u32 k = operand_byte(1);
  const VECTOR zero = {0, 0, 0, 0};
  store_position(k < FieldView::kPointCount ? camera_point(k) : zero, 2);
  batch_limit() += 1;
  advance(8);
}

void field_event_store_scripted_camera() {
  const FieldView& v = view();
  store(1, v.scripted_heading);
  store(3, v.scripted_elevation);
  store(5, v.scripted_zoom);
  batch_limit() += 1;
  advance(7);
}

void field_event_store_projection() {
  store(1, view().projection);
  advance(3);
}

void field_event_store_camera_octant() {
  store(1, field_camera_get_octant());
  advance(3);
}

// Axis 0 takes its target from the operand at 1, axis 1 from 5 and axis 2 from 3. Targets of 0
// let the shake die away over two more frames and then stop it.
void field_event_shake_camera() {
  FieldView& v = view();
  const s32 a = field_event_read_imm_or_var(1), c = field_event_read_imm_or_var(3);
  const s32 d = field_event_read_imm_or_var(5);
  s32 frames = field_event_read_imm_or_var(7);
  if (frames == 0) frames = 1;
  v.shake = 1;
  v.shake_time = static_cast<s16>(frames);
  v.shake_step[0] = per_frame_step(a, v.shake_amplitude[0], frames);
  v.shake_step[1] = per_frame_step(d, v.shake_amplitude[1], frames);
  v.shake_step[2] = per_frame_step(c, v.shake_amplitude[2], frames);
  if (a == 0 && c == 0 && d == 0) {
    v.shake_time = static_cast<s16>(frames + 2);
    v.shake_stop = 1;
  } else {
    v.shake_stop = 0;
  }
  advance(9);
}

// In the set-up run the camera faces the octant at once. The octant is taken modulo 8: the turn
// table holds eight rows of eight.
void field_event_turn_camera_octant() {
  FieldView& v = view();
  const s32 octant = field_event_read_imm_or_var(1);
  yield_requested() = 1;
  if (field_script::runs_per_frame() == 0) {
    const s32 heading = octant_heading(octant);
    v.heading_angles.vy = static_cast<s16>(heading);
    v.heading = static_cast<u32>(heading);
  } else if (v.heading_steps != 0) {
    return;
  } else {
    field_camera_turn_to_octant(octant & 7, field_event_read_imm_or_var(3));
  }
  advance(5);
}

void field_event_turn_camera_step() {
  yield_requested() = 1;
  if (view().heading_steps != 0) return;
  field_camera_turn_one_octant(0, static_cast<u32>(field_event_read_imm_or_var(1)));
  advance(3);
}

void field_event_unclamp_camera_eye() {
  view().flags |= FieldView::kEyeClampOff;
  advance(1);
}

// Only the flags' low byte can be waited on.
void field_event_wait_camera_flags() {
  if ((operand_byte(1) & view().flags & 0xFF) != 0) {
    yield_requested() = 1;
    return;
  }
  advance(2);
}

// Bit 0 waits for the target's move, bit 1 for the eye's.
void field_event_wait_camera_move() {
  const FieldView& v = view();
  const s32 which = field_event_read_imm_or_var(1);
  const s32 busy = (v.target_steps != 0 ? 1 : 0) + (v.eye_steps != 0 ? 2 : 0);
  yield_requested() = 1;
  if ((which & busy) == 0) advance(3);
}

}  // extern "C"
