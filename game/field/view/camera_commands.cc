// The camera's script commands that steer it: the scripted camera on and off, its elevation,
// heading and zoom, the scripted target and eye moves, the distance, elevation and projection
// blends, the view set at once, saved and restored, the chase divisors, the orbit, the turn
// masks, the follow rectangle and actor, and the hold and clamp bits. A command that stays runs
// again at the machine's next step; in a set-up run it goes on instead.
#include "dispatch/routines.h"
#include "field/actors/actors.h"
#include "field/script/script.h"
#include "field/view/view.h"
#include "runtime/runtime.h"
#include "system/geometry.h"

using namespace field_view;
using field_script::advance;
using field_script::batch_limit;
using field_script::operand_byte;

namespace {

constexpr s32 kScriptedDivisor = 12;
constexpr s32 kRestoreFrames = 32;
constexpr s16 kUnitScale = 4096;

void advance_free(u32 length) {
  batch_limit() += 1;
  advance(length);
}

// Stays while `waiting`, except in a set-up run, which goes on past the command.
bool stays(bool waiting, u32 length) {
  if (!waiting) return false;
  if (field_script::runs_per_frame() == 0) advance(length);
  return true;
}

void copy_view_to_scripted(FieldView& v) {
  v.scripted_scale = kUnitScale;
  v.scripted_heading = v.heading_angles.vy;
  v.scripted_elevation = static_cast<s16>(v.elevation);
  v.scripted_zoom = (v.projection * v.distance) >> 12;
}

// W1 with B3 set stores the word; with B3 clear the value goes to the variable W1 names.
template <class T>
void set_or_store(T& field) {
  const u16 word = field_event_read_u16(1);
  if (operand_byte(3) != 0) {
    field = static_cast<T>(word);
  } else {
    field_event_write_variable(word, field);
  }
  advance_free(4);
}

// The moves: by frames over the full 16.16 difference, or by speed (whole units a frame) over
// the whole difference.
struct Move {
  VECTOR& from;
  const VECTOR& to;
  u32 position;  // three s32: the scripted point
  u32 step;      // three s32
  s16& steps;
  s32& divisor;
  u16 bit;
  VECTOR& live;
};

void move_by_frames(const Move& m, s32 n) {
  if (n == 0) {
    n = 1;
    m.divisor = 1;
  }
  m.steps = static_cast<s16>(n);
  at<s32>(m.step) = qel_mips_div(m.to.vx - m.from.vx, n);
  at<s32>(m.step + 4) = qel_mips_div(m.to.vy - m.from.vy, n);
  at<s32>(m.step + 8) = qel_mips_div(m.to.vz - m.from.vz, n);
}

void move_by_speed(const Move& m, s32 speed) {
  VECTOR d = {(m.from.vx >> 16) - (m.to.vx >> 16), (m.from.vy >> 16) - (m.to.vy >> 16),
              (m.from.vz >> 16) - (m.to.vz >> 16), 0};
  VECTOR u;
  VectorNormal(address_of(&d), address_of(&u));
  const s32 per_frame = -16 * speed;
  at<s32>(m.step) = u.vx * per_frame;
  at<s32>(m.step + 4) = u.vy * per_frame;
  at<s32>(m.step + 8) = u.vz * per_frame;
  m.steps = static_cast<s16>(qel_mips_div(field_compute_vector_length(d.vx, d.vy, d.vz), speed));
}

void start_move(const Move& m, bool by_speed, s32 amount, bool cut) {
  if (by_speed) {
    move_by_speed(m, amount);
  } else {
    move_by_frames(m, amount);
  }
  at<s32>(m.position) = m.from.vx;
  at<s32>(m.position + 4) = m.from.vy;
  at<s32>(m.position + 8) = m.from.vz;
  view().scripted |= m.bit;
  if (cut) copy_position(m.live, m.from);
}

void set_blocks(u32 which) {
  view().heading_blocks[which] = static_cast<u8>(field_event_read_imm_or_var(1));
  advance(3);
}

void set_flags(u32 keep, u32 add) {
  view().flags = (view().flags & keep) | add;
  advance(1);
}

}  // namespace

