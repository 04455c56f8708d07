// The jump arc and the fall. The arc carries the running actor along a ballistic path to a
// target: a setup form plans the flight (frames, a constant horizontal step, a vertical speed
// that gravity changes each frame), the flight form that directly follows it runs once a frame
// and at the end snaps the actor onto the target, onto a walk-mesh floor in layer mode; a short
// form re-finds the floor triangles where the actor stands. The fall lets an actor drop onto its
// floor from wherever it is.
#include "dispatch/routines.h"
#include "field/actors/actors.h"
#include "field/script/script.h"
#include "runtime/runtime.h"
#include "system/geometry.h"

using namespace field_actors;
using field_script::advance;
using field_script::current;
using field_script::operand_byte;

namespace {

constexpr u32 kSetupLength = 11;
constexpr u32 kFlightLength = 2;
constexpr u32 kFormBits = 3;
constexpr u32 kFlightForm = 3;
constexpr u8 kRefindForm = 15;
constexpr u32 kLayerMode = 0x80;
enum FrameRule : u32 { kFramesGiven = 0, kFramesFromSpeed = 1, kFramesFromHeight = 2 };

s32 fixed(s32 w) { return static_cast<s32>(static_cast<u32>(w) << 16); }

// The setup form's operands, read by its flags byte at 10.
struct Setup {
  u8 mode;
  s32 x, z, y;  // y: a height, or a layer in layer mode
  s32 parameter;
};
Setup read_setup() {
  const u32 f = operand_byte(10);
  return {operand_byte(1), selected(0x80, 2, f), selected(0x40, 4, f), selected(0x20, 6, f),
          selected(0x10, 8, f)};
}

// The floor height under (x, z) on a layer, with the triangle found there. The scratch has the
// four layer slots; a layer outside them has no floor (height 0) and no triangle entry.
struct Floor {
  s32 height;
  s32 triangle;
  bool in_slots;
};
Floor floor_on_layer(s32 x, s32 z, s32 layer) {
  FloorScratch scratch = {};
  if (layer < 0 || layer >= static_cast<s32>(FieldActor::kLayers)) return {0, 0, false};
  const s32 t = field_collision_find_floor_triangle(x, z, layer, address_of(&scratch.point[layer]),
                                                    address_of(&scratch.normal[layer]));
  return {scratch.point[layer].vy, t, true};
}

s32 flight_frames(const FieldActor& a, const Setup& p) {
  s32 n;
  switch (p.mode & kFormBits) {
    case kFramesGiven:
      return p.parameter;
    case kFramesFromSpeed: {
      const s32 dx = (fixed(p.x) - a.position[0]) >> 16;
      const s32 dz = (fixed(p.z) - a.position[2]) >> 16;
      n = qel_mips_div(field_compute_planar_length(dx, dz), p.parameter);
      break;
    }
    default: {
      const s32 dy = (fixed(p.y) - a.position[1]) >> 16;
      const s32 h = p.parameter + dy;
      n = SquareRoot0(h < 0 ? -h : h);
      break;
    }
  }
  qel_loop_poll();
  return n;
}

void plan(FieldActor& a) {
  const Setup p = read_setup();
  s32 n = flight_frames(a, p);
  if (n == 0) n = 1;
  s32 height = p.y;
  if ((p.mode & kLayerMode) != 0) {
    height = floor_on_layer(p.x, p.z, p.y).height;
    a.layer = static_cast<s16>(p.y);
  }
  Sprite& s = running_sprite();
  s.speed_y = -((n * s.gravity) / 2);
  s.speed_y += qel_mips_div(fixed(height) - a.position[1], n);
  a.target[1] = 0;
  a.arc_frames = static_cast<s16>(n);
  a.walk_frames = 0;
  advance(kSetupLength);
  a.target[0] = qel_mips_div(fixed(p.x) - a.position[0], n + 1);
  a.target[2] = qel_mips_div(fixed(p.z) - a.position[2], n + 1);
}

void show_and_count(FieldActor& a) {
  show_position(a, folded<FieldDescriptor>(running_descriptor()));
  a.walk_frames = static_cast<u16>(a.walk_frames + 1);
}

void fly(FieldActor& a) {
  Sprite& s = running_sprite();
  a.position[0] += a.target[0];
  a.position[2] += a.target[2];
  a.position[1] += s.speed_y;
  s.speed_y += s.gravity;
  if ((a.target[0] != 0 || a.target[2] != 0) && (a.flags & kFlagHeadingLocked) == 0) {
    a.heading = static_cast<s16>(field_compute_xz_heading(address_of(a.target)) | 0x8000);
    a.heading_goal = a.heading;
  }
  show_and_count(a);
}

// The landing reads its target again from the setup form just before the flight form.
void land(FieldActor& a) {
  advance(static_cast<u32>(-static_cast<s32>(kSetupLength)));
  const Setup p = read_setup();
  s32 height = p.y;
  if ((p.mode & kLayerMode) != 0) {
    const Floor f = floor_on_layer(p.x, p.z, p.y);
    if (f.in_slots) a.triangle[p.y] = static_cast<s16>(f.triangle);
    height = f.height;
  }
  running_sprite().speed_y = 0;
  a.position[0] = fixed(p.x);
  a.position[1] = fixed(height);
  a.position[2] = fixed(p.z);
  a.flags &= ~FieldActor::kFlagPlaced;
  a.layer_flags &= ~FieldActor::kLayerPlaced;
  advance(kSetupLength + kFlightLength);
  show_and_count(a);
}

void refind(FieldActor& a) {
  FloorScratch scratch = {};
  search_floors(a, whole(a.position[0]), whole(a.position[2]), scratch);
  a.flags &= ~FieldActor::kFlagPlaced;
  a.layer_flags &= ~FieldActor::kLayerPlaced;
  advance(2);
}

}  // namespace

extern "C" {

void field_event_arc() {
  FieldActor& a = current();
  a.flags |= FieldActor::kFlagPlaced;
  const u8 form = operand_byte(1);
  if ((form & kFormBits) != kFlightForm) {
    plan(a);
  } else if (form == kRefindForm) {
    refind(a);
  } else if (static_cast<s16>(a.walk_frames) < a.arc_frames) {
    fly(a);
  } else {
    land(a);
  }
  field_script::yield_requested() = 1;
}

void field_event_start_fall() {
  FieldActor& a = current();
  a.ground_y = static_cast<s16>(whole(a.position[1]));
  a.held_height = 0;
  a.flags = (a.flags & ~(FieldActor::kFlagHeightHeld | FieldActor::kFlagMotionPending)) |
            FieldActor::kFlagMotionPending;
  advance(1);
}

}  // extern "C"
