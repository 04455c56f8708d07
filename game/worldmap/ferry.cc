// The ferry: a main object with four parts that sails a loop of eight waypoints once the first
// game variable passes 204, and lies at a fixed spot before. Its bow steers a 64th of the way
// toward the waypoint each frame while the hull moves along the bow's direction of 31 frames
// before (a 32-entry buffer read one ahead of its write); it rides the ground's height, slows and
// stops for the flying vehicle hovering low and near, trails its wake while fast, queues its
// cylinder and keeps its place in the game data.
#include "dispatch/routines.h"
#include "runtime/runtime.h"
#include "worldmap/effects.h"
#include "worldmap/vessels.h"

namespace {

using namespace worldmap;

constexpr u16 kSailFrom = 204;  // the first variable above this sails the route
constexpr s32 kParkedX = 0xD80000, kParkedZ = 0x7280000;  // 3,456 and 29,312 units
constexpr s16 kTopSpeed = 0x4000;
constexpr s32 kAccelerate = 512, kBrake = 256;
constexpr s32 kWakeAbove = 0x1000;
constexpr s32 kStopWithin = 256, kSlowWithin = 768, kLowFrom = -191;
constexpr s32 kArrivedWithin = 7;
constexpr s32 kWaypointMask = 7, kHeadingMask = 31, kHeadings = 32;
constexpr s32 kKeep = 4032, kTurn = 64;
constexpr s32 kWakeGroup = 19;
constexpr s32 kRadius = 128, kCylinderHeight = 176, kCylinderDrop = 0x30000;
constexpr s32 kParts = 4;
constexpr s32 kOne = 4096;

// The ferry's work words in its slot. `route_ready` is 0 while the route has not been set up
// (a parked start), so that the first sailing frame sets it up instead of reading a stale buffer.
struct RouteWords {
  s32 waypoint;
  s32 heading_write;
  s32 heading_read;
  s32 route_ready;
};

WorldmapActor& boat(u32 slot) { return actor_at(actor_record(static_cast<s32>(slot))); }
RouteWords& route(u32 slot) {
  return folded<RouteWords>(actor_record(static_cast<s32>(slot)) + 80);
}
GameData& data() { return at<GameData>(mode::game_data_field(0)); }
bool sailing() { return data().vars[0] > kSailFrom; }
s32 main_object() { return area_entry(worldmap_area_ferry_objects); }
SceneObject* hull(s32 d) { return d < 0 ? nullptr : object_or_null(d); }

FerryHeading& heading(s32 i) {
  return at<FerryHeading>(worldmap_ferry_headings +
                          sizeof(FerryHeading) * static_cast<u32>(i & kHeadingMask));
}

VECTOR waypoint_at(s32 w) {
  const u32 k = 2 * static_cast<u32>(w & kWaypointMask);
  return {at<u16>(worldmap_ferry_waypoints_x + k) << 12, 0,
          at<u16>(worldmap_ferry_waypoints_z + k) << 12, 0};
}

// Within 7 units (measured straight, not round the area) the next waypoint is taken.
void check_waypoint(WorldmapActor& a, RouteWords& r) {
  VECTOR w = waypoint_at(r.waypoint);
  if (worldmap_get_ground_distance(address_of(&a.position), address_of(&w)) <= kArrivedWithin) {
    r.waypoint = (r.waypoint + 1) & kWaypointMask;
  }
}

// The unit direction toward the current waypoint, the short way round the area.
VECTOR toward_waypoint(const WorldmapActor& a, const RouteWords& r) {
  const VECTOR w = waypoint_at(r.waypoint);
  VECTOR s{(w.vx >> 12) - (a.position.vx >> 12), 0, (w.vz >> 12) - (a.position.vz >> 12), 0};
  worldmap_wrap_world_offset(address_of(&s));
  VectorNormal(address_of(&s), address_of(&s));
  return s;
}

void ground(WorldmapActor& a) {
  a.position.vy = worldmap_terrain_get_height(a.position.vx, a.position.vz);
}

void place_hull(s32 d, const VECTOR& p) {
  if (SceneObject* o = hull(d)) {
    o->x = p.vx >> 12;
    o->y = p.vy >> 12;
    o->z = p.vz >> 12;
  }
}

// From the saved place, or from the first waypoint on a first route; the buffer filled with
// the direction toward the waypoint.
void start_route(WorldmapActor& a, RouteWords& r) {
  GameData& g = data();
  if (g.unk184A != 0) {
    r.waypoint = g.unk1844[2] & kWaypointMask;
    a.position.vx = g.unk1844[0] << 12;
    a.position.vz = g.unk1844[1] << 12;
  } else {
    g.unk184A = 1;
    r.waypoint = 0;
    const VECTOR w = waypoint_at(0);
    a.position.vx = w.vx;
    a.position.vz = w.vz;
  }
  ground(a);
  check_waypoint(a, r);
  const VECTOR s = toward_waypoint(a, r);
  for (s32 i = 0; i < kHeadings; i++) {
    heading(i) = {static_cast<s16>(s.vx), 0, static_cast<s16>(s.vz), 0};
    qel_loop_poll();
  }
  r.heading_write = 0;
  r.heading_read = 1;
  a.direction = {heading(1).dx, 0, heading(1).dz, a.direction.pad};
  r.route_ready = 1;
}

// The object's matrix: rows along the bow's side, up and forward (z reversed), transposed.
void orient(SceneObject& o, const VECTOR& direction) {
  VECTOR up{0, kOne, 0, 0};
  VECTOR f{direction.vx, direction.vy, -direction.vz, 0};
  VECTOR s{}, u{};
  OuterProduct12(address_of(&up), address_of(&f), address_of(&s));
  VectorNormal(address_of(&s), address_of(&s));
  OuterProduct12(address_of(&f), address_of(&s), address_of(&u));
  VectorNormal(address_of(&u), address_of(&u));
  MATRIX m{};
  const VECTOR* rows[3] = {&s, &u, &f};
  for (s32 k = 0; k < 3; k++) {
    m.m[k][0] = static_cast<s16>(rows[k]->vx);
    m.m[k][1] = static_cast<s16>(rows[k]->vy);
    m.m[k][2] = static_cast<s16>(rows[k]->vz);
  }
  libgte_transpose_matrix(address_of(&m), address_of(&o.matrix));
}

void steer(WorldmapActor& a, const VECTOR& s) {
  a.direction.vx = (a.direction.vx * kKeep + s.vx * kTurn) >> 12;
  a.direction.vz = (a.direction.vz * kKeep + s.vz * kTurn) >> 12;
  VectorNormal(address_of(&a.direction), address_of(&a.direction));
}

void pace(WorldmapActor& a) {
  const FlyingOffset f = flying_offset(a.position);
  const bool low = f.height >= kLowFrom;
  s32 speed = a.speed;
  if (low && f.distance < kStopWithin) {
    speed = 0;
  } else if (low && f.distance < kSlowWithin) {
    speed = speed - kBrake < 0 ? 0 : speed - kBrake;
  } else {
    speed = speed + kAccelerate > kTopSpeed ? kTopSpeed : speed + kAccelerate;
  }
  a.speed = static_cast<s16>(speed);
}

void wake(s32 d, const WorldmapActor& a) {
  const SceneObject* o = hull(d);
  if (a.speed <= kWakeAbove || o == nullptr) {
    worldmap_effects_stop_emitters(kWakeGroup);
    return;
  }
  SVECTOR at_hull{static_cast<s16>(o->x), static_cast<s16>(o->y), static_cast<s16>(o->z), 0};
  MATRIX t{};
  libgte_transpose_matrix(address_of(&o->matrix), address_of(&t));
  SVECTOR angles{};
  worldmap_get_matrix_angles(address_of(&t), address_of(&angles));
  worldmap_effects_start_emitters(kWakeGroup, address_of(&at_hull), address_of(&angles));
}

void sail(u32 slot, s32 d) {
  WorldmapActor& a = boat(slot);
  RouteWords& r = route(slot);
  check_waypoint(a, r);
  steer(a, toward_waypoint(a, r));
  heading(r.heading_write) = {static_cast<s16>(a.direction.vx), 0, static_cast<s16>(a.direction.vz),
                              0};
  r.heading_write = (r.heading_write + 1) & kHeadingMask;
  if (SceneObject* o = hull(d)) orient(*o, a.direction);
  const s32 k = a.speed >> 12;
  const FerryHeading& h = heading(r.heading_read);
  a.position.vx += h.dx * k;
  a.position.vz += h.dz * k;
  r.heading_read = (r.heading_read + 1) & kHeadingMask;
  worldmap_wrap_position(address_of(&a.position));
  ground(a);
  place_hull(d, a.position);
  pace(a);
  wake(d, a);
}

}  // namespace

