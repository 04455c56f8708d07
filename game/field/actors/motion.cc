// One actor's motion for the frame: the horizontal step over the walk mesh's layers, the choice
// of the layer it ends on, the floor and slab checks that refuse a step, and the vertical motion
// against the floor.
#include "field/actors/actors.h"
#include "field/party/party.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/console.h"
#include "system/geometry.h"

using namespace field_actors;

namespace {

constexpr s32 kNoCandidate = 0x7FFFFFFF;
constexpr u32 kLayers = FieldActor::kLayers;
constexpr s32 kMaxLayers = kLayers;  // a larger count from the map is taken as four
constexpr u32 kLandingClears = FieldActor::kFlagMotionPending | FieldActor::kFlagInAir;

// The layers an update may land on: entry i starts as layer i; floor, layer and underside are
// sorted together, triangle and normal stay per layer.
struct Candidates {
  s32 layer[kLayers] = {0, 1, 2, 3};
  s32 floor[kLayers] = {kNoCandidate, kNoCandidate, kNoCandidate, kNoCandidate};
  s32 underside[kLayers] = {kNoCandidate, kNoCandidate, kNoCandidate, kNoCandidate};
  s32 triangle[kLayers] = {};
  VECTOR normal[kLayers] = {};

  void exclude(u32 i) { floor[i] = underside[i] = kNoCandidate; }
  void exchange_if_lower(u32 i) {
    if (floor[i] <= floor[i + 1]) return;
    const s32 l = layer[i], f = floor[i], u = underside[i];
    layer[i] = layer[i + 1], floor[i] = floor[i + 1], underside[i] = underside[i + 1];
    layer[i + 1] = l, floor[i + 1] = f, underside[i + 1] = u;
  }
  // The first sorted entry below `limit` that stands for layer l, or `limit`.
  s32 entry_of(s32 l, s32 limit) const {
    for (s32 k = 0; k < limit; ++k) {
      if (layer[k] == l) return k;
    }
    return limit;
  }
};

struct Update {
  s32 index;
  FieldActor& a;
  FieldDescriptor& d;
  Sprite& s;
  s32 layers;  // the mesh's layer count, at most four
  s16 saved_triangle[kLayers];
  s16 saved_layer;
  s32 saved_position[3];
  Candidates c;

