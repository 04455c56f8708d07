// Field actors on the walk mesh: the actor record's accessors, the walk mesh's floor lookup,
// walks and slide, the per-frame motion update, and the frame's motion step that builds each
// actor's step. Pointers are console addresses (FieldActor*, Sprite*, FieldDescriptor*, VECTOR*,
// SVECTOR*, edge records).
//
// Beside it: the actors' reset, sprites and animation commands with their state, facing and
// rotation, query and store, placement and shake, swing and stop commands; the movement
// commands one file per kind (the player walks, moves, turn-and-moves, the straight walk and
// wander, the jump arc and fall) with their shared rules (speed, slot state, destinations)
// here; player control with its commands in player_control.cc.
#pragma once

#include "field/field.h"
#include "field/script/script.h"
#include "runtime/runtime.h"
#include "runtime/types.h"
#include "sprite/sprite.h"

extern "C" {
// The actor record.
s32 field_actor_get_controlled_facing_octant();
u32 field_actor_get_floor_attribute(u32 actor);
s32 field_actor_get_planar_distance(s32 a, s32 b);
s32 field_actor_has_pending_motion(u32 actor);
s32 field_actor_is_jump_blocked_by_floor(u32 actor);
s32 field_actor_is_outside_box(s32 x, s32 z, u32 actor, s32 margin);
void field_actor_set_controlled_flag_80();
void field_actor_set_planar_velocity(u32 sprite, s32 angle, u32 descriptor);

// The walk mesh.
s32 field_collision_find_floor_triangle(s32 x, s32 z, s32 layer, u32 point_out, u32 normal_out);
s32 field_collision_walk(u32 step, u32 position, u32 actor, u32 edge_out, u32 point_out, s32 mode);
s32 field_collision_walk_attribute_aware(u32 step, u32 position, u32 actor, u32 edge_out,
                                         u32 point_out, s32 mode, u32 attribute_out);
void field_collision_slide_along_edge(s32 heading, u32 edge, u32 velocity);
u32 field_collision_get_attribute_byte(u32 index, u32 which);
void field_collision_set_attribute_byte(u32 index, u32 which, u32 value);
s32 field_compute_abs_via_gte(s32 v);
s32 field_compute_planar_length(s32 a, s32 b);
s32 field_compute_vector_length(s32 a, s32 b, s32 c);
s32 field_compute_xz_heading(u32 vector);
s32 field_turn_angle_toward(s32 current, s32 goal, s32 step);
s32 field_turn_angle_or_cut(s32 current, s32 goal, s32 step);

// Per-frame motion of one actor: platform 0 imposes no ground; otherwise ground (whole units)
// is the platform's height (see field_actor_update_position in motion.cc).
void field_actor_update_position(s32 index, s32 ground, u32 actor, u32 platform);

// The field frame's actor motion step: every moved actor's step for the frame is built, probed
// on the walk mesh and committed to its `last_step`, with its motion animation.
void field_run_actor_motion_step();
}

