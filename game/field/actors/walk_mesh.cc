// The walk mesh: the floor lookup by a full scan of a layer, the walks that follow neighbour
// links toward a target and the entry checks that stop them, the slide along a blocking edge,
// and the attribute bytes.
#include "battle/battle.h"
#include "field/actors/actors.h"
#include "runtime/runtime.h"
#include "system/geometry.h"

namespace field_actors {

// The entry checks of the walks, read for every triangle a walk enters (the start triangle too,
// when the target lies in it).
struct EntryRule {
  const FieldActor* actor;
  s32 layer;
  // Applied to a triangle's attribute word before any rule reads it, so a bit masked off here can
  // never stop the walk.
  u32 mask;
  bool attribute_aware;
  // A walk that starts on a ledge skips the height test for every ledge it enters.
  bool start_is_ledge;
  s32 x, z;       // the target, whole units
  s32 y;          // the walker's whole y
  u32 point_out;  // SVECTOR: a ledge's floor height goes to its y
  u32 attribute_out;
};

// The sides of the three directed edges the point lies beyond: bit k for edge k.
u32 outside_edges(const Corners& k, u32 p) {
  // The comparison is strict, so a point exactly on an edge counts as inside and neighbouring
  // triangles share their border.
  u32 o = 0;
  if (NormalClip(k.a, k.b, p) < 0) o |= 1;
  if (NormalClip(k.b, k.c, p) < 0) o |= 2;
  if (NormalClip(k.c, k.a, p) < 0) o |= 4;
  return o;
}

// Beyond a vertex the start s decides which of its two edges to cross.
s32 crossed_edge(u32 outside, const Corners& k, u32 p, u32 s) {
  switch (outside) {
    case 1:
      return 0;
    case 2:
      return 1;
    case 4:
      return 2;
    // Two bits mean the point lies past the vertex those edges share, here b for edges 0 and 1.
    // The side of the line from b to p on which s lies picks the edge.
    case 3:
      return NormalClip(k.b, p, s) < 0 ? 0 : 1;
    case 5:
      return NormalClip(k.a, p, s) >= 0 ? 0 : 2;
    case 6:
      return NormalClip(k.c, p, s) < 0 ? 1 : 2;
  }
  // Reached for 0 and for 7. The second is a point beyond all three edges, which leaves no edge to
  // choose.
  return kNoEdge;
}

namespace {

u32 packed_vertex(s32 layer, s32 v) {
  const SVECTOR& p = folded<SVECTOR>(vertex_address(layer, v));
  return pack_point(p.vx, p.vz);
}

Corners corners(s32 layer, const CollisionTriangle& t) {
  return {packed_vertex(layer, t.vertex[0]), packed_vertex(layer, t.vertex[1]),
          packed_vertex(layer, t.vertex[2])};
}

bool may_enter(const EntryRule* rule, s32 t) {
  if (rule == nullptr) return true;
  const u32 w = attribute_word(triangle(rule->layer, t).attribute) & rule->mask;
  // Written before the refusals below, so after a stopped walk the caller holds the word of the
  // last triangle tested, even a refused one.
  if (rule->attribute_aware) folded<u32>(rule->attribute_out) = w;
  const u32 flags = rule->actor->flags;
  // Actor flag bits 8 to 10 are matched with attribute bits 5 to 7; one common bit refuses entry.
  // The next test pairs flag bits 9 and 10 with attribute bits 3 and 4, for plain walks only.
  if (((flags >> 8) & (w >> 5) & 7) != 0) return false;
  if (!rule->attribute_aware && ((flags >> 9) & (w >> 3) & 3) != 0) return false;
  if ((w & kAttributeUpperOnly) != 0 && rule->actor->layer == 0) return false;
  if (rule->attribute_aware && (w & kAttributeLedge) != 0 && !rule->start_is_ledge) {
    VECTOR normal;
    // The height is taken at the target, which may lie outside triangle t, so it is that of the
    // triangle's plane extended there. With h = -40, a walker at y = -30 is refused and one at -40
    // or -50 passes.
    const s32 h = floor_height(rule->layer, t, rule->x, rule->z, address_of(&normal));
    folded<SVECTOR>(rule->point_out).vy = static_cast<s16>(h);
    if (rule->y > h) return false;
  }
  return true;
}

s32 walk(u32 step, u32 position, u32 actor, u32 edge_out, u32 point_out, s32 mode,
         bool attribute_aware, u32 attribute_out) {
  const FieldActor& a = actor_of(actor);
  const s32 layer = a.layer;
  const s32 start = a.triangle[layer & 3];
  // Returns before any output is written, so the caller's edge and point keep their old contents.
  if (start == CollisionTriangle::kWall) return kWalkStopped;
  const VECTOR& d = folded<VECTOR>(step);
  const VECTOR& p = folded<VECTOR>(position);
  // Position and step are added before the fraction is dropped: 10.75 + 0.5 gives 11, where
  // separate truncation would give 10.
  const s32 x = whole(p.vx + d.vx), z = whole(p.vz + d.vz);
  SVECTOR& out = folded<SVECTOR>(point_out);
  out.vx = static_cast<s16>(x);
  out.vy = 0;
  out.vz = static_cast<s16>(z);
  const u32 mask = attribute_mask(a, layer);
  const bool ledge = attribute_aware &&
                     (attribute_word(triangle(layer, start).attribute) & mask & kAttributeLedge);
  const EntryRule rule = {&a, layer, mask,        attribute_aware, ledge,
                          x,  z,     whole(p.vy), point_out,       attribute_out};
  const PathEnd end =
      trace_path(layer, start, pack_point(x, z), pack_point(whole(p.vx), whole(p.vz)), &rule);
  if (!end.arrived) {
    // A stop without an edge, such as a target inside a refused start triangle, leaves edge_out
    // untouched.
    if (end.edge != kNoEdge) write_edge(layer, end.triangle, end.edge, edge_out);
    return kWalkStopped;
  }
  if (mode == kModeFloor) {
    VECTOR normal;
    out.vy = static_cast<s16>(floor_height(layer, end.triangle, x, z, address_of(&normal)));
  }
  return kWalkArrived;
}

}  // namespace

s32 floor_height(s32 layer, s32 t, s32 x, s32 z, u32 normal_out) {
  const CollisionTriangle& tri = triangle(layer, t);
  SVECTOR point = {static_cast<s16>(x), 0, static_cast<s16>(z), 0};
  battle_compute_plane_height(vertex_address(layer, tri.vertex[0]),
                              vertex_address(layer, tri.vertex[1]),
                              vertex_address(layer, tri.vertex[2]), address_of(&point), normal_out);
  return point.vy;
}

PathEnd trace_path(s32 layer, s32 start, u32 target, u32 start_point, const EntryRule* rule) {
  s32 t = start;
  for (u32 examined = 1;; ++examined) {
    qel_loop_poll();
    const CollisionTriangle& tri = triangle(layer, t);
    const Corners k = corners(layer, tri);
    const u32 outside = outside_edges(k, target);
    // The rule is asked again on arrival, which is the only test the start triangle gets.
    if (outside == 0) return {may_enter(rule, t), t, kNoEdge};
    const s32 edge = crossed_edge(outside, k, target, start_point);
    if (edge == kNoEdge) return {false, t, kNoEdge};
    const s32 next = tri.neighbour[edge];
    // The wall test must precede may_enter, which would use the wall marker as a triangle index.
    // Each of these stops reports the edge of the triangle being left, so the triangle limit also
    // yields an edge.
    if (examined == kMaxWalkTriangles || next == CollisionTriangle::kWall || !may_enter(rule, next))
      return {false, t, edge};
    t = next;
  }
}

void write_edge(s32 layer, s32 t, s32 edge, u32 edge_out) {
  const CollisionTriangle& tri = triangle(layer, t);
  const SVECTOR& first = folded<SVECTOR>(vertex_address(layer, tri.vertex[edge]));
  // Edge k runs from vertex k to the next, as in outside_edges; edge 2 wraps from vertex 2 to
  // vertex 0.
  const SVECTOR& second = folded<SVECTOR>(vertex_address(layer, tri.vertex[(edge + 1) % 3]));
  Edge& e = folded<Edge>(edge_out);
  e.first.vx = first.vx;
  e.first.vy = first.vy;
  e.first.vz = first.vz;
  e.second.vx = second.vx;
  e.second.vy = second.vy;
  e.second.vz = second.vz;
}

}  // namespace field_actors

