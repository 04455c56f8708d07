// The actors' facing and rotation commands: facing a direction of one of the three direction
// tables (optionally relative to the view), another actor or a party member, turning by
// octants, the heading lock and turn step, the model's rotation angles and the terrain angle.
#include "dispatch/routines.h"
#include "field/actors/actors.h"
#include "field/global_addresses.h"
#include "field/party/party.h"
#include "field/script/script.h"
#include "field/view/view.h"
#include "system/geometry.h"

using field_script::advance;
using field_script::current;
using field_script::current_index;
using field_script::operand_byte;

namespace {

// The direction tables (s16[8] each, field-overlay data; the first is
// field_party::kDirectionTable). Indices are taken modulo 8.
constexpr u32 kDirectionTable2 = game_globals::field_direction_table2;
constexpr u32 kDirectionTable3 = game_globals::field_direction_table3;
constexpr u32 kDirections = 8;
constexpr u16 kFacingOnly = 0x8000;
constexpr u32 kFlagHeadingLocked = 0x8000;

s32 direction(u32 table, s32 k) {
  return at<s16>(table + 2 * (static_cast<u32>(k) & (kDirections - 1)));
}
s32 relative_to_view(s32 angle) { return (angle - field::view().angle) & 0xFFF; }
bool set_up_run() { return field_script::runs_per_frame() == 0; }

// The actor faces the angle: heading and goal ask for no movement; during the set-up run the
// facing follows at once when `turn_now` allows.
void face(FieldActor& a, s32 angle, bool turn_now) {
  const s16 h = static_cast<s16>(angle | kFacingOnly);
  if (turn_now && set_up_run()) a.facing = h;
  a.heading = h;
  a.heading_goal = h;
}

void face_and_advance(s32 angle, u32 length) {
  face(current(), angle, true);
  advance(length);
}

// The angle from actor f toward actor g, from their full positions.
s32 angle_toward(const FieldActor& f, const FieldActor& g) {
  return -ratan2(g.position[2] - f.position[2], g.position[0] - f.position[0]);
}

s32 facing_octant(const FieldActor& a) {
  const u32 g = static_cast<u16>(a.heading_goal);
  return static_cast<s32>(((g + 256) >> 9) + 2) & 7;
}

void turn_by_octants(s32 sign) {
  const s32 n = field_event_read_imm_or_var(1);
  field_event_face_angle(
      direction(field_party::kDirectionTable, facing_octant(current()) + sign * n));
}

s16& rotation_angle(FieldDescriptor& d, u32 axis) {
  return axis == 0 ? d.rotation.vx : axis == 1 ? d.rotation.vy : d.rotation.vz;
}

// Adds `amount` to one rotation angle of the running actor's model and rebuilds its matrix.
void rotate_self(u32 axis, s32 sign) {
  const s32 amount = field_event_read_imm_or_var(1);
  s16& angle = rotation_angle(field_script::descriptor(current_index()), axis);
  angle = static_cast<s16>(angle + sign * amount);
  field_descriptor_rebuild_matrix(current_index());
  advance(3);
}

}  // namespace