namespace field_actors {

// The walk mesh's edge record: the two vertices of a blocking edge, in the left triangle's
// winding order.
struct Edge {
  SVECTOR first, second;
};
static_assert(sizeof(Edge) == 16);

inline constexpr s32 kWalkArrived = 0;
inline constexpr s32 kWalkStopped = -1;
inline constexpr s32 kModeTest = -1;  // no floor height wanted
inline constexpr s32 kModeFloor = 0;  // the floor height at the target wanted
inline constexpr u32 kMaxWalkTriangles = 32;

// Attribute word bits the walks and the motion give meaning to.
inline constexpr u32 kAttributeStepUp = 1u << 2;
inline constexpr u32 kAttributeHalfStep = 1u << 8;
inline constexpr u32 kAttributeSlope = 1u << 17;
inline constexpr u32 kAttributeSpecialFloor = 1u << 21;
inline constexpr u32 kAttributeLedge = 1u << 22;
inline constexpr u32 kAttributeUpperOnly = 1u << 23;
inline constexpr u32 kAttributeSlopes = kAttributeSlope | kAttributeLedge;

inline s32 whole(s32 fixed) { return fixed >> 16; }

inline FieldComponents& components() { return at<FieldComponents>(field::kViewComponents); }
inline u32 descriptor_address(s32 index) {
  return components().descriptors + sizeof(FieldDescriptor) * static_cast<u32>(index);
}
inline FieldDescriptor& descriptor(s32 index) {
  return folded<FieldDescriptor>(descriptor_address(index));
}
inline FieldActor& actor_of(u32 address) { return folded<FieldActor>(address); }
inline Sprite& sprite_of(const FieldDescriptor& d) { return folded<Sprite>(d.model); }
inline bool is_controlled(s32 index) { return index == at<s32>(field::kWorkControlled); }
inline bool party_processing() { return at<u8>(field::kWorkPartyProcessingMode) != 0; }

// The walk mesh of one layer.
inline CollisionTriangle& triangle(s32 layer, s32 t) {
  return folded<CollisionTriangle>(components().collision_triangles[layer & 3] +
                                   sizeof(CollisionTriangle) * static_cast<u32>(t));
}
inline u32 vertex_address(s32 layer, s32 v) {
  return components().collision_vertices[layer & 3] + sizeof(SVECTOR) * static_cast<u32>(v);
}
inline u32& attribute_word(u32 index) {
  return folded<u32>(components().collision_attributes + 4 * index);
}
// The mask the walks read attributes through: all ones unless the actor's `layer_flags` or the
// party's processing turns the layer's attributes off.
inline u32 attribute_mask(const FieldActor& a, s32 layer) {
  return a.attributes_off(layer) || party_processing() ? 0 : 0xFFFFFFFF;
}

// The floor height of triangle t of a layer under (x, z), with its normal (VECTOR).
s32 floor_height(s32 layer, s32 t, s32 x, s32 z, u32 normal_out);

// A triangle's three corners packed as the edge tests read them (V0, V1, V2), the edges a packed
// point lies beyond (bit k for edge k: V0-V1, V1-V2, V2-V0), and the edge to cross toward it,
// where the packed start s decides beyond a vertex (kNoEdge when it lies beyond all three).
struct Corners {
  u32 a, b, c;
};
inline constexpr s32 kNoEdge = -1;
u32 outside_edges(const Corners& k, u32 p);
s32 crossed_edge(u32 outside, const Corners& k, u32 p, u32 s);

// The path rule of the walks, shared by the motion update's layer walks: from triangle `start`
// of `layer` toward the packed target (start_point, the packed start, breaks ties at a vertex),
// at most 32 triangles. Without a rule every triangle may be entered.
struct EntryRule;
struct PathEnd {
  bool arrived;
  s32 triangle;  // where the path arrived or stopped
  s32 edge;      // the edge crossed out of `triangle` where it stopped, -1 none
};
PathEnd trace_path(s32 layer, s32 start, u32 target, u32 start_point, const EntryRule* rule);

// Writes the edge's two vertices, in the winding of triangle t, to an edge record.
void write_edge(s32 layer, s32 t, s32 edge, u32 edge_out);

// A point packed as the edge tests read it: X in the high half with Z, signed, added below it
// (a negative Z borrows one from X, as the console's packing does).
inline u32 pack_point(s32 x, s32 z) {
  return (static_cast<u32>(x) << 16) + static_cast<u32>(static_cast<s32>(static_cast<s16>(z)));
}

// The step the motion step builds for an actor and hands to the walks: the blocking edge they
// report, then the step (16.16).
struct StepWork {
  Edge edge;
  VECTOR delta;
};

// The frame's motion step's share from the floor and the ridden actor (floor push, slope slide,
// platform carry, gear root motion), added to the actor's `velocity`; `push` receives the
// floor's push.
void apply_floor_motion(s32 index, FieldActor& a, Sprite& s, VECTOR& push);
// The walk-mesh probe of a step along heading h: false rejects it; an accepted step is left in
// `work.delta` with its height snapped to the floor reached.
bool probe_step(FieldActor& a, StepWork& work, s32 h);

}  // namespace field_actors

