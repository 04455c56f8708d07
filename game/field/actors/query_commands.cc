// The actors' queries and stores: the near, attribute and layer branches, the stores of
// distances, facings, flag words, positions and walk-mesh attribute bytes into variables, and the
// and, or and set of an attribute byte. Attribute and triangle indices past their tables read as
// 0 and change nothing.
#include "dispatch/routines.h"
#include "field/actors/actors.h"
#include "field/script/script.h"

using field_actors::whole;
using field_script::advance;
using field_script::current;
using field_script::operand_byte;

namespace {

// Actor operands can resolve to kNoActor, so this test has to come before the index is used to
// fetch an actor.
bool named(s32 index) { return index != field::kNoActor; }

// The attribute byte of the triangle the actor stands on, 0 off the tables.
u32 standing_attribute(const FieldActor& a) {
  // The layer is checked first because it indexes both the actor's triangle slots and the triangle
  // counts. A negative triangle index also reads as 0.
  if (a.layer < 0 || static_cast<u32>(a.layer) >= FieldActor::kLayers) return 0;
  const s32 t = a.triangle[a.layer];
  if (t < 0 || t >= field_actors::components().triangle_counts[a.layer]) return 0;
  return field_actors::triangle(a.layer, t).attribute;
}

// The index is unsigned, so this one comparison covers both ends of the range.
bool attribute_known(u32 index) { return index < field_actors::attribute_count(); }

// A branch falls through (pc + 6) when the test holds and jumps to W4 otherwise.
void branch_unless(bool holds) {
  // The fall-through length is fixed, so a command using this must have the layout command byte,
  // actor byte, 2-byte value, 2-byte target. The target replaces pc outright; it is not added to
  // it.
  if (holds) {
    advance(6);
  } else {
    current().pc = field_event_read_u16(4);
  }
}

// Includes height, unlike the planar stores below. Fractions are dropped before subtracting, so
// two actors inside the same unit are 0 apart.
s32 actor_distance(const FieldActor& s, const FieldActor& t) {
  return field_compute_vector_length(whole(s.position[0]) - whole(t.position[0]),
                                     whole(s.position[1]) - whole(t.position[1]),
                                     whole(s.position[2]) - whole(t.position[2]));
}

// The four stores of a named actor's flag halves share their operand bytes: the actor byte at 1
// is the low byte of the variable reference at 1.
void store_actor_flag_half(bool layer_word, bool high) {
  // The bytes 05 04 after the command give the actor operand 05 and the variable reference 0x0405.
  // Without an actor the variable is left alone, but pc still moves.
  const s32 i = field_event_read_actor_index(1);
  if (named(i)) {
    const FieldActor& a = field_script::actor(i);
    const u32 word = layer_word ? a.layer_flags : a.flags;
    // The word is unsigned, so the high half comes down with zeros above it: 0x00400000 gives
    // 0x40.
    field_event_write_variable(field_event_read_u16(1), static_cast<s32>(high ? word >> 16 : word));
  }
  advance(3);
}

// Changes byte B2 of attribute word B1 with the value V3.
enum class Change { And, Or, Set };
// With an old byte of 0x0C and a value of 0x0A, And writes 0x08, Or writes 0x0E and Set writes
// 0x0A. An unknown index skips both the read and the write, and the command still takes its five
// bytes.
void change_attribute(Change c) {
  const u32 index = operand_byte(1);
  const u32 which = operand_byte(2);
  const u32 v = static_cast<u32>(field_event_read_imm_or_var(3));
  if (attribute_known(index)) {
    const u32 old = field_collision_get_attribute_byte(index, which);
    const u32 result = c == Change::And ? old & v : c == Change::Or ? old | v : v;
    field_collision_set_attribute_byte(index, which, result);
  }
  advance(5);
}

}  // namespace