  bool several() const { return layers > 1; }
  s32 walked() const { return layers - 1; }  // the last layer is never walked
  s32 y() const { return whole(a.position[1]); }
  u32 floor_attribute() const { return field_actor_get_floor_attribute(address_of(&a)); }
};

bool at_rest(const Update& u) {
  if (is_controlled(u.index) && at<u8>(field::kWorkForcedPosition) == 1) return false;
  return u.s.speed_y == 0 && field_actor_has_pending_motion(address_of(&u.a)) == 0 &&
         u.y() == u.s.ground;
}

void save(Update& u) {
  for (u32 i = 0; i < kLayers; ++i) {
    qel_loop_poll();
    u.saved_triangle[i] = u.a.triangle[i];
  }
  u.saved_layer = u.a.layer;
  for (u32 i = 0; i < 3; ++i) u.saved_position[i] = u.a.position[i];
}

void restore(Update& u) {
  u.a.position[0] = u.saved_position[0];
  u.a.position[2] = u.saved_position[2];
  u.a.layer = u.saved_layer;
  for (u32 i = 0; i < kLayers; ++i) {
    qel_loop_poll();
    u.a.triangle[i] = u.saved_triangle[i];
  }
  u.a.fall_speed = 0;
}

s32 clearance(s32 layer, s32 t) {
  return t == CollisionTriangle::kWall ? 0 : triangle(layer, t).clearance;
}

// Walks every layer but the last to the destination; false when a walk had no start, met a wall
// or ran out of triangles.
bool walk_layers(Update& u) {
  FieldActor& a = u.a;
  const s32 x = whole(a.position[0] + a.last_step[0]), z = whole(a.position[2] + a.last_step[2]);
  const u32 target = pack_point(x, z);
  const u32 start = pack_point(whole(a.position[0]), whole(a.position[2]));
  const bool stepping = (a.last_step[0] | a.last_step[1] | a.last_step[2]) != 0;
  for (s32 i = 0; i < u.walked(); ++i) {
    qel_loop_poll();
    if (a.triangle[i] == CollisionTriangle::kWall) return false;
    const PathEnd end = trace_path(i, a.triangle[i], target, start, nullptr);
    if (!end.arrived) return false;
    u.c.triangle[i] = end.triangle;
    const s32 h = floor_height(i, end.triangle, x, z, address_of(&u.c.normal[i]));
    const CollisionTriangle& t = triangle(i, end.triangle);
    const u32 forbidden = a.attributes_off(i) || party_processing() ? 0 : kAttributeUpperOnly;
    if ((attribute_word(t.attribute) & forbidden) != 0) continue;
    u.c.floor[i] = i == a.layer && stepping ? a.ground_y : h;
    u.c.underside[i] = u.c.floor[i] + 4 * (t.clearance > 0 ? t.clearance : 0);
  }
  return true;
}

// Picks the layer the actor stands on after the step, the next higher floor on a step-up floor.
void choose_layer(Update& u, s32 own) {
  FieldActor& a = u.a;
  for (s32 i = 0; i < u.walked(); ++i) {
    qel_loop_poll();
    a.triangle[i] = static_cast<s16>(u.c.triangle[i]);
  }
  s32 k = 0;
  if (own > u.y() || (a.flags & (FieldActor::kFlagJumpRequested | FieldActor::kFlagInAir)) != 0) {
    if (u.several()) {
      k = u.walked();
      for (s32 j = 0; j < u.walked(); ++j) {
        if (u.y() <= u.c.floor[j]) {
          k = j;
          a.layer = static_cast<s16>(u.c.layer[j]);
          break;
        }
      }
    }
  } else if (u.several()) {
    k = u.c.entry_of(a.layer, u.walked());
  }
  if (k != 0 && (u.floor_attribute() & kAttributeStepUp) != 0 && a.layer < u.layers) {
    a.layer = static_cast<s16>(u.c.layer[k - 1]);
  }
}

void report(const char* format, s32 index) {
  if (at<s32>(field::kMonitorAbsent) != 0) return;
  const s32 arguments[1] = {index};
  console_printf(address_of(format), address_of(arguments));
}

void land_on_ground(Update& u) {
  if (u.s.speed_y > 0) u.s.speed_y = 0;
  u.a.flags &= ~kLandingClears;
  u.a.position[1] = u.s.ground << 16;
}

void finish(Update& u) {
  u.a.floor_attribute = u.floor_attribute();
  field_record_movement_history(u.index);
}

// Keeps the sprite with the actor; a refused step moves the model matrix's height only.
void show(Update& u, bool whole_position) {
  u.s.x = u.a.position[0];
  u.s.y = u.a.position[1];
  u.s.z = u.a.position[2];
  for (u32 i = 0; i < 3; ++i) {
    if (whole_position || i == 1) u.d.matrix.t[i] = whole(u.a.position[i]);
  }
  finish(u);
}

// The floor refuses the step, before this frame's vertical step.
void refuse_on_floor(Update& u) {
  if (is_controlled(u.index)) at<u16>(globals::kFieldPadPort0AllowedMask) = 0x0FFF;
  u.a.position[1] += u.s.speed_y;
  restore(u);
  if (u.s.ground > u.y()) {
    u.s.speed_y += u.s.gravity;
  } else {
    land_on_ground(u);
  }
  show(u, false);
}

// A slab or a low ceiling refuses the step, after this frame's vertical step.
void refuse_under_floor(Update& u) {
  restore(u);
  if (u.y() != u.s.ground) u.s.speed_y += u.s.gravity;
  if (u.s.speed_y < 0) {
    u.s.speed_y = 0;
    u.a.position[1] = u.saved_position[1];
  }
  show(u, false);
}

// False when the floor refuses the step.
bool commit_horizontal(Update& u) {
  FieldActor& a = u.a;
  const u32 attribute = u.floor_attribute();
  if (((a.flags >> 8) & (attribute >> 5) & 7) != 0) {
    report("ERROR ID1 ACT=%d\n", u.index);
    return false;
  }
  // The monitor's message for this floor is the field overlay's own text; it is not printed.
  if ((attribute & kAttributeUpperOnly) != 0) return false;
  a.position[0] += a.last_step[0];
  a.position[2] += a.last_step[2];
  if (u.several()) {
    const s32 k = u.c.entry_of(a.layer, u.walked());
    if (k < u.walked()) u.s.ground = static_cast<s16>(u.c.floor[k]);
  }
  VectorNormal(address_of(&u.c.normal[a.layer & 3]), address_of(a.floor_normal));
  return true;
}

void impose_ground(Update& u, s32 ground, u32 platform) {
  if (at<s32>(field::kGroundOverrideEnabled) != 0) {
    if (platform == 0 || platform == 1) u.s.ground = static_cast<s16>(ground);
    return;
  }
  if (platform == 0) return;
  if (u.s.ground < ground + 10) u.a.ridden_actor = FieldActor::kNoActor;
  u.s.ground = static_cast<s16>(ground);
  u.a.position[1] = ground << 16;
}

void step_vertically(Update& u, s32 ground, u32 platform) {
  FieldActor& a = u.a;
  impose_ground(u, ground, platform);
  if ((a.flags & FieldActor::kFlagHeightHeld) != 0) {
    a.position[1] = a.held_height << 16;
    u.s.speed_y = 0;
  }
  a.position[1] += u.s.speed_y;
  const u32 attribute = u.floor_attribute();
  bool lands;
  if (a.layer == u.saved_layer && (a.flags & FieldActor::kFlagSnapToFloor) != 0) {
    lands = true;
  } else {
    if (a.layer != u.saved_layer) a.flags &= ~FieldActor::kFlagSnapToFloor;
    lands = u.y() >= u.s.ground;
  }
  if (lands) {
    if ((attribute & kAttributeSlopes) == 0) a.fall_speed = 0;
    land_on_ground(u);
  } else {
    u.s.speed_y += u.s.gravity;
    a.flags |= FieldActor::kFlagInAir;
    a.fall_speed = u.s.speed_y;
  }
  a.flags &= ~FieldActor::kFlagSnapToFloor;
}

// Whether the actor's top would be inside a higher layer's slab or above a low ceiling.
bool under_floor(Update& u) {
  const s32 top = u.y() - u.a.height;
  if (u.several()) {
    for (s32 i = 0; i < u.walked(); ++i) {
      qel_loop_poll();
      const s32 floor = u.c.floor[i], underside = u.c.underside[i];
      if (u.y() > floor && underside != floor && top < underside) return true;
    }
  }
  const s32 c = clearance(u.a.layer, u.a.triangle[u.a.layer & 3]);
  return c < 0 && top < u.s.ground + 4 * c;
}

}  // namespace