extern "C" {

void field_event_scripted_camera_on() {
  FieldView& v = view();
  v.mode = FieldView::kScripted;
  v.target_a = v.target_b = kScriptedDivisor;
  v.flags |= FieldView::kHold;
  copy_view_to_scripted(v);
  batch_limit() += 4;
  advance(1);
}

// Off with frames blends back (mode 2); off with 0 frames cuts and goes on 6 bytes, its length
// counted twice; while the camera still returns it stays.
void field_event_scripted_camera_off() {
  FieldView& v = view();
  if (stays(v.mode >= FieldView::kReturning, 3)) return;
  if (v.mode == FieldView::kScripted) {
    const s32 frames = field_event_read_imm_or_var(1);
    if (frames != 0) {
      v.mode = FieldView::kReturning;
      v.target_a = v.target_b = frames;
    } else {
      v.mode = FieldView::kFollow;
      v.flags &= 0x7FFF;
      work().camera_counter = kCutFrames;
      advance(3);
    }
  } else {
    v.flags &= 0x7FFF;
  }
  advance(3);
}

void field_event_copy_camera_to_scripted() {
  copy_view_to_scripted(view());
  advance(1);
}

void field_event_scripted_elevation() { set_or_store(view().scripted_elevation); }
void field_event_scripted_heading() { set_or_store(view().scripted_heading); }
void field_event_scripted_zoom() { set_or_store(view().scripted_zoom); }

void field_event_move_camera() {
  FieldView& v = view();
  const u32 code = operand_byte(1);
  const s32 amount = field_event_read_imm_or_var(2);
  const bool cut = (code & 0x80) != 0;
  const Move target = {
      v.saved_target, v.point_actor_a, address_of(&v.scripted_target), address_of(&v.target_step),
      v.target_steps, v.target_a,      FieldView::kScriptedTarget,     v.target};
  const Move eye = {
      v.saved_eye, v.point_actor_b, address_of(v.scripted_eye), address_of(v.eye_step),
      v.eye_steps, v.target_b,      FieldView::kScriptedEye,    v.eye};
  switch (code & 0x0F) {
    case 0:
      start_move(target, false, amount, cut);
      break;
    case 1:
      start_move(eye, false, amount, cut);
      break;
    case 2:
      start_move(target, true, amount, cut);
      break;
    case 3:
      start_move(eye, true, amount, cut);
      break;
    default:
      break;
  }
  advance(4);
}

// The distance is read unsigned; 0 frames blends in one with two cut frames added.
void field_event_blend_camera_distance() {
  FieldView& v = view();
  const s32 target = field_event_read_imm_or_var(1);
  const s32 frames = operand_byte(3);
  const s32 distance = static_cast<u16>(v.distance);
  if (frames == 0) {
    v.steps = 1;
    work().camera_counter += kCutFrames;
  } else {
    v.steps = static_cast<s16>(frames);
  }
  v.step = qel_mips_div(static_cast<s32>(static_cast<u32>(target - distance) << 16), v.steps);
  v.start = static_cast<s32>(static_cast<u32>(distance) << 16);
  v.flags |= FieldView::kDistanceBlend;
  advance(4);
}

// The byte at 3 is both the flags of the target and, below bit 7, the frames.
void field_event_blend_camera_elevation() {
  const u32 flags = operand_byte(3);
  const u32 target = field_event_read_selected_operand_80(1, flags);
  field_camera_blend_elevation(static_cast<u16>(target), static_cast<s32>(flags & 0x7F));
  advance(4);
}

void field_event_blend_camera_projection() {
  const s32 target = field_event_read_imm_or_var(1);
  field_camera_blend_projection(target, field_event_read_imm_or_var(3));
  advance(5);
}

void field_event_set_camera_view() {
  FieldView& v = view();
  v.elevation = static_cast<u16>(field_event_read_imm_or_var(3));
  const u32 h = static_cast<u8>(((field_event_read_imm_or_var(1) & 7) * 2) ^ 8);
  v.heading = h * 256;
  v.heading_angles.vy = static_cast<s16>(h << 8);
  v.heading_high = static_cast<s32>(h << 24);
  v.projection = field_event_read_imm_or_var(5);
  SetGeomScreen(v.projection);
  advance(7);
}

void field_event_set_camera_heading() {
  const s32 heading = static_cast<s32>(field_event_read_selected_operand_80(1, operand_byte(3)));
  view().heading_angles.vy = static_cast<s16>(heading);
  view().heading = static_cast<u32>(static_cast<s32>(static_cast<s16>(heading)));
  advance(4);
}

void field_event_save_camera_view() {
  FieldView& v = view();
  if (stays(v.heading_steps != 0, 1)) return;
  v.saved_view.octant = static_cast<s16>(field_camera_get_octant());
  v.saved_view.projection = v.projection;
  v.saved_view.elevation = static_cast<s16>(v.elevation);
  advance(1);
}

void field_event_restore_camera_view() {
  FieldView& v = view();
  if (stays(v.heading_steps != 0, 1)) return;
  field_camera_turn_to_octant(v.saved_view.octant & 7, kRestoreFrames);
  field_camera_blend_projection(v.saved_view.projection, kRestoreFrames);
  field_camera_blend_elevation(static_cast<u16>(v.saved_view.elevation), kRestoreFrames);
  advance(1);
}

void field_event_set_camera_blend_frames() {
  FieldView& v = view();
  const s32 target = field_event_read_imm_or_var(1), eye = field_event_read_imm_or_var(3);
  v.target_a = target != 0 ? target : 1;
  v.target_b = eye != 0 ? eye : 1;
  advance_free(5);
}

// vx at 1, vz at 3, vy at 5, selected by the flags byte at 7.
void field_event_set_orbit_angles() {
  const u32 flags = operand_byte(7);
  SVECTOR& a = view().orbit_angles;
  a.vx = static_cast<s16>(field_event_read_selected_operand_80(1, flags));
  a.vz = static_cast<s16>(field_event_read_selected_operand_40(3, flags));
  a.vy = static_cast<s16>(field_event_read_selected_operand_20(5, flags));
  advance(8);
}

void field_event_set_camera_heading_mask0() { set_blocks(0); }
void field_event_set_camera_heading_mask1() { set_blocks(1); }

// The z extent is stored negated: z runs from b1 + b3 up to b1.
void field_event_set_camera_bounds() {
  s16* b = view().bounds;
  b[0] = field_event_read_s16(1);
  b[1] = field_event_read_s16(3);
  b[2] = field_event_read_s16(5);
  b[3] = static_cast<s16>(-field_event_read_s16(7));
  advance(9);
}

void field_event_set_camera_height_follow() {
  work().camera_floor_fixed = operand_byte(1);
  advance(2);
}

// An empty party slot changes nothing.
void field_event_set_camera_actor() {
  const s32 index = field_event_read_actor_index(1);
  if (index != field::kNoActor) work().camera_actor = static_cast<u16>(index);
  advance(2);
}

void field_event_set_offset_scale() {
  work().scale = static_cast<s16>(field_event_read_imm_or_var(1));
  advance(3);
}

void field_event_hold_camera() { set_flags(0xFFFFFFFF, FieldView::kHold); }
void field_event_release_camera_hold() { set_flags(0x7FFF, 0); }
void field_event_clamp_camera_eye() { set_flags(0xBFFF, 0); }

}  // extern "C"
