// Walking: one step of a walker or a ground vehicle, on the mesh of the placed object it stands
// on, onto an object it reaches, or over the terrain; a blocked step answers the direction to
// slide along. Also the frame's footprint list and the search for a heading a landing can walk.
#include "gte/gte.h"
#include "runtime/adapters.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

constexpr s32 kNone = -1;
constexpr s32 kAboveGround = 0x4000;  // the candidate floats 4 units over the terrain
constexpr s32 kStepReach = 10;        // an object face this near the walker's height is stepped on
constexpr s16 kWall = 1;
constexpr u32 kFacesStart = 8;
constexpr u32 kSpots = 16;
constexpr s32 kHeadingStep = 256;
constexpr s32 kFullTurn = 4096;
constexpr s32 kProbeDistance = 0x68000;  // 104 units
constexpr s32 kProbeMode = 2;

s32& walker_object() { return word(worldmap_walker_object); }
s32& walker_face() { return word(worldmap_walker_face); }

const SceneObject& object_at(s32 object) {
  return folded<SceneObject>(cell(worldmap_objects) +
                             sizeof(SceneObject) * static_cast<u32>(object));
}

s32 product(s32 a, s32 b) { return static_cast<s32>(static_cast<u32>(a) * static_cast<u32>(b)); }

u32 packed(s32 x, s32 z) { return (static_cast<u32>(x) & 0xFFFF) | static_cast<u32>(z) << 16; }

// The terrain's step; the walker is back on the ground whatever it answers.
s32 terrain_step(u32 position, u32 direction, u32 out, s32 distance, s32 mode) {
  const s32 r =
      worldmap_terrain_probe_slide(position, direction, out, distance, static_cast<s16>(mode));
  walker_face() = kNone;
  walker_object() = kNone;
  return r;
}

void block(u32 out) { folded<VECTOR>(out) = {0, 0, 0, 0}; }

const MeshFace& face_at(u32 mesh, s32 f) {
  return folded<MeshFace>(mesh + kFacesStart + sizeof(MeshFace) * static_cast<u32>(f));
}

VECTOR placed(u32 vertices, s16 index) {
  qel_gte_ldv0(vertices + 8 * static_cast<u32>(static_cast<s32>(index)));
  qel_gte_rt();
  VECTOR v{};
  qel_gte_stlvnl(address_of(&v));
  return v;
}

VECTOR edge(const VECTOR& from, const VECTOR& to) {
  VECTOR e{to.vx - from.vx, 0, to.vz - from.vz, 0};
  VectorNormal(address_of(&e), address_of(&e));
  return e;
}

s32 stand_on(s32 o, s32 f, u32 out) {
  worldmap_mesh_project_onto_face(o, f);
  folded<VECTOR>(out).vy = at<s32>(kMeshPlaneY) << 12;
  walker_face() = f;
  walker_object() = o;
  return 1;
}

s32 slide_along(u32 direction, u32 out, VECTOR& e) {
  worldmap_orient_to_direction(direction, out, address_of(&e));
  return 0;
}

// Corner codes: the edges that meet there and the edge (by code) that ends at its vertex.
struct Corner {
  u32 a, b;  // the two edges
  u32 vertex;
  s32 ending;
};
Corner corner_of(s32 e) {
  if (e == 3) return {0, 1, 1, 1};
  if (e == 5) return {0, 2, 0, 4};
  return {1, 2, 2, 2};
}

s32 edge_index(s32 e) { return e == 1 ? 0 : e == 2 ? 1 : 2; }

// The walk over the walker's object's mesh from face to face by the candidate's edge codes. A
// malformed mesh (a face beyond every edge, neighbours in a ring, an index out of the mesh or
// of the objects) cannot hold the step: past the faces' count plus one visits, or at a bad
// index, it is blocked with no direction.
s32 walk_mesh(u32 position, u32 direction, u32 out, s32 distance, s32 mode) {
  const s32 o = walker_object();
  if (o < 0 || o >= at<s16>(worldmap_object_count)) {
    block(out);
    return 0;
  }
  const SceneObject& obj = object_at(o);
  const u32 mesh = obj.mesh;
  const s32 faces = mesh_face_count(mesh);
  const u32 vertices = folded<u32>(mesh + 4);
  const VECTOR& c = at<VECTOR>(kMeshProbePoint);
  const VECTOR& p = folded<VECTOR>(position);
  const s32 x = (c.vx >> 12) - obj.x, z = obj.z - (c.vz >> 12);
  const u32 point = packed(x, z);
  const u32 old = packed((p.vx >> 12) - obj.x, obj.z - (p.vz >> 12));
  auto valid = [faces](s32 f) { return f >= 0 && f < faces; };
  s32 f = walker_face();
  for (s32 visits = 0; visits <= faces; visits++) {
    qel_loop_poll();
    if (!valid(f)) break;
    const MeshFace& face = face_at(mesh, f);
    if (face.vertex[0] < 0 || face.vertex[1] < 0 || face.vertex[2] < 0) break;
    load_mesh_placement(obj);
    VECTOR v[3];
    u32 at2[3];
    for (u32 k = 0; k < 3; k++) {
      v[k] = placed(vertices, face.vertex[k]);
      at2[k] = packed(v[k].vx, v[k].vz);
    }
    s32 e = 0;
    if (NormalClip(at2[0], at2[1], point) > 0) e |= 1;
    if (NormalClip(at2[1], at2[2], point) > 0) e |= 2;
    if (NormalClip(at2[2], at2[0], point) > 0) e |= 4;
    if (e == 3 || e == 5 || e == 6) {
      const Corner k = corner_of(e);
      if (NormalClip(old, at2[k.vertex], point) != 0) e = k.ending;
    }
    VECTOR edges[3] = {edge(v[0], v[1]), edge(v[1], v[2]), edge(v[2], v[0])};
    if (e == 0) return stand_on(o, f, out);
    if (e == 1 || e == 2 || e == 4) {
      const s32 k = edge_index(e);
      const s32 g = face.neighbour[k];
      if (g == kNone) return terrain_step(position, direction, out, distance, mode);
      if (!valid(g)) break;
      if (face_at(mesh, g).attribute == kWall) return slide_along(direction, out, edges[k]);
      f = g;
      continue;
    }
    if (e == 7) continue;
    const Corner k = corner_of(e);
    const s32 a = face.neighbour[k.a], b = face.neighbour[k.b];
    if (a == kNone && b == kNone) return terrain_step(position, direction, out, distance, mode);
    if ((a != kNone && !valid(a)) || (b != kNone && !valid(b))) break;
    if (b == kNone || a == kNone) {
      const s32 g = a != kNone ? a : b;
      if (face_at(mesh, g).attribute == kWall) {
        return slide_along(direction, out, edges[a != kNone ? k.a : k.b]);
      }
      f = g;
      continue;
    }
    const bool a_wall = face_at(mesh, a).attribute != 0, b_wall = face_at(mesh, b).attribute != 0;
    if (a_wall && b_wall) {
      block(out);
      return 0;
    }
    f = a_wall ? b : a;
  }
  block(out);
  return 0;
}