extern "C" {

u32 worldmap_ferry_link_objects() {
  const s32 d = main_object();
  if (hull(d) == nullptr) return kActorUpdating;
  for (s32 k = kParts; k > 0; k--) {
    if (object_or_null(d - k) != nullptr) worldmap_objects_link(d, d - k);
  }
  return kActorUpdating;
}

u32 worldmap_ferry_start(u32 slot) {
  worldmap_ferry_link_objects();
  WorldmapActor& a = boat(slot);
  RouteWords& r = route(slot);
  a.speed = kTopSpeed;
  a.phase = 0;
  if (!sailing()) {
    a.position.vx = kParkedX;
    a.position.vz = kParkedZ;
    if (SceneObject* o = hull(main_object())) o->matrix = at<MATRIX>(worldmap_identity_matrix);
    ground(a);
    r.route_ready = 0;
    return kActorUpdating;
  }
  start_route(a, r);
  return kActorUpdating;
}

u32 worldmap_ferry_update(u32 slot) {
  const s32 d = main_object();
  WorldmapActor& a = boat(slot);
  RouteWords& r = route(slot);
  if (!sailing()) {
    ground(a);
    place_hull(d, a.position);
  } else if (r.route_ready == 0) {
    // The variable passed 204 with the map open: this frame starts the route.
    start_route(a, r);
    return kActorUpdating;
  } else {
    sail(slot, d);
  }
  GameData& g = data();
  g.unk1844[0] = static_cast<u16>(a.position.vx >> 12);
  g.unk1844[1] = static_cast<u16>(a.position.vz >> 12);
  g.unk1844[2] = static_cast<u16>(r.waypoint);
  VECTOR foot{a.position.vx, a.position.vy + kCylinderDrop, a.position.vz, 0};
  worldmap_queue_actor_cylinder(static_cast<s32>(slot), address_of(&foot), kRadius,
                                kCylinderHeight);
  return kActorUpdating;
}

}  // extern "C"