// ---- The actors' script commands' shared routines (the commands themselves are dispatch
// routines, dispatch/routines.h).
extern "C" {
// Facing: the running actor (or the actor of the byte at pc + 1) faces an angle; the first
// advances pc by 3, the second by 4.
void field_event_face_angle(s32 angle);
void field_event_actor_face_angle(s32 angle);
s32 field_event_get_facing_octant();
// Placement of the running actor on the floor under (x, z), and at a whole-unit height.
void field_event_place_actor_on_floor(s32 x, s32 z);
void field_event_set_actor_y(s32 y);
// Writes the value into the variable of the word at pc + 1 and advances pc by 3.
void field_event_store_flags(s32 value);
// The running actor's position copied into its descriptor and its re-created sprite.
void field_event_sync_actor_position();
}

namespace field_actors {

// The floor scratch of the layer searches, per layer; a layer not searched stays zero.
struct FloorScratch {
  SVECTOR point[FieldActor::kLayers];
  VECTOR normal[FieldActor::kLayers];
};
// Searches the floor under (x, z) on every layer but the last that `layer_count` counts (at most
// the four slots), keeping each layer's triangle in the actor's `triangle`.
void search_floors(FieldActor& a, s32 x, s32 z, FloorScratch& s);

// The actor's drawable at its position: the descriptor's translation at the whole parts, the
// model sprite at the position itself.
inline void show_position(const FieldActor& a, FieldDescriptor& d) {
  for (u32 k = 0; k < 3; ++k) d.matrix.t[k] = whole(a.position[k]);
  Sprite& s = sprite_of(d);
  s.x = a.position[0];
  s.y = a.position[1];
  s.z = a.position[2];
}

// Sound effect 8 on effect slot 3 starts every shake and swing.
inline constexpr s32 kShakeSound = 8;
inline constexpr s32 kShakeSoundSlot = 3;

// The running actor's dialogue window, if it has one, is asked to close.
void clear_own_window();

// The walk-mesh attribute table's size: it ends where the nearest of the layers' triangle and
// vertex arrays above it begins.
inline u32 attribute_count() {
  const FieldComponents& c = components();
  u32 end = 0xFFFFFFFF;
  for (u32 k = 0; k < 2 * FieldActor::kLayers; ++k) {
    const u32 array = (k & 1) ? c.collision_vertices[k / 2] : c.collision_triangles[k / 2];
    if (array > c.collision_attributes && array < end) end = array;
  }
  return end == 0xFFFFFFFF ? 0 : (end - c.collision_attributes) / 4;
}

}  // namespace field_actors

// ---- The movement commands' engines and their shared rules.
extern "C" {
// One frame of the controlled actor's scripted walk (mode 0 ahead of the running actor, 1 to
// (x, z)): 0 when it arrived in this call, -1 while it goes on; it moves pc itself.
s32 field_event_walk_player(s32 angle_offset, s32 mode, s32 x, s32 z);
// One run of a move (a displacement toward the destination) or a turn-and-move (a heading
// toward it): 0 when the move is finished, -1 while it goes on. The limit argument is 0xFFFF for
// the unlimited commands.
s32 field_event_move(s32 limit);
s32 field_event_turn_move(s32 limit);
// One run of a straight walk, the plain (0) or limited (nonzero) command; it moves pc itself.
void field_event_walk_straight(s32 limited);
}