using namespace field_actors;

extern "C" {

s32 field_collision_find_floor_triangle(s32 x, s32 z, s32 layer, u32 point_out, u32 normal_out) {
  const s32 count = components().triangle_counts[layer & 3];
  const u32 p = pack_point(x, z);
  SVECTOR& point = folded<SVECTOR>(point_out);
  VECTOR& normal = folded<VECTOR>(normal_out);
  for (s32 t = 0; t < count; ++t) {
    qel_loop_poll();
    const Corners k = corners(layer, triangle(layer, t));
    // On a shared border the lowest index wins, since the scan returns its first match.
    if (NormalClip(k.a, k.b, p) < 0 || NormalClip(k.b, k.c, p) < 0 || NormalClip(k.c, k.a, p) < 0) {
      continue;
    }
    const s32 h = floor_height(layer, t, x, z, normal_out);
    point.vx = static_cast<s16>(x);
    point.vy = static_cast<s16>(h);
    point.vz = static_cast<s16>(z);
    return t;
  }
  // A miss returns 0, like a hit on triangle 0, but with the point and normal zeroed.
  point.vx = point.vy = point.vz = 0;
  normal.vx = normal.vy = normal.vz = 0;
  return 0;
}

s32 field_collision_walk(u32 step, u32 position, u32 actor, u32 edge_out, u32 point_out, s32 mode) {
  return walk(step, position, actor, edge_out, point_out, mode, false, 0);
}

s32 field_collision_walk_attribute_aware(u32 step, u32 position, u32 actor, u32 edge_out,
                                         u32 point_out, s32 mode, u32 attribute_out) {
  return walk(step, position, actor, edge_out, point_out, mode, true, attribute_out);
}

void field_collision_slide_along_edge(s32 heading, u32 edge, u32 velocity) {
  const Edge& e = folded<Edge>(edge);
  const s32 dx = e.second.vx - e.first.vx, dz = e.second.vz - e.first.vz;
  // For an edge along +X the ratan2 term is 0: heading 3072 (+Z) gives 0, head-on; heading 0 (+X)
  // gives 3072 and slides along the edge; heading 2048 (-X) gives 1024 and slides against it.
  const s32 d = (3072 - heading - ratan2(dz, dx)) & 0xFFF;
  VECTOR& v = folded<VECTOR>(velocity);
  if (d <= 127 || d >= 3969) {  // within 127 of head-on: the motion stops
    v.vx = v.vy = v.vz = 0;
    return;
  }
  const s32 sign = d >= 2048 ? 1 : -1;  // along the edge's direction, or against it
  VECTOR direction = {sign * dx, 0, sign * dz, 0};
  VECTOR unit;
  VectorNormal(address_of(&direction), address_of(&unit));
  // The 12 bits dropped here return through the unit vector, whose 1.0 is 4096: 0x20000 becomes
  // 32, and 32 * 4096 is 0x20000 again. The full planar speed is kept, turned onto the edge and
  // not reduced by the angle.
  const s32 speed = field_compute_planar_length(v.vx >> 12, v.vz >> 12);
  v.vx = speed * unit.vx;
  v.vy = 0;
  v.vz = speed * unit.vz;
}

u32 field_collision_get_attribute_byte(u32 index, u32 which) {
  if (which > 3) return 0;
  // Each record is four bytes, so index 3 with which 2 reads byte 14.
  return folded<u8>(components().collision_attributes + 4 * index + which);
}

void field_collision_set_attribute_byte(u32 index, u32 which, u32 value) {
  if (which > 3) return;
  // Only the low eight bits of value are stored: 0x1FF is kept as 0xFF.
  folded<u8>(components().collision_attributes + 4 * index + which) = static_cast<u8>(value);
}

}  // extern "C"
