// The ground queries: the triangle under a point by a full scan or by a depth-first walk through
// neighbours marked with an 8-bit stamp, putting points and objects on the ground, and the
// distances and directions on it.
#include "battle/battle.h"
#include "battle/objects/objects.h"
#include "battle/scene/scene.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "system/gpu.h"

using namespace battle_scene;

namespace {

u32 points() { return folded<u32>(kPoints); }
u32 triangles() { return folded<u32>(kTriangles); }
s32 triangle_count() { return folded<s32>(kTriangleCount); }
u8& stamp() { return folded<u8>(kVisitStamp); }

// Both arrays must be present, since a triangle holds mere indices into the points.
bool has_ground() { return points() != 0 && triangles() != 0; }

SceneTriangle& triangle(s32 t) {
  return folded<SceneTriangle>(triangles() + sizeof(SceneTriangle) * static_cast<u32>(t));
}
u32 vertex(const SceneTriangle& t, u32 k) {
  return points() + sizeof(SVECTOR) * static_cast<u32>(static_cast<s32>(t.vertices[k]));
}

// The y component of (b - a) x (p - a), each component taken as 16 bits, the result 32.
s32 edge_side(const SVECTOR& a, const SVECTOR& b, const SVECTOR& p) {
  // Height plays no part. For an edge from (0, 0) to x = 10, a point at x = 5, z = -3 gives 30 and
  // one at z = 3 gives -30. Points must lie within 16-bit reach of the corner, or a wrapped
  // difference can turn the sign.
  const s32 ex = static_cast<s16>(b.vx - a.vx), ez = static_cast<s16>(b.vz - a.vz);
  const s32 ux = static_cast<s16>(p.vx - a.vx), uz = static_cast<s16>(p.vz - a.vz);
  return static_cast<s32>(static_cast<u32>(ez * ux) - static_cast<u32>(ex * uz));
}

bool contains(const SceneTriangle& t, u32 point) {
  return battle_is_point_in_triangle(vertex(t, 0), vertex(t, 1), vertex(t, 2), point) != 0;
}

// The root of a 32-bit sum of squares.
s32 root_of(u32 sum) { return SquareRoot0(static_cast<s32>(sum)); }
u32 square(s32 v) { return static_cast<u32>(v) * static_cast<u32>(v); }
// A 32-bit product that wraps as the console's does.
s32 times(s32 a, s32 b) { return static_cast<s32>(static_cast<u32>(a) * static_cast<u32>(b)); }

u32 packed_position(const Sprite& s) {
  // z goes in the high half and x in the low half, the layout battle_get_ground_distance also
  // unpacks.
  return (static_cast<u32>(s.z) & 0xFFFF0000) | static_cast<u32>(s.x) >> 16;
}

ModelPart& root_of_object(u32 object) {
  return battle_objects::part(folded<BattleObject>(object).hierarchy);
}

}  // namespace

