// The camera's script commands on its four points: setting them from operands or an actor,
// copying and saving them, and computing angles and points from them into script variables.
// Script points are whole units, stored shifted left by 16.
#include "dispatch/routines.h"
#include "field/actors/actors.h"
#include "field/script/script.h"
#include "field/view/view.h"
#include "runtime/runtime.h"

using namespace field_view;
using field_script::advance;
using field_script::batch_limit;

namespace {

enum Point : u32 { kSavedTarget = 0, kPointA = 1, kSavedEye = 2, kPointB = 3 };

s32 fixed(s32 whole) { return static_cast<s32>(static_cast<u32>(whole) << 16); }

// Budget-free: the command does not count against the run's instruction budget.
void advance_free(u32 length) {
  batch_limit() += 1;
  advance(length);
}

// x at offset 1, z at 3 and y at 5, selected by the flags byte at 7.
void set_point(Point p) {
  const u32 flags = field_script::operand_byte(7);
  VECTOR& point = camera_point(p);
  point.vx = fixed(static_cast<s32>(field_event_read_selected_operand_80(1, flags)));
  point.vz = fixed(static_cast<s32>(field_event_read_selected_operand_40(3, flags)));
  point.vy = fixed(static_cast<s32>(field_event_read_selected_operand_20(5, flags)));
  advance_free(8);
}

// An empty party slot changes nothing.
void point_at_actor(Point p) {
  const s32 index = field_event_read_actor_index_or_leader();
  if (index != field::kNoActor) {
    const FieldActor& a = field_script::actor(index);
    VECTOR& point = camera_point(p);
    point.vx = a.position[0];
    point.vy = a.position[1];
    point.vz = a.position[2];
  }
  advance_free(2);
}

// Camera point k, or (0, 0, 0) for a number above 3.
VECTOR point_or_zero(u32 k) {
  if (k < FieldView::kPointCount) return camera_point(k);
  return {0, 0, 0, 0};
}

void write_whole(u32 offset, s32 fixed_value) {
  field_event_write_variable(field_event_read_u16(offset), fixed_value >> 16);
}

// The point at elevation e (degrees) and distance d from the centre, turned about it by a, into
// three variables in the order x, z, y.
void point_around(const VECTOR& centre, s32 turn, s32 elevation, s32 distance, u32 first) {
  const Elevation e = elevation_angle(elevation);
  const s32 scale = view().scripted_scale;
  VECTOR p = centre;
  p.vy = centre.vy + scale * static_cast<s16>((-distance * e.cos) >> 11) * 16;
  p.vz = centre.vz + scale * static_cast<s16>((distance * e.sin) >> 11) * 16;
  field_camera_rotate_point_about_center(address_of(&p), address_of(&centre),
                                         static_cast<s16>(turn));
  write_whole(first, p.vx);
  write_whole(first + 2, p.vz);
  write_whole(first + 4, p.vy);
}

}  // namespace

extern "C" {

void field_event_set_point_a() { set_point(kPointA); }
void field_event_set_point_b() { set_point(kPointB); }
void field_event_set_saved_eye() { set_point(kSavedEye); }
void field_event_set_saved_target() { set_point(kSavedTarget); }
void field_event_point_a_at_actor() { point_at_actor(kPointA); }
void field_event_point_b_at_actor() { point_at_actor(kPointB); }

// A destination above 3 writes nothing.
void field_event_copy_camera_point() {
  const u32 to = field_script::operand_byte(2);
  if (to < FieldView::kPointCount) {
    copy_position(camera_point(to), point_or_zero(field_script::operand_byte(1)));
  }
  advance_free(3);
}

void field_event_reset_camera_points() {
  FieldView& v = view();
  copy_position(v.saved_target, v.target_goal);
  copy_position(v.point_actor_a, v.target_goal);
  copy_position(v.saved_eye, v.eye_goal);
  copy_position(v.point_actor_b, v.eye_goal);
  advance_free(1);
}

void field_event_save_eye_goal() {
  copy_position(view().saved_eye, view().eye_goal);
  advance_free(1);
}

void field_event_save_target_goal() {
  copy_position(view().saved_target, view().target_goal);
  advance_free(1);
}

// Heading, elevation (degrees) and half the distance from point A toward point B.
void field_event_look_from_points() {
  FieldView& v = view();
  const VECTOR& a = v.point_actor_a;
  const VECTOR& b = v.point_actor_b;
  const s32 length =
      field_compute_vector_length((b.vx - a.vx) >> 16, (b.vy - a.vy) >> 16, (b.vz - a.vz) >> 16);
  v.scripted_scale = 4096;
  const s32 heading = ratan2(a.vz - b.vz, a.vx - b.vx);
  field_event_write_variable(field_event_read_u16(1), (3072 - heading) & 0xFFF);
  const s32 planar = field_compute_planar_length((b.vx - a.vx) >> 16, (b.vz - a.vz) >> 16);
  const s32 pitch = ratan2(planar, (a.vy - b.vy) >> 16);
  field_event_write_variable(field_event_read_u16(3), ((pitch * -45) >> 9) + 91);
  field_event_write_variable(field_event_read_u16(5), qel_mips_div(length, 2));
  advance_free(7);
}

void field_event_point_around() {
  const u32 flags = field_script::operand_byte(8);
  point_around(point_or_zero(field_script::operand_byte(1)),
               static_cast<s32>(field_event_read_selected_operand_80(2, flags)),
               static_cast<s32>(field_event_read_selected_operand_40(4, flags)),
               static_cast<s32>(field_event_read_selected_operand_20(6, flags)), 9);
  advance_free(15);
}

void field_event_point_at_angle() {
  const u32 flags = field_script::operand_byte(13);
  const VECTOR centre = {fixed(static_cast<s32>(field_event_read_selected_operand_80(1, flags))),
                         fixed(static_cast<s32>(field_event_read_selected_operand_20(5, flags))),
                         fixed(static_cast<s32>(field_event_read_selected_operand_40(3, flags))),
                         0};
  point_around(centre, static_cast<s32>(field_event_read_selected_operand_10(7, flags)),
               static_cast<s32>(field_event_read_selected_operand_08(9, flags)),
               static_cast<s32>(field_event_read_selected_operand_04(11, flags)), 14);
  advance_free(20);
}

}  // extern "C"
