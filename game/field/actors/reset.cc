// An actor's starting state: its defaults, then its place on the walk mesh under the position the
// map gave its descriptor.
#include "field/actors/actors.h"
#include "field/map_load.h"
#include "system/clib.h"

using namespace field_actors;

namespace {

constexpr u32 kStateKept = 0xF000E000;      // bits 13-15 and 28-31 survive a reset
// Bits 28 and 29 are the sprite kind that record_kind in sprite.cc stores, so a reset keeps it.
constexpr u32 kLayoutKept = 0xF0000000;     // bits 28-31 of the sprite layout word
constexpr u32 kSplitCleared = 0x80 | 0x60;  // bits 5-7 of the split word
constexpr u16 kKeepOwnHeight = 0x80;

void set_defaults(FieldActor& a) {
  a.flags = 0xB0;
  a.extent_x = 16;
  a.layer_flags = 0x800;
  a.extent_z = 16;
  a.height = 96;
  a.ridden_actor = FieldActor::kNoActor;
  for (u32 c = 0; c < 3; ++c) {
    a.velocity[c] = a.last_step[c] = a.target[c] = 0;
    a.interaction_offset[c] = 0;
  }
  a.idle_animation = 0;
  a.animation_override = 255;
  a.link_actor = FieldActor::kNoActor;
  a.shake_step = 0;
  a.pc = 0;
  a.stuck = 0;
  a.turn_step = 512;
  a.contact_radius = static_cast<s16>(a.extent_x);
  for (u32 c = 0; c < 3; ++c) a.color0[c] = a.color1[c] = 128;
  a.attached_layer_node = 0xFFFF;
  a.state &= kStateKept;
  a.sprite_layout &= kLayoutKept;
  for (ScriptSlot& s : a.slots) s.clear();
  a.actor_block = 0;
  a.party_character = 255;
  a.motion_divisor = 256;
  a.window_lines = 0;
  a.window_width = 0;
  a.window_y = 0;
  a.window_x = 0;
  a.window_style = 0;
  a.request_slot = 0;
  a.slot = 0;
  a.current_animation = 0;
  a.layer = 0;
  a.held_height = 0;
  a.split_flags &= ~kSplitCleared;
  a.walk_frames = static_cast<u16>(libc_rand());
  for (s16& s : a.scale) s = 4096;
  a.sound_mode = 255;
  a.character = 255;
  a.heading_goal = a.heading = a.facing = FieldActor::kNoHeading;
  // Loading and freeing a block test this field, not the pointer, before heap_free, so -1 keeps
  // them from freeing the zeroed actor_block.
  a.actor_block_file = -1;
  a.speed_ramp = 0;
  for (s16& t : a.triangle) t = 0;
}

}  // namespace

// set_defaults has to run first: it puts the actor on layer 0, and that layer picks the triangle,
// normal and height used below.
extern "C" void field_actor_reset(s32 index) {
  FieldDescriptor& d = descriptor(index);
  FieldActor& a = actor_of(d.actor);
  set_defaults(a);

  FieldComponents& c = components();
  SVECTOR points[FieldActor::kLayers] = {};
  VECTOR normals[FieldActor::kLayers] = {};
  const s32 x = static_cast<s16>(d.matrix.t[0]);
  const s32 z = static_cast<s16>(d.matrix.t[2]);
  // The last counted layer is not searched: a layer_count of 3 tries layers 0 and 1. Unsearched
  // layers keep triangle 0 and a zero point and normal.
  for (s32 k = 0; k + 1 < c.layer_count && k < static_cast<s32>(FieldActor::kLayers); ++k) {
    const s32 t = field_collision_find_floor_triangle(x, z, k, address_of(&points[k]),
                                                      address_of(&normals[k]));
    a.triangle[k] = static_cast<s16>(t);
    // -1 is excluded first because, as unsigned, it would fail the range test. Any other index out
    // of range zeroes the layer's shared count, so the effect outlasts this actor.
    if (t != -1 && static_cast<u32>(t) >= static_cast<u32>(c.triangle_counts[k])) {
      c.triangle_counts[k] = 0;
      points[k] = SVECTOR{};
      normals[k] = VECTOR{};
    }
  }
  a.floor_attribute = field_actor_get_floor_attribute(d.actor);
  const s32 layer = a.layer & 3;
  a.floor_normal[0] = normals[layer].vx;
  a.floor_normal[1] = normals[layer].vy;
  a.floor_normal[2] = normals[layer].vz;
  // The height must be settled before position and ground_y are copied from the matrix. Descriptor
  // bit 0x80 keeps the map's own height.
  if ((d.flags & kKeepOwnHeight) == 0) d.matrix.t[1] = points[layer].vy;
  for (u32 k = 0; k < 3; ++k) a.position[k] = d.matrix.t[k] << 16;
  a.ground_y = static_cast<s16>(d.matrix.t[1]);
}
