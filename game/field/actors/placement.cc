// The actors' placement commands: the running actor on the floor under a point (searching the
// walk mesh layer by layer), at a height, on a layer or at a bare position, its extents, layer
// mask and interaction offset, and its walk boundary.
#include "dispatch/routines.h"
#include "field/actors/actors.h"
#include "field/script/script.h"
#include "runtime/runtime.h"
#include "system/gpu.h"
#include "system/system.h"

using field_actors::whole;
using field_script::advance;
using field_script::current;
using field_script::current_index;
using field_script::operand_byte;

namespace {

// Floor placement raises this bit with the same assignment that drops the height-held flag.
constexpr u32 kFlagSettling = 0x400000;
constexpr u32 kLayerShadowHidden = 0x800;
// Two groups of three bits, 0-2 and 3-5, which field_event_set_layer_mask fills from the two
// halves of one operand byte.
constexpr u32 kLayerMaskBits = 0x3F;
constexpr s32 kOffsetLength = 9;  // with the shift of 10: 36 units at most

// Whole units to 16.16 fixed point. The shift goes through u32 so that a negative coordinate is
// not shifted as a signed value: -2 becomes 0xFFFE0000. The upper 16 bits of w are lost.
s32 fixed(s32 w) { return static_cast<s32>(static_cast<u32>(w) << 16); }

FieldDescriptor& running_descriptor() { return field_script::descriptor(current_index()); }

void set_translation(MATRIX& m, s32 x, s32 y, s32 z) {
  m.t[0] = x;
  m.t[1] = y;
  m.t[2] = z;
}

// Clears what is left of earlier movement, so that a placed actor does not go on toward an old
// target. It also wipes held_height and the interaction offset, so a command that wants either
// must set it after placing.
void stop_motion(FieldActor& a, Sprite& s) {
  for (u32 k = 0; k < 3; ++k) {
    a.velocity[k] = 0;
    a.last_step[k] = 0;
    a.target[k] = 0;
    a.interaction_offset[k] = 0;
  }
  s.speed_x = s.speed_y = s.speed_z = 0;
  a.fall_speed = 0;
  a.held_height = 0;
}

// The placing commands' X and Z, then whether the command marks or unmarks a bare position.
void place_and_unmark(s32 x, s32 z) {
  // Standing on a floor again ends the state field_event_set_position marks, so both of its marks
  // are taken back, one in each flag word.
  field_event_place_actor_on_floor(x, z);
  FieldActor& a = current();
  a.layer_flags &= ~FieldActor::kLayerPlaced;
  a.flags &= ~FieldActor::kFlagPlaced;
}

s32 selected_80(u32 offset, u32 f) {
  return static_cast<s32>(field_event_read_selected_operand_80(offset, f));
}
s32 selected_40(u32 offset, u32 f) {
  return static_cast<s32>(field_event_read_selected_operand_40(offset, f));
}

// A zero operand byte keeps the old extent. Other bytes count in steps of two units: 0x20 gives
// 64, and 0xFF gives 510, which no longer fits a byte.
template <class Half>
void set_extent(u8 b, Half& half) {
  if (b != 0) half = static_cast<Half>(2 * b);
}

}  // namespace

// Stores the triangle found on each searched layer, not just on the actor's own. The last counted
// layer is left out: a layer_count of 3 searches layers 0 and 1, and a count of 1 searches none.
// Layers not searched keep their old triangle index and their scratch entry as the caller set it.
void field_actors::search_floors(FieldActor& a, s32 x, s32 z, FloorScratch& s) {
  const s32 searched = components().layer_count - 1;
  for (s32 l = 0; l < searched && l < static_cast<s32>(FieldActor::kLayers); ++l) {
    a.triangle[l] = static_cast<s16>(field_collision_find_floor_triangle(
        x, z, l, address_of(&s.point[l]), address_of(&s.normal[l])));
    qel_loop_poll();
  }
}

