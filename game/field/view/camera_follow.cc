// Where the camera wants to be. In the follow modes the target follows the camera actor, clamped
// to the camera bounds and walked over the map's last walk-mesh layer, stopping on the first
// edge the camera may not cross; the eye goal stands off it by elevation, distance, projection
// and heading, with the distance and elevation blends and the eye's floor. In the scripted mode
// both goals come from the scripted moves.
#include "field/actors/actors.h"
#include "field/view/view.h"
#include "runtime/runtime.h"
#include "system/geometry.h"

using namespace field_view;

namespace {

constexpr u32 kMaxCrossings = 240;
constexpr u32 kCameraMayEnter = 1u << 23;  // bit 7 of the attribute's byte 2
constexpr s32 kTargetRaise = 0x200000;     // 32 units above the actor
constexpr s32 kReturnedDistance = 128;
constexpr u32 kParallel = 0xFFF;

s32 camera_layer() { return view().components.layer_count - 1; }

// A point as the camera walk's edge tests read it: z as the screen x, x as the screen y, each
// exact (no borrow between the halves).
u32 pack(s32 x, s32 z) { return static_cast<u32>(x) << 16 | (static_cast<u32>(z) & 0xFFFF); }

const SVECTOR& corner(s32 layer, const CollisionTriangle& t, s32 k) {
  return folded<SVECTOR>(field_actors::vertex_address(layer, t.vertex[k]));
}

field_actors::Corners corners(s32 layer, const CollisionTriangle& t) {
  const SVECTOR &a = corner(layer, t, 0), &b = corner(layer, t, 1), &c = corner(layer, t, 2);
  return {pack(a.vx, a.vz), pack(b.vx, b.vz), pack(c.vx, c.vz)};
}

bool camera_may_enter(s32 layer, s32 t) {
  return (field_actors::attribute_word(field_actors::triangle(layer, t).attribute) &
          kCameraMayEnter) != 0;
}

// How the walk from the clamped point toward the follow point ended. A follow point in a start
// triangle that forbids the camera counts as reached; beyond all three edges of a triangle
// there is no edge to stop on, and the target stays where it is.
struct WalkEnd {
  enum Kind { kReached, kEdge, kNowhere } kind;
  s32 triangle;
  s32 edge;
};

WalkEnd walk(s32 layer, s32 t, u32 follow, u32 clamped) {
  for (u32 crossings = 1;; ++crossings) {
    qel_loop_poll();
    const CollisionTriangle& tri = field_actors::triangle(layer, t);
    const field_actors::Corners k = corners(layer, tri);
    const u32 outside = field_actors::outside_edges(k, follow);
    if (outside == 0) return {WalkEnd::kReached, t, field_actors::kNoEdge};
    const s32 edge = field_actors::crossed_edge(outside, k, follow, clamped);
    if (edge == field_actors::kNoEdge) return {WalkEnd::kNowhere, t, edge};
    const s32 next = tri.neighbour[edge];
    if (crossings == kMaxCrossings || next == CollisionTriangle::kWall ||
        !camera_may_enter(layer, next)) {
      return {WalkEnd::kEdge, t, edge};
    }
    t = next;
  }
}

struct Point2 {
  s32 x, z;
};

s32 cross(const VECTOR& a, const VECTOR& b) { return a.vx * b.vz - a.vz * b.vx; }

VECTOR unit(s32 dx, s32 dz) {
  VECTOR d = {dx, 0, dz, 0};
  VECTOR u;
  VectorNormal(address_of(&d), address_of(&u));
  return u;
}

// Where the line from the follow point q0 toward its clamped point q1 meets the edge's line;
// lines near parallel give q0 itself.
Point2 stop_point(const SVECTOR& e0, const SVECTOR& e1, Point2 q0, Point2 q1) {
  const VECTOR u = unit(e1.vx - e0.vx, e1.vz - e0.vz);
  const VECTOR v = unit(q1.x - q0.x, q1.z - q0.z);
  const s32 d = cross(v, u);
  s32 t = 0;
  if (static_cast<u32>(d) > kParallel) {
    const VECTOR e = {e0.vx - q0.x, 0, e0.vz - q0.z, 0};
    t = qel_mips_div(cross(e, u), d >> 12);
  }
  return {static_cast<s16>(q0.x + ((t * v.vx) >> 12)), static_cast<s16>(q0.z + ((t * v.vz) >> 12))};
}

// The target held on an edge takes the actor's floor height once and keeps it there.
void hold_on_edge(FieldView& v, const WalkEnd& end, const FieldActor& a, Point2 q0, Point2 q1) {
  const s32 layer = camera_layer();
  const CollisionTriangle& tri = field_actors::triangle(layer, end.triangle);
  const Point2 s =
      stop_point(corner(layer, tri, end.edge), corner(layer, tri, (end.edge + 1) % 3), q0, q1);
  v.target_goal.vx = static_cast<s32>(static_cast<u32>(s.x) << 16);
  v.target_goal.vz = static_cast<s32>(static_cast<u32>(s.z) << 16);
  s32& at_edge = at<s32>(field::kCameraTargetAtEdge);
  if (work().camera_floor_fixed != 0) {
    v.target_goal.vy = a.position[1] - kTargetRaise;
  } else if (at_edge == 0) {
    v.target_goal.vy = static_cast<s32>(static_cast<u32>(a.ground_y) << 16);
    at_edge = 1;
  }
}

void follow_target(FieldView& v) {
  const FieldDescriptor& d = folded<FieldDescriptor>(v.components.descriptors +
                                                     sizeof(FieldDescriptor) * work().camera_actor);
  const FieldActor& a = folded<FieldActor>(d.actor);
  const Point2 q0 = {a.position[0] >> 16, a.position[2] >> 16};
  const s32 right = v.bounds[0] + v.bounds[2], near = v.bounds[1] + v.bounds[3];
  const Point2 q1 = {q0.x < v.bounds[0] ? v.bounds[0] : (q0.x < right ? q0.x : right),
                     q0.z > v.bounds[1] ? v.bounds[1] : (q0.z > near ? q0.z : near)};
  SVECTOR floor;
  VECTOR normal;
  const s32 layer = camera_layer();
  const s32 start = field_collision_find_floor_triangle(q1.x, q1.z, layer, address_of(&floor),
                                                        address_of(&normal));
  const WalkEnd end = walk(layer, start, pack(q0.x, q0.z), pack(q1.x, q1.z));
  if (end.kind == WalkEnd::kReached) {
    v.target_goal.vx = a.position[0];
    v.target_goal.vy = a.position[1] - kTargetRaise;
    v.target_goal.vz = a.position[2];
    at<s32>(field::kCameraTargetAtEdge) = 0;
  } else if (end.kind == WalkEnd::kEdge) {
    hold_on_edge(v, end, a, q0, q1);
  }
}

// The eye stands off the target by elevation, projection and distance, turned by the heading.
void place_eye_goal(FieldView& v) {
  const Elevation e = elevation_angle(v.elevation);
  const s32 k = v.projection, d = v.distance;
  v.eye_goal.vy = v.target_goal.vy + (((-((e.cos * k) << 5)) >> 16) * d << 4);
  v.eye_goal.vz = v.target_goal.vz + ((((e.sin * k) << 5) >> 16) * d << 4);
  v.eye_goal.vx = v.target_goal.vx;
  rotate_about(v.eye_goal, v.target_goal, v.heading_angles);
}

// The blends take effect in the next frame's eye goal; flag updates keep only 16 bits.
void step_blends(FieldView& v) {
  if (v.flags & FieldView::kDistanceBlend) {
    if (v.steps == 0) {
      v.steps = -1;
    } else {
      v.start += v.step;
      v.distance = static_cast<s16>(v.start >> 16);
      v.steps -= 1;
      if (v.steps == 0) v.flags = static_cast<u16>(v.flags & ~FieldView::kDistanceBlend);
    }
  }
  if (v.flags & FieldView::kElevationBlend) {
    v.elevation_value += v.elevation_step;
    v.elevation = static_cast<u16>(v.elevation_value >> 16);
    v.elevation_steps -= 1;
    if (v.elevation_steps == 0) v.flags = static_cast<u16>(v.flags & ~FieldView::kElevationBlend);
  }
}

// Unless the clamp is off, the eye goal is kept from going below the camera layer's floor.
void clamp_eye_to_floor(FieldView& v) {
  if (v.flags & FieldView::kEyeClampOff) return;
  SVECTOR floor;
  VECTOR normal;
  field_collision_find_floor_triangle(v.eye_goal.vx >> 16, v.eye_goal.vz >> 16, camera_layer(),
                                      address_of(&floor), address_of(&normal));
  if (floor.vy < (v.eye_goal.vy >> 16)) {
    v.eye_goal.vy = static_cast<s32>(static_cast<u32>(floor.vy) << 16);
  }
}

s32 planar_gap(const VECTOR& goal, const VECTOR& live) {
  return field_compute_planar_length((goal.vx >> 16) - (live.vx >> 16),
                                     (goal.vz >> 16) - (live.vz >> 16));
}

// A move of n frames adds its step n times; one whose count is already 0 gets 0xFFFF instead.
// The point and step are three s32 each.
void step_move(FieldView& v, u16 bit, s16& steps, u32 point, u32 step) {
  if (steps == 0) {
    steps = -1;
    return;
  }
  for (u32 i = 0; i < 3; ++i) at<s32>(point + 4 * i) += at<s32>(step + 4 * i);
  steps -= 1;
  if (steps == 0) v.scripted = static_cast<u16>(v.scripted & ~bit);
}

void set_position(VECTOR& to, u32 from) {
  to.vx = at<s32>(from);
  to.vy = at<s32>(from + 4);
  to.vz = at<s32>(from + 8);
}

}  // namespace

namespace field_view {

void step_follow_goals() {
  FieldView& v = view();
  follow_target(v);
  place_eye_goal(v);
  step_blends(v);
  clamp_eye_to_floor(v);
  if (v.mode == FieldView::kReturning && planar_gap(v.target_goal, v.target) < kReturnedDistance &&
      planar_gap(v.eye_goal, v.eye) < kReturnedDistance) {
    v.mode = FieldView::kFollow;
  }
}

void step_scripted_goals() {
  FieldView& v = view();
  if (v.scripted & FieldView::kScriptedTarget) {
    step_move(v, FieldView::kScriptedTarget, v.target_steps, address_of(&v.scripted_target),
              address_of(&v.target_step));
    set_position(v.target_goal, address_of(&v.scripted_target));
  }
  if (v.scripted & FieldView::kScriptedEye) {
    step_move(v, FieldView::kScriptedEye, v.eye_steps, address_of(v.scripted_eye),
              address_of(v.eye_step));
    set_position(v.eye_goal, address_of(v.scripted_eye));
  }
}

}  // namespace field_view