extern "C" {

s32 battle_is_point_in_triangle(u32 v0, u32 v1, u32 v2, u32 point) {
  const SVECTOR& p = folded<SVECTOR>(point);
  // The first corner is repeated to close the third edge. A side of zero passes, so a point on a
  // shared edge belongs to both triangles and the first one tested wins. The corners must run in
  // one direction: (0, 0), (0, 10), (10, 0) in x and z holds (2, 2) with sides 20, 60 and 20,
  // while the reverse order would refuse it.
  const u32 corners[4] = {v0, v1, v2, v0};
  for (u32 k = 0; k < 3; k++) {
    if (edge_side(folded<SVECTOR>(corners[k]), folded<SVECTOR>(corners[k + 1]), p) < 0) return 0;
  }
  return -1;
}

s32 battle_find_scene_triangle(u32 point) {
  if (!has_ground()) return -1;
  const s32 n = triangle_count();
  // The lowest matching index wins; the poll runs before the return, so a hit is polled too.
  for (s32 t = 0; t < n; t++) {
    const bool inside = contains(triangle(t), point);
    qel_loop_poll();
    if (inside) return t;
  }
  return -1;
}

s32 battle_find_triangle_in_neighbors(u32 point, s32 t, s32 depth) {
  // A neighbour past the triangle array is none, like a negative one.
  if (t < 0 || t >= triangle_count()) return -1;
  SceneTriangle& tri = triangle(t);
  // A stamped triangle is not tested twice, but the walk still passes through it: an earlier visit
  // may have come with less depth left and stopped short of its neighbours.
  if (tri.visit_stamp != stamp()) {
    tri.visit_stamp = stamp();
    if (contains(tri, point)) return t;
  }
  // The depth alone bounds the recursion. Depth 0 tests just this triangle, and depth 2 makes at
  // most 1 + 3 + 9 calls.
  if (depth <= 0) return -1;
  for (u32 k = 0; k < 3; k++) {
    const s32 r = battle_find_triangle_in_neighbors(point, triangle(t).neighbours[k], depth - 1);
    if (r != -1) return r;
  }
  return -1;
}

s32 battle_find_scene_triangle_near(u32 point, s32 start, s32 depth) {
  // A negative start passes this test and is turned into -1 by the walk itself, which lets callers
  // hand in the result of a failed search.
  if (!has_ground() || start >= triangle_count()) return -1;
  const s32 r = battle_find_triangle_in_neighbors(point, start, depth);
  // Every stored stamp must differ from the next search's: on the wrap, clear them all.
  u8& s = stamp();
  // Advancing after the search makes all marks it left stale without touching them. After 255
  // comes 1, not 0, since 0 is the cleared value; without the clearing, a mark left 255 searches
  // ago would pass for a fresh one.
  s = static_cast<u8>(s + 1);
  if (s == 0) {
    s = 1;
    const s32 n = triangle_count();
    for (s32 t = 0; t < n; t++) {
      triangle(t).visit_stamp = 0;
      qel_loop_poll();
    }
  }
  return r;
}

void battle_put_point_on_scene_triangle(u32 point, s32 t, u32 normal) {
  // A failed search may be passed straight in; the point and the normal then stay untouched.
  if (!has_ground() || t < 0) return;
  const SceneTriangle& tri = triangle(t);
  battle_compute_plane_height(vertex(tri, 0), vertex(tri, 1), vertex(tri, 2), point, normal);
}

void battle_put_object_on_ground(u32 object) {
  BattleObject& o = folded<BattleObject>(object);
  ModelPart& root = battle_objects::part(o.hierarchy);
  SVECTOR q = {static_cast<s16>(root.translation[0]), static_cast<s16>(root.translation[1]),
               static_cast<s16>(root.translation[2]), 0};
  const u32 at_q = address_of(&q);
  // The walk starts from the triangle of the last call, which is cheap for small moves; the full
  // scan runs when the walk finds nothing. A stored -1 sends the next call to the scan again.
  s32 t = battle_find_scene_triangle_near(at_q, o.groundTriangle, kObjectSearchDepth);
  o.groundTriangle = static_cast<s16>(t);
  if (t < 0) {
    t = battle_find_scene_triangle(at_q);
    o.groundTriangle = static_cast<s16>(t);
  }
  VECTOR normal;
  battle_put_point_on_scene_triangle(at_q, t, address_of(&normal));
  // If neither search found ground, q.vy is still the object's own height, and that is what gets
  // recorded.
  o.groundHeight = q.vy;
  // A child object has its ground height recorded but is not moved.
  if (o.childOfFile == 0) root.translation[1] = q.vy;
}

s32 battle_get_distance_to_position(u32 object) {
  const BattleObject& o = folded<BattleObject>(object);
  const ModelPart& root = root_of_object(object);
  const s32 dy = o.targetPoint[1] - root.translation[1];
  const s32 dx = o.targetPoint[0] - root.translation[0];
  const s32 dz = o.targetPoint[2] - root.translation[2];
  return root_of(square(dy) + square(dx) + square(dz));
}

s32 battle_get_ground_distance(s32 a, s32 b) {
  // The arguments are packed positions, z high and x low, and height is ignored. A z difference of
  // 3 and an x difference of 4 give 5.
  const s32 dz = static_cast<s16>((a >> 16) - (b >> 16));
  const s32 dx = static_cast<s16>(static_cast<s16>(a) - static_cast<s16>(b));
  return root_of(square(dz) + square(dx));
}

s32 battle_get_sprite_direction(u32 from, u32 to) {
  // The destination goes first and the origin second, as in battle_get_target_direction.
  return sprite_get_ground_direction(packed_position(folded<Sprite>(to)),
                                     packed_position(folded<Sprite>(from)));
}

s32 battle_get_target_direction(u32 sprite) {
  const Sprite& s = folded<Sprite>(sprite);
  const u32 target =
      (static_cast<u32>(static_cast<u16>(s.target_z)) << 16) | static_cast<u16>(s.target_x);
  return sprite_get_ground_direction(target, packed_position(s));
}

void battle_keep_object_away_from_point(s32 index, s32 px, s32 pz, s32 r) {
  if (index < 0 || index >= 32) return;
  const u32 object = folded<u32>(battle::kObjects + 4 * static_cast<u32>(index));
  if (object == 0) return;
  ModelPart& root = root_of_object(object);
  const s32 dx = px - root.translation[0], dz = pz - root.translation[2];
  // The added 1 keeps the divisions below from dividing by zero when the object stands exactly on
  // the point.
  const s32 t = root_of(square(dz) + square(dx)) + 1;
  if (t >= r) return;
  // The arguments are arranged so that the sine and cosine of u, used for x and z below, give a
  // direction at right angles to the line from the point to the object.
  const s32 u = ratan2(dz, root.translation[0] - px);
  const u32 off =
      (static_cast<u32>(static_cast<u16>(root.rotation.vy)) - static_cast<u32>(u)) & 4095;
  // Of the two opposite sideways directions, this takes the one within a quarter turn of the
  // object's rotation. With a rotation of 3000 and u = 500, off is 2500, so a becomes 2548, which
  // is 452 away.
  const s32 a = (off >= 1025 && off <= 3071) ? u + 2048 : u;
  const s32 push = r - t;
  // The object is put at distance r on its own side of the point, then shifted sideways by the
  // missing distance, so it slides around the point. With dx = -30, dz = -40 and r = 100, t is 51,
  // the scaled offsets are 58 and 78, and the shift is 49. Height is left alone.
  root.translation[0] = px - qel_mips_div(times(r, dx), t) - times(gpu_get_sin(a), push) / 4096;
  root.translation[2] = pz - qel_mips_div(times(r, dz), t) - times(gpu_get_cos(a), push) / 4096;
}

}  // extern "C"