extern "C" {

void field_actor_update_position(s32 index, s32 ground, u32 actor, u32 platform) {
  if (is_controlled(index)) at<u16>(globals::kFieldPadPort0AllowedMask) = 0xFFFF;
  FieldActor& a = actor_of(actor);
  if ((a.flags & (FieldActor::kFlagScriptRan | FieldActor::kFlagPlaced)) != 0 ||
      (a.layer_flags & FieldActor::kLayerPlaced) != 0) {
    return;
  }
  FieldDescriptor& d = descriptor(index);
  const s32 layers = components().layer_count;
  Update u = {index, a, d, sprite_of(d), layers < kMaxLayers ? layers : kMaxLayers, {}, 0, {}, {}};
  if (at_rest(u)) return;
  save(u);
  const bool complete = !u.several() || walk_layers(u);
  for (u32 i = 0; i < 3; ++i) {
    qel_loop_poll();
    if ((a.layer_flags >> i) & 1) u.c.exclude(i);
  }
  const s32 own = u.c.floor[a.layer & 3];
  for (u32 pass = 0; pass < 4; ++pass) u.c.exchange_if_lower(pass & 1);
  if (complete) {
    choose_layer(u, own);
    if (!commit_horizontal(u)) {
      refuse_on_floor(u);
      return;
    }
  } else {
    a.fall_speed = 0;
  }
  step_vertically(u, ground, platform);
  if (under_floor(u)) {
    refuse_under_floor(u);
    return;
  }
  show(u, true);
}

}  // extern "C"