extern "C" {

// Measures from the actor of the current event descriptor to the named one. The limit itself is
// not near: at distance 100 a limit of 100 takes the jump. An operand that names no actor jumps
// too.
void field_event_branch_unless_near() {
  const s32 i = field_event_read_actor_index(1);
  const s32 limit = field_event_read_imm_or_var(2);
  bool near = false;
  if (named(i)) {
    const FieldDescriptor& d = folded<FieldDescriptor>(at<u32>(field::kCurrentEventDescriptor));
    near = actor_distance(field_actors::actor_of(d.actor), field_script::actor(i)) < limit;
  }
  branch_unless(near);
}

// Compares the whole byte for equality rather than testing bits. Because an actor off the tables
// reads as 0, a wanted value of 0 holds for it as well.
void field_event_branch_unless_on_attribute() {
  const s32 i = field_event_read_actor_index(1);
  const s32 wanted = field_event_read_imm_or_var(2);
  branch_unless(named(i) && static_cast<s32>(standing_attribute(field_script::actor(i))) == wanted);
}

void field_event_branch_unless_on_layer() {
  const s32 i = field_event_read_actor_index(1);
  const s32 wanted = field_event_read_imm_or_var(2);
  // Compares the layer field directly, with no range check, so a layer outside the walk-mesh slots
  // can match too. The test for a named actor must stay on the left, as it keeps kNoActor from
  // being used as an index.
  branch_unless(named(i) && field_script::actor(i).layer == wanted);
}

// Measures over X and Z, ignoring height. The variable is written in any case: a missing actor
// gives 0, the same result as two actors on one spot.
void field_event_store_actor_distance() {
  const s32 i = field_event_read_actor_index(3);
  const s32 j = field_event_read_actor_index(4);
  s32 d = 0;
  if (named(i) && named(j)) {
    const FieldActor& a = field_script::actor(i);
    const FieldActor& b = field_script::actor(j);
    d = field_compute_planar_length(whole(a.position[0]) - whole(b.position[0]),
                                    whole(a.position[2]) - whole(b.position[2]));
  }
  field_event_write_variable(field_event_read_u16(1), d);
  advance(5);
}

// Stores the heading the actor is turning to, cut to a 4096-step turn: -1024 reads as 3072. With
// no actor the variable keeps its old value, unlike the distance store above.
void field_event_store_actor_facing() {
  const s32 i = field_event_read_actor_index(1);
  if (named(i)) {
    field_event_write_variable(field_event_read_u16(2),
                               field_script::actor(i).heading_goal & 0xFFF);
  }
  advance(4);
}

void field_event_store_actor_flags() { store_actor_flag_half(false, false); }
void field_event_store_actor_flags1() { store_actor_flag_half(false, true); }
void field_event_store_actor_layer_flags() { store_actor_flag_half(true, false); }
void field_event_store_actor_flags3() { store_actor_flag_half(true, true); }

void field_event_store_actor_position() {
  const s32 i = field_event_read_actor_index(1);
  if (named(i)) {
    // The descriptor's translation is already in whole units, so it needs no conversion from fixed
    // point.
    const MATRIX& t = field_script::descriptor(i).transform;
    field_event_write_variable(field_event_read_u16(2), t.t[0]);
    // The script's three variables are ordered X, Z, Y, so Z is taken before Y here.
    field_event_write_variable(field_event_read_u16(4), t.t[2]);
    field_event_write_variable(field_event_read_u16(6), t.t[1]);
  }
  advance(8);
}

void field_event_store_collision_attribute() {
  const u32 index = operand_byte(1);
  // An unknown index still writes the variable, with 0, so a script cannot tell it from a byte
  // that is 0.
  const u32 value =
      attribute_known(index) ? field_collision_get_attribute_byte(index, operand_byte(2)) : 0;
  field_event_write_variable(field_event_read_u16(3), static_cast<s32>(value));
  advance(5);
}

// The y and z operands of each point share one flag bit.
void field_event_store_distance() {
  // Bit 0x40 selects for x1, 0x20 for y1 and z1, 0x10 for x2 and 0x08 for y2 and z2. A script
  // therefore has to give the Y and Z of a point in the same form.
  const u32 f = operand_byte(15);
  const s32 x1 = static_cast<s32>(field_event_read_selected_operand_40(3, f));
  const s32 y1 = static_cast<s32>(field_event_read_selected_operand_20(5, f));
  const s32 z1 = static_cast<s32>(field_event_read_selected_operand_20(7, f));
  const s32 x2 = static_cast<s32>(field_event_read_selected_operand_10(9, f));
  const s32 y2 = static_cast<s32>(field_event_read_selected_operand_08(11, f));
  const s32 z2 = static_cast<s32>(field_event_read_selected_operand_08(13, f));
  // Z is passed before Y; the length does not depend on the order of its components.
  field_event_write_variable(field_event_read_u16(1),
                             field_compute_vector_length(x2 - x1, z2 - z1, y2 - y1));
  advance(16);
}

// Here the four coordinates have a selector bit apiece, 0x40 down to 0x08, since there is no
// height to share one. The twelve bytes are the command, the variable reference, four words and
// the selector byte.
void field_event_store_planar_distance() {
  const u32 f = operand_byte(11);
  const s32 x1 = static_cast<s32>(field_event_read_selected_operand_40(3, f));
  const s32 z1 = static_cast<s32>(field_event_read_selected_operand_20(5, f));
  const s32 x2 = static_cast<s32>(field_event_read_selected_operand_10(7, f));
  const s32 z2 = static_cast<s32>(field_event_read_selected_operand_08(9, f));
  field_event_write_variable(field_event_read_u16(1),
                             field_compute_planar_length(x2 - x1, z2 - z1));
  advance(12);
}

// Works on plain angles from the operands and puts the result in a variable; it does not turn an
// actor. A script that wants the turn has to apply the stored angle itself.
void field_event_store_turn_step() {
  const u32 f = operand_byte(9);
  const s32 angle = static_cast<s32>(field_event_read_selected_operand_40(3, f));
  const s32 goal = static_cast<s32>(field_event_read_selected_operand_20(5, f));
  const s32 step = static_cast<s32>(field_event_read_selected_operand_10(7, f));
  field_event_write_variable(field_event_read_u16(1), field_turn_angle_toward(angle, goal, step));
  advance(10);
}

// Uses the running actor's heading goal, masked to 0-4095 as in field_event_store_actor_facing.
void field_event_store_facing() { field_event_store_flags(current().heading_goal & 0xFFF); }
void field_event_store_facing_octant() { field_event_store_flags(field_event_get_facing_octant()); }

// The shared end of the one-operand stores, also called from player_control.cc for party
// characters. It advances pc past the whole three-byte command, so a caller must not advance
// again.
void field_event_store_flags(s32 value) {
  field_event_write_variable(field_event_read_u16(1), value);
  advance(3);
}

// Hands over the whole word; field_event_store_flags1 gives bits 16-31 on their own.
void field_event_store_flags0() { field_event_store_flags(static_cast<s32>(current().flags)); }
void field_event_store_flags1() {
  field_event_store_flags(static_cast<s32>(current().flags >> 16));
}
void field_event_store_flags2() {
  field_event_store_flags(static_cast<s32>(current().layer_flags));
}
// The shift is done on the unsigned word before the cast, so a set top bit gives 0x8000 and not a
// negative number.
void field_event_store_flags3() {
  field_event_store_flags(static_cast<s32>(current().layer_flags >> 16));
}

// The value is the mask of bits to keep: 0xFE clears bit 0 and leaves the other seven.
void field_event_and_collision_attribute() { change_attribute(Change::And); }
void field_event_or_collision_attribute() { change_attribute(Change::Or); }
void field_event_set_collision_attribute() { change_attribute(Change::Set); }

}  // extern "C"