extern "C" {

void field_event_face_angle(s32 angle) { face_and_advance(angle, 3); }

void field_event_actor_face_angle(s32 angle) {
  const s32 i = field_event_read_actor_index(1);
  if (i != field::kNoActor) face(field_script::actor(i), angle, true);
  advance(4);
}

s32 field_event_get_facing_octant() { return facing_octant(current()); }

void field_event_face_direction() {
  field_event_face_angle(direction(field_party::kDirectionTable, field_event_read_imm_or_var(1)));
}

void field_event_face_view_direction() {
  field_event_face_angle(
      relative_to_view(direction(field_party::kDirectionTable, field_event_read_imm_or_var(1))));
}

void field_event_face_direction_table3() {
  face_and_advance(direction(kDirectionTable3, operand_byte(1)), 2);
}

void field_event_face_view_direction_table2() {
  face_and_advance(relative_to_view(direction(kDirectionTable2, operand_byte(1))), 2);
}

void field_event_actor_face_direction() {
  field_event_actor_face_angle(
      direction(field_party::kDirectionTable, field_event_read_imm_or_var(2)));
}

void field_event_actor_face_view_direction() {
  field_event_actor_face_angle(
      relative_to_view(direction(field_party::kDirectionTable, field_event_read_imm_or_var(2))));
}

void field_event_turn_clockwise() { turn_by_octants(1); }
void field_event_turn_counterclockwise() { turn_by_octants(-1); }

void field_event_face_actor() {
  const s32 i = field_event_read_actor_index(1);
  if (i != field::kNoActor) {
    FieldActor& self = current();
    face(self, angle_toward(self, field_script::actor(i)), false);
  }
  advance(2);
}

void field_event_actor_face_actor() {
  const s32 i = field_event_read_actor_index(1);
  const s32 j = field_event_read_actor_index(2);
  if (i != field::kNoActor && j != field::kNoActor) {
    FieldActor& f = field_script::actor(i);
    face(f, angle_toward(f, field_script::actor(j)), true);
  }
  advance(3);
}

void field_event_face_party_member() {
  const s32 n = at<s32>(field::kModePartyActors + 4 * (operand_byte(1) % field::kPartySlots));
  if (n != field::kNoActor) {
    FieldActor& self = current();
    face(self, angle_toward(self, field_script::actor(n)), false);
  }
  advance(2);
}

void field_event_heading_lock() {
  FieldActor& a = current();
  switch (operand_byte(1)) {
    case 0:
      a.flags &= ~kFlagHeadingLocked;
      if (a.layer_flags & FieldActor::kLayerOwnVelocity) {
        Sprite& s = field_actors::sprite_of(field_script::descriptor(current_index()));
        s.speed = 0;
        s.speed_z = 0;
        s.speed_x = 0;
        a.layer_flags &= ~FieldActor::kLayerOwnVelocity;
      }
      break;
    case 1:
      a.flags |= kFlagHeadingLocked;
      a.locked_heading = static_cast<u16>(a.heading_goal);
      break;
    case 2:
      a.layer_flags |= FieldActor::kLayerOwnVelocity;
      break;
    default:
      break;
  }
  advance(2);
}

void field_event_set_turn_step() {
  current().turn_step = static_cast<s16>(field_event_read_imm_or_var(1));
  advance(3);
}

// Modes 0 to 5 add to or subtract from x, y or z; any mode rebuilds the matrix.
void field_event_rotate_actor() {
  const u8 mode = operand_byte(1);
  const s32 i = field_event_read_actor_index(2);
  const s32 amount = field_event_read_imm_or_var(3);
  if (i != field::kNoActor) {
    if (mode < 6) {
      s16& angle = rotation_angle(field_script::descriptor(i), mode >> 1);
      angle = static_cast<s16>(angle + ((mode & 1) ? -amount : amount));
    }
    field_descriptor_rebuild_matrix(i);
  }
  advance(5);
}

void field_event_rotate_x_add() { rotate_self(0, 1); }
void field_event_rotate_x_sub() { rotate_self(0, -1); }
void field_event_rotate_y_add() { rotate_self(1, 1); }
void field_event_rotate_y_sub() { rotate_self(1, -1); }
void field_event_rotate_z_add() { rotate_self(2, 1); }
void field_event_rotate_z_sub() { rotate_self(2, -1); }

void field_event_set_rotation() {
  const s32 v = field_event_read_imm_or_var(1);
  const u8 axis = operand_byte(3);
  if (axis < 3)
    rotation_angle(field_script::descriptor(current_index()), axis) = static_cast<s16>(v);
  field_descriptor_rebuild_matrix(current_index());
  advance(4);
}

void field_event_set_terrain_angle() {
  field::work().terrain_angle = static_cast<s16>(field_event_read_imm_or_var(1));
  advance(3);
}

}  // extern "C"