extern "C" {

// A layer outside the four walk-mesh slots has no scratch entry: the actor stands at height 0.
void field_event_place_actor_on_floor(s32 x, s32 z) {
  // Zeroed because the search may skip layers; an actor on a skipped layer then reads height 0 and
  // a zero normal rather than stack contents.
  field_actors::FloorScratch scratch = {};
  FieldActor& a = current();
  FieldDescriptor& d = running_descriptor();
  Sprite& s = field_actors::sprite_of(d);
  field_actors::search_floors(a, x, z, scratch);
  // Asked after the search, when the actor already holds the new triangle indices.
  a.floor_attribute = field_actor_get_floor_attribute(address_of(&a));
  // The sign is tested before the cast, and the result guards both scratch reads below.
  const bool slot = a.layer >= 0 && static_cast<u32>(a.layer) < FieldActor::kLayers;
  const SVECTOR point = slot ? scratch.point[a.layer] : SVECTOR{};
  const VECTOR normal = slot ? scratch.normal[a.layer] : VECTOR{};
  const s32 y = point.vy;
  a.floor_normal[0] = normal.vx;
  a.floor_normal[1] = normal.vy;
  a.floor_normal[2] = normal.vz;
  // The point is kept in several places that must agree: both matrices in whole units, the actor
  // and its sprite in 16.16 fixed point.
  set_translation(d.matrix, x, y, z);
  set_translation(d.transform, x, y, z);
  s.ground = static_cast<s16>(y);
  a.position[0] = fixed(x);
  a.position[1] = fixed(y);
  a.position[2] = fixed(z);
  s.x = a.position[0];
  s.y = a.position[1];
  s.z = a.position[2];
  stop_motion(a, s);
  a.ground_y = static_cast<s16>(whole(a.position[1]));
  // Whatever the flags were, the actor ends up settling and without a held height. Callers that
  // hold a height therefore set kFlagHeightHeld afterwards.
  a.flags = (a.flags & ~(FieldActor::kFlagHeightHeld | kFlagSettling)) | kFlagSettling;
}

// Moves just the actor's own height fields; the matrices and the sprite are not written here. The
// held height takes effect through kFlagHeightHeld, which is left to the caller: with it set,
// probe_plain in probe.cc uses held_height in place of the floor's height.
void field_event_set_actor_y(s32 y) {
  FieldActor& a = current();
  a.position[1] = fixed(y);
  a.held_height = static_cast<s16>(y);
  a.ground_y = static_cast<s16>(y);
}

void field_event_place() {
  const u32 f = operand_byte(5);
  place_and_unmark(selected_80(1, f), selected_40(3, f));
  // Operand offsets count from the command byte, so pc moves last. The length is 1 command byte,
  // two 2-byte operands and the selector byte.
  advance(6);
}

// The order matters: placing zeroes held_height and clears the held flag, so the height and then
// the flag must follow it. The three operands are plain signed words with no selector byte.
void field_event_place_at_height() {
  field_event_place_actor_on_floor(field_event_read_s16(1), field_event_read_s16(3));
  field_event_set_actor_y(field_event_read_s16(5));
  current().flags |= FieldActor::kFlagHeightHeld;
  advance(7);
}

void field_event_place_on_layer() {
  // Set before placing, because the placement picks its floor point by the actor's layer.
  current().layer = operand_byte(5);
  const u32 f = operand_byte(6);
  place_and_unmark(selected_80(1, f), selected_40(3, f));
  advance(7);
}

// Does no floor search, so the triangle indices, floor attribute and floor normal stay as they
// were. The operands come in the order X, Z, Y.
void field_event_set_position() {
  const u32 f = operand_byte(7);
  const s32 x = selected_80(1, f);
  const s32 z = selected_40(3, f);
  const s32 y = static_cast<s32>(field_event_read_selected_operand_20(5, f));
  FieldActor& a = current();
  a.flags |= FieldActor::kFlagPlaced;
  a.layer_flags |= FieldActor::kLayerPlaced;
  a.position[0] = fixed(x);
  a.position[2] = fixed(z);
  a.position[1] = fixed(y);
  field_actors::show_position(a, running_descriptor());
  advance(8);
}

void field_event_set_height() {
  field_event_set_actor_y(selected_80(1, operand_byte(3)));
  current().flags |= FieldActor::kFlagHeightHeld;
  advance(4);
}

void field_event_set_layer() {
  FieldActor& a = current();
  a.layer = operand_byte(1);
  // Placing again at the actor's own X and Z finds its height on the new layer. The fractions of
  // the position are dropped, and the motion and any held height end as in every floor placement.
  const FieldActor& placed = field_actors::actor_of(running_descriptor().actor);
  field_event_place_actor_on_floor(whole(placed.position[0]), whole(placed.position[2]));
  advance(2);
}

void field_event_set_layer_mask() {
  const u32 b = operand_byte(1);
  FieldActor& a = current();
  // Bits 0-2 of the byte go to bits 0-2 and bits 4-6 to bits 3-5; bits 3 and 7 are ignored. For
  // example 0x53 gives 3 | (5 << 3) = 0x2B.
  a.layer_flags = (a.layer_flags & ~kLayerMaskBits) | (b & 7) | (((b >> 4) & 7) << 3);
  advance(2);
}

void field_event_set_extents() {
  FieldActor& a = current();
  set_extent(operand_byte(1), a.extent_x);
  set_extent(operand_byte(2), a.extent_z);
  set_extent(operand_byte(3), a.height);
  set_extent(operand_byte(4), a.contact_radius);
  advance(5);
}

// Lays the offset along the descriptor's rotation, with Z negated: a rotation of 0 gives (36, 0)
// and a quarter turn of 1024 gives (0, -36). The forward walk in player_walk.cc adds it to the
// position to find its goal. A later floor placement zeroes it.
void field_event_set_interaction_offset() {
  const FieldDescriptor& d = folded<FieldDescriptor>(at<u32>(field::kCurrentEventDescriptor));
  const s32 r = d.rotation.vy;
  FieldActor& a = current();
  a.interaction_offset[0] = static_cast<s16>((gpu_get_cos(r) * kOffsetLength) >> 10);
  a.interaction_offset[2] = static_cast<s16>((-gpu_get_sin(r) * kOffsetLength) >> 10);
  a.layer_flags |= kLayerShadowHidden;
  advance(1);
}

// A second boundary reuses the record of the first.
void field_event_set_boundary() {
  FieldActor& a = current();
  // The state bit, not the pointer, tells whether the actor owns a record; allocating while it is
  // set would lose the old one.
  if ((a.state & FieldActor::kStateBoundary) == 0)
    a.boundary = heap_alloc(sizeof(ActorBoundary), 0);
  a.state |= FieldActor::kStateBoundary;
  const u32 f = operand_byte(17);
  // Eight words with one selector bit apiece, from 0x80 for the first down to 0x01 for the last.
  const u32 corners[8] = {
      field_event_read_selected_operand_80(1, f),  field_event_read_selected_operand_40(3, f),
      field_event_read_selected_operand_20(5, f),  field_event_read_selected_operand_10(7, f),
      field_event_read_selected_operand_08(9, f),  field_event_read_selected_operand_04(11, f),
      field_event_read_selected_operand_02(13, f), field_event_read_selected_operand_01(15, f)};
  ActorBoundary& b = folded<ActorBoundary>(a.boundary);
  // Consecutive operands pair up into corners: operand 5 lands in corner[2][1]. Values are cut to
  // 16 bits, so -1 is stored as 0xFFFF.
  for (u32 k = 0; k < 8; ++k) b.corner[k / 2][k % 2] = static_cast<u16>(corners[k]);
  advance(18);
}

// Does nothing but advance when the actor has no boundary. Clearing the bit keeps a second call
// from freeing the record again and makes the next field_event_set_boundary allocate a new one.
void field_event_free_boundary() {
  FieldActor& a = current();
  if (a.state & FieldActor::kStateBoundary) {
    heap_free(a.boundary);
    a.state &= ~FieldActor::kStateBoundary;
  }
  advance(1);
}

}  // extern "C"