namespace field_actors {

// The slot's move modes: where the destination of a move comes from.
enum MoveMode : u32 {
  kMoveAbsolute = 0,
  kMoveRelative = 1,
  kMoveTowardActor = 2,
  kMoveAlongAngle = 3
};
inline constexpr u32 kNoMoveLimit = 0xFFFF;
// `layer_flags` bit 13 doubles the scripted move speed, as it does the gear-driven walk's.
inline constexpr u32 kLayerDoubleSpeed = FieldActor::kLayerGearDriven;
inline constexpr u32 kFlagHeadingLocked = 0x8000;
// Set while an actor is steered toward the controlled actor; a walk's or move's end clears it.
inline constexpr u32 kFlagTowardControlled = 0x200000;

// The speed rule: 1024.0 (2048.0 with the doubling bit) over the motion divisor, with the
// console's quotient for a zero divisor.
inline s32 move_speed(const FieldActor& a) {
  const s32 dividend = (a.layer_flags & kLayerDoubleSpeed) != 0 ? 0x8000000 : 0x4000000;
  return qel_mips_div(dividend, a.motion_divisor);
}

// The running actor's model sprite, through its descriptor.
inline Sprite& running_sprite() {
  return sprite_of(descriptor(at<s32>(field::kCurrentEventActorIndex)));
}
inline u32 running_descriptor() { return at<u32>(field::kCurrentEventDescriptor); }

// The whole parts of an actor's position (its own, or the actor it moves toward), as the move
// commands keep them in `target`.
inline void keep_position(FieldActor& a, const FieldActor& of) {
  for (u32 k = 0; k < 3; ++k) a.target[k] = whole(of.position[k]);
}

// A slot with no move under way.
inline void end_move(ScriptSlot& slot) {
  slot.set_move_mode(kMoveAbsolute);
  slot.set_value(kNoMoveLimit);
}

// A limited command loads its limit into an idle countdown.
inline void load_limit(ScriptSlot& slot, s32 limit) {
  if (slot.value() == kNoMoveLimit) slot.set_value(static_cast<u32>(limit));
}

// The heading a move stores when it ends: the locked heading while the lock holds, else the goal.
inline s16 end_heading(const FieldActor& a) {
  const u16 h =
      (a.flags & kFlagHeadingLocked) != 0 ? a.locked_heading : static_cast<u16>(a.heading_goal);
  return static_cast<s16>(h | 0x8000);
}

// A selected operand of the word at `offset`: a signed immediate when the flags byte has `bit`
// (0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02 or 0x01), else the variable the word names.
inline s32 selected(u32 bit, u32 offset, u32 flags) {
  switch (bit) {
    case 0x80:
      return static_cast<s32>(field_event_read_selected_operand_80(offset, flags));
    case 0x40:
      return static_cast<s32>(field_event_read_selected_operand_40(offset, flags));
    case 0x20:
      return static_cast<s32>(field_event_read_selected_operand_20(offset, flags));
    case 0x08:
      return static_cast<s32>(field_event_read_selected_operand_08(offset, flags));
    case 0x04:
      return static_cast<s32>(field_event_read_selected_operand_04(offset, flags));
    case 0x02:
      return static_cast<s32>(field_event_read_selected_operand_02(offset, flags));
    case 0x01:
      return static_cast<s32>(field_event_read_selected_operand_01(offset, flags));
    default:
      return static_cast<s32>(field_event_read_selected_operand_10(offset, flags));
  }
}

// The commands of the move and turn-and-move forms, by the engine they run: one run of a command
// of `length`, unlimited or limited by the operand at `limit_offset`; the relative and angle
// forms keep where the move starts on its first run.
enum class MoveEngine { kMove, kTurnMove };
inline constexpr u32 kUnlimitedForm = 0;  // a limit offset: the form has no limit operand
void run_move(MoveEngine engine, u32 limit_offset, u32 length);
void run_move_from_here(MoveEngine engine, u32 mode, u32 limit_offset, u32 length);

// The other actor's margin of a move toward it: the two contact radii, read unsigned.
inline s32 contact_margin(const FieldActor& a, const FieldActor& b) {
  return field_compute_abs_via_gte(static_cast<u16>(a.contact_radius) +
                                   static_cast<u16>(b.contact_radius));
}

}  // namespace field_actors