s16& hit(s32 n) { return at<s16>(worldmap_mesh_probe_hits + 2 * static_cast<u32>(n)); }

// The objects under the candidate: a face whose plane the walker crosses and that lies within
// reach of its height is stepped on; else the first crossed face's plane blocks, the slide along
// it oriented the walker's way. -1: no object face in the way.
s32 reach_object(u32 position, u32 direction, u32 out) {
  s16 o = 0;
  const s32 n =
      static_cast<s32>(qel_adapt_worldmap_objects_probe_solid_i32_i32i32(address_of(&o), 0));
  if (n <= 0) return kNone;
  const s32 pairs = (n > 16 ? 16 : n) / 2;
  s32 kept = kNone;
  for (s32 i = 0; i < pairs; i++) {
    qel_loop_poll();
    if (worldmap_mesh_is_face_plane_crossed(o, hit(2 * i)) == 0) {
      hit(2 * i) = kNone;
    } else if (kept == kNone) {
      kept = hit(2 * i);
    }
  }
  if (kept == kNone) return kNone;
  const s32 height = folded<VECTOR>(position).vy >> 12;
  for (s32 i = 0; i < pairs; i++) {
    qel_loop_poll();
    const s32 f = hit(2 * i);
    if (f == kNone || hit(2 * i + 1) == kWall) continue;
    worldmap_mesh_project_onto_face(o, f);
    const s32 y = at<s32>(kMeshPlaneY);
    if (y - height > kStepReach || height - y > kStepReach) continue;
    folded<VECTOR>(out).vy = y << 12;
    walker_object() = o;
    walker_face() = f;
    return 1;
  }
  // Blocked: the slide runs along the first kept face, level.
  VECTOR normal = mesh_face_normal(o, kept);
  VECTOR down{0, -4096, 0, 0};
  VECTOR t{};
  OuterProduct12(address_of(&normal), address_of(&down), address_of(&t));
  VectorNormal(address_of(&t), address_of(&t));
  worldmap_orient_to_direction(direction, out, address_of(&t));
  return 0;
}

}  // namespace

extern "C" {

s32 worldmap_move_walking(u32 position, u32 direction, u32 out, s32 distance, s32 mode) {
  const VECTOR& p = folded<VECTOR>(position);
  const VECTOR& d = folded<VECTOR>(direction);
  VECTOR c{p.vx + (product(distance, d.vx) >> 12), 0, p.vz + (product(distance, d.vz) >> 12), 0};
  worldmap_wrap_position(address_of(&c));
  c.vy = worldmap_terrain_get_height(c.vx, c.vz) - kAboveGround;
  at<VECTOR>(kMeshProbePoint) = c;
  folded<VECTOR>(out) = c;
  if (walker_object() != kNone) return walk_mesh(position, direction, out, distance, mode);
  const s32 r = reach_object(position, direction, out);
  if (r != kNone) return r;
  return terrain_step(position, direction, out, distance, mode);
}

void worldmap_footprints_add(s32 kind, u32 position) {
  s32& count = word(worldmap_footprint_count);
  const u32 n = static_cast<u32>(count) & (kSpots - 1);
  const VECTOR& p = folded<VECTOR>(position);
  WorldmapSpot& spot = folded<WorldmapSpot>(cell(worldmap_footprints) + sizeof(WorldmapSpot) * n);
  spot.x = static_cast<s16>(p.vx >> 12);
  spot.tag = static_cast<s16>(kind);
  spot.z = static_cast<s16>(p.vz >> 12);
  count = static_cast<s32>((n + 1) & (kSpots - 1));
}

s32 worldmap_find_clear_heading(u32 position) {
  for (s32 h = 0; h < kFullTurn; h += kHeadingStep) {
    VECTOR d{gpu_get_sin(h), 0, -gpu_get_cos(h), 0};
    VECTOR out{};
    if (worldmap_move_walking(position, address_of(&d), address_of(&out), kProbeDistance,
                              kProbeMode) == 1) {
      return h;
    }
    qel_loop_poll();
  }
  return kNone;
}

}  // extern "C"
